// Candidate searches over the trees: the two-wide and four-wide node arrays of
// "sbc" files and the linked trees built at run time. The walks are iterative
// on the shared per-slot stacks; nothing is allocated.

#include "engine/collision/cBVHCollision.h"
#include "engine/core/ZrLog.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomAABB4.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/geometry/object/ZrGeometry.h"

#include <atomic>
#include <cmath>
#include <initializer_list>

cBVHCollision::StackEntry cBVHCollision::sTraversalStack[SLOT_NUM][LEVEL_NUM][STACK_SIZE];
uint32_t cBVHCollision::sTraversalDepth[SLOT_NUM];

void cBVHCollision::initTraversalStacks() {
    for (uint32_t& d : sTraversalDepth) d = 0;
}

namespace {

using TreeEntry = cBVHCollision::StackEntry;
using TreeFunc = cBVHCollision::CandidateFunc;

ZrAABB makeBox(const ZrVector4& mn, const ZrVector4& mx) {
    ZrAABB b;
    b.minpos = ZrVector3(mn.x, mn.y, mn.z);
    b.maxpos = ZrVector3(mx.x, mx.y, mx.z);
    return b;
}

/// Closed boxes: touching counts; the fourth words are ignored.
struct BoxTest {
    const ZrAABB& mQuery;
    bool operator()(const ZrVector4& mn, const ZrVector4& mx) const {
        return mQuery.minpos.x <= mx.x && mn.x <= mQuery.maxpos.x && mQuery.minpos.y <= mx.y &&
               mn.y <= mQuery.maxpos.y && mQuery.minpos.z <= mx.z && mn.z <= mQuery.maxpos.z;
    }
};

/// The segment's slab test with its direction, reciprocals and per-axis lengths worked out
/// once per search: the operations of `ZrCollision::isHitAABBSegment` in the same order
/// (axes x, z, y; an axis whose unit direction is below 0.001 tests the start against the
/// slab), so every node gets the same answer.
struct SegmentTest {
    float mP0[3];
    bool mbPoint = false;
    bool mbFlat[3] = {};
    float mInv[3] = {}, mLen[3] = {};

