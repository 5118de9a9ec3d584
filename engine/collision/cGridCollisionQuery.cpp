// The grid's queries: squares under a box, along a segment or a ray, or under
// a vertical ray, each listed index handed to a callback with the stamp of the
// query.

#include "engine/collision/cGridCollision.h"

#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrLog.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/geometry/object/ZrGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float PARALLEL = 1.1920929e-7f;

/// Truncation toward zero of v × inv, kept in a range where the conversion is defined.
int32_t truncCell(float v, float inv) {
    const float f = v * inv;
    if (!(f == f)) return -1; // NaN
    return static_cast<int32_t>(std::clamp(f, -1.0e9f, 1.0e9f));
}

uint32_t clampCell(int32_t c, uint32_t count) {
    return c < 0 ? 0u : static_cast<uint32_t>(c) >= count ? count - 1 : static_cast<uint32_t>(c);
}

/// Clips P→Q to [0, w] × [0, d] in x-z; the first point inside, or false.
bool clipToRect(float px, float pz, float qx, float qz, float w, float d, float* ox, float* oz) {
    if (px >= 0 && px <= w && pz >= 0 && pz <= d) {
        *ox = px;
        *oz = pz;
        return true;
    }
    float t0 = 0, t1 = 1;
    const float p[2] = {px, pz}, dir[2] = {qx - px, qz - pz}, hi[2] = {w, d};
    for (int a = 0; a < 2; ++a) {
        if (std::fabs(dir[a]) < PARALLEL) {
            if (p[a] < 0 || p[a] > hi[a]) return false;
            continue;
        }
        float ta = (0 - p[a]) / dir[a], tb = (hi[a] - p[a]) / dir[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    *ox = px + dir[0] * t0;
    *oz = pz + dir[1] * t0;
    return true;
}

std::atomic<bool> sbNestReported{false};

} // namespace

struct cGridCollision::QueryState {
    CellFunc mFunc;
    void* mpObject;
    void* mpUser;
    bool mbFirst;
    StampInfo mStamp;
};

bool cGridCollision::getCell(float x, float z, uint32_t* column, uint32_t* row) const {
    if (mNx == 0 || mNz == 0) return false;
    if (x < mMin.x || x > mMax.x || z < mMin.z || z > mMax.z || !(x == x) || !(z == z)) return false;
    *column = static_cast<uint32_t>(truncCell(x - mOrigin.x, mInvSquareX));
    *row = static_cast<uint32_t>(truncCell(z - mOrigin.z, mInvSquareZ));
    return true;
}

uint32_t cGridCollision::getIndex(const Square& square, uint32_t i) const {
    if (!mpIndexData || i >= square.mLength || uint64_t(square.mOffset) + i >= mTotal) return 0;
    if (mWidth == WIDTH_U32) return static_cast<const uint32_t*>(mpIndexData)[square.mOffset + i];
    if (mWidth == WIDTH_U16) return static_cast<const uint16_t*>(mpIndexData)[square.mOffset + i];
    return 0;
}

int32_t cGridCollision::visitSquare(QueryState& q, uint32_t x, uint32_t z) const {
    if (!inside(x, z)) return 0;
    if (mWidth == WIDTH_NONE) return q.mFunc(q.mpObject, x, z, -1, q.mpUser, &q.mStamp);
    int32_t result = 0;
    const uint32_t n = getLength(x, z);
    for (uint32_t k = 0; k < n; ++k) {
        const int32_t r = q.mFunc(q.mpObject, x, z, static_cast<int32_t>(getEntry(x, z, k)), q.mpUser, &q.mStamp);
        if (q.mbFirst && r) return r;
        result |= r;
    }
    return result;
}

int32_t cGridCollision::walkSegment(QueryState& q, const ZrVector3& a, const ZrVector3& b) const {
    const float ax = a.x - mOrigin.x, az = a.z - mOrigin.z;
    const float bx = b.x - mOrigin.x, bz = b.z - mOrigin.z;
    const int32_t ca = truncCell(ax, mInvSquareX), ra = truncCell(az, mInvSquareZ);
    const int32_t cb = truncCell(bx, mInvSquareX), rb = truncCell(bz, mInvSquareZ);
    auto visitRect = [this, &q](uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1) {
        int32_t result = 0;
        for (uint32_t x = x0; x <= x1; ++x) {
            for (uint32_t z = z0; z <= z1; ++z) {
                result |= visitSquare(q, x, z);
                if (q.mbFirst && result) return result;
            }
        }
        return result;
    };
    if (ca == cb || ra == rb) {
        uint32_t x0, z0, x1, z1;
        if (!getSquareRange(std::min(a.x, b.x), std::min(a.z, b.z), std::max(a.x, b.x), std::max(a.z, b.z), &x0, &z0,
                            &x1, &z1)) {
            return 0;
        }
        return visitRect(x0, z0, x1, z1);
    }
    const float width = mMax.x - mMin.x, depth = mMax.z - mMin.z;
    float ex, ez, xx, xz;
    if (!clipToRect(ax, az, bx, bz, width, depth, &ex, &ez)) return 0;
    if (!clipToRect(bx, bz, ex, ez, width, depth, &xx, &xz)) {
        xx = bx;
        xz = bz;
    }
    const uint32_t c0 = clampCell(truncCell(ex, mInvSquareX), mNx), r0 = clampCell(truncCell(ez, mInvSquareZ), mNz);
    const uint32_t c1 = clampCell(truncCell(xx, mInvSquareX), mNx), r1 = clampCell(truncCell(xz, mInvSquareZ), mNz);
    int32_t result = 0;
    if (c0 == c1 || r0 == r1) {
        // One square, or a straight run of them: one by one, no early end.
        const uint32_t xs = std::min(c0, c1), xe = std::max(c0, c1), zs = std::min(r0, r1), ze = std::max(r0, r1);
        for (uint32_t x = xs; x <= xe; ++x)
            for (uint32_t z = zs; z <= ze; ++z) result |= visitSquare(q, x, z);
        return result;
    }
    // Lines of squares along the axis on which the end squares differ less (columns when
    // equal); in each line, the run of squares the segment crosses along the other axis.
    const uint32_t dc = c0 > c1 ? c0 - c1 : c1 - c0;
    const uint32_t dr = r0 > r1 ? r0 - r1 : r1 - r0;
    const bool linesAreColumns = dc <= dr;
    const float eu = linesAreColumns ? ex : ez, ev = linesAreColumns ? ez : ex;
    const float xu = linesAreColumns ? xx : xz, xv = linesAreColumns ? xz : xx;
    const float sizeU = linesAreColumns ? mSquareX : mSquareZ;
    const float invV = linesAreColumns ? mInvSquareZ : mInvSquareX;
    const uint32_t countV = linesAreColumns ? mNz : mNx;
    const uint32_t u0 = linesAreColumns ? c0 : r0, u1 = linesAreColumns ? c1 : r1;
    const float slope = (xv - ev) / (xu - eu); // the end squares differ on this axis: xu != eu
    const float uLo = std::min(eu, xu), uHi = std::max(eu, xu);
    const int32_t step = u1 >= u0 ? 1 : -1;
    for (int32_t u = static_cast<int32_t>(u0);; u += step) {
        const float lineLo = std::max(uLo, static_cast<float>(u) * sizeU);
        const float lineHi = std::min(uHi, static_cast<float>(u + 1) * sizeU);
        const float vLo = ev + (lineLo - eu) * slope, vHi = ev + (lineHi - eu) * slope;
        uint32_t v0 = clampCell(truncCell(vLo, invV), countV), v1 = clampCell(truncCell(vHi, invV), countV);
        if (v0 > v1) std::swap(v0, v1);
        if (v1 - v0 <= RUN_MAX) {
            for (uint32_t v = v0; v <= v1; ++v) {
                result |= linesAreColumns ? visitSquare(q, static_cast<uint32_t>(u), v)
                                          : visitSquare(q, v, static_cast<uint32_t>(u));
            }
        }
        if (u == static_cast<int32_t>(u1)) break;
    }
    return result;
}

int32_t cGridCollision::query(const ZrGeometry* shape, CellFunc func, void* object, void* user, uint32_t slot,
                              bool firstHit) {
    if (!shape || !func || mNx == 0 || mNz == 0) return 0;
    const uint32_t kind = shape->mType;
    if (kind != ZrGeometry::KIND_SEGMENT && kind != ZrGeometry::KIND_RAY && kind != ZrGeometry::KIND_AABB &&
        kind != ZrGeometry::KIND_RAY_Y) {
        return 0;
    }
    if (slot >= SLOT_NUM) slot = SLOT_NUM - 1;
    const uint32_t level = mNest[slot];
    if (level >= NEST_MAX) {
        if (!sbNestReported.exchange(true)) {
            ZrLog::print("cGridCollision: grid queries nested deeper than %u on one thread slot are refused\n",
                         NEST_MAX);
        }
        return 0;
    }
    QueryState q{func, object, user, firstHit, StampInfo{++mStamp[slot][level], slot, level}};
    ++mNest[slot];
    int32_t result = 0;
    switch (kind) {
    case ZrGeometry::KIND_AABB: {
        const ZrAABB& box = static_cast<const ZrGeomAABB*>(shape)->mAABB;
        uint32_t x0, z0, x1, z1;
        if (getSquareRange(box.minpos.x, box.minpos.z, box.maxpos.x, box.maxpos.z, &x0, &z0, &x1, &z1)) {
            for (uint32_t x = x0; x <= x1 && !(firstHit && result); ++x) {
                for (uint32_t z = z0; z <= z1; ++z) {
                    result |= visitSquare(q, x, z);
                    if (firstHit && result) break;
                }
            }
        }
        break;
    }
    case ZrGeometry::KIND_SEGMENT: {
        const ZrLineSegment& s = static_cast<const ZrGeomLineSegment*>(shape)->mLineSegment;
        result = walkSegment(q, s.p0, s.p1);
        break;
    }
    case ZrGeometry::KIND_RAY: {
        // The piece of the ray inside the grid's box, walked as a segment.
        const ZrRay& ray = static_cast<const ZrGeomRay*>(shape)->mRay;
        float t0 = 0, t1 = 3.4028235e38f;
        const float o[3] = {ray.from.x, ray.from.y, ray.from.z}, d[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
        const float lo[3] = {mMin.x, mMin.y, mMin.z}, hi[3] = {mMax.x, mMax.y, mMax.z};
        bool hit = true;
        for (int a = 0; a < 3 && hit; ++a) {
            if (std::fabs(d[a]) < PARALLEL) {
                hit = o[a] >= lo[a] && o[a] <= hi[a];
                continue;
            }
            float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            hit = t0 <= t1;
        }
        if (hit) {
            const ZrVector3 a(o[0] + d[0] * t0, o[1] + d[1] * t0, o[2] + d[2] * t0);
            const ZrVector3 b(o[0] + d[0] * t1, o[1] + d[1] * t1, o[2] + d[2] * t1);
            result = walkSegment(q, a, b);
        }
        break;
    }
    default: { // vertical ray: the square under its origin
        const ZrRayY& ray = static_cast<const ZrGeomRayY*>(shape)->mRayY;
        uint32_t x, z;
        if (getCell(ray.x, ray.z, &x, &z)) result = visitSquare(q, x, z);
        break;
    }
    }
    --mNest[slot];
    return result;
}

namespace {

struct PrimitiveAdapter {
    cGridCollision::PrimitiveFunc mFunc;
    void* mpObject;
    void* mpUser;
    static int32_t call(void* object, uint32_t, uint32_t, int32_t index, void* user,
                        const cGridCollision::StampInfo* stamp) {
        auto* a = static_cast<PrimitiveAdapter*>(object);
        (void)user;
        return a->mFunc(a->mpObject, a->mpUser, index, stamp);
    }
};

} // namespace

int32_t cGridCollision::queryAll(const ZrGeometry* shape, void* object, PrimitiveFunc func, void* user,
                                 uint32_t slot) {
    if (!func) return 0;
    PrimitiveAdapter adapter{func, object, user};
    return query(shape, &PrimitiveAdapter::call, &adapter, user, slot, false);
}

int32_t cGridCollision::queryFirst(const ZrGeometry* shape, void* object, PrimitiveFunc func, void* user,
                                   uint32_t slot) {
    if (!func) return 0;
    PrimitiveAdapter adapter{func, object, user};
    return query(shape, &PrimitiveAdapter::call, &adapter, user, slot, true);
}
