#include "engine/app/sMain.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionSbcBP.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include "tests/engine/collision/cCollisionTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

using BP = sCollision::cSbcArrayBP;

/// Two floor parts: parts id 1 at height 0, parts id 2 at height 5; both 20 x 20.
std::unique_ptr<rCollision> loadTwoParts() {
    auto r = std::make_unique<rCollision>();
    cSbcBuilder::Mesh a = cSbcBuilder::makeFloor(2, 10, 0);
    cSbcBuilder::Mesh b = cSbcBuilder::makeFloor(2, 10, 5);
    a.mPartsId = 1;
    b.mPartsId = 2;
    std::vector<uint8_t> bytes = cSbcBuilder::write({a, b}, cSbcBuilder::LAYOUT_PAIR, {1});
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}

/// `translation` kept long enough for a call that takes a pointer.
const ZrMatrix44* at(float x, float y, float z) {
    static ZrMatrix44 ring[8];
    static uint32_t next = 0;
    ZrMatrix44* m = &ring[next++ % 8];
    *m = translationMatrix(x, y, z);
    return m;
}

int collect(void* owner, const ZrGeometry*, void* user, void*) {
    static_cast<std::set<void*>*>(owner)->insert(user);
    return 1;
}

/// The leaves of one tree whose boxes touch `box`.
std::set<void*> leavesIn(sCollision& sys, uint32_t set, uint32_t group, const ZrAABB& box) {
    ZrGeomAABB shape(box);
    std::set<void*> out;
    sys.getSbcBP().getTree(set, group).queryRecursive(&shape, &out, &collect, nullptr, false);
    return out;
}

const ZrAABB kEverywhere{ZrVector3(-1e6f, -1e6f, -1e6f), ZrVector3(1e6f, 1e6f, 1e6f)};

struct MeshTrees : ::testing::Test {
    std::unique_ptr<rCollision> res = loadTwoParts();
    std::unique_ptr<sCollision> sys{new sCollision()};
    int32_t h = -1;
    sCollision::Sbc* sbc = nullptr;
    void SetUp() override {
        h = sys->registSbc(res.get(), 1, 3, true, 0);
        ASSERT_GE(h, 0);
        sbc = sys->getSbc(h);
        ASSERT_EQ(sbc->mPartNum, 2u);
    }
    /// Which set of group 3 holds `user`; -1 none.
    int where(void* user) {
        int found = -1;
        for (uint32_t s = 0; s < BP::SET_NUM; ++s)
            if (leavesIn(*sys, s, 3, kEverywhere).count(user)) {
                EXPECT_EQ(found, -1) << "in two sets";
                found = static_cast<int>(s);
            }
        return found;
    }
};

}  // namespace

// ---- requests ---------------------------------------------------------------------------

TEST_F(MeshTrees, RequestsAreCheckedWhenMade) {
    const ZrMatrix44 m = translationMatrix(1, 0, 0);
    sys->setSbcMoveSwitch(h, false);
    EXPECT_FALSE(sys->reservePartMove(h, 0, m, 1));  // move switch off
    EXPECT_FALSE(sys->reserveSbcMove(h, m, 1));
    sys->setSbcMoveSwitch(h, true);
    EXPECT_FALSE(sys->reservePartMoveReset(h, 0));  // never moved
    sys->setSbcPartsFlag(h, 2, 0);                  // part 1 not movable
    EXPECT_FALSE(sys->reservePartMove(h, 1, m, 1));
    EXPECT_TRUE(sys->reservePartMove(h, 0, m, 1));
    EXPECT_TRUE(sys->reserveSbcMoveReset(h));  // always valid
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_PART_MOVE), 1u);
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_PART_MOVE_RESET), 0u);
}