    explicit SegmentTest(const ZrLineSegment& s) : mP0{s.p0.x, s.p0.y, s.p0.z} {
        const ZrVector3 a = s.p1 - s.p0;
        const float lengthSq = a.lengthSq();
        mbPoint = lengthSq < ZrCollision::EPSILON;
        if (mbPoint) return;
        const ZrVector3 u = a * (1.0f / std::sqrt(lengthSq));
        for (int k = 0; k < 3; ++k) {
            mbFlat[k] = std::fabs(u[k]) < ZrCollision::TOLERANCE;
            mInv[k] = u[k] != 0 ? 1.0f / u[k] : 0.0f;
            mLen[k] = a[k] * mInv[k];
        }
    }
    bool operator()(const ZrVector4& mn, const ZrVector4& mx) const {
        const float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
        if (mbPoint) {
            for (int k = 0; k < 3; ++k)
                if (!(lo[k] <= mP0[k] && mP0[k] <= hi[k])) return false;
            return true;
        }
        float enter = -ZrCollision::NO_CROSSING, exit = ZrCollision::NO_CROSSING;
        for (int k : {0, 2, 1}) {
            if (mbFlat[k]) {
                if (!(lo[k] <= mP0[k] && mP0[k] <= hi[k])) return false;
                continue;
            }
            const float t1 = (lo[k] - mP0[k]) * mInv[k];
            const float t2 = (hi[k] - mP0[k]) * mInv[k];
            if ((t1 < 0 && t2 < 0) || (t1 > mLen[k] && t2 > mLen[k])) return false;
            const float nearT = t1 < t2 ? t1 : t2, farT = t1 < t2 ? t2 : t1;
            if (nearT > enter) enter = nearT;
            if (farT < exit) exit = farT;
            if (enter > exit) return false;
        }
        return true;
    }
};

/// The shape's own box test.
struct ShapeTest {
    const ZrGeometry* mpShape;
    bool operator()(const ZrVector4& mn, const ZrVector4& mx) const { return mpShape->isHit(makeBox(mn, mx)); }
};

struct PairLayout {
    static constexpr uint32_t WIDTH = 2;
    const cBVHCollision& mTree;
    const void* root() const { return mTree.mpPairNodes; }
    const cBVHCollision::PairNode& node(const void* n) const { return *static_cast<const cBVHCollision::PairNode*>(n); }
    template <class Test>
    void fill(TreeEntry& e, const void* n, const Test& test) const {
        const cBVHCollision::PairNode& p = node(n);
        e.mpNode = n;
        for (uint32_t c = 0; c < 2; ++c) {
            e.mInner[c] = (p.mFlags >> c) & 1;
            e.mLeaf[c] = (p.mFlags >> (2 + c)) & 1;
            const bool present = e.mInner[c] || e.mLeaf[c];
            // An inner index outside the array (a tree nobody validated) is never entered.
            const bool valid = !e.mInner[c] || p.mChild[c] < mTree.mNodeNum;
            e.mHit[c] = present && valid && (c == 0 ? test(p.mMin0, p.mMax0) : test(p.mMin1, p.mMax1));
        }
    }
    const void* child(const void* n, uint32_t c) const { return &mTree.mpPairNodes[node(n).mChild[c]]; }
    uint32_t leaf(const void* n, uint32_t c) const { return node(n).mChild[c]; }
    bool acceptLeaf(const void*, uint32_t) const { return true; }
};

struct LinkedLayout {
    static constexpr uint32_t WIDTH = 2;
    const cBVHCollision& mTree;
    const ZrGeometry* mpShape;
    const void* root() const { return mTree.mpLinkedRoot; }
    const cBVHCollision::LinkedNode& node(const void* n) const {
        return *static_cast<const cBVHCollision::LinkedNode*>(n);
    }
    template <class Test>
    void fill(TreeEntry& e, const void* n, const Test& test) const {
        const cBVHCollision::LinkedNode& p = node(n);
        e.mpNode = n;
        for (uint32_t c = 0; c < 2; ++c) {
            e.mInner[c] = ((p.mFlags >> c) & 1) && p.mpChild[c];
            e.mLeaf[c] = (p.mFlags >> (2 + c)) & 1;
            e.mHit[c] = e.mInner[c] ? test(p.mpChild[c]->mMin, p.mpChild[c]->mMax) : 1;
        }
    }
    const void* child(const void* n, uint32_t c) const { return node(n).mpChild[c]; }
    uint32_t leaf(const void* n, uint32_t c) const { return node(n).mLeaf[c]; }
    bool acceptLeaf(const void* n, uint32_t c) const {
        const ZrAABB* boxes = mTree.mpLinkedSource->mpPrimitiveBoxes;
        return !boxes || mpShape->isHit(boxes[node(n).mLeaf[c]]);
    }
};

std::atomic<bool> sbOverflowReported{false};

template <bool FIRST, class Layout, class Test>
int32_t walkStack(const Layout& layout, const Test& test, sCollision* system, TreeFunc func, void* user,
                  TreeEntry* stack) {
    uint32_t top = 0;
    int32_t result = 0;
    layout.fill(stack[top++], layout.root(), test);
    while (top) {
        const TreeEntry e = stack[--top];
        for (uint32_t c = 0; c < Layout::WIDTH; ++c) {
            if (!e.mHit[c]) continue;
            if (e.mInner[c]) {
                if (top >= cBVHCollision::STACK_SIZE) {
                    // Loaded trees are checked against this depth; a deeper built tree loses the subtree.
                    if (!sbOverflowReported.exchange(true))
                        ZrLog::print("[cBVHCollision]Traversal stack is full, a subtree is skipped\n");
                    continue;
                }
                layout.fill(stack[top++], layout.child(e.mpNode, c), test);
            } else if (e.mLeaf[c] && layout.acceptLeaf(e.mpNode, c)) {
                result |= func(system, user, layout.leaf(e.mpNode, c), nullptr);
                if (FIRST && result) return result;
            }
        }
    }
    return result;
}

/// A walk on a stack of its own, for slots without a shared stack and nesting past level 1.
template <bool FIRST, class Layout, class Test>
[[gnu::noinline]] int32_t walkOwnStack(const Layout& layout, const Test& test, sCollision* system, TreeFunc func,
                                       void* user) {
    TreeEntry stack[cBVHCollision::STACK_SIZE];
    return walkStack<FIRST>(layout, test, system, func, user, stack);
}

template <bool FIRST, class Layout, class Test>
int32_t runWalk(const Layout& layout, const Test& test, sCollision* system, TreeFunc func, void* user, uint32_t slot) {
    if (slot >= cBVHCollision::SLOT_NUM || cBVHCollision::sTraversalDepth[slot] >= cBVHCollision::LEVEL_NUM)
        return walkOwnStack<FIRST>(layout, test, system, func, user);
    const uint32_t level = cBVHCollision::sTraversalDepth[slot]++;
    TreeEntry* stack = cBVHCollision::sTraversalStack[slot][level];
    const int32_t result = walkStack<FIRST>(layout, test, system, func, user, stack);
    --cBVHCollision::sTraversalDepth[slot];
    return result;
}

template <bool FIRST, class Test>
int32_t runPair(const cBVHCollision& tree, const Test& test, sCollision* system, TreeFunc func, void* user,
                uint32_t slot) {
    if (tree.mKind != cBVHCollision::KIND_PAIR || !tree.mpPairNodes || tree.mNodeNum == 0 || !func) return 0;
    if (!test(tree.mMin, tree.mMax)) return 0;
    return runWalk<FIRST>(PairLayout{tree}, test, system, func, user, slot);
}

template <bool FIRST, class Test>
int32_t runLinked(const cBVHCollision& tree, const ZrGeometry* shape, const Test& test, sCollision* system,
                  TreeFunc func, void* user, uint32_t slot) {
    if (tree.mKind != cBVHCollision::KIND_LINKED || !tree.mpLinkedSource || !tree.mpLinkedRoot || !func) return 0;
    if (!test(tree.mMin, tree.mMax)) return 0;
    return runWalk<FIRST>(LinkedLayout{tree, shape}, test, system, func, user, slot);
}

/// Four-wide nodes: `Test` gives the four hit flags of a node's child boxes.
struct WideLayout {
    static constexpr uint32_t WIDTH = 4;
    const cBVHCollision& mTree;
    const void* root() const { return mTree.mpWideNodes; }
    const cBVHCollision::WideNode& node(const void* n) const { return *static_cast<const cBVHCollision::WideNode*>(n); }
    template <class Test>
    void fill(TreeEntry& e, const void* n, const Test& test) const {
        const cBVHCollision::WideNode& w = node(n);
        e.mpNode = n;
        bool hit[4];
        test(w, hit);
        for (uint32_t c = 0; c < 4; ++c) {
            e.mInner[c] = (w.mFlags[c] >> c) & 1;
            e.mLeaf[c] = (w.mFlags[c] >> (4 + c)) & 1;
            const bool valid = !e.mInner[c] || w.mChild[c] < mTree.mNodeNum;
            e.mHit[c] = hit[c] && valid;
        }
    }
    const void* child(const void* n, uint32_t c) const { return &mTree.mpWideNodes[node(n).mChild[c]]; }
    uint32_t leaf(const void* n, uint32_t c) const { return node(n).mChild[c]; }
    bool acceptLeaf(const void*, uint32_t) const { return true; }
};

ZrAABB laneBox(const cBVHCollision::WideNode& w, uint32_t i) {
    ZrAABB b;
    b.minpos = ZrVector3(w.mBox[0][i], w.mBox[1][i], w.mBox[2][i]);
    b.maxpos = ZrVector3(w.mBox[3][i], w.mBox[4][i], w.mBox[5][i]);
    return b;
}

/// Lane by lane against the query's lanes; touching counts.
struct WideBoxTest {
    const ZrAABB4& mQuery;
    void operator()(const cBVHCollision::WideNode& w, bool* hit) const {
        const ZrAABB4& q = mQuery;
        for (uint32_t i = 0; i < 4; ++i)
            hit[i] = q.minX[i] <= w.mBox[3][i] && w.mBox[0][i] <= q.maxX[i] && q.minY[i] <= w.mBox[4][i] &&
                     w.mBox[1][i] <= q.maxY[i] && q.minZ[i] <= w.mBox[5][i] && w.mBox[2][i] <= q.maxZ[i];
    }
};

/// Separating axes of a segment against each child box: the three box axes and the
/// three cross axes, no division.
struct WideSegmentTest {
    const ZrLineSegment& mSegment;
    void operator()(const cBVHCollision::WideNode& w, bool* hit) const {
        constexpr float EPS = 1.1920929e-7f;
        const ZrVector3& p0 = mSegment.p0;
        const ZrVector3& p1 = mSegment.p1;
        const float mx = (p0.x + p1.x) * 0.5f, my = (p0.y + p1.y) * 0.5f, mz = (p0.z + p1.z) * 0.5f;
        const float dx = p1.x - mx, dy = p1.y - my, dz = p1.z - mz;
        const float ax = std::fabs(dx) + EPS, ay = std::fabs(dy) + EPS, az = std::fabs(dz) + EPS;
        for (uint32_t i = 0; i < 4; ++i) {
            const float cx = (w.mBox[0][i] + w.mBox[3][i]) * 0.5f, cy = (w.mBox[1][i] + w.mBox[4][i]) * 0.5f,
                        cz = (w.mBox[2][i] + w.mBox[5][i]) * 0.5f;
            const float ex = w.mBox[3][i] - cx, ey = w.mBox[4][i] - cy, ez = w.mBox[5][i] - cz;
            const float tx = mx - cx, ty = my - cy, tz = mz - cz;
            hit[i] = std::fabs(tx) <= ex + std::fabs(dx) && std::fabs(ty) <= ey + std::fabs(dy) &&
                     std::fabs(tz) <= ez + std::fabs(dz) && std::fabs(ty * dz - tz * dy) <= ey * az + ez * ay &&
                     std::fabs(tz * dx - tx * dz) <= ex * az + ez * ax &&
                     std::fabs(tx * dy - ty * dx) <= ex * ay + ey * ax;
        }
    }
};

/// Presence of every child from byte 0 of the flags.
bool widePresent(const cBVHCollision::WideNode& w, uint32_t i) {
    return (w.mFlags[0] >> i) & 0x11;
}

struct WideRayTest {
    const ZrRay& mRay;
    void operator()(const cBVHCollision::WideNode& w, bool* hit) const {
        for (uint32_t i = 0; i < 4; ++i) hit[i] = widePresent(w, i) && ZrCollision::isHitAABBRay(laneBox(w, i), mRay);
    }
};

struct WideRayYTest {
    const ZrRayY& mRay;
    void operator()(const cBVHCollision::WideNode& w, bool* hit) const {
        for (uint32_t i = 0; i < 4; ++i)
            hit[i] = widePresent(w, i) && cBVHCollision::isHitAABBRayY(mRay, laneBox(w, i));
    }
};

template <bool FIRST, class Test>
int32_t runWide(const cBVHCollision& tree, const Test& test, sCollision* system, TreeFunc func, void* user,
                uint32_t slot) {
    if (tree.mKind != cBVHCollision::KIND_WIDE || !tree.mpWideNodes || tree.mNodeNum == 0 || !func) return 0;
    return runWalk<FIRST>(WideLayout{tree}, test, system, func, user, slot);
}

bool isKind(const ZrGeometry* shape, uint32_t kind) {
    return shape && shape->mType == kind;
}

const ZrAABB& boxOf(const ZrGeometry* shape) {
    return static_cast<const ZrGeomAABB*>(shape)->mAABB;
}

const ZrLineSegment& segmentOf(const ZrGeometry* shape) {
    return static_cast<const ZrGeomLineSegment*>(shape)->mLineSegment;
}

const ZrRay& rayOf(const ZrGeometry* shape) {
    return static_cast<const ZrGeomRay*>(shape)->mRay;
}

const ZrRayY& rayYOf(const ZrGeometry* shape) {
    return static_cast<const ZrGeomRayY*>(shape)->mRayY;
}

/// The query box in all four lanes.
void spreadBox(const ZrAABB& box, ZrGeomAABB4* out) {
    for (uint32_t i = 0; i < 4; ++i) {
        out->mAABB4.minX[i] = box.minpos.x;
        out->mAABB4.minY[i] = box.minpos.y;
        out->mAABB4.minZ[i] = box.minpos.z;
        out->mAABB4.maxX[i] = box.maxpos.x;
        out->mAABB4.maxY[i] = box.maxpos.y;
        out->mAABB4.maxZ[i] = box.maxpos.z;
    }
}

}  // namespace

