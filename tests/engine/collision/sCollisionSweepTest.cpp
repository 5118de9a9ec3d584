#include "engine/app/sMain.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "tests/engine/collision/cDemoRoomFixture.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using RoomSweep = cDemoRoomFixture;

const ZrSphere kBall(ZrVector3(0, 0, 0), 30);

void expectNear(const ZrVector3& a, const ZrVector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

}  // namespace

TEST_F(RoomSweep, FreePathKeepsTheTarget) {
    ZrVector3 end(100, 500, 0);
    EXPECT_EQ(sys->sweepSphere(end, ZrVector3(0, 500, 0), kBall, nullptr, param), 0);
    expectNear(end, ZrVector3(100, 500, 0));
}

TEST_F(RoomSweep, SphereIntoTheFloorStopsAtTheContactLifted) {
    const ZrVector3 start(10, 100, 20);
    ZrVector3 end(10, -100, 20);
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->sweepSphere(end, start, kBall, &hit, param), static_cast<int32_t>(sCollision::CLASS_FLOOR));
    // Centre reaches y 30 after 70 of 200: start + move * 0.35, then 0.1 up the normal.
    EXPECT_NEAR(hit.mT, 0.35f, 1e-4f);
    expectNear(end, ZrVector3(10, 30.1f, 20));
    expectNear(hit.mDir, ZrVector3(0, 1, 0));
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-3f);
    EXPECT_EQ(hit.mSbcNo, 0);
}

TEST_F(RoomSweep, StartInsideAWallEndsPushedOutPastTheSkin) {
    const ZrVector3 start(-2000 + 30 - 0.05f, 500, 0);
    ZrVector3 end = start + ZrVector3(-10, 0, 0);
    EXPECT_EQ(sys->sweepSphere(end, start, kBall, nullptr, param), static_cast<int32_t>(sCollision::CLASS_WALL));
    // Depth 0.05 kept as -0.051: start + (0.1 + 0.051) along the wall's normal.
    expectNear(end, start + ZrVector3(0.151f, 0, 0));
}

