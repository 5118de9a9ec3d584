// Sweeps against background parts placed by a matrix: the query is carried into
// the part's frame, and a part that moved this frame is met across its motion by
// the moving-candidate sweep.

#include "engine/app/sMain.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "tests/engine/collision/cSbcLoad.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

ZrMatrix44 translation(float x, float y, float z) {
    ZrMatrix44 m = ZrMatrix44::identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

/// A square wall of 1000 in the plane x = 0 facing -x, one part, attribute word 1.
cSbcBuilder::Mesh makeWall() {
    cSbcBuilder::Mesh m;
    m.mVertices = {ZrVector3(0, -500, -500), ZrVector3(0, 500, -500), ZrVector3(0, 500, 500),
                   ZrVector3(0, -500, 500)};
    m.mTriangles = {{{0, 1, 2}, 0, 1}, {{0, 2, 3}, 0, 1}};
    m.mPolygons = {{0, 1, 0}};
    return m;
}

struct PartFrameSweep : ::testing::Test {
    std::unique_ptr<rCollision> wall = loadSbcParts({makeWall()});
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;
    int32_t handle = -1;
    void SetUp() override {
        handle = sys->registSbc(wall.get(), 1, 0, true, 0);
        ASSERT_GE(handle, 0);
    }
    /// The wall's part at `from` (a still first placement), then moved to `to` this frame.
    void slide(const ZrMatrix44& from, const ZrMatrix44& to) {
        ASSERT_TRUE(sys->movePartNow(handle, 0, &from, 1));
        ASSERT_TRUE(sys->movePartNow(handle, 0, &to, 0));
    }
};

const ZrCapsule kWallRider(ZrVector3(0, -40, 0), ZrVector3(0, 40, 0), 30);

}  // namespace

TEST_F(PartFrameSweep, TurnedPartIsMetInItsFrameAndAnsweredInWorldSpace) {
    // Turned a quarter about y (x -> -z, z -> x) and placed at (100, 0, 200): the wall is
    // the plane z = 200 facing +z.
    ZrMatrix44 turned = ZrMatrix44::identity();
    turned.m[0][0] = 0, turned.m[0][2] = -1;
    turned.m[2][0] = 1, turned.m[2][2] = 0;
    turned.m[3][0] = 100, turned.m[3][2] = 200;
    ASSERT_TRUE(sys->movePartNow(handle, 0, &turned, 1));
    const ZrVector3 start(100, 0, 400);
    for (bool moving : {false, true}) {
        ZrVector3 end(100, 0, 0);
        sCollision::TriangleInfo hit;
        const int32_t code = moving ? sys->sweepCapsuleMoving(end, start, kWallRider, &hit, param)
                                    : sys->sweepCapsule(end, start, kWallRider, &hit, param);
        EXPECT_EQ(code, static_cast<int32_t>(sCollision::CLASS_WALL)) << moving;
        // The axis reaches z 230 after 170 of 400, then 0.1 up the wall's normal.
        EXPECT_NEAR(hit.mT, 170.0f / 400.0f, 1e-4f) << moving;
        EXPECT_NEAR(end.z, 230.1f, 1e-2f) << moving;
        EXPECT_NEAR(end.x, 100, 1e-3f) << moving;
        EXPECT_NEAR(hit.mDir.z, 1, 1e-4f) << moving;
        EXPECT_NEAR(hit.mHitPos.z, 200, 1e-2f) << moving;
        EXPECT_NEAR(hit.mPlane.z, 1, 1e-4f) << moving;
        EXPECT_NEAR(hit.mPlane.w, -200, 1e-2f) << moving;
    }
}