int32_t cBVHCollision::queryPairAABB(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                     uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_AABB)) return 0;
    return runPair<false>(*this, BoxTest{boxOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryPairAABBFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                          void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_AABB)) return 0;
    return runPair<true>(*this, BoxTest{boxOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryPairSegment(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                        void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runPair<false>(*this, SegmentTest(segmentOf(shape)), system, func, user, slot);
}

int32_t cBVHCollision::queryPairSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                             void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runPair<true>(*this, SegmentTest(segmentOf(shape)), system, func, user, slot);
}

int32_t cBVHCollision::queryLinkedAABB(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                       uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_AABB)) return 0;
    return runLinked<false>(*this, shape, BoxTest{boxOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryLinkedAABBFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                            void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_AABB)) return 0;
    return runLinked<true>(*this, shape, BoxTest{boxOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryLinkedSegment(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                          void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runLinked<false>(*this, shape, SegmentTest(segmentOf(shape)), system, func, user, slot);
}

int32_t cBVHCollision::queryLinkedSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                               void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runLinked<true>(*this, shape, SegmentTest(segmentOf(shape)), system, func, user, slot);
}

int32_t cBVHCollision::queryLinkedRayY(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                       uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_RAY_Y)) return 0;
    return runLinked<false>(*this, shape, ShapeTest{shape}, system, func, user, slot);
}