TEST_F(RoomSweep, ShapeKindsPickTheirSweep) {
    ZrGeomCapsule capsule;
    capsule.mCapsule = ZrCapsule(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
    ZrVector3 end(0, -100, 0);
    EXPECT_EQ(sys->sweepShape(end, ZrVector3(0, 50, 0), capsule, nullptr, param), 1);
    expectNear(end, ZrVector3(0, 0.1f, 0));
    EXPECT_EQ(sys->sweepCapsuleNoResult(end = ZrVector3(0, -100, 0), ZrVector3(0, 50, 0), capsule.mCapsule, param), 1);

    ZrGeomAABB box;
    box.mAABB = ZrAABB{ZrVector3(-10, 0, -10), ZrVector3(10, 20, 10)};
    end = ZrVector3(-3000, 100, 0);
    EXPECT_EQ(sys->sweepShape(end, ZrVector3(0, 100, 0), box, nullptr, param), static_cast<int32_t>(sCollision::CLASS_WALL));
    EXPECT_GT(end.x, -2000 + 10);
    EXPECT_LT(end.x, -2000 + 10 + 0.25f);  // the lift and the box cast's 0.04 margins

    ZrGeomOBB other;
    end = ZrVector3(0, -100, 0);
    EXPECT_EQ(sys->sweepShape(end, ZrVector3(0, 50, 0), other, nullptr, param), 0);
    expectNear(end, ZrVector3(0, -100, 0));
}

TEST_F(RoomSweep, PushOutLeavesTheDeepestOverlapByTheSkin) {
    ZrVector3 pos(0, 25, 0);
    EXPECT_EQ(sys->pushOutSphere(pos, kBall, ZrVector3(0, -1, 0), param), 1);
    expectNear(pos, ZrVector3(0, 30.01f, 0));
    // Clear of everything: not moved.
    EXPECT_EQ(sys->pushOutSphere(pos, kBall, ZrVector3(0, -1, 0), param), 0);
    // A surface facing along the push direction is left alone.
    pos = ZrVector3(0, 25, 0);
    EXPECT_EQ(sys->pushOutSphere(pos, kBall, ZrVector3(0, 1, 0), param), 0);
    // In a corner the deeper overlap wins.
    ZrVector3 corner(-2000 + 20, 28, 0);
    const ZrCapsule body(ZrVector3(0, 0, 0), ZrVector3(0, 50, 0), 30);
    EXPECT_EQ(sys->pushOutCapsule(corner, body, ZrVector3(-1, -1, 0), param), 1);
    expectNear(corner, ZrVector3(-2000 + 30.01f, 28, 0));
}

// ---- scratch copies of shapes -------------------------------------------------------------

namespace {

struct ScratchProbe {
    sCollision* mpSystem;
    const ZrGeometry* mpShape;
    std::array<ZrGeometry*, 64> mGot;
    std::array<uint32_t, 64> mSlot;
    void run(sMain::Word arg) {
        const uint32_t i = static_cast<uint32_t>(arg);
        mGot[i] = mpSystem->getScratchGeometry(*mpShape, 5, ZrVector3(0, 1, 0));
        mSlot[i] = sCollision::getThreadIndex();
    }
};

}  // namespace

TEST(CollisionScratch, CopiesMovedByTheOffsetInTheThreadsOwnSlot) {
    std::unique_ptr<sCollision> sys{new sCollision()};
    ZrGeomCapsule capsule;
    capsule.mCapsule = ZrCapsule(ZrVector3(0, 1, 0), ZrVector3(0, 2, 0), 3);
    auto* copy = static_cast<ZrGeomCapsule*>(sys->getScratchGeometry(capsule, 5, ZrVector3(10, 0, 0)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mType, static_cast<uint32_t>(ZrGeometry::KIND_CAPSULE));
    EXPECT_FLOAT_EQ(copy->mCapsule.p0.x, 10);
    EXPECT_FLOAT_EQ(copy->mCapsule.p1.y, 2);
    EXPECT_FLOAT_EQ(copy->mCapsule.r, 3);
    EXPECT_EQ(capsule.mCapsule.p0.x, 0);  // the original untouched

    ZrGeomOBB box;
    box.mOBB.coord = ZrMatrix44::identity();
    box.mOBB.extent = ZrVector3(1, 2, 3);
    auto* moved = static_cast<ZrGeomOBB*>(sys->getScratchGeometry(box, 5, ZrVector3(0, 4, 0)));
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->mOBB.coord.m[3][1], 4);
    EXPECT_FLOAT_EQ(moved->mOBB.extent.z, 3);

    ZrGeomSphere sphere;
    sphere.mSphere = ZrSphere(ZrVector3(1, 1, 1), 2);
    EXPECT_EQ(sys->getScratchGeometry(sphere, 6, ZrVector3()), nullptr);  // no such bank
    // Job workers get objects of their own slot: one object per slot, never shared.
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    ScratchProbe probe{sys.get(), &sphere, {}, {}};
    for (uint32_t i = 0; i < 64; ++i) main.addJob(&probe, sMain::method<&ScratchProbe::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    std::map<uint32_t, ZrGeometry*> bySlot;
    std::set<ZrGeometry*> objects;
    for (uint32_t i = 0; i < 64; ++i) {
        ASSERT_NE(probe.mGot[i], nullptr);
        auto [at, fresh] = bySlot.emplace(probe.mSlot[i], probe.mGot[i]);
        EXPECT_EQ(at->second, probe.mGot[i]);  // a slot always gets its own object
        if (fresh) {
            EXPECT_TRUE(objects.insert(probe.mGot[i]).second);  // and no other slot's
        }
    }
}

TEST_F(RoomSweep, SphereRestingOnTheFloorIsAnOverlapOfTheMargin) {
    const ZrVector3 start(100, 30, 100);  // touching, not inside
    ZrVector3 end(100, -10, 100);
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->sweepSphere(end, start, kBall, &hit, param), static_cast<int32_t>(sCollision::CLASS_FLOOR));
    // Depth 0 kept as -0.001: lifted 0.101, no travel.
    EXPECT_FLOAT_EQ(hit.mT, 0);
    expectNear(end, ZrVector3(100, 30.101f, 100));
}

TEST(CastContactChoice, FloorWinsOverAWallWithinTheSameTravel) {
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;
    ZrGeomSphere shape;
    sCollision::ScrCollisionInfoAdjustPosition info(ZrVector3(), ZrVector3(0, -10, 0), &shape, &shape, nullptr, 0.1f,
                                                    0, 1);
    info.mpParam = &param;
    info.resetHit();
    sCollision::Candidate wall, floor;
    wall.mNormal[0] = ZrVector3(1, 0, 0);
    floor.mNormal[0] = ZrVector3(0, 1, 0);
    const ZrVector3 point;
    EXPECT_TRUE(info.offer(*sys, wall, point, ZrVector3(1, 0, 0), 0, 5.0f));
    // 0.0005 later, but a floor: it becomes the contact and the wall the second one.
    EXPECT_TRUE(info.offer(*sys, floor, point, ZrVector3(0, 1, 0), 0, 5.0005f));
    EXPECT_FLOAT_EQ(info.mNormal.y, 1);
    EXPECT_EQ(info.mbHasSecond, 1);
    EXPECT_FLOAT_EQ(info.mSecondNormal.x, 1);
    // A wall 0.0005 earlier than a kept floor does not replace it.
    EXPECT_FALSE(info.offer(*sys, wall, point, ZrVector3(1, 0, 0), 0, 5.0f));
    EXPECT_FLOAT_EQ(info.mNormal.y, 1);
    // Clearly earlier wins whatever its class.
    EXPECT_TRUE(info.offer(*sys, wall, point, ZrVector3(1, 0, 0), 0, 4.0f));
    EXPECT_FLOAT_EQ(info.mNormal.x, 1);
}

TEST(CastBounds, SweptBoxesHaveRoomToSpare) {
    ZrGeomCapsule capsule;
    capsule.mCapsule = ZrCapsule(ZrVector3(0, 50, 0), ZrVector3(0, -50, 0), 50);
    sCollision::ScrCollisionInfo info(ZrVector3(10, 0, 0), ZrVector3(0, 0, -20), &capsule, &capsule);
    ZrAABB box;
    info.getSweptBounds(&box);
    EXPECT_FLOAT_EQ(box.minpos.x, 10 - 50.001f);
    EXPECT_FLOAT_EQ(box.maxpos.y, 100.001f);
    EXPECT_FLOAT_EQ(box.minpos.z, -70.001f);
    EXPECT_FLOAT_EQ(box.maxpos.z, 50.001f);
    ZrGeomSphere sphere;
    sphere.mSphere = ZrSphere(ZrVector3(0, 1, 0), 2);
    sCollision::ScrCollisionInfo still(ZrVector3(), ZrVector3(), &sphere, &sphere);
    still.getSweptBounds(&box);  // no move: the shape's own box, 0.01 wider
    EXPECT_FLOAT_EQ(box.minpos.y, -1.01f);
    EXPECT_FLOAT_EQ(box.maxpos.x, 2.01f);
    ZrGeomAABB other;
    sCollision::ScrCollisionInfo untouched(ZrVector3(), ZrVector3(), &other, &other);
    box.minpos.x = 123;
    untouched.getSweptBounds(&box);
    EXPECT_FLOAT_EQ(box.minpos.x, 123);
}

namespace {

/// Sweeps and push-outs of one fixed set of starts, each into its own slot.
struct SweepBatch {
    sCollision* mpSystem = nullptr;
    const sCollision::Param* mpParam = nullptr;
    std::array<ZrVector3, 128> mEnd;
    std::array<int32_t, 128> mCode;
    void runOne(uint32_t i) {
        const float a = static_cast<float>(i) * 0.37f;
        const ZrVector3 start(1000 + 900 * std::cos(a), 40 + static_cast<float>(i % 7) * 10, 1000 + 900 * std::sin(a));
        ZrVector3 end = start + ZrVector3(3100 * std::cos(a * 3), -80, 3100 * std::sin(a * 3));
        const ZrCapsule body(ZrVector3(0, 30, 0), ZrVector3(0, 120, 0), 30);
        int32_t code = i % 2 ? mpSystem->sweepCapsule(end, start, body, nullptr, *mpParam)
                             : mpSystem->sweepSphere(end, start, kBall, nullptr, *mpParam);
        code = code * 2 + mpSystem->pushOutSphere(end, ZrSphere(ZrVector3(), 45), ZrVector3(0, -1, 0), *mpParam);
        mEnd[i] = end;
        mCode[i] = code;
    }
    void run(sMain::Word arg) { runOne(static_cast<uint32_t>(arg)); }
};

}  // namespace

TEST_F(RoomSweep, JobWorkersSweepLikeOneThread) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    SweepBatch batch, alone;
    for (SweepBatch* b : {&batch, &alone}) {
        b->mpSystem = sys.get();
        b->mpParam = &param;
    }
    for (uint32_t i = 0; i < 128; ++i) alone.runOne(i);
    for (uint32_t i = 0; i < 128; ++i) main.addJob(&batch, sMain::method<&SweepBatch::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    uint32_t hits = 0;
    for (uint32_t i = 0; i < 128; ++i) {
        EXPECT_EQ(batch.mCode[i], alone.mCode[i]) << i;
        EXPECT_EQ(batch.mEnd[i], alone.mEnd[i]) << i;
        hits += alone.mCode[i] >= 2;
    }
    EXPECT_GT(hits, 32u);
}
