// The dynamic bounding-volume tree: inserts, moves and removals keep every
// ancestor box around its leaves; node supply from the reserved block and the
// pool; the queries by geometry kind, in their stack, job and recursive forms,
// report exactly the leaves a brute-force test of every box reports.

#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/cDynamicBVHCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomPlane.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using BvhNode = cDynamicBVHCollision::Node;
using Leaves = std::set<uintptr_t>;

ZrAABB bvhBox(float x, float y, float z, float r) {
    ZrAABB b;
    b.minpos = ZrVector3(x - r, y - r, z - r);
    b.maxpos = ZrVector3(x + r, y + r, z + r);
    return b;
}

void* tag(uintptr_t v) {
    return reinterpret_cast<void*>(v);
}

bool bvhContains(const ZrAABB& outer, const ZrAABB& inner) {
    return outer.minpos.x <= inner.minpos.x && outer.minpos.y <= inner.minpos.y && outer.minpos.z <= inner.minpos.z &&
           outer.maxpos.x >= inner.maxpos.x && outer.maxpos.y >= inner.maxpos.y && outer.maxpos.z >= inner.maxpos.z;
}

/// Checks parent links and boxes below `n` (fourth words 0); returns the number of leaves.
uint32_t bvhCheckSubtree(const BvhNode* n) {
    EXPECT_EQ(n->mAABB.minpos.w, 0.0f);
    EXPECT_EQ(n->mAABB.maxpos.w, 0.0f);
    if (n->isLeaf()) return 1;
    uint32_t leaves = 0;
    for (const BvhNode* c : n->mpChild) {
        EXPECT_EQ(c->mpParent, n);
        EXPECT_TRUE(bvhContains(n->mAABB, c->mAABB));
        leaves += bvhCheckSubtree(c);
    }
    return leaves;
}

int bvhCollect(void* owner, const ZrGeometry*, void* user, void*) {
    static_cast<Leaves*>(owner)->insert(reinterpret_cast<uintptr_t>(user));
    return 0;
}

// Answers the leaf's tag as a bit (tags 1..30), so the OR of a query names its leaves.
int bvhBit(void*, const ZrGeometry*, void* user, void*) {
    return 1 << (reinterpret_cast<uintptr_t>(user) % 31);
}

/// One query shape of every kind the tree answers, around a point.
struct Shapes {
    ZrGeomSphere sphere;
    ZrGeomAABB box;
    ZrGeomCapsule capsule;
    ZrGeomLineSegment segment;
    ZrGeomRay ray;
    ZrGeomOBB obb;
    ZrGeomRayY rayY;
    Shapes(const ZrVector3& c, float r) {
        sphere.mSphere = ZrSphere(c, r);
        box.mAABB = bvhBox(c.x, c.y, c.z, r);
        capsule.mCapsule = ZrCapsule(c, ZrVector3(c.x + r, c.y - r, c.z), r * 0.5f);
        segment.mLineSegment = ZrLineSegment{c, ZrVector3(c.x + 4 * r, c.y + r, c.z - 2 * r)};
        ray.mRay = ZrRay{c, ZrVector3(0.6f, 0, 0.8f)};
        obb.mOBB.coord = ZrMatrix44::identity();
        obb.mOBB.coord.m[0][0] = 0.8f;
        obb.mOBB.coord.m[0][2] = 0.6f;
        obb.mOBB.coord.m[2][0] = -0.6f;
        obb.mOBB.coord.m[2][2] = 0.8f;
        obb.mOBB.coord.m[3][0] = c.x;
        obb.mOBB.coord.m[3][1] = c.y;
        obb.mOBB.coord.m[3][2] = c.z;
        obb.mOBB.extent = ZrVector3(r, r * 0.5f, r);
        rayY.mRayY = ZrRayY(c, r > 5 ? -1.0f : 1.0f);
    }
    std::vector<const ZrGeometry*> all() const { return {&sphere, &box, &capsule, &segment, &ray, &obb, &rayY}; }
};

