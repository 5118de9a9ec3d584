// Candidate searches over the trees with two children per node: the two-wide
// node array of "sbc" files and the linked trees built at run time. The walks
// are iterative on the shared per-slot stacks; nothing is allocated.

#include "engine/collision/cBVHCollision.h"
#include "engine/core/ZrLog.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeometry.h"

#include <atomic>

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

struct SegmentTest {
    const ZrLineSegment& mSegment;
    bool operator()(const ZrVector4& mn, const ZrVector4& mx) const {
        return ZrCollision::isHitAABBSegment(makeBox(mn, mx), mSegment);
    }
};

/// The shape's own box test.
struct ShapeTest {
    const ZrGeometry* mpShape;
    bool operator()(const ZrVector4& mn, const ZrVector4& mx) const { return mpShape->isHit(makeBox(mn, mx)); }
};

struct PairLayout {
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
            // An inner index outside the array (a tree nobody validated) is never entered.
            if (e.mInner[c] && p.mChild[c] >= mTree.mNodeNum) e.mInner[c] = 0;
            const bool present = e.mInner[c] || e.mLeaf[c];
            e.mHit[c] = present && (c == 0 ? test(p.mMin0, p.mMax0) : test(p.mMin1, p.mMax1));
        }
    }
    const void* child(const void* n, uint32_t c) const { return &mTree.mpPairNodes[node(n).mChild[c]]; }
    uint32_t leaf(const void* n, uint32_t c) const { return node(n).mChild[c]; }
    bool acceptLeaf(const void*, uint32_t) const { return true; }
};

struct LinkedLayout {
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
int32_t walkStack(const Layout& layout, const Test& test, sCollision* system, TreeFunc func, void* user, TreeEntry* stack) {
    uint32_t top = 0;
    int32_t result = 0;
    layout.fill(stack[top++], layout.root(), test);
    while (top) {
        const TreeEntry e = stack[--top];
        for (uint32_t c = 0; c < 2; ++c) {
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
    const int32_t result = walkStack<FIRST>(layout, test, system, func, user, cBVHCollision::sTraversalStack[slot][level]);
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

bool isKind(const ZrGeometry* shape, uint32_t kind) {
    return shape && shape->mType == kind;
}

const ZrAABB& boxOf(const ZrGeometry* shape) {
    return static_cast<const ZrGeomAABB*>(shape)->mAABB;
}

const ZrLineSegment& segmentOf(const ZrGeometry* shape) {
    return static_cast<const ZrGeomLineSegment*>(shape)->mLineSegment;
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
    return runPair<false>(*this, SegmentTest{segmentOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryPairSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                             void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runPair<true>(*this, SegmentTest{segmentOf(shape)}, system, func, user, slot);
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
    return runLinked<false>(*this, shape, SegmentTest{segmentOf(shape)}, system, func, user, slot);
}

int32_t cBVHCollision::queryLinkedSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func,
                                               void* user, uint32_t slot) const {
    if (!isKind(shape, ZrGeometry::KIND_SEGMENT)) return 0;
    return runLinked<true>(*this, shape, SegmentTest{segmentOf(shape)}, system, func, user, slot);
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
    return 0;
}
