#include "engine/core/ZrRandom.h"
#include "engine/render/sRender.h"
#include "game/main/sMediator.h"
#include "game/main/services/helperAngles.h"
#include "game/main/services/helperGround.h"
#include "game/main/services/helperHitEffect.h"
#include "game/main/services/helperTables.h"
#include "game/main/services/sMath.h"
#include "tests/game/services/helperTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {




TEST(helperTablesTest, RangeTablesHoldTheirLowerBound) {
    RangeRecord table[4];
    const float bounds[4] = {0, 10, 20, 9999};
    for (int i = 0; i < 4; ++i) {
        table[i].mBound = bounds[i];
        table[i].mVector = ZrVector3(float(i), float(2 * i), 0, 7);
        table[i].mValue = float(10 * i);
    }
    EXPECT_EQ(findRangeTableEntry(table, -5), &table[0]);
    EXPECT_EQ(findRangeTableEntry(table, 10), &table[1]);
    EXPECT_EQ(findRangeTableEntry(table, 19.5f), &table[1]);
    RangeRecord out;
    getRangeTableValue(&out, table, 15, true);
    EXPECT_FLOAT_EQ(out.mBound, 15);
    EXPECT_FLOAT_EQ(out.mVector.x, 1.5f);
    EXPECT_FLOAT_EQ(out.mValue, 15);
    getRangeTableValue(&out, table, 15, false);
    EXPECT_FLOAT_EQ(out.mBound, 10);
    EXPECT_EQ(out.mVector.w, 0.0f);

    const CurvePoint curve[3] = {{0, 0}, {1, 10}, {3, 30}};
    EXPECT_FLOAT_EQ(lookupCurveTable(curve, 3, 0.5f, 1), 5);
    EXPECT_FLOAT_EQ(lookupCurveTable(curve, 3, 0.5f, 0), 0);
    EXPECT_FLOAT_EQ(lookupCurveTable(curve, 3, 1.0f, 0), 0); // x equal to x[i + 1]: segment i
    EXPECT_FLOAT_EQ(lookupCurveTable(curve, 3, 9.0f, 1), 30);
    EXPECT_FLOAT_EQ(lookupCurveTable(curve, 3, std::numeric_limits<float>::quiet_NaN(), 1), 0);
    const NamedValue names[2] = {{"em000", 3}, {"Em000", 4}};
    EXPECT_EQ(findNamedValue(names, 2, "Em000"), 4);
    EXPECT_EQ(findNamedValue(names, 2, "em00"), -1);
    EXPECT_EQ(findNamedValue(names, 0, "em000"), -1);
}

TEST(helperTablesTest, DifficultyRowsClampTheLevelAndFollowTheHub) {
    sMediator hub;
    const float t[6] = {0, 350, 500, 650, 1000, 1001};
    struct Case {
        float level;
        int32_t row;
    };
    for (const Case& c : {Case{650, 3}, Case{649.9f, 2}, Case{1000, 3}, Case{-5, 0}, Case{350, 1}})
        EXPECT_EQ(getDifficultyTableIndex(t, c.level, 6), c.row) << c.level;
    hub.mSecretMissionFlag = true;
    hub.mMissionNo = 5;
    EXPECT_EQ(getDifficultyTableIndex(t, 0, 6), 3); // always level 700
    hub.mMissionNo = 20;
    EXPECT_EQ(getDifficultyTableIndex(t, 0, 6), 0);
    hub.mSecretMissionFlag = false;
    hub.mContinueCount = 3;
    hub.mGameDifficulty = 1;
    EXPECT_EQ(getDifficultyTableIndex(t, 650, 6), 2); // continue assist: one row lower
    EXPECT_EQ(getDifficultyTableIndex(t, 10, 6), 0);  // never below 0
    hub.mGameDifficulty = 3;
    EXPECT_EQ(getDifficultyTableIndex(t, 650, 6), 3);
}

