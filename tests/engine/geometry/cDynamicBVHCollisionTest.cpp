// The dynamic bounding-volume tree: inserts, moves and removals keep every
// ancestor box around its leaves, and queries report exactly the leaves a
// brute-force test of every box reports.

#include "engine/geometry/cDynamicBVHCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using BvhNode = cDynamicBVHCollision::Node;

ZrAABB bvhBox(float x, float y, float z, float r) {
    ZrAABB b;
    b.minpos = ZrVector3(x - r, y - r, z - r);
    b.maxpos = ZrVector3(x + r, y + r, z + r);
    return b;
}

bool bvhContains(const ZrAABB& outer, const ZrAABB& inner) {
    return outer.minpos.x <= inner.minpos.x && outer.minpos.y <= inner.minpos.y && outer.minpos.z <= inner.minpos.z &&
           outer.maxpos.x >= inner.maxpos.x && outer.maxpos.y >= inner.maxpos.y && outer.maxpos.z >= inner.maxpos.z;
}

/// Checks parent links and boxes below `n`; returns the number of leaves.
uint32_t bvhCheckSubtree(const BvhNode* n) {
    if (n->isLeaf()) return 1;
    uint32_t leaves = 0;
    for (const BvhNode* c : n->mpChild) {
        EXPECT_EQ(c->mpParent, n);
        EXPECT_TRUE(bvhContains(n->mBox, c->mBox));
        leaves += bvhCheckSubtree(c);
    }
    return leaves;
}

uint32_t bvhCollect(void* context, void* user, void*) {
    static_cast<std::set<uintptr_t>*>(context)->insert(reinterpret_cast<uintptr_t>(user));
    return 0;
}

TEST(cDynamicBVHCollisionTest, RandomChangesKeepTheTreeSoundAndQueriesExact) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
    std::uniform_real_distribution<float> size(0.1f, 5.0f);
    cDynamicBVHCollision tree;
    std::vector<BvhNode*> nodes;
    std::vector<ZrAABB> boxes;
    for (uint32_t step = 0; step < 600; ++step) {
        const uint32_t op = rng() % 4;
        if (op <= 1 || nodes.empty()) {
            const ZrAABB b = bvhBox(pos(rng), pos(rng), pos(rng), size(rng));
            BvhNode* n = tree.insert(b, reinterpret_cast<void*>(uintptr_t(step + 1)));
            ASSERT_NE(n, nullptr);
            nodes.push_back(n);
            boxes.push_back(b);
        } else if (op == 2) {
            const size_t k = rng() % nodes.size();
            const ZrAABB b = bvhBox(pos(rng), pos(rng), pos(rng), size(rng));
            EXPECT_TRUE(tree.update(nodes[k], b, cDynamicBVHCollision::UPDATE_IF_MOVED));
            boxes[k] = b;
            // The same box again changes nothing.
            EXPECT_FALSE(tree.update(nodes[k], b, cDynamicBVHCollision::UPDATE_IF_MOVED));
        } else {
            const size_t k = rng() % nodes.size();
            tree.remove(nodes[k]);
            nodes.erase(nodes.begin() + long(k));
            boxes.erase(boxes.begin() + long(k));
        }
        ASSERT_EQ(tree.getLeafNum(), nodes.size());
        if (tree.hasRoot()) {
            ASSERT_EQ(bvhCheckSubtree(tree.getRoot()), nodes.size());
        }
        if (step % 20 != 0) continue;

        ZrGeomSphere sphere;
        sphere.mSphere = ZrSphere(ZrVector3(pos(rng), pos(rng), pos(rng)), size(rng) * 3);
        sphere.setMargin(0.0f);
        std::set<uintptr_t> got;
        tree.query(&sphere, &got, &bvhCollect, nullptr, 0, -1);
        std::set<uintptr_t> want;
        for (size_t k = 0; k < nodes.size(); ++k)
            if (sphere.isHit(boxes[k])) want.insert(reinterpret_cast<uintptr_t>(nodes[k]->mpUser));
        ASSERT_EQ(got, want) << step;
    }
}

TEST(cDynamicBVHCollisionTest, TheMarginWidensBoxesAndACallbackCanStopTheQuery) {
    cDynamicBVHCollision tree;
    for (uint32_t i = 0; i < 5; ++i) ASSERT_NE(tree.insert(bvhBox(float(i) * 10, 0, 0, 1), reinterpret_cast<void*>(uintptr_t(i + 1))), nullptr);
    // A box 0.03 above the first leaf: reported only with the margin.
    ZrGeomAABB touching(bvhBox(0, 2.03f, 0, 1));
    std::set<uintptr_t> got;
    touching.setMargin(0.0f);
    EXPECT_EQ(tree.query(&touching, &got, &bvhCollect, nullptr, 0, -1), 0u);
    touching.setMargin(0.04f);
    EXPECT_EQ(tree.query(&touching, &got, &bvhCollect, nullptr, 0, -1), 1u);
    EXPECT_EQ(got, std::set<uintptr_t>{1});

    // Every leaf, stopping after the second.
    ZrGeomAABB all(bvhBox(20, 0, 0, 100));
    uint32_t seen = 0;
    tree.query(&all, &seen, [](void* c, void*, void*) -> uint32_t { return ++*static_cast<uint32_t*>(c) == 2; },
               nullptr, 0, -1);
    EXPECT_EQ(seen, 2u);
}

TEST(cDynamicBVHCollisionTest, TranslateMovesEveryNodeAndClearEmptiesTheTree) {
    cDynamicBVHCollision tree;
    BvhNode* a = tree.insert(bvhBox(0, 0, 0, 1), nullptr);
    BvhNode* b = tree.insert(bvhBox(5, 0, 0, 1), nullptr);
    tree.translate(ZrVector3(1, 2, 3));
    EXPECT_EQ(a->mBox.minpos, ZrVector3(0, 1, 2));
    EXPECT_EQ(b->mBox.maxpos, ZrVector3(7, 3, 4));
    EXPECT_EQ(tree.getRoot()->mBox.minpos, ZrVector3(0, 1, 2));
    EXPECT_EQ(tree.getRoot()->mBox.maxpos, ZrVector3(7, 3, 4));
    tree.remove(a);
    EXPECT_EQ(tree.getRoot(), b);
    EXPECT_EQ(b->mpParent, nullptr);
    tree.clear();
    EXPECT_FALSE(tree.hasRoot());
    EXPECT_EQ(tree.getLeafNum(), 0u);
    tree.remove(nullptr);
}

} // namespace