TEST_F(MeshTrees, PartMoveThenMeshMoveInOneFrameEndsWithTheMeshMove) {
    EXPECT_TRUE(sys->reserveSbcMove(h, translationMatrix(0, 0, 7), 1));  // reserved first,
    EXPECT_TRUE(sys->reservePartMove(h, 0, translationMatrix(3, 0, 0), 1));  // applied second
    sys->move();
    EXPECT_EQ(sbc->mpParts[0].mbHasMatrix, 0);  // the mesh move reset the part
    EXPECT_EQ(sbc->mpParts[0].mpLeaf, nullptr);
    EXPECT_EQ(sbc->mMovedPartNum, 0u);
    EXPECT_FLOAT_EQ(sbc->mpMatrix[0][0]->m[3][2], 7);
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_PLACED_MESH));
}

TEST(MeshRequests, RegistrationRecordsHoldOneReferenceEach) {
    sResource resources;
    auto res = loadTwoParts();
    ASSERT_EQ(res->mRefCount, 1);
    {
        sCollision::cSbcRegistReserveInfo a(res.get(), nullptr, 5, 2);
        EXPECT_EQ(res->mRefCount, 2);
        sCollision::cSbcRegistReserveInfo b(a);
        sCollision::cSbcRegistReserveInfo c;
        c = b;
        c = c;
        EXPECT_EQ(res->mRefCount, 4);
        EXPECT_EQ(c.mKind, 5u);
        EXPECT_EQ(c.mGroup, 2);
    }
    EXPECT_EQ(res->mRefCount, 1);

    // A reserved registration: registered at the safe point, handle written, the
    // record's reference given back (the mesh keeps its own).
    std::unique_ptr<sCollision> sys{new sCollision()};
    uint32_t handle = 0xFFFF;
    ASSERT_TRUE(sys->reserveRegistSbc(res.get(), &handle, 9, 4));
    EXPECT_EQ(res->mRefCount, 2);
    EXPECT_EQ(sys->getSbcNum(), 0u);
    sys->move();
    ASSERT_EQ(handle, 0u);
    EXPECT_EQ(sys->getSbcKind(0), 9u);
    EXPECT_EQ(sys->getSbcGroup(0), 4);
    EXPECT_EQ(res->mRefCount, 2);
    EXPECT_TRUE(leavesIn(*sys, BP::SET_STATIC_MESH, 4, kEverywhere).count(sys->getSbc(0)));
    sys->releaseSbc(0);
    EXPECT_EQ(res->mRefCount, 1);
    EXPECT_FALSE(sys->reserveRegistSbc(nullptr, &handle, 0, 0));
    // Reservations dropped with the lists give their references back.
    ASSERT_TRUE(sys->reserveRegistSbc(res.get(), nullptr, 1, 0));
    sys->releaseAll();
    EXPECT_EQ(res->mRefCount, 1);
}

// ---- broad phase ------------------------------------------------------------------------

TEST_F(MeshTrees, RegistrationPutsTheMeshInTheStaticTreeOfItsGroup) {
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_STATIC_MESH));
    EXPECT_EQ(sbc->mLeafKind, -1);
    EXPECT_TRUE(leavesIn(*sys, BP::SET_STATIC_MESH, 0, kEverywhere).empty());
    // Twice without force new: one handle, one reference, one leaf.
    EXPECT_EQ(sys->registSbc(res.get(), 1, 3, false, 0), h);
    EXPECT_EQ(sbc->mRefCount, 1u);
    EXPECT_EQ(leavesIn(*sys, BP::SET_STATIC_MESH, 3, kEverywhere).size(), 1u);
    // Released: out of the trees.
    sys->releaseSbc(h);
    EXPECT_EQ(where(sbc), -1);
}

