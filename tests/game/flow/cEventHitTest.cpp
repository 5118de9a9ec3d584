#include "game/data/rEventHit.h"
#include "game/main/flow/cEventHit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A resource of `records` hit areas and `positions` entrance points, each table entry n
/// naming record n + 1.
rEventHit* makeEventHit(int32_t records, int32_t positions) {
    rEventHit* r = new rEventHit();
    EXPECT_TRUE(r->resizeTable(records));
    EXPECT_TRUE(r->resizeDataList(records));
    EXPECT_TRUE(r->resizePosTable(positions));
    EXPECT_TRUE(r->resizePosList(positions));
    for (int32_t i = 0; i < records; ++i) r->mpTable[i] = static_cast<uint8_t>(i + 1);
    for (int32_t i = 0; i < positions; ++i) r->mpPosTable[i] = static_cast<uint8_t>(i + 1);
    return r;
}

/// Record `index` as the box x 0..w, z -d..0, y 0..h, corners in the winding the tests expect.
void setBox(cEventHitData& d, float w, float depth, float h) {
    d.PosY = 0.0f;
    d.Height = h;
    d.Pos0 = ZrVector3(0, 0, 0);
    d.Pos1 = ZrVector3(w, 0, 0);
    d.Pos2 = ZrVector3(w, 0, -depth);
    d.Pos3 = ZrVector3(0, 0, -depth);
}

class cEventHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRes = makeEventHit(2, 4);
        mOwned.reset(mRes);
        setBox(mRes->mpDataList[0], 100, 100, 50);
        setBox(mRes->mpDataList[1], 1, 100, 100); // a thin wall one unit across
        mHit.setResource(mRes);
    }
    // Without a resource system references are not counted: the test owns the resource,
    // which outlives the hit object (members end in reverse order).
    rEventHit* mRes = nullptr;
    std::unique_ptr<rEventHit> mOwned;
    cEventHit mHit;
};