TEST(helperTablesTest, RandomHelpersDrawOneNumberEach) {
    gRandom.seed(77);
    const WeightedValue single[2] = {{42, 1.0f}, {0, -1.0f}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pickWeightedRandom(single), 42);
    EXPECT_EQ(drawsSince(77), 3);
    // A zero weight is never chosen unless it is last and nothing else matched.
    const WeightedValue list[4] = {{1, 0.0f}, {2, 3.0f}, {3, 0.0f}, {0, -1.0f}};
    for (int i = 0; i < 50; ++i) EXPECT_EQ(pickWeightedRandom(list), 2);
    gRandom.seed(78);
    EXPECT_EQ(getRandomPlusMinus(0.0f), 0.0f);
    EXPECT_EQ(getRandomRange(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(drawsSince(78), 2);

    EXPECT_EQ(getFloatClass(0.0f), 0);
    EXPECT_EQ(getFloatClass(1.0f), 0);
    EXPECT_EQ(getFloatClass(-std::numeric_limits<float>::infinity()), 6);
    EXPECT_EQ(getFloatClass(std::numeric_limits<float>::max()), 1);
    uint32_t bits = 0x7FA00000u;
    float nan;
    std::memcpy(&nan, &bits, 4);
    EXPECT_EQ(getFloatClass(nan), 11);
    EXPECT_EQ(swapEndian(uint32_t(0x11223344u)), 0x44332211u);
    EXPECT_EQ(swapEndian(int16_t(0x0102)), int16_t(0x0201));
    EXPECT_EQ(swapEndian(swapEndian(1.5f)), 1.5f);
    uint32_t pair[2] = {5, 6};
    EXPECT_EQ(clearWordPair(pair), pair);
    EXPECT_EQ(pair[1], 0u);
    EXPECT_FLOAT_EQ(lerpFloat(1, 3, 0.25f), 1.5f);

    sRender wide(1280, 720);
    EXPECT_TRUE(isWideScreen());
    wide.mScreenSize = sRender::Size{1024, 768};
    EXPECT_FALSE(isWideScreen());
}

TEST(helperAnglesTest, AimingAndTurning) {
    const ZrVector3 o(0, 0, 0);
    EXPECT_FLOAT_EQ(calcAngleYToTarget(o, ZrVector3(1, 0, 0)), sMath::PI / 2);
    EXPECT_FLOAT_EQ(calcAngleYToTarget(o, ZrVector3(0, 0, -1)), sMath::PI);
    EXPECT_FLOAT_EQ(calcAngleXToTarget(o, ZrVector3(0, -1, 1)), sMath::PI / 4);
    EXPECT_FLOAT_EQ(calcElevationToTarget(o, ZrVector3(0, -1, 1)), -sMath::PI / 4);
    ZrVector3 look;
    calcLookAngle(look, o, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(look.y, sMath::PI / 2);
    EXPECT_EQ(look.z, 0.0f);
    // A target straight behind is -pi, never +pi.
    EXPECT_EQ(calcAngleDiffToTarget(0, 0, 0, 0, -1), -sMath::PI);
    EXPECT_NEAR(calcAngleDiffToTarget(0, 0, 0, 1, 0), sMath::PI / 2, 1e-6f);

    struct Turn {
        float current, target, range;
        int32_t side;
    };
    for (const Turn& t : {Turn{0, 0.1f, 0.2f, 0}, Turn{0, 0.3f, 0.2f, 1}, Turn{0, -0.3f, 0.2f, -1},
                          Turn{0, sMath::PI, 0.2f, -1}})
        EXPECT_EQ(getTurnDirection(t.current, t.target, t.range), t.side) << t.target;
    float a = 0;
    EXPECT_EQ(turnAngleTowards(&a, sMath::PI, 0.1f), 1);
    EXPECT_FLOAT_EQ(a, 0.1f); // straight behind turns the positive way
    a = 6.2f;
    EXPECT_EQ(turnAngleTowards(&a, 0.05f, 0.2f), 0);
    EXPECT_FLOAT_EQ(a, 0.05f);

    float v = 0;
    EXPECT_EQ(approachValue(&v, 10, 1, 4), 1.0f);
    EXPECT_EQ(v, 1.0f);
    v = 9.999f;
    (void)approachValue(&v, 10, 1, 4);
    EXPECT_EQ(v, 10.0f);
    a = 0.1f;
    const float s = approachAngle(&a, 6.2f, 100, 1);
    EXPECT_NEAR(s, -0.1831853f, 1e-5f);
    EXPECT_NEAR(a, -0.0831853f, 1e-5f);
    ZrVector3 p(1, 2, 3);
    EXPECT_EQ(approachPosition(&p, ZrVector3(5, 5, 5), 1, 0), 0.0f);
    EXPECT_EQ(approachPosition(&p, p, 1, 2), 0.0f);
    EXPECT_FLOAT_EQ(approachPosition(&p, ZrVector3(1, 2, 13), 2, 2), 2.0f);
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    EXPECT_FLOAT_EQ(approachPositionXZ(&p, 4, 5, 10, 1), 3.0f);
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 2.0f);
    ZrVector3 r;
    rotateVectorY(r, ZrVector3(0, 0, 1), sMath::PI / 2);
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);
}

TEST(helperGroundTest, SurfaceClassesAndRegions) {
    struct Case {
        uint32_t w0, code, w3;
        int32_t weather;
        uint32_t cls;
    };
    for (const Case& c : {Case{0, 13, 0, 0, 16}, Case{0, 5, 0, 0, 1}, Case{0x100, 5, 0, 1, 16},
                          Case{0x100, 5, 0x1000, 1, 1}, Case{0x100, 5, 0, 0, 1}, Case{0, 27, 0, 0, 64},
                          Case{0, 14, 0, 0, 128}, Case{0, 28, 0, 0, 0}, Case{0, 99, 0, 0, 0}})
        EXPECT_EQ(getSurfaceClass(c.w0, c.code, c.w3, c.weather), c.cls) << c.code;
    EXPECT_EQ(getHitSurfaceType(nullptr), 0u);
    sCollision::SbcInfo none;
    EXPECT_EQ(getHitSurfaceType(&none), 0u);

    const ZrVector3 a(0, 0, 0), b(0, 0, 2), c(2, 0, 2), d(2, 0, 0);
    EXPECT_TRUE(isInsideQuadXZ(ZrVector3(1, 50, 1), a, b, c, d));
    EXPECT_TRUE(isInsideQuadXZ(ZrVector3(0, 0, 1), a, b, c, d)); // on an edge
    EXPECT_FALSE(isInsideQuadXZ(ZrVector3(3, 0, 1), a, b, c, d));

    const ZrMatrix44 id;
    float dist = 0;
    EXPECT_FALSE(isInsideFan(id, 0, ZrVector3(0, 0, 1), 1, -1, 5, &dist));
    EXPECT_FLOAT_EQ(dist, 1.0f);
    EXPECT_TRUE(isInsideFan(id, 180, ZrVector3(0, 0, -1), 1, -1, 5, nullptr));
    EXPECT_TRUE(isInsideFan(id, 30, ZrVector3(0.2f, 0, 1), 1, -1, 5, nullptr));
    EXPECT_FALSE(isInsideFan(id, 30, ZrVector3(1, 0, 1), 1, -1, 5, nullptr));

    EXPECT_TRUE(isInsideSector(ZrVector3(0, 0, 2), id, 1, 3, -0.5f, 0.5f));
    EXPECT_FALSE(isInsideSector(ZrVector3(0, 0, -2), id, 1, 3, -0.5f, 0.5f));
    EXPECT_TRUE(isInsideSector(ZrVector3(0, 0, -2), id, 1, 3, 3, -3)); // crossing the back
    EXPECT_FALSE(isInsideSector(ZrVector3(0, 0, 0.5f), id, 1, 3, -0.5f, 0.5f));
    EXPECT_FALSE(isInsideSectorHeight(ZrVector3(0, 1, 2), id, 1, 3, -0.5f, 0.5f, -0.5f, 0.5f));

    cFrustum f;
    f.set(1, 100, 45, 45, 0, 0, 0);
    EXPECT_TRUE(isSphereInFrustum(ZrSphere(ZrVector3(0, 0, 50), 1), f, id));
    // Outside the +x face (x = z) by less than the radius: kept.
    EXPECT_TRUE(isSphereInFrustum(ZrSphere(ZrVector3(50.5f, 0, 50), 1), f, id));
    EXPECT_FALSE(isSphereInFrustum(ZrSphere(ZrVector3(60, 0, 50), 1), f, id));
    EXPECT_FALSE(isSphereInFrustum(ZrSphere(ZrVector3(0, 0, -5), 1), f, id));

    ZrAABB box;
    calcCapsuleAABB(box, ZrCapsule(ZrVector3(1, 5, 0), ZrVector3(-1, 2, 3), 0.5f));
    EXPECT_FLOAT_EQ(box.minpos.x, -1.5f);
    EXPECT_FLOAT_EQ(box.maxpos.y, 5.5f);
    ZrOBB obb;
    obb.coord.setRow(0, ZrVector4(0, 1, 0, 0));
    obb.coord.setRow(1, ZrVector4(-1, 0, 0, 0));
    obb.coord.setRow(3, ZrVector4(10, 0, 0, 1));
    obb.extent = ZrVector3(2, 1, 3);
    calcOBBAABB(box, obb);
    EXPECT_FLOAT_EQ(box.minpos.x, 9.0f);
    EXPECT_FLOAT_EQ(box.maxpos.y, 2.0f);
    EXPECT_FLOAT_EQ(box.maxpos.z, 3.0f);
    calcSphereAABB(box, ZrSphere(ZrVector3(1, 1, 1), 2));
    EXPECT_FLOAT_EQ(box.minpos.z, -1.0f);
}

TEST(helperHitEffectTest, RotationFacesTheAttackerAndTurnsByCode) {
    ZrQuaternion q;
    gRandom.seed(5);
    calcHitEffectRotation(q, ZrVector3(0, 0, 0), ZrVector3(0, 0, 1), 8);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.y, 0, 1e-6f);
    EXPECT_NEAR(q.w, 1, 1e-6f);
    calcHitEffectRotation(q, ZrVector3(0, 0, 0), ZrVector3(1, 0, 0), 8);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.y, 0.7071068f, 1e-6f);
    EXPECT_NEAR(q.z, 0, 1e-6f);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-6f);
    EXPECT_EQ(drawsSince(5), 2); // one draw per call, also without a roll

    // Codes count by their remainder of 9: 9 and 18 as 0, 17 as 8; 81 and 85 have no roll.
    auto at = [](uint32_t code) {
        gRandom.seed(11);
        ZrQuaternion r;
        calcHitEffectRotation(r, ZrVector3(0, 0, 0), ZrVector3(0, 0, 1), code);
        return r;
    };
    auto same = [](const ZrQuaternion& a, const ZrQuaternion& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    EXPECT_TRUE(same(at(0), at(9)));
    EXPECT_TRUE(same(at(0), at(18)));
    EXPECT_TRUE(same(at(17), at(8)));
    EXPECT_TRUE(same(at(81), at(8)));
    EXPECT_TRUE(same(at(85), at(8)));
    EXPECT_FALSE(same(at(0), at(8)));
    // Code 2: a turn of -90 degrees about Z, give or take the 7.5-degree roll.
    const ZrQuaternion two = at(2);
    EXPECT_NEAR(std::fabs(two.z), 0.7071068f, 0.07f);
    // Code 90 draws a second number for its turn.
    gRandom.seed(12);
    calcHitEffectRotation(q, ZrVector3(0, 0, 0), ZrVector3(0, 0, 1), 90);
    EXPECT_EQ(drawsSince(12), 2);
}

} // namespace