TEST_F(MeshTrees, MeshMovesSortTheLeafByStillness) {
    ASSERT_TRUE(sys->moveSbcNow(h, at(100, 0, 0), 0));  // first placement, moving
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_MOVING_MESH));
    ASSERT_TRUE(sys->moveSbcNow(h, at(100, 0, 0), 0));  // the same placement: still
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_PLACED_MESH));
    // The box follows the placement: found at x 100, not at the origin.
    EXPECT_TRUE(leavesIn(*sys, BP::SET_PLACED_MESH, 3, {ZrVector3(105, -1, -1), ZrVector3(106, 1, 1)}).count(sbc));
    EXPECT_TRUE(leavesIn(*sys, BP::SET_PLACED_MESH, 3, {ZrVector3(-50, -1, -1), ZrVector3(-40, 1, 1)}).empty());
    ASSERT_TRUE(sys->moveSbcNow(h, at(200, 0, 0), 0));
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_MOVING_MESH));
    // While moving the box covers the last step.
    ZrAABB box;
    ASSERT_TRUE(sbc->getWorldAABB(&box));
    EXPECT_FLOAT_EQ(box.minpos.x, 100);
    EXPECT_FLOAT_EQ(box.maxpos.x, 220);
    ASSERT_TRUE(sys->moveSbcNow(h, nullptr, 0));  // reset
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_STATIC_MESH));
    EXPECT_FALSE(sbc->getWorldAABB(&box));  // never placed: the overall box, false
    EXPECT_FLOAT_EQ(box.minpos.x, 0);
}

TEST_F(MeshTrees, PartLeavesStandForTheMeshWhileAllPartsMove) {
    sCollision::SbcPart& p0 = sbc->mpParts[0];
    sCollision::SbcPart& p1 = sbc->mpParts[1];
    EXPECT_EQ(p0.setMatrix(at(0, 1, 0), 1), 1u);  // direct: first placement still
    EXPECT_EQ(p0.setMatrix(nullptr, 0), 2u);                // removed after still
    ASSERT_TRUE(sys->movePartNow(h, 0, at(0, 1, 0), 0));
    EXPECT_EQ(where(&p0), static_cast<int>(BP::SET_MOVING_PART));
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_STATIC_MESH));
    ASSERT_TRUE(sys->movePartNow(h, 1, at(0, 1, 0), 1));
    EXPECT_EQ(where(&p1), static_cast<int>(BP::SET_STILL_PART));
    EXPECT_EQ(where(sbc), -1);  // every part has its own leaf
    EXPECT_EQ(sbc->mMovedPartNum, 2u);
    // A still move after a moving one: moving part tree to still part tree.
    ASSERT_TRUE(sys->movePartNow(h, 0, at(0, 1, 0), 1));
    EXPECT_EQ(where(&p0), static_cast<int>(BP::SET_STILL_PART));
    // Resetting one part brings the whole-mesh leaf back.
    ASSERT_TRUE(sys->movePartNow(h, 1, nullptr, 0));
    EXPECT_EQ(where(&p1), -1);
    EXPECT_EQ(p1.mLeafKind, -1);
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_STATIC_MESH));
    EXPECT_EQ(sbc->mMovedPartNum, 1u);
    // A mesh move resets the rest.
    ASSERT_TRUE(sys->moveSbcNow(h, at(0, 0, 1), 1));
    EXPECT_EQ(where(&p0), -1);
    EXPECT_EQ(sbc->mMovedPartNum, 0u);
    EXPECT_EQ(where(sbc), static_cast<int>(BP::SET_PLACED_MESH));
}

TEST_F(MeshTrees, UnmovablePartRefusesMovesButAcceptsResets) {
    ASSERT_TRUE(sys->movePartNow(h, 1, at(0, 2, 0), 1));
    sys->setSbcPartsFlag(h, 2, 0);
    EXPECT_EQ(sbc->mpParts[1].setMatrix(at(0, 3, 0), 1), 7u);
    EXPECT_FALSE(sys->movePartNow(h, 1, at(0, 3, 0), 1));
    EXPECT_FLOAT_EQ(sbc->mpParts[1].mpMatrix[0][0]->m[3][1], 2);
    EXPECT_TRUE(sys->movePartNow(h, 1, nullptr, 0));
    EXPECT_EQ(sbc->mpParts[1].mbHasMatrix, 0);
    EXPECT_EQ(where(&sbc->mpParts[1]), -1);
}

