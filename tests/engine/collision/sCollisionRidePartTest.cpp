// Riding background parts that move each frame: the rider's own move is made
// against the carrier as it stood before its move, then carried into its
// present placement; what stands around still stops the carried capsule.

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "tests/engine/collision/cSbcLoad.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

/// Bottom of the capsule at the position.
const ZrCapsule kStander{ZrVector3(0, 50, 0), ZrVector3(0, 150, 0), 50};

/// Turned by `angle` about y, then moved by `t` (rows: p' = p * R + t).
ZrMatrix44 placement(float angle, const ZrVector3& t) {
    ZrMatrix44 m = ZrMatrix44::identity();
    const float c = std::cos(angle), s = std::sin(angle);
    m.m[0][0] = c, m.m[0][2] = -s;
    m.m[2][0] = s, m.m[2][2] = c;
    m.m[3][0] = t.x, m.m[3][1] = t.y, m.m[3][2] = t.z;
    return m;
}

/// Turned by `angle` about the y axis through the world origin, the platform's centre
/// (200, 0, 200) local at the origin and 100 up.
ZrMatrix44 about(float angle) {
    ZrMatrix44 m = placement(angle, ZrVector3());
    const ZrVector3 centre = m.transformPoint(ZrVector3(200, 0, 200));
    return placement(angle, ZrVector3(-centre.x, 100 - centre.y, -centre.z));
}

/// The demo room as part 0 and a 400 x 400 platform (local x, z 0..400, y 0) as part 1,
/// one mesh.
struct RidePart : ::testing::Test {
    std::unique_ptr<rCollision> mesh = loadSbcParts({cSbcBuilder::makeBoxRoom(), cSbcBuilder::makeFloor(1, 400, 0)});
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;
    int32_t handle = -1;
    void SetUp() override {
        handle = sys->registSbc(mesh.get(), 1, 0, true, 0);
        ASSERT_GE(handle, 0);
    }
    /// This frame's placement of the platform, moving.
    void place(const ZrMatrix44& m) { ASSERT_TRUE(sys->movePartNow(handle, 1, &m, 0)); }
    /// One frame of a rider at `pos` that falls by 2 and steps by `step`.
    ZrVector3 ride(const ZrVector3& pos, const ZrVector3& step = ZrVector3()) {
        ZrVector3 goal = pos + step + ZrVector3(0, -2, 0);
        sys->castCapsuleRiding(goal, pos, kStander, param);
        return goal;
    }
};

}  // namespace

TEST_F(RidePart, LiftMovingFrameAfterFrameCarriesByEachFramesStep) {
    place(placement(0, ZrVector3(1000, 100, 1000)));
    ZrVector3 pos(1200, 100.01f, 1200);
    // The lift rises by 10 and slides by 50 each frame; the rider goes with each step,
    // not with the whole way from the lift's first placement.
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        place(placement(0, ZrVector3(1000 + 50.0f * frame, 100 + 10.0f * frame, 1000)));
        ASSERT_TRUE(sys->hasMovingInGroups(1));
        pos = ride(pos);
        EXPECT_NEAR(pos.y, 100.01f + 10.0f * frame, 0.02f) << frame;
        EXPECT_NEAR(pos.x, 1200 + 50.0f * frame, 1e-2f) << frame;
        EXPECT_NEAR(pos.z, 1200, 1e-2f) << frame;
    }
}

TEST_F(RidePart, TurningPlatformCarriesTheOwnStepInItsFrame) {
    // The platform turns about the y axis through the origin: centre (200, 0, 200) local
    // at the world origin, 100 up.
    place(about(0));
    const float quarter = 1.5707964f;
    place(about(quarter));
    // The rider stands at x 100 and steps 10 along x: 110 on the platform as it stood,
    // turned a quarter (x -> -z) with it.
    const ZrVector3 end = ride(ZrVector3(100, 100.01f, 0), ZrVector3(10, 0, 0));
    EXPECT_NEAR(end.x, 0, 0.02f);
    EXPECT_NEAR(end.z, -110, 0.02f);
    EXPECT_NEAR(end.y, 100.01f, 0.02f);
}

TEST_F(RidePart, CarriedRiderIsStoppedByTheRoomsWall) {
    // The platform slides 150 towards the wall at x = 4000; carried as far, the rider's
    // side would be 50 into the wall.
    place(placement(0, ZrVector3(3500, 100, 1000)));
    place(placement(0, ZrVector3(3650, 100, 1000)));
    const ZrVector3 end = ride(ZrVector3(3850, 100.01f, 1200));
    EXPECT_LE(end.x + kStander.r, 4000.0f + 1e-3f);
    EXPECT_GT(end.x, 3850.0f + 90.0f) << "carried up to the wall";
    EXPECT_NEAR(end.z, 1200, 1e-2f);
}

