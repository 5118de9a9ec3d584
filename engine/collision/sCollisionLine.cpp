// Segment queries: the closest hit along a segment (ground heights, lines of
// sight) and the yes-or-no test that stops at the first hit.

#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollisionQuery.h"

#include <cmath>

namespace {

using nCollisionQuery::EPS;

void recordSegmentHit(sCollision::QueryContext& ctx, sCollision::Candidate& c, float t, const ZrVector3& normal,
                      const ZrVector3& planePoint) {
    sCollision::ScrCollisionInfo& info = *ctx.mpInfo;
    info.mBestT = t;
    info.recordHit(c);
    info.mNormal = ZrVector3(normal.x, normal.y, normal.z);
    info.mPlane = ZrVector4(normal.x, normal.y, normal.z, -normal.dot(planePoint));
    info.mHitPos = info.mPos + info.mMove * t;
}

/// A polygon of a background part: each of its triangles against the segment; a hit at
/// a parameter equal to the best so far replaces it.
int32_t hitSegmentPolygon(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    sCollision::ScrCollisionInfo& info = *ctx.mpInfo;
    const ZrVector3 p1 = info.mPos + info.mMove;
    for (uint32_t s = 0; s < c.mTriangleNum; ++s) {
        const ZrVector3* tri = c.mV[s];
        // A triangle spanning no plane would take every point of its plane as inside.
        if ((tri[1] - tri[0]).cross(tri[2] - tri[0]).lengthSq() < EPS) continue;
        float t = 0;
        if (!nCollisionQuery::hitSegmentTriangle(info.mPos, p1, tri, c.mNormal[s], info.mbTwoSided != 0, &t)) continue;
        if (t > info.mBestT) continue;
        c.mSide = s;
        recordSegmentHit(ctx, c, t, c.mNormal[s], tri[0]);
        return 1;
    }
    return 0;
}

/// A height-field cell: flat cells by their height and x-z extent, sloped cells by
/// their plane and edges; a cell with neither flag is never hit.
int32_t hitSegmentHeightCell(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    sCollision::ScrCollisionInfo& info = *ctx.mpInfo;
    const sCollision* sys = ctx.mpSystem;
    const rCollisionHeightField* field = sys->getHeightField(static_cast<uint32_t>(c.mHeightField));
    const rCollisionHeightField::Cell* cell = field ? field->getCell(c.mCellIndex) : nullptr;
    if (!cell || info.mLength <= EPS) return 0;
    ZrVector3 t0[3], t1[3], c0, c1, c2, c3;
    field->getCellCorners(t0, t1, &c0, &c1, &c2, &c3, *cell);
    const ZrVector3& dir = info.mDir;
    ZrVector3 normal;
    ZrVector3 q;
    float t = 0;
    if (cell->mbFlat) {
        normal = ZrVector3(0, 1, 0);
        if (dir.y > 0 || std::fabs(dir.y) < EPS) return 0;
        t = (c0.y - info.mPos.y) / info.mMove.y;
        if (!(t >= 0 && t <= 1)) return 0;
        q = info.mPos + info.mMove * t;
        const float x0 = std::fmin(std::fmin(c0.x, c1.x), std::fmin(c2.x, c3.x));
        const float x1 = std::fmax(std::fmax(c0.x, c1.x), std::fmax(c2.x, c3.x));
        const float z0 = std::fmin(std::fmin(c0.z, c1.z), std::fmin(c2.z, c3.z));
        const float z1 = std::fmax(std::fmax(c0.z, c1.z), std::fmax(c2.z, c3.z));
        if (q.x < x0 || q.x > x1 || q.z < z0 || q.z > z1) return 0;
    } else if (cell->mbSloped) {
        normal = ZrVector3(cell->mNormal0[0], cell->mNormal0[1], cell->mNormal0[2]);
        HeightCellFrame frame;
        frame.set(c0, c1, c2, c3, normal);
        const float nd = normal.dot(info.mMove);
        if (normal.dot(dir) > 0 || std::fabs(nd) < EPS) return 0;
        t = -(normal.dot(info.mPos) + frame.mPlane.w) / nd;
        if (!(t >= 0 && t <= 1)) return 0;
        q = info.mPos + info.mMove * t;
        const ZrVector3 rel = q - frame.mOrigin;
        const float a = rel.dot(frame.mUnitA), b = rel.dot(frame.mUnitB);
        if (a < 0 || a > frame.mLengthA || b < 0 || b > frame.mLengthB) return 0;
    } else {
        return 0;
    }
    if (t > info.mBestT) return 0;
    // The triangle of the cell the point lies on.
    c.mSide = ZrCollision::classifyPointTriangle(t0[0], t0[1], t0[2], q) == 0 ? 0 : 1;
    recordSegmentHit(ctx, c, t, normal, c0);
    return 1;
}

}  // namespace

namespace {

/// The segment's two geometries and the info around them.
struct SegmentQuery {
    ZrGeomLineSegment mShape, mWork;
    sCollision::ScrCollisionInfo mInfo;
    explicit SegmentQuery(const ZrLineSegment& s) : mInfo(s.p0, s.p1 - s.p0, &mShape, &mWork) {
        mShape.mLineSegment = ZrLineSegment{s.p0, s.p1};
        mShape.mLineSegment.clearW();
        mWork.mLineSegment = mShape.mLineSegment;
    }
};

/// The segment query: the closest hit, or with `any` the first; true on a hit.
bool runSegment(sCollision* sys, uint8_t twoSided, bool any, const sCollision::Param& param,
                sCollision::ScrCollisionInfo& info) {
    const sCollision::QuerySlot slot(sys);
    sCollision::QueryContext ctx;
    ctx.begin(sys, &param, slot.get());
    ctx.mCallback[0].mPolygonTest = &hitSegmentPolygon;
    ctx.mCallback[0].mHeightCellTest = &hitSegmentHeightCell;
    // A first-hit walk overlaps the other node entries by itself.
    if (!any) ctx.mCallback[0].mNodeGeometryTest = &nCollisionQuery::hitSegmentNodeGeometry;
    info.mbTwoSided = twoSided;
    info.mLength = info.mMove.length();
    info.mDir = info.mLength > EPS ? info.mMove / info.mLength : ZrVector3();
    ctx.mpInfo = &info;
    // The trees are searched with the segment itself at every length: its slab test
    // prunes far better than its box.
    (any ? &sCollision::traverseAny : &sCollision::traverseClosest)(sys, *info.mpShape, ctx);
    if (!info.mbFound) return false;
    param.notifyHit(&info, &info.mHit);
    return true;
}

}  // namespace

int32_t sCollision::checkLineSegment(const ZrLineSegment& segment, uint8_t twoSided, TriangleInfo* result,
                                     const Param& param) {
    SegmentQuery q(segment);
    const ScrCollisionInfo& info = q.mInfo;
    if (!runSegment(this, twoSided, false, param, q.mInfo)) return 0;
    if (result) {
        static_cast<SbcInfo&>(*result) = info.mHit;
        result->mPlane = info.mPlane;
        result->mHitPos = info.mHitPos;
        result->mDir = -info.mDir;
        result->mT = info.mBestT;
    }
    // A hit on a collision node is marked 0x20.
    const uint32_t code = classifyPolygon(0, info.mNormal, info.mHitAttribute);
    return static_cast<int32_t>(info.mHit.mbNodeHit ? code | 0x20 : code);
}

bool sCollision::isHitLineSegment(const ZrLineSegment& segment, const Param& param) {
    SegmentQuery q(segment);
    return runSegment(this, 0, true, param, q.mInfo);
}