TEST_F(MeshTrees, MovedPartBoxIsOneLargerEachSide) {
    sCollision::SbcPart& p = sbc->mpParts[1];
    ZrAABB local, world;
    ASSERT_TRUE(p.getLocalAABB(&local));
    EXPECT_EQ(p.getPartsId(), 2);
    ASSERT_TRUE(p.getWorldAABB(&world));  // unplaced: the local box as it is
    EXPECT_FLOAT_EQ(world.minpos.x, local.minpos.x);
    // A quarter turn about y and a shift: the transformed box, then 1.0 on each side.
    const ZrMatrix44 turn = sCollision::makeMatrix(ZrVector3(50, 0, 0), ZrQuaternion(0, 0.70710678f, 0, 0.70710678f));
    ASSERT_TRUE(sys->movePartNow(h, 1, &turn, 1));
    const ZrAABB placed = BP::transformAABB(local, turn);
    ASSERT_TRUE(p.getWorldAABB(&world));
    EXPECT_NEAR(world.minpos.x, placed.minpos.x - 1, 1e-4f);
    EXPECT_NEAR(world.maxpos.y, placed.maxpos.y + 1, 1e-4f);
    EXPECT_NEAR(world.maxpos.z, placed.maxpos.z + 1, 1e-4f);
    EXPECT_NEAR(placed.maxpos.x - placed.minpos.x, local.maxpos.z - local.minpos.z, 1e-4f);
    // Scale carries the half extents, and the centre goes through the whole matrix.
    ZrMatrix44 scaled = translationMatrix(10, 0, 0);
    scaled.m[0][0] = 2;
    const ZrAABB unit{ZrVector3(1, 0, 0), ZrVector3(3, 1, 1)};
    const ZrAABB s = BP::transformAABB(unit, scaled);
    EXPECT_FLOAT_EQ(s.minpos.x, 12);
    EXPECT_FLOAT_EQ(s.maxpos.x, 16);
    // Without a resource: false.
    sys->releaseSbc(h);
    sCollision::SbcPart orphan;
    EXPECT_FALSE(orphan.getWorldAABB(&world));
    EXPECT_EQ(orphan.getPartsId(), -1);
}

TEST_F(MeshTrees, GroupChangeCarriesEveryLeaf) {
    ASSERT_TRUE(sys->movePartNow(h, 0, at(0, 1, 0), 0));
    sys->setSbcGroupMask(h, 0x30);  // lowest bit: group 4
    EXPECT_EQ(sys->getSbcGroup(h), 4);
    EXPECT_EQ(where(sbc), -1);
    EXPECT_TRUE(leavesIn(*sys, BP::SET_STATIC_MESH, 4, kEverywhere).count(sbc));
    EXPECT_TRUE(leavesIn(*sys, BP::SET_MOVING_PART, 4, kEverywhere).count(&sbc->mpParts[0]));
    // Later moves find the leaves in their new group.
    ASSERT_TRUE(sys->movePartNow(h, 0, nullptr, 0));
    EXPECT_TRUE(leavesIn(*sys, BP::SET_MOVING_PART, 4, kEverywhere).empty());
}

TEST_F(MeshTrees, PartsStartMovedAndReuseOfReleasedEntries) {
    sys->releaseSbc(h);
    const int32_t again = sys->registSbc(res.get(), 1, 3, true, 0, true);
    EXPECT_EQ(again, h);  // the released entry is reused
    EXPECT_EQ(sbc->mMovedPartNum, 2u);
    EXPECT_EQ(where(sbc), -1);
    EXPECT_EQ(where(&sbc->mpParts[0]), static_cast<int>(BP::SET_STILL_PART));
    sys->releaseAll();  // nothing left behind in any tree
    for (uint32_t s = 0; s < BP::SET_NUM; ++s) EXPECT_FALSE(sys->getSbcBP().getTree(s, 3).hasLeaf());
}