/// The brute-force node test of a query shape.
bool bruteHit(const ZrGeometry* g, const ZrAABB& b) {
    switch (g->mType) {
    case ZrGeometry::KIND_SPHERE:
        return ZrCollision::isHitAABBSphere(b, static_cast<const ZrGeomSphere*>(g)->mSphere);
    case ZrGeometry::KIND_AABB: {
        const ZrAABB& q = static_cast<const ZrGeomAABB*>(g)->mAABB;
        return q.minpos.x <= b.maxpos.x && b.minpos.x <= q.maxpos.x && q.minpos.y <= b.maxpos.y &&
               b.minpos.y <= q.maxpos.y && q.minpos.z <= b.maxpos.z && b.minpos.z <= q.maxpos.z;
    }
    case ZrGeometry::KIND_CAPSULE:
        return ZrCollision::isHitCapsuleAABB(static_cast<const ZrGeomCapsule*>(g)->mCapsule, b);
    case ZrGeometry::KIND_SEGMENT:
        return ZrCollision::isHitAABBSegment(b, static_cast<const ZrGeomLineSegment*>(g)->mLineSegment);
    case ZrGeometry::KIND_RAY:
        return ZrCollision::isHitAABBRay(b, static_cast<const ZrGeomRay*>(g)->mRay);
    case ZrGeometry::KIND_OBB:
        return ZrCollision::isHitOBBAABB(static_cast<const ZrGeomOBB*>(g)->mOBB, b);
    case ZrGeometry::KIND_RAY_Y: {
        const ZrRayY& r = static_cast<const ZrGeomRayY*>(g)->mRayY;
        return b.minpos.x <= r.x && r.x <= b.maxpos.x && b.minpos.z <= r.z && r.z <= b.maxpos.z &&
               (r.dy < 0 ? b.minpos.y <= r.y : r.y <= b.maxpos.y);
    }
    default:
        return false;
    }
}

/// A tree of `n` seeded random boxes tagged 1..n.
struct RandomTree {
    cDynamicBVHCollision tree;
    std::vector<BvhNode*> nodes;
    std::vector<ZrAABB> boxes;
    RandomTree(uint32_t n, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-50.0f, 50.0f), size(0.1f, 5.0f);
        for (uint32_t i = 0; i < n; ++i) {
            boxes.push_back(bvhBox(pos(rng), pos(rng), pos(rng), size(rng)));
            nodes.push_back(tree.insert(boxes.back(), tag(i + 1)));
        }
    }
    Leaves brute(const ZrGeometry* g) const {
        Leaves want;
        for (size_t k = 0; k < nodes.size(); ++k)
            if (bruteHit(g, boxes[k])) want.insert(reinterpret_cast<uintptr_t>(nodes[k]->getUser()));
        return want;
    }
};

TEST(cDynamicBVHCollisionTest, RandomChangesKeepTheTreeSoundAndQueriesExact) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
    std::uniform_real_distribution<float> size(0.1f, 5.0f);
    cDynamicBVHCollision tree;
    std::vector<BvhNode*> nodes;
    std::vector<ZrAABB> boxes;
    for (uint32_t step = 0; step < 800; ++step) {
        const uint32_t op = rng() % 4;
        if (op <= 1 || nodes.empty()) {
            const ZrAABB b = bvhBox(pos(rng), pos(rng), pos(rng), size(rng));
            BvhNode* n = tree.insert(b, tag(step + 1));
            ASSERT_NE(n, nullptr);
            nodes.push_back(n);
            boxes.push_back(b);
        } else if (op == 2) {
            const size_t k = rng() % nodes.size();
            // Small moves in every mode: the local reinsert meets boxes still inside their parents.
            const ZrAABB& o = boxes[k];
            const float d = (rng() % 3 == 0) ? pos(rng) : 0.2f;
            const ZrAABB b{ZrVector3(o.minpos.x + d, o.minpos.y, o.minpos.z), ZrVector3(o.maxpos.x + d, o.maxpos.y, o.maxpos.z)};
            tree.update(b, nodes[k], rng() % 3);
            boxes[k] = b;
            // The same box again answers non-zero and changes nothing.
            EXPECT_NE(tree.update(b, nodes[k], 0), 0);
        } else {
            const size_t k = rng() % nodes.size();
            tree.remove(nodes[k]);
            nodes.erase(nodes.begin() + long(k));
            boxes.erase(boxes.begin() + long(k));
        }
        ASSERT_EQ(tree.getLeafNum(), nodes.size());
        if (tree.hasLeaf()) {
            ASSERT_EQ(bvhCheckSubtree(tree.getRoot()), nodes.size());
        }
        if (step % 20 != 0) continue;

        const Shapes shapes(ZrVector3(pos(rng), pos(rng), pos(rng)), size(rng) * 3);
        for (const ZrGeometry* g : shapes.all()) {
            Leaves want;
            for (size_t k = 0; k < nodes.size(); ++k)
                if (bruteHit(g, boxes[k])) want.insert(reinterpret_cast<uintptr_t>(nodes[k]->getUser()));
            Leaves got;
            tree.query(g, &got, &bvhCollect, nullptr, false, -1);
            ASSERT_EQ(got, want) << step << " kind " << g->mType;
        }
    }
}