TEST_F(PartFrameSweep, WallSweptThroughTheCapsuleIsMetOnlyByTheMovingSweep) {
    // The wall passes from x = 300 to x = -300 this frame while the capsule steps from 0
    // to 10. In the wall's frame the capsule goes from -300 to 310 and meets the face
    // (axis at -30) after 270 of 610. The same whether the part moves by itself or the
    // whole mesh moves.
    for (bool wholeMesh : {false, true}) {
        if (wholeMesh) {
            ASSERT_TRUE(sys->moveSbcNow(handle, &sCollision::getIdentity(), 1));
            const ZrMatrix44 from = translation(300, 0, 0), to = translation(-300, 0, 0);
            ASSERT_TRUE(sys->moveSbcNow(handle, &from, 1));
            ASSERT_TRUE(sys->moveSbcNow(handle, &to, 0));
        } else {
            slide(translation(300, 0, 0), translation(-300, 0, 0));
        }
        const ZrVector3 start(0, 0, 0);
        ZrVector3 plain(10, 0, 0);
        EXPECT_EQ(sys->sweepCapsule(plain, start, kWallRider, nullptr, param), 0) << wholeMesh;
        EXPECT_FLOAT_EQ(plain.x, 10) << wholeMesh;

        ZrVector3 end(10, 0, 0);
        sCollision::TriangleInfo hit;
        EXPECT_EQ(sys->sweepCapsuleMoving(end, start, kWallRider, &hit, param),
                  static_cast<int32_t>(sCollision::CLASS_WALL))
            << wholeMesh;
        const float t = 270.0f / 610.0f;
        EXPECT_NEAR(hit.mT, t, 1e-4f) << wholeMesh;
        EXPECT_NEAR(end.x, 10 * t - 0.1f, 1e-3f) << wholeMesh;
        EXPECT_NEAR(hit.mDir.x, -1, 1e-4f) << wholeMesh;
        EXPECT_EQ(hit.mSbcNo, handle);
        EXPECT_EQ(hit.mPartNo, 0);
    }
}

TEST_F(PartFrameSweep, WallComingTowardsTheCapsuleIsMetEarlierByTheMovingSweep) {
    // The wall comes from x = 400 to x = 150 while the capsule goes from 0 to 200: the
    // plain sweep meets the wall where it is now (axis at 120: t 0.6); in the wall's frame
    // the capsule goes from -400 to 50 and meets the face after 370 of 450.
    slide(translation(400, 0, 0), translation(150, 0, 0));
    const ZrVector3 start(0, 0, 0);
    sCollision::TriangleInfo plainHit, movingHit;
    ZrVector3 plain(200, 0, 0), moving(200, 0, 0);
    ASSERT_NE(sys->sweepCapsule(plain, start, kWallRider, &plainHit, param), 0);
    ASSERT_NE(sys->sweepCapsuleMoving(moving, start, kWallRider, &movingHit, param), 0);
    EXPECT_NEAR(plainHit.mT, 0.6f, 1e-4f);
    EXPECT_NEAR(movingHit.mT, 370.0f / 450.0f, 1e-4f);
    EXPECT_NEAR(plain.x, 120 - 0.1f, 1e-2f);
    EXPECT_NEAR(moving.x, 200 * 370.0f / 450.0f - 0.1f, 1e-2f);
}

namespace {

/// Moving-candidate sweeps of a fixed set of starts against the sliding wall.
struct MovingSweepBatch {
    sCollision* mpSystem = nullptr;
    const sCollision::Param* mpParam = nullptr;
    std::array<ZrVector3, 96> mEnd;
    std::array<int32_t, 96> mCode;
    std::array<float, 96> mT;
    void runOne(uint32_t i) {
        const float a = static_cast<float>(i) * 0.41f;
        const ZrVector3 start(-200 + 150 * std::cos(a), 300 * std::sin(a * 2), 300 * std::cos(a * 3));
        ZrVector3 end = start + ZrVector3(100 + 200 * std::sin(a), 40 * std::cos(a), 30);
        sCollision::TriangleInfo hit;
        mCode[i] = mpSystem->sweepCapsuleMoving(end, start, kWallRider, &hit, *mpParam);
        mEnd[i] = end;
        mT[i] = hit.mT;
    }
    void run(sMain::Word arg) { runOne(static_cast<uint32_t>(arg)); }
};

}  // namespace

TEST_F(PartFrameSweep, JobWorkersSweepTheMovingWallLikeOneThread) {
    slide(translation(300, 0, 0), translation(-100, 0, 0));
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    MovingSweepBatch batch, alone;
    for (MovingSweepBatch* b : {&batch, &alone}) {
        b->mpSystem = sys.get();
        b->mpParam = &param;
    }
    for (uint32_t i = 0; i < 96; ++i) alone.runOne(i);
    for (uint32_t i = 0; i < 96; ++i) main.addJob(&batch, sMain::method<&MovingSweepBatch::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    uint32_t hits = 0;
    for (uint32_t i = 0; i < 96; ++i) {
        EXPECT_EQ(batch.mCode[i], alone.mCode[i]) << i;
        EXPECT_EQ(batch.mEnd[i], alone.mEnd[i]) << i;
        EXPECT_EQ(batch.mT[i], alone.mT[i]) << i;
        hits += alone.mCode[i] != 0;
    }
    EXPECT_GT(hits, 16u);
    EXPECT_LT(hits, 96u);
}