// ---- queries through the trees ------------------------------------------------------------

namespace {

ZrLineSegment down(float x, float z) {
    return ZrLineSegment{ZrVector3(x, 500, z), ZrVector3(x, -500, z)};
}

/// Segments down through a grid of points; the hit part and height of each.
struct DownBatch {
    sCollision* mpSystem = nullptr;
    sCollision::Param mParam;
    std::vector<int32_t> mOut;
    void runOne(uint32_t i) {
        sCollision::TriangleInfo hit;
        const float x = -30.0f + static_cast<float>(i % 16) * 10.0f, z = 1.0f + static_cast<float>(i / 16) * 1.2f;
        const int32_t code = mpSystem->checkLineSegment(down(x, z), 0, &hit, mParam);
        mOut[i] = code ? hit.mPartNo * 1000 + static_cast<int32_t>(std::lround(hit.mHitPos.y * 10)) : -1;
    }
    void run(sMain::Word arg) { runOne(static_cast<uint32_t>(arg)); }
};

}  // namespace

TEST_F(MeshTrees, QueriesFindMeshesAndPartsWhereTheTreesPutThem) {
    sCollision::Param param(0x7FFFFFFF, 0x3FFFFFFF, 0, 0, 10, 0, 1, (1u << 3) | 1);
    sCollision::TriangleInfo hit;
    sys->setSbcPartsFlag(h, 1, 1);
    // The second part (height 5) moved away by itself: only the first is left at the origin.
    ASSERT_TRUE(sys->movePartNow(h, 1, at(100, 0, 0), 0));
    EXPECT_EQ(sys->checkLineSegment(down(5, 5), 0, &hit, param), 1);
    EXPECT_EQ(hit.mPartNo, 0);
    EXPECT_EQ(sys->checkLineSegment(down(105, 5), 0, &hit, param), 1);
    EXPECT_EQ(hit.mPartNo, 1);
    EXPECT_NEAR(hit.mHitPos.y, 5, 1e-3);
    // The whole mesh moved: its parts' own moves are gone, both parts follow the mesh.
    ASSERT_TRUE(sys->moveSbcNow(h, at(0, 0, 50), 1));
    EXPECT_EQ(sys->checkLineSegment(down(5, 5), 0, &hit, param), 0);
    EXPECT_EQ(sys->checkLineSegment(down(105, 5), 0, &hit, param), 0);
    EXPECT_EQ(sys->checkLineSegment(down(5, 55), 0, &hit, param), 1);
    EXPECT_NEAR(hit.mHitPos.y, 5, 1e-3);
    // A mask without the mesh's group sees nothing.
    param.mGroupMask = 1 | 4;
    EXPECT_EQ(sys->checkLineSegment(down(5, 55), 0, nullptr, param), 0);
}

TEST_F(MeshTrees, JobWorkersQueryTheTreesLikeOneThread) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    ASSERT_TRUE(sys->movePartNow(h, 1, at(40, -2, 0), 0));
    ASSERT_TRUE(sys->moveSbcNow(h, at(0, 0, 0), 1));
    ASSERT_TRUE(sys->movePartNow(h, 0, at(-30, 1, 0), 1));
    DownBatch batch, alone;
    for (DownBatch* b : {&batch, &alone}) {
        b->mpSystem = sys.get();
        b->mParam = sCollision::Param(0x7FFFFFFF, 0x3FFFFFFF, 0, 0, 10, 0, 1, (1u << 3) | 1);
        b->mOut.assign(256, -2);
    }
    for (uint32_t i = 0; i < 256; ++i) alone.runOne(i);
    for (uint32_t i = 0; i < 256; ++i) main.addJob(&batch, sMain::method<&DownBatch::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    uint32_t hits = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(batch.mOut[i], alone.mOut[i]) << i;
        hits += alone.mOut[i] >= 0;
    }
    EXPECT_GT(hits, 64u);
    EXPECT_LT(hits, 256u);
}