TEST_F(RidePart, StandingBesideThePlatformIsAPlainCast) {
    place(placement(0, ZrVector3(1000, 100, 1000)));
    place(placement(0, ZrVector3(1050, 110, 1000)));
    // Near the platform (its box) but on the room's floor and clear of the platform.
    const ZrVector3 pos(1000 - 60, 0.11f, 1200);
    ZrVector3 plain = pos + ZrVector3(-20, -2, 0);
    const int32_t code = sys->castCapsule(plain, pos, kStander, param);
    ZrVector3 riding = pos + ZrVector3(-20, -2, 0);
    EXPECT_EQ(sys->castCapsuleRiding(riding, pos, kStander, param), code);
    EXPECT_EQ(riding, plain);
}

TEST(CollisionQueryContext, CopyKeepsEveryFieldAndItsOwnBox) {
    sCollision::Param param;
    sCollision::QueryContext a;
    a.begin(nullptr, &param, 7);
    a.mCallback[1].mGeometryTest = &sCollision::testSphereTriangle;
    a.mLastSet = 1;
    a.mCurrentSet = 1;
    a.mBounds.mAABB = ZrAABB{ZrVector3(1, 2, 3), ZrVector3(4, 5, 6)};
    a.mpShape = &a.mBounds;
    a.mbAnyHit = 1;
    a.mFilterSbc = 3;
    a.mFilterPart = 2;
    a.mbRide = 1;
    a.mStamp = 9;

    const sCollision::QueryContext b(a);
    sCollision::QueryContext c;
    c.assign(a);
    for (const sCollision::QueryContext* k : {&b, static_cast<const sCollision::QueryContext*>(&c)}) {
        EXPECT_EQ(k->mpShape, &k->mBounds) << "the copy's shape is its own box";
        EXPECT_EQ(k->mBounds.mAABB.minpos, ZrVector3(1, 2, 3));
        EXPECT_EQ(k->mBounds.mAABB.maxpos, ZrVector3(4, 5, 6));
        EXPECT_EQ(k->mCallback[1].mGeometryTest, &sCollision::testSphereTriangle);
        EXPECT_EQ(k->mLastSet, 1u);
        EXPECT_EQ(k->mCurrentSet, 1u);
        EXPECT_EQ(k->mpParam, &param);
        EXPECT_EQ(k->mSlot, 7u);
        EXPECT_EQ(k->mStamp, 9u);
        EXPECT_EQ(k->mbAnyHit, 1);
        EXPECT_EQ(k->mFilterSbc, 3);
        EXPECT_EQ(k->mFilterPart, 2u);
        EXPECT_EQ(k->mbRide, 1);
    }
    // A shape that is not the box is shared as it is.
    ZrGeomAABB other;
    a.mpShape = &other;
    c = a;
    EXPECT_EQ(c.mpShape, &other);
    c.clear();
    EXPECT_EQ(c.mbRide, 0);
}

TEST_F(RidePart, CarrierNotMetWhereItStoodLeavesTheRiderAtItsStart) {
    // Found under the rider where it is now, but last frame far below: the carrier is not
    // on the way as it stood, so there is no ride and no unswept move this frame.
    place(placement(0, ZrVector3(1000, -900, 1000)));
    place(placement(0, ZrVector3(1000, 100, 1000)));
    const ZrVector3 pos(1200, 100.01f, 1200);
    ZrVector3 goal = pos + ZrVector3(30, -2, 0);
    EXPECT_EQ(sys->castCapsuleRiding(goal, pos, kStander, param), 0);
    EXPECT_NEAR(goal.x, pos.x, 1.0f);
    EXPECT_GE(goal.y, 100.0f) << "not moved into the carrier";
    EXPECT_NEAR(goal.z, pos.z, 1e-3f);
}

TEST_F(RidePart, SteppingRiderOnATurningPlatformIsCarriedAlongItsFace) {
    // Stopped on the platform (falling onto it) while it turns an eighth: the carry is
    // cast along the platform's face and ends where the turn takes the reached point.
    place(about(0));
    const float eighth = 0.78539819f;
    place(about(eighth));
    const ZrVector3 end = ride(ZrVector3(100, 100.01f, 0), ZrVector3(0, 0, 0));
    EXPECT_NEAR(end.x, 100 * std::cos(eighth), 0.05f);
    EXPECT_NEAR(end.z, -100 * std::sin(eighth), 0.05f);
    EXPECT_NEAR(end.y, 100.01f, 0.05f);
}
