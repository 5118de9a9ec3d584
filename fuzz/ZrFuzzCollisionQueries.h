#pragma once
// The scene queries the collision readers' fuzz targets run on what loads: they
// must end, whatever the meshes and fields hold (non-finite bounds included).

#include "engine/collision/sCollision.h"

inline void zrFuzzRunQueries(sCollision& system, const ZrVector3& lo, const ZrVector3& hi) {
    const sCollision::Param param;
    const ZrVector3 mid = (lo + hi) * 0.5f;
    const ZrVector3 above(mid.x, hi.y + 10, mid.z), below(mid.x, lo.y - 10, mid.z);
    sCollision::TriangleInfo hit;
    (void)system.checkLineSegment(ZrLineSegment{above, below}, 1, &hit, param);
    (void)system.checkLineSegment(ZrLineSegment{lo, hi}, 0, nullptr, param);
    (void)system.isHitLineSegment(ZrLineSegment{hi, lo}, param);
    const ZrCapsule actor(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
    ZrVector3 goal = below + ZrVector3(100, 0, 50);
    (void)system.castCapsule(goal, above, actor, param);
    goal = goal + ZrVector3(500, -1, 0);
    (void)system.castCapsule(goal, goal - ZrVector3(500, -1, 0), actor, param);
    (void)system.isHitCapsule(ZrCapsule(lo, hi, 20), param);
}