TEST(cDynamicBVHCollisionTest, InsertionPairsLeavesAndRemovalJoinsSiblings) {
    cDynamicBVHCollision tree;
    BvhNode* a = tree.insert(bvhBox(0, 0, 0, 1), tag(1));
    EXPECT_EQ(tree.getRoot(), a) << "the first leaf is the root";
    EXPECT_EQ(a->getUser(), tag(1));
    BvhNode* b = tree.insert(bvhBox(10, 0, 0, 1), tag(2));
    const BvhNode* root = tree.getRoot();
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(root->mpChild[0], a) << "the first leaf is child 0";
    EXPECT_EQ(root->mpChild[1], b);
    EXPECT_EQ(root->mAABB.minpos, ZrVector3(-1, -1, -1));
    EXPECT_EQ(root->mAABB.maxpos, ZrVector3(11, 1, 1));

    // Equal Manhattan distances to both children: child 0.
    BvhNode* c = tree.insert(bvhBox(5, 0, 0, 1), tag(3));
    EXPECT_EQ(c->mpParent->mpChild[0], a);
    EXPECT_EQ(c->mpParent->mpParent, root);
    EXPECT_EQ(root->mpChild[0], c->mpParent);

    tree.remove(c);
    tree.remove(a);
    EXPECT_EQ(tree.getRoot(), b) << "the sibling of the last pair becomes the root";
    EXPECT_EQ(b->mpParent, nullptr);
    tree.remove(b);
    EXPECT_FALSE(tree.hasLeaf());
    EXPECT_EQ(tree.getLeafNum(), 0u);
    tree.remove(nullptr);
    tree.removeLeaf(nullptr, true);
}

TEST(cDynamicBVHCollisionTest, UpdatesByMode) {
    cDynamicBVHCollision tree;
    BvhNode* a = tree.insert(bvhBox(0, 0, 0, 1), tag(1));
    BvhNode* b = tree.insert(bvhBox(4, 0, 0, 1), tag(2));
    BvhNode* c = tree.insert(bvhBox(20, 0, 0, 1), tag(3));
    const BvhNode* pair = a->mpParent;
    const ZrAABB pairBox = pair->mAABB;
    const ZrAABB rootBox = tree.getRoot()->mAABB;

    // An identical box: nothing changes, non-zero.
    EXPECT_NE(tree.update(bvhBox(0, 0, 0, 1), a, 1), 0);
    // Mode 1, still inside the parent's box: shape and every ancestor box stay.
    EXPECT_EQ(tree.update(bvhBox(0.5f, 0, 0, 0.5f), a, 1), 0);
    EXPECT_EQ(a->mpParent, pair);
    EXPECT_EQ(pair->mAABB.minpos, pairBox.minpos);
    EXPECT_EQ(tree.getRoot()->mAABB.maxpos, rootBox.maxpos);
    // Mode 0 refits: the pair's box shrinks to its children.
    tree.update(bvhBox(0.5f, 0, 0, 0.6f), a, 0);
    EXPECT_FLOAT_EQ(pair->mAABB.minpos.x, -0.1f);
    // Mode 2 reinserts from the root: the leaf now pairs with its new neighbour.
    EXPECT_NE(tree.update(bvhBox(21, 0, 0, 1), a, 2), 0);
    EXPECT_EQ(a->mpParent, c->mpParent);
    EXPECT_EQ(bvhCheckSubtree(tree.getRoot()), 3u);
    // Mode 1 out of its parent's box: reinserted, still sound.
    tree.update(bvhBox(3, 0, 0, 1), a, 1);
    EXPECT_EQ(a->mpParent, b->mpParent);
    EXPECT_EQ(bvhCheckSubtree(tree.getRoot()), 3u);
    // Another mode: only the leaf's box.
    tree.update(bvhBox(100, 0, 0, 1), a, 7);
    EXPECT_EQ(a->mAABB.minpos.x, 99.0f);
    EXPECT_EQ(tree.update(bvhBox(0, 0, 0, 1), nullptr, 2), 0);
}

