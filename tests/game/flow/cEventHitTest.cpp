#include "game/data/rEventHit.h"
#include "engine/io/ZrMemoryStream.h"
#include "game/main/flow/cEventHit.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

namespace {

std::vector<uint8_t> saveEventHit(rEventHit& r) {
    ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    EXPECT_TRUE(r.save(&out));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(out.getBuffer());
    return std::vector<uint8_t>(bytes, bytes + out.tell());
}

TEST(rEventHitFile, SavedAreasLoadBackAndBrokenFilesFail) {
    std::unique_ptr<rEventHit> src(makeEventHit(3, 2));
    src->mpDataList[1].Height = 40.0f;
    src->mpDataList[1].Pos2 = ZrVector3(5, 6, 7);
    src->mpDataList[2].Exec = 1;
    src->mpPosList[1].PlAng = 90.0f;
    src->mpTable[2] = 9; // a table value past the records stays none after loading
    std::vector<uint8_t> bytes = saveEventHit(*src);
    ASSERT_FALSE(bytes.empty());

    rEventHit loaded;
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(loaded.load(&in));
    EXPECT_EQ(loaded.mTableNum, 3);
    EXPECT_EQ(loaded.mDataNum, 3);
    EXPECT_EQ(loaded.mPosTblNum, 2);
    EXPECT_EQ(loaded.mPosDataNum, 2);
    EXPECT_EQ(loaded.mpDataList[1].Height, 40.0f);
    EXPECT_EQ(loaded.mpDataList[1].Pos2.z, 7.0f);
    EXPECT_EQ(loaded.mpDataList[2].Exec, 1u);
    EXPECT_EQ(loaded.mpPosList[1].PlAng, 90.0f);
    EXPECT_EQ(loaded.mpDataList[0].CondRangeAngY, 120.0f);
    EXPECT_EQ(loaded.getHitData(2), nullptr);
    EXPECT_EQ(loaded.getHitData(1), &loaded.mpDataList[1]);

    // Every shorter file fails with a line, and leaves no lookup past an array.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        ZrLogCapture log;
        rEventHit broken;
        ZrMemoryStream part(bytes.data(), static_cast<uint32_t>(cut), ZrMemoryStream::MODE_READ);
        EXPECT_FALSE(broken.load(&part)) << cut;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "not an event hit file")) << cut;
        for (int32_t n = -1; n < 12; ++n) {
            cEventHitData* d = broken.getHitData(n);
            EXPECT_TRUE(!d || (d >= broken.mpDataList && d < broken.mpDataList + broken.mDataNum)) << cut;
        }
    }
}

} // namespace
