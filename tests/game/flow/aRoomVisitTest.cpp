// The room-visit record: which bits of the save's seven visit words a room sets, in
// which missions, and the script action that sets the two bits of a borrowed room.
#include "engine/core/ZrDTI.h"
#include "game/main/flow/aMissionClasses.h"
#include "game/main/flow/aRoom.h"
#include "game/main/save/sSave.h"
#include "tests/game/flow/cRoomFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

/// The seven visit words in payload order: group, rooms 0-13, 100s, ..., 500s.
using VisitWords = std::array<uint32_t, 7>;

VisitWords readVisitWords(const sSave& save) {
    return {save.mVisitGroup, save.mVisitRooms, save.mVisit100, save.mVisit200,
            save.mVisit300,   save.mVisit400,   save.mVisit500};
}

class aRoomVisitTest : public cRoomScriptRunFixture {
protected:
    /// Puts a new mission of class `cls` at level 2 in place of the fixture's.
    void useMission(const char* cls) {
        ZrDTI* dti = ZrDTI::findByName(cls);
        ASSERT_NE(dti, nullptr) << cls;
        delete mAreas.mpArea[2];
        auto* mission = static_cast<aMission*>(dti->newInstance());
        ASSERT_NE(mission, nullptr);
        mission->mAreaPt = 2;
        mAreas.mpArea[2] = mission;
        mMission = nullptr;
    }
    void clearVisits() {
        mSave.mVisitGroup = mSave.mVisitRooms = mSave.mVisit100 = mSave.mVisit200 = 0;
        mSave.mVisit300 = mSave.mVisit400 = mSave.mVisit500 = 0;
    }
    VisitWords visitOf(int32_t room) {
        clearVisits();
        mRoom->mNo = room;
        mRoom->recordVisit();
        return readVisitWords(mSave);
    }
};

TEST_F(aRoomVisitTest, EachRoomSetsItsGroupsAndItsBit) {
    const struct {
        int32_t room;
        const char* mission;
        VisitWords words;
    } rows[] = {
        {0, "aMission01", {0x1, 0x1, 0, 0, 0, 0, 0}},
        {13, "aMission01", {0x1, 0x2000, 0, 0, 0, 0, 0}},
        {100, "aMission03", {0x2, 0, 0x1, 0, 0, 0, 0}},
        {105, "aMission03", {0x2, 0, 0x2, 0, 0, 0, 0}},
        {200, "aMission05", {0x60, 0, 0, 0x6, 0, 0, 0}},
        {201, "aMission05", {0x20, 0, 0, 0x8, 0, 0, 0}},
        {207, "aMission04", {0x40, 0, 0, 0x200, 0, 0, 0}},
        {212, "aMission06", {0x1C, 0, 0, 0x2000, 0, 0, 0}},
        {215, "aMission06", {0x4, 0, 0, 0x10000, 0, 0, 0}},
        {217, "aMission06", {0xC, 0, 0, 0x40000, 0, 0, 0}},
        {300, "aMission07", {0x80, 0, 0, 0, 0x1, 0, 0}},
        {311, "aMission07", {0x80, 0, 0, 0, 0x800, 0, 0}},
        {408, "aMission12", {0x1000, 0, 0, 0, 0, 0x100, 0}},
        {409, "aMission11", {0x7000, 0, 0, 0, 0, 0x200, 0}},
        // Rooms 500-507 mark their map group only in the mission whose rooms they are.
        {500, "aMission19", {0x8000, 0, 0, 0, 0, 0, 0x1}},
        {507, "aMission19", {0x8000, 0, 0, 0, 0, 0, 0x80}},
        {500, "aMission00", {0, 0, 0, 0, 0, 0, 0x1}},
        {504, "aMission06", {0, 0, 0, 0, 0, 0, 0x10}},
        {510, "aMission00", {0x8000, 0, 0, 0, 0, 0, 0x100}},
        {512, "aMission20", {0x8000, 0, 0, 0, 0, 0, 0x200}},
        // Rooms outside the table leave every word alone.
        {101, "aMission03", {}},
        {208, "aMission04", {}},
        {508, "aMission19", {}},
        {600, "aMission20", {}},
        {999, "aMission00", {}},
    };
    for (const auto& r : rows) {
        useMission(r.mission);
        EXPECT_EQ(visitOf(r.room), r.words) << "room " << r.room << " in " << r.mission;
    }
}

TEST_F(aRoomVisitTest, VisitsAddToTheWordsAndDoNotReplaceThem) {
    useMission("aMission06");
    clearVisits();
    for (int32_t room : {212, 213, 204, 300}) {
        mRoom->mNo = room;
        mRoom->recordVisit();
    }
    EXPECT_EQ(readVisitWords(mSave), (VisitWords{0xFC, 0, 0, 0x6040, 0x1, 0, 0}));
}

TEST_F(aRoomVisitTest, TheSurvivalModeRecordsNothing) {
    useMission("aVigilspire");
    for (int32_t room : {0, 212, 409, 503, 506, 510, 705})
        EXPECT_EQ(visitOf(room), VisitWords{}) << room;
}

TEST_F(aRoomVisitTest, WithoutAMissionTheRoomsStillCount) {
    delete mAreas.mpArea[2];
    mAreas.mpArea[2] = nullptr;
    mMission = nullptr;
    EXPECT_EQ(visitOf(309), (VisitWords{0x80, 0, 0, 0, 0x200, 0, 0}));
    EXPECT_EQ(visitOf(503), (VisitWords{0, 0, 0, 0, 0, 0, 0x8}));
}

TEST_F(aRoomVisitTest, TheRoomsStartRecordsTheVisit) {
    clearVisits();
    mRoom->mNo = 402;
    mRoom->start();
    EXPECT_EQ(readVisitWords(mSave), (VisitWords{0x200, 0, 0, 0, 0, 0x4, 0}));
    EXPECT_EQ(aRoom::Status, 1u);
}

TEST_F(aRoomVisitTest, Action5AMarksTheBorrowedRoomOfTheTwoHundreds) {
    clearVisits();
    mSave.mVisitGroup = 0x80;
    mSave.mVisit200 = 0x2000;
    const ScriptRun run = runScript({0x5A});
    EXPECT_FALSE(run.stopped);
    EXPECT_TRUE(run.synced); // one byte, no operands
    EXPECT_EQ(readVisitWords(mSave), (VisitWords{0x90, 0, 0, 0x2001, 0, 0, 0}));
}

} // namespace
