// Slab tests of axis-aligned boxes: the parameter interval of a line, ray or
// segment inside each pair of parallel faces, narrowed axis by axis.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

namespace {

struct Slab {
    float enter = -NO_CROSSING;
    float exit = NO_CROSSING;

    /// Narrows the interval by [t1, t2] in either order; false once it is empty.
    bool narrow(float t1, float t2) {
        const float nearT = t1 < t2 ? t1 : t2;
        const float farT = t1 < t2 ? t2 : t1;
        if (nearT > enter) enter = nearT;
        if (farT < exit) exit = farT;
        return !(enter > exit);
    }
};

float getReciprocal(float d) { return d != 0 ? 1.0f / d : 0.0f; }

bool isWithin(const ZrAABB& box, int k, float v) { return box.minpos[k] <= v && v <= box.maxpos[k]; }

/// Lines and rays: a ray also misses on an axis whose slab lies wholly behind its origin.
bool intersectSlabs(const ZrAABB& box, const ZrVector3& from, const ZrVector3& dir, bool isRay, float* tEnter) {
    Slab slab;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(dir[k]) < TOLERANCE) {
            if (!isWithin(box, k, from[k])) return false;
            continue;
        }
        const float inv = getReciprocal(dir[k]);
        const float t1 = (box.minpos[k] - from[k]) * inv;
        const float t2 = (box.maxpos[k] - from[k]) * inv;
        if (isRay && t1 < 0 && t2 < 0) return false;
        if (!slab.narrow(t1, t2)) return false;
    }
    writeOut(tEnter, slab.enter);
    return true;
}

}  // namespace

bool intersectAABBLine(const ZrAABB& box, const ZrLine& line, float* tEnter) {
    return intersectSlabs(box, line.from, line.dir, false, tEnter);
}

bool intersectAABBRay(const ZrAABB& box, const ZrRay& ray, float* tEnter) {
    return intersectSlabs(box, ray.from, ray.dir, true, tEnter);
}

bool intersectAABBSegment(const ZrAABB& box, const ZrLineSegment& segment, float* tEnter) {
    const ZrVector3 a = segment.p1 - segment.p0;
    const float lengthSq = a.lengthSq();
    if (lengthSq < EPSILON) {
        writeOut(tEnter, 0.0f);
        return isWithin(box, 0, segment.p0.x) && isWithin(box, 1, segment.p0.y) && isWithin(box, 2, segment.p0.z);
    }
    const ZrVector3 u = a * (1.0f / std::sqrt(lengthSq));
    Slab slab;
    // The axes in the order x, z, y.
    for (int k : {0, 2, 1}) {
        if (std::fabs(u[k]) < TOLERANCE) {
            if (!isWithin(box, k, segment.p0[k])) return false;
            continue;
        }
        const float inv = getReciprocal(u[k]);
        // The segment's length measured along this axis (L up to rounding).
        const float len = a[k] * inv;
        const float t1 = (box.minpos[k] - segment.p0[k]) * inv;
        const float t2 = (box.maxpos[k] - segment.p0[k]) * inv;
        if ((t1 < 0 && t2 < 0) || (t1 > len && t2 > len)) return false;
        if (!slab.narrow(t1, t2)) return false;
    }
    writeOut(tEnter, slab.enter);
    return true;
}

bool isHitAABBLine(const ZrAABB& box, const ZrLine& line) { return intersectAABBLine(box, line); }
bool isHitAABBRay(const ZrAABB& box, const ZrRay& ray) { return intersectAABBRay(box, ray); }
bool isHitAABBSegment(const ZrAABB& box, const ZrLineSegment& segment) { return intersectAABBSegment(box, segment); }

}  // namespace ZrCollision
