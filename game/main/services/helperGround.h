#pragma once
// Ground, surface and area tests: free functions without state that place
// actors against the world and test positions against simple regions: the
// ground under a point and a capsule swept along a move (through the scene
// collision's queries; nothing is hit without a collision system), the
// surface class of a scene-collision hit, a point against a quadrilateral, a
// fan and a ring sector in an actor's frame, a sphere against a placed
// frustum, and the axis-aligned boxes of the three collision shapes. Game
// thread (they touch only their outputs).

#include "engine/collision/sCollision.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cFrustum;
class uStableShadow;

/// Surface classes, one bit each (16 is also the wet class).
enum SurfaceClass : uint32_t {
    SURFACE_NONE = 0,
    SURFACE_1 = 1,
    SURFACE_2 = 2,
    SURFACE_4 = 4,
    SURFACE_8 = 8,
    SURFACE_WET = 16,
    SURFACE_32 = 32,
    SURFACE_64 = 64,
    SURFACE_128 = 128,
};

/// The height of the ground below `p` within `len`: a cast up to p.y + len first, so that a
/// ceiling just above `p` does not hide the floor, then a cast down from the ceiling hit (or
/// the top) to p.y - len. With a hit, `outHit` gets the hit point (w 0) and `outNormal` the
/// hit plane; without one the result is p.y - len, `outHit` gets that point and `outNormal`
/// is left. `groupMask` selects the meshes' kinds, `attrMask` their attributes.
float getGroundHeight(const ZrVector3& p, float len, ZrVector3* outHit, ZrVector4* outNormal, uint32_t groupMask,
                      uint32_t attrMask);
/// p.y minus `getGroundHeight` with the same arguments (len when nothing is below).
float getHeightAboveGround(const ZrVector3& p, float len, ZrVector3* outHit, ZrVector4* outNormal,
                           uint32_t groupMask, uint32_t attrMask);
/// Moves `capsule` from `start` towards `end` against meshes of kinds 0x7F and `attrMask`;
/// on a hit `stop` gets the point where it was stopped (w 0) and the result is true,
/// otherwise `stop` is left.
bool sweepCapsule(const ZrCapsule& capsule, const ZrVector3& start, const ZrVector3& end, ZrVector3& stop,
                  uint32_t attrMask);
/// The first unit of move line 1 whose type record is "uStableShadow"; null when none.
uStableShadow* findStableShadow();
/// Points the stable shadow's light from `from` to `to`, never flatter than y -0.3 (the
/// light comes from above); false without a stable shadow.
bool setStableShadowDir(const ZrVector3& from, const ZrVector3& to);

/// The surface class of a polygon with attribute words 0, 1 and 3 in `weather`: wet (16) when
/// word 0 has a bit of 0x7F00, the weather is 1 and word 3 lacks the shelter bit 0x1000;
/// otherwise by the surface code in word 1.
uint32_t getSurfaceClass(uint32_t word0, uint32_t word1, uint32_t word3, int32_t weather);
/// The surface class of a scene-collision hit in the hub's weather; 0 without a result or a hit.
uint32_t getHitSurfaceType(const sCollision::SbcInfo* result);
/// True when `p` lies inside the quadrilateral a-b-c-d on the XZ plane (edges inside).
bool isInsideQuadXZ(const ZrVector3& p, const ZrVector3& a, const ZrVector3& b, const ZrVector3& c,
                    const ZrVector3& d);
/// A vertical fan of `halfAngle` degrees in the frame of `m` (world to local): between minY and
/// maxY and within `radius` on XZ; `outDist` (optional) gets the local distance.
bool isInsideFan(const ZrMatrix44& m, float halfAngle, const ZrVector3& p, float maxY, float minY, float radius,
                 float* outDist);
/// A ring sector around the Y axis of the rigid frame `m` (local to world): 3D radius from minR
/// to maxR, angles a0 to a1 on XZ (crossing the back when a0 > a1), height when asked.
bool checkSector(const ZrVector3& p, const ZrMatrix44& m, float minR, float maxR, float a0, float a1, float minY,
                 float maxY, bool useHeight);
bool isInsideSector(const ZrVector3& p, const ZrMatrix44& m, float minR, float maxR, float a0, float a1);
bool isInsideSectorHeight(const ZrVector3& p, const ZrMatrix44& m, float minR, float maxR, float a0, float a1,
                          float minY, float maxY);
/// True unless the sphere lies wholly outside a face of `f` placed in the world by `m`.
bool isSphereInFrustum(const ZrSphere& sphere, const cFrustum& f, const ZrMatrix44& m);
void calcSphereAABB(ZrAABB& out, const ZrSphere& s);
void calcCapsuleAABB(ZrAABB& out, const ZrCapsule& c);
void calcOBBAABB(ZrAABB& out, const ZrOBB& b);