TEST(cDynamicBVHCollisionTest, ReservedNodesComeFirstAndGoBackToTheirBlock) {
    cDynamicBVHCollision tree;
    ASSERT_TRUE(tree.reserveNode(3));
    EXPECT_EQ(tree.getReservedFreeNum(), 3u);
    BvhNode* a = tree.insert(bvhBox(0, 0, 0, 1), tag(1));
    BvhNode* b = tree.insert(bvhBox(3, 0, 0, 1), tag(2)); // a leaf and an internal node
    EXPECT_EQ(tree.getReservedFreeNum(), 0u);
    EXPECT_FALSE(tree.reserveNode(8)) << "refused while reserved nodes are in the tree";
    BvhNode* c = tree.insert(bvhBox(6, 0, 0, 1), tag(3)); // two heap nodes
    tree.remove(a);
    EXPECT_GE(tree.getReservedFreeNum(), 1u) << "the first leaf is a reserved node";
    tree.remove(c);
    tree.remove(b);
    EXPECT_EQ(tree.getReservedFreeNum(), 3u) << "every reserved node is back on its stack";
    EXPECT_EQ(tree.getPooledNum(), 2u) << "heap nodes go to the pool";

    // Clearing a tree with reserved nodes in it gives them back: the block can be
    // reserved again, and the earlier block is freed (the sanitizer sees any leak).
    for (int i = 0; i < 5; ++i) ASSERT_NE(tree.insert(bvhBox(float(i), 0, 0, 1), tag(i + 1)), nullptr);
    tree.clear();
    EXPECT_EQ(tree.getReservedFreeNum(), 3u);
    EXPECT_EQ(tree.getPooledNum(), 0u);
    EXPECT_TRUE(tree.reserveNode(5));
    EXPECT_EQ(tree.getReservedNum(), 5u);
    EXPECT_TRUE(tree.reserveNode(0));
    EXPECT_EQ(tree.getReservedNum(), 0u);

    // releaseAll gives every node back to the pools.
    for (int i = 0; i < 4; ++i) ASSERT_NE(tree.insert(bvhBox(float(i), 0, 0, 1), tag(i + 1)), nullptr);
    tree.releaseAll();
    EXPECT_FALSE(tree.hasLeaf());
    EXPECT_EQ(tree.getPooledNum(), 7u);
    ASSERT_NE(tree.insert(bvhBox(0, 0, 0, 1), tag(1)), nullptr);
    EXPECT_EQ(tree.getPooledNum(), 6u) << "taken from the pool";
}

TEST(cDynamicBVHCollisionTest, TranslateMovesEveryNodeAndClearEmptiesTheTree) {
    cDynamicBVHCollision tree;
    BvhNode* a = tree.insert(bvhBox(0, 0, 0, 1), nullptr);
    BvhNode* b = tree.insert(bvhBox(5, 0, 0, 1), nullptr);
    tree.translate(ZrVector3(1, 2, 3));
    EXPECT_EQ(a->mAABB.minpos, ZrVector3(0, 1, 2));
    EXPECT_EQ(b->mAABB.maxpos, ZrVector3(7, 3, 4));
    EXPECT_EQ(tree.getRoot()->mAABB.minpos, ZrVector3(0, 1, 2));
    EXPECT_EQ(tree.getRoot()->mAABB.maxpos, ZrVector3(7, 3, 4));
    tree.clear();
    EXPECT_FALSE(tree.hasLeaf());
    EXPECT_EQ(tree.getLeafNum(), 0u);

    // A tree as deep as it is long (boxes along a line, each nearer the newest) is walked,
    // moved and deleted without recursion.
    for (int i = 0; i < 20000; ++i) ASSERT_NE(tree.insert(bvhBox(float(1 << (i % 20)), 0, 0, 0.5f), nullptr), nullptr);
    tree.translate(ZrVector3(1, 0, 0));
    tree.clear();
}