TEST_F(cEventHitTest, PrismTestCountsTheBoundaryInside) {
    const struct {
        ZrVector3 p;
        bool in;
    } cases[] = {
        {ZrVector3(50, 10, -50), true},
        {ZrVector3(0, 10, -50), true},    // on an edge
        {ZrVector3(100, 50, -100), true}, // corner on the top plane
        {ZrVector3(50, 50.01f, -50), false},
        {ZrVector3(50, -0.01f, -50), false},
        {ZrVector3(-0.01f, 10, -50), false},
        {ZrVector3(50, 10, 0.01f), false},
        {ZrVector3(100.01f, 10, -50), false},
        {ZrVector3(50, 10, -100.01f), false},
    };
    for (const auto& c : cases) EXPECT_EQ(mHit.isPointIn(0, c.p), c.in) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(cEventHitTest, PointsNinetyNineApartDoNotCrossAThinAreaAHundredDo) {
    EXPECT_FALSE(mHit.isCrossing(1, ZrVector3(-49, 50, -50), ZrVector3(50, 50, -50), false));
    EXPECT_TRUE(mHit.isCrossing(1, ZrVector3(-49.5f, 50, -50), ZrVector3(50.5f, 50, -50), false));
    EXPECT_TRUE(mHit.isCrossing(1, ZrVector3(-49.5f, 50, -50), ZrVector3(50.5f, 50, -50), true));
    // A long step that passes beside the area does not cross it.
    EXPECT_FALSE(mHit.isCrossing(1, ZrVector3(-100, 50, 10), ZrVector3(100, 50, 10), false));
}

TEST_F(cEventHitTest, EnteringAndLeavingFollowTheTwoPoints) {
    const ZrVector3 in(50, 10, -50), out(150, 10, -50);
    EXPECT_TRUE(mHit.isCrossing(0, out, in, false));
    EXPECT_FALSE(mHit.isCrossing(0, in, in, false));
    EXPECT_FALSE(mHit.isCrossing(0, in, out, false));
    EXPECT_TRUE(mHit.isCrossing(0, in, out, true));
    EXPECT_FALSE(mHit.isCrossing(0, in, in, true));
    EXPECT_FALSE(mHit.isCrossing(0, out, in, true));
}

TEST_F(cEventHitTest, RecordsBeyondTheCountsNameNothing) {
    EXPECT_EQ(mHit.getHitData(0), &mRes->mpDataList[0]);
    EXPECT_EQ(mHit.getHitData(2), nullptr);  // past the table
    EXPECT_EQ(mHit.getHitData(-1), nullptr);
    mRes->mpTable[0] = 0;                    // entry 0: no area even with records
    EXPECT_EQ(mHit.getHitData(0), nullptr);
    mRes->mpTable[1] = 3;                    // a value beyond the two records
    EXPECT_EQ(mHit.getHitData(1), nullptr);
    EXPECT_EQ(mRes->getHitData(1), nullptr);
    EXPECT_FALSE(mHit.isPointIn(2, ZrVector3(0, 0, 0)));
    EXPECT_FALSE(mHit.isCrossing(7, ZrVector3(0, 0, 0), ZrVector3(500, 0, 0), false));
    // The entrance points: entry 3 is the fourth record.
    EXPECT_EQ(mHit.getPosData(3), &mRes->mpPosList[3]);
    EXPECT_EQ(mHit.getPosData(4), nullptr);
}

TEST_F(cEventHitTest, ConditionBitsNarrowTheAreaTest) {
    cEventHitData& r = mRes->mpDataList[0];
    cEventHit::CondInput in;
    in.mPos = ZrVector3(50, 10, -50);
    EXPECT_TRUE(mHit.isIn(0, in)); // Cond 0: the area test alone

    // Facing within 60 degrees of 350 for a range of 120, across the 0/360 seam.
    r.Cond = 0x01;
    r.CondAngY = 350.0f;
    in.mAngY = 40.0f / 57.295776f;
    EXPECT_TRUE(mHit.isIn(0, in));
    in.mAngY = 60.0f / 57.295776f;
    EXPECT_FALSE(mHit.isIn(0, in));

    // Facing the centre point.
    r.Cond = 0x10;
    r.CondCenter = ZrVector3(50, 0, 100); // straight along +z from the test point
    in.mAngY = 0.0f;
    EXPECT_TRUE(mHit.isIn(0, in));
    in.mAngY = 3.14159f;
    EXPECT_FALSE(mHit.isIn(0, in));

    // Buttons: bit 1 wants a press of 0x2000 or 0x4000; bit 3 wants 0x200 held and 0x2000 pressed.
    r.Cond = 0x02;
    in.mAngY = 0.0f;
    EXPECT_FALSE(mHit.isIn(0, in));
    in.mPadTrg = 0x4000;
    EXPECT_TRUE(mHit.isIn(0, in));
    r.Cond = 0x0A;
    EXPECT_FALSE(mHit.isIn(0, in));
    in.mPadOn = 0x200;
    in.mPadTrg = 0x2000;
    EXPECT_TRUE(mHit.isIn(0, in));

    // Bit 2: a player who can use events.
    r.Cond = 0x04;
    EXPECT_FALSE(mHit.isIn(0, in));
    in.mEventReady = true;
    EXPECT_TRUE(mHit.isIn(0, in));
}

TEST(rEventHit, ClearEmptiesEverythingTwice) {
    rEventHit* r = makeEventHit(3, 2);
    r->clear();
    EXPECT_EQ(r->mTableNum, 0);
    EXPECT_EQ(r->mDataNum, 0);
    EXPECT_EQ(r->mpTable, nullptr);
    EXPECT_EQ(r->mpPosList, nullptr);
    r->clear();
    EXPECT_EQ(r->mPosDataNum, 0);
    EXPECT_FALSE(r->resizeDataList(-1));
    EXPECT_EQ(r->mDataNum, 0);
    EXPECT_TRUE(r->resizeDataList(2));
    EXPECT_EQ(r->mpDataList[1].CondRangeAngY, 120.0f); // records start at their defaults
    EXPECT_EQ(r->mpDataList[1].Shape, 1u);
    delete r;
}

TEST(cEventHitEmpty, WithoutAResourceNothingIsHit) {
    cEventHit hit;
    hit.setResource(nullptr);
    EXPECT_EQ(hit.getHitData(0), nullptr);
    EXPECT_EQ(hit.getPosData(0), nullptr);
    EXPECT_FALSE(hit.isPointIn(0, ZrVector3(0, 0, 0)));
    EXPECT_FALSE(hit.isPlayerInArea(0));
    EXPECT_FALSE(hit.isPlayerIn(0));
}

} // namespace