int32_t cBVHCollision::queryLinkedRayYFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                            void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_RAY_Y)) return 0;
    return runLinked<true>(*this, shape, ShapeTest{shape}, system, func, user, slot);
}

bool cBVHCollision::isHitAABBRayY(const ZrRayY& ray, const ZrAABB& box) {
    if (ray.x < box.minpos.x || ray.z < box.minpos.z || ray.x > box.maxpos.x || ray.z > box.maxpos.z) return false;
    return ray.dy < 0 ? ray.y >= box.minpos.y : ray.y <= box.maxpos.y;
}

int32_t cBVHCollision::queryWideAABB4(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                      uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_AABB4)) return 0;
    return runWide<false>(*this, WideBoxTest{static_cast<const ZrGeomAABB4*>(shape)->mAABB4}, system, func, user, slot);
}

int32_t cBVHCollision::queryWideAABB4First(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                           void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_AABB4)) return 0;
    return runWide<true>(*this, WideBoxTest{static_cast<const ZrGeomAABB4*>(shape)->mAABB4}, system, func, user, slot);
}

int32_t cBVHCollision::queryWideSegment(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                        void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runWide<false>(*this, WideSegmentTest{segmentOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryWideSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                             void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runWide<true>(*this, WideSegmentTest{segmentOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryWideRay(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                    uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_RAY)) return 0;
    return runWide<false>(*this, WideRayTest{rayOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryWideRayFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                         void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_RAY)) return 0;
    return runWide<true>(*this, WideRayTest{rayOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryWideRayY(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                     uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_RAY_Y)) return 0;
    return runWide<false>(*this, WideRayYTest{rayYOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryWideRayYFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                          void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_RAY_Y)) return 0;
    return runWide<true>(*this, WideRayYTest{rayYOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::query(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                             uint32_t slot) const {
    if (!shape || !shape->isHit(makeBox(mMin, mMax))) return 0;
    if (mKind == KIND_LINKED) {
        switch (shape->mType) {
        case ZrGeometry::KIND_SEGMENT: return queryLinkedSegment(shape, system, func, user, slot);
        case ZrGeometry::KIND_AABB: return queryLinkedAABB(shape, system, func, user, slot);
        case ZrGeometry::KIND_RAY_Y: return queryLinkedRayY(shape, system, func, user, slot);
        default: return 0;
        }
    }
    if (mKind == KIND_PAIR) {
        switch (shape->mType) {
        case ZrGeometry::KIND_SEGMENT: return queryPairSegment(shape, system, func, user, slot);
        case ZrGeometry::KIND_AABB: return queryPairAABB(shape, system, func, user, slot);
        default: return 0;
        }
    }
    if (mKind == KIND_WIDE) {
        switch (shape->mType) {
        case ZrGeometry::KIND_SEGMENT: return queryWideSegment(shape, system, func, user, slot);
        case ZrGeometry::KIND_RAY: return queryWideRay(shape, system, func, user, slot);
        case ZrGeometry::KIND_AABB: {
            ZrGeomAABB4 lanes;
            spreadBox(boxOf(shape), &lanes);
            return queryWideAABB4(&lanes, system, func, user, slot);
        }
        case ZrGeometry::KIND_RAY_Y: return queryWideRayY(shape, system, func, user, slot);
        default: return 0;
        }
    }
    return 0;
}

int32_t cBVHCollision::queryFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                  uint32_t slot) const {
    if (!shape || !shape->isHit(makeBox(mMin, mMax))) return 0;
    if (mKind == KIND_LINKED) {
        switch (shape->mType) {
        case ZrGeometry::KIND_SEGMENT: return queryLinkedSegmentFirst(shape, system, func, user, slot);
        case ZrGeometry::KIND_AABB: return queryLinkedAABBFirst(shape, system, func, user, slot);
        case ZrGeometry::KIND_RAY_Y: return queryLinkedRayYFirst(shape, system, func, user, slot);
        default: return 0;
        }
    }
    if (mKind == KIND_PAIR) {
        switch (shape->mType) {
        case ZrGeometry::KIND_SEGMENT: return queryPairSegmentFirst(shape, system, func, user, slot);
        case ZrGeometry::KIND_AABB: return queryPairAABBFirst(shape, system, func, user, slot);
        default: return 0;
        }
    }
    if (mKind == KIND_WIDE) {
        const ZrAABB bounds = makeBox(mMin, mMax);
        switch (shape->mType) {
        case ZrGeometry::KIND_SEGMENT:
            if (!ZrCollision::isHitAABBSegment(bounds, segmentOf(shape))) return 0;
            return queryWideSegmentFirst(shape, system, func, user, slot);
        case ZrGeometry::KIND_RAY:
            if (!ZrCollision::isHitAABBRay(bounds, rayOf(shape))) return 0;
            return queryWideRayFirst(shape, system, func, user, slot);
        case ZrGeometry::KIND_AABB: {
            if (!BoxTest{boxOf(shape)}(mMin, mMax)) return 0;
            ZrGeomAABB4 lanes;
            spreadBox(boxOf(shape), &lanes);
            return queryWideAABB4First(&lanes, system, func, user, slot);
        }
        case ZrGeometry::KIND_RAY_Y:
            if (!isHitAABBRayY(rayYOf(shape), bounds)) return 0;
            return queryWideRayYFirst(shape, system, func, user, slot);
        default: return 0;
        }
    }
    return 0;
}