TEST(cDynamicBVHCollisionTest, QueriesByKind) {
    cDynamicBVHCollision tree;
    Leaves got;
    ZrGeomAABB box(bvhBox(0, 0, 0, 1));
    EXPECT_EQ(tree.query(&box, &got, &bvhCollect, nullptr, false, -1), 0);
    EXPECT_EQ(tree.queryRecursive(&box, &got, &bvhCollect, nullptr, false), 0);
    EXPECT_TRUE(got.empty()) << "an empty tree calls nothing";

    for (uintptr_t i = 0; i < 4; ++i) ASSERT_NE(tree.insert(bvhBox(float(i) * 10, 0, 0, 1), tag(i + 1)), nullptr);
    // A box touching the first leaf at a face.
    ZrGeomAABB touching(ZrAABB{ZrVector3(1, -1, -1), ZrVector3(2, 1, 1)});
    EXPECT_EQ(tree.query(&touching, &got, &bvhCollect, nullptr, false, -1), 0);
    EXPECT_EQ(got, Leaves{1});
    // The callback gets the box query's copy, fourth words 0.
    touching.mAABB.minpos.w = 5;
    const ZrGeometry* seen = nullptr;
    tree.query(&touching, &seen, [](void* o, const ZrGeometry* g, void*, void*) { return *static_cast<const ZrGeometry**>(o) = g, 0; },
               nullptr, false, -1);
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, &touching);

    // Kinds without a node test answer 0 without a callback.
    ZrGeomPlane plane;
    ZrGeomCylinder cylinder;
    cylinder.mCylinder = ZrCylinder(ZrVector3(0, -5, 0), ZrVector3(0, 5, 0), 50);
    got.clear();
    EXPECT_EQ(tree.query(&plane, &got, &bvhCollect, nullptr, false, -1), 0);
    EXPECT_EQ(tree.queryRecursive(&cylinder, &got, &bvhCollect, nullptr, false), 0);
    EXPECT_EQ(tree.queryJob(&cylinder, &got, &bvhCollect, nullptr, false, -1), 0);
    EXPECT_TRUE(got.empty());

    // A vertical ray of length 0 points up.
    ZrGeomRayY up;
    up.mRayY = ZrRayY(ZrVector3(10, -3, 0), 0.0f);
    EXPECT_EQ(tree.query(&up, &got, &bvhCollect, nullptr, false, -1), 0);
    EXPECT_EQ(got, Leaves{2});
    up.mRayY = ZrRayY(ZrVector3(10, 3, 0), 0.0f);
    got.clear();
    tree.query(&up, &got, &bvhCollect, nullptr, false, -1);
    EXPECT_TRUE(got.empty());
    up.mRayY = ZrRayY(ZrVector3(10, 3, 0), -1.0f);
    tree.query(&up, &got, &bvhCollect, nullptr, false, -1);
    EXPECT_EQ(got, Leaves{2});

    // The OR of every leaf's answer; first-hit mode stops at the first non-zero answer.
    ZrGeomAABB all(bvhBox(15, 0, 0, 100));
    EXPECT_EQ(tree.query(&all, nullptr, &bvhBit, nullptr, false, -1), 2 | 4 | 8 | 16);
    EXPECT_EQ(tree.queryRecursive(&all, nullptr, &bvhBit, nullptr, false), 2 | 4 | 8 | 16);
    int calls = 0;
    auto counting = [](void* o, const ZrGeometry*, void* user, void*) {
        ++*static_cast<int*>(o);
        return static_cast<int>(reinterpret_cast<uintptr_t>(user));
    };
    const int first = tree.query(&all, &calls, counting, nullptr, true, -1);
    EXPECT_EQ(calls, 1);
    calls = 0;
    const int firstRecursive = tree.queryRecursive(&all, &calls, counting, nullptr, true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(firstRecursive, 1) << "child 0 first";
    EXPECT_NE(first, 0);
}

TEST(cDynamicBVHCollisionTest, StackJobAndRecursiveWalksAgreeOnRandomTrees) {
    cDynamicBVHCollision::createNodeStackPool();
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        RandomTree t(30 + seed * 7, seed);
        std::mt19937 rng(seed * 31);
        std::uniform_real_distribution<float> pos(-50.0f, 50.0f), size(1.0f, 20.0f);
        for (int q = 0; q < 10; ++q) {
            const Shapes shapes(ZrVector3(pos(rng), pos(rng), pos(rng)), size(rng));
            for (const ZrGeometry* g : shapes.all()) {
                const Leaves want = t.brute(g);
                for (int32_t slot : {-1, 0, 5, 17, 30, 40}) {
                    Leaves a, b;
                    t.tree.query(g, &a, &bvhCollect, nullptr, false, slot);
                    t.tree.queryJob(g, &b, &bvhCollect, nullptr, false, slot);
                    ASSERT_EQ(a, want) << seed << " kind " << g->mType << " slot " << slot;
                    ASSERT_EQ(b, want) << seed << " kind " << g->mType << " slot " << slot;
                }
                Leaves c;
                t.tree.queryRecursive(g, &c, &bvhCollect, nullptr, false);
                ASSERT_EQ(c, want);
                EXPECT_EQ(t.tree.query(g, nullptr, &bvhBit, nullptr, false, 3),
                          t.tree.queryRecursive(g, nullptr, &bvhBit, nullptr, false));
            }
        }
    }
    cDynamicBVHCollision::releaseNodeStackPool();
}

// A callback that starts the same query again, `depth` levels deep, on one slot.
struct Nest {
    const cDynamicBVHCollision* tree;
    const ZrGeometry* shape;
    int32_t slot;
    int depth;
    Leaves* leaves;
};
int nestedCollect(void* owner, const ZrGeometry*, void* user, void*) {
    auto* n = static_cast<Nest*>(owner);
    n->leaves->insert(reinterpret_cast<uintptr_t>(user));
    if (n->depth > 0) {
        Nest inner = *n;
        --inner.depth;
        n->tree->query(n->shape, &inner, &nestedCollect, nullptr, false, n->slot);
    }
    return 0;
}

TEST(cDynamicBVHCollisionTest, NestedQueriesPastTheThirdLevelStillAnswer) {
    cDynamicBVHCollision::createNodeStackPool();
    RandomTree t(6, 5);
    ZrGeomAABB all(bvhBox(0, 0, 0, 100));
    for (int32_t slot : {2, 40}) {
        Leaves leaves;
        Nest n{&t.tree, &all, slot, 5, &leaves};
        t.tree.query(&all, &n, &nestedCollect, nullptr, false, slot);
        EXPECT_EQ(leaves.size(), 6u) << slot;
    }
    cDynamicBVHCollision::destroyNodeStackPool();
    EXPECT_FALSE(cDynamicBVHCollision::hasNodeStackPool());
    Leaves leaves;
    Nest n{&t.tree, &all, -1, 4, &leaves};
    t.tree.query(&all, &n, &nestedCollect, nullptr, false, -1);
    EXPECT_EQ(leaves.size(), 6u) << "without a pool";
}

thread_local uint32_t tTestSlot = 40;

TEST(cDynamicBVHCollisionTest, QueriesFromManyThreadsMatchOneThread) {
    cDynamicBVHCollision::createNodeStackPool();
    cDynamicBVHCollision::setThreadSlotFunc([] { return tTestSlot; });
    RandomTree t(400, 77);
    std::vector<Shapes> shapes;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f), size(1.0f, 15.0f);
    for (int i = 0; i < 40; ++i) shapes.emplace_back(ZrVector3(pos(rng), pos(rng), pos(rng)), size(rng));
    std::vector<Leaves> want;
    for (const Shapes& s : shapes)
        for (const ZrGeometry* g : s.all()) {
            Leaves l;
            t.tree.query(g, &l, &bvhCollect, nullptr, false, -1);
            want.push_back(l);
        }
    // Slots 0-15 and eight threads sharing slot 40.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (uint32_t k = 0; k < 24; ++k) {
        threads.emplace_back([&, k] {
            tTestSlot = k < 16 ? k : 40;
            for (int round = 0; round < 5; ++round) {
                size_t w = 0;
                for (const Shapes& s : shapes)
                    for (const ZrGeometry* g : s.all()) {
                        Leaves l, j;
                        t.tree.query(g, &l, &bvhCollect, nullptr, false, -1);
                        t.tree.queryJob(g, &j, &bvhCollect, nullptr, false, -1);
                        if (l != want[w] || j != want[w]) ++mismatches;
                        ++w;
                    }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    cDynamicBVHCollision::setThreadSlotFunc(nullptr);
    cDynamicBVHCollision::destroyNodeStackPool();
}

} // namespace
