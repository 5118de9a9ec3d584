#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/aRoomTables.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Every room class, made through its type record.
std::vector<std::unique_ptr<aRoom>> makeAllRooms() {
    std::vector<std::unique_ptr<aRoom>> rooms;
    for (ZrDTI* child = aRoom::DTI.getChild(); child; child = child->getNext()) {
        if (std::string(child->getName()).rfind("aRoom", 0) != 0) continue;
        rooms.emplace_back(static_cast<aRoom*>(child->newInstance()));
    }
    return rooms;
}

/// The name-table index operands of action `code` at `op`, with 0xFF meaning "none" for
/// action 0x44.
std::vector<uint8_t> nameOperands(uint8_t code, const uint8_t* op) {
    switch (code) {
    case 0x09: return {op[1]};
    case 0x12:
    case 0x3B:
    case 0x25:
    case 0x52: return {op[0]};
    case 0x2E: return {op[1]};
    case 0x44: return op[1] == 0xFF ? std::vector<uint8_t>{} : std::vector<uint8_t>{op[1]};
    default: return {};
    }
}

/// Walks `script` by the length tables: the length up to and with its end byte, or 0 when
/// a code is outside the format. Name operands go to `names`.
size_t walkScript(const uint8_t* script, std::vector<uint8_t>& names) {
    size_t at = 0;
    for (;;) {
        if (at > 4096) return 0;
        const uint8_t b = script[at];
        if (b == 0xFF) return at + 1;
        if (b >= 0xF0 && b <= 0xF5) {
            const uint8_t len = cRoomScript::getConditionLength(script[at + 1]);
            if (len == 0) return 0;
            at += 1 + len;
        } else if (b >= 0xF6) {
            if (b >= 0xFC) return 0;
            ++at;
        } else {
            const uint8_t len = cRoomScript::getActionLength(b);
            if (len == 0) return 0;
            for (uint8_t n : nameOperands(b, script + at + 1)) names.push_back(n);
            at += len;
        }
    }
}

TEST(aRoomTables, EveryScriptEndsAtItsLengthAndNamesOnlyItsEntries) {
    // The lengths the room list gives for the scripts built so far.
    const struct {
        int32_t room;
        int kind; // 0 load, 1 event, 2 script player
        size_t length;
    } given[] = {{6, 0, 18},  {0, 1, 52},  {13, 1, 21},  {500, 1, 29}, {502, 1, 21}, {700, 1, 21},
                 {705, 1, 21}, {997, 1, 7}, {105, 2, 33}, {200, 2, 41}, {803, 2, 33}, {804, 0, 1}};
    auto rooms = makeAllRooms();
    ASSERT_EQ(rooms.size(), 106u);
    uint32_t loads = 0;
    for (const auto& room : rooms) {
        uint32_t entries = 0;
        while (room->getScriptString(static_cast<int32_t>(entries))) ++entries;
        EXPECT_LE(entries, 45u) << room->mNo;
        const uint8_t* scripts[3] = {room->getLoadScript(), room->getEventScript(), room->getScriptPlayerScript()};
        ASSERT_NE(scripts[1], nullptr) << room->mNo;
        loads += scripts[0] ? 1 : 0;
        for (int kind = 0; kind < 3; ++kind) {
            if (!scripts[kind]) continue;
            std::vector<uint8_t> names;
            const size_t length = walkScript(scripts[kind], names);
            EXPECT_GT(length, 0u) << room->mNo << " kind " << kind;
            for (const auto& g : given)
                if (g.room == room->mNo && g.kind == kind) {
                    EXPECT_EQ(length, g.length) << room->mNo << " kind " << kind;
                }
            for (uint8_t n : names) EXPECT_LT(n, entries) << room->mNo << " kind " << kind;
        }
    }
    EXPECT_EQ(loads, 39u);
}

TEST(aRoomTables, NamesExpandByStageAndRoom) {
    const struct {
        const char* cls;
        int32_t index;
        const char* name; // null: no entry
    } rows[] = {
        {"aRoom000", 0, "st000-md02"},
        {"aRoom000", 8, "scr\\st000\\etc\\st000_01"},
        {"aRoom000", 9, "scr\\st000\\etc\\st000_02"},
        {"aRoom000", 10, nullptr},
        {"aRoom000", -1, nullptr},
        {"aRoom806", 0, "scr\\st806\\data\\ev806_00"},
        {"aRoom806", 1, "st303-sl00"},
        {"aRoom806", 17, "scr\\st303\\data\\st303F"},
        {"aRoom806", 41, "scr\\st806\\data\\st806_b"},
        {"aRoom204", 44, "scr\\st204\\data\\ev204_10"},
        {"aRoom204", 45, nullptr},
        {"aRoom009", 16, "rom\\enemy\\em018BreakHouse"},
        {"aRoom600", 1, "rom\\demo\\m21_303c"},
        {"aRoom998", 0, nullptr},
    };
    for (const auto& r : rows) {
        std::unique_ptr<aRoom> room(static_cast<aRoom*>(ZrDTI::findByName(r.cls)->newInstance()));
        const char* got = room->getScriptString(r.index);
        if (!r.name) {
            EXPECT_EQ(got, nullptr) << r.cls << " " << r.index;
        } else {
            ASSERT_NE(got, nullptr) << r.cls << " " << r.index;
            EXPECT_STREQ(got, r.name) << r.cls << " " << r.index;
        }
    }
    std::unique_ptr<aRoom> room503(static_cast<aRoom*>(ZrDTI::findByName("aRoom503")->newInstance()));
    EXPECT_EQ(room503->mStageNo, 9);
    EXPECT_STREQ(room503->getScriptString(0), "scr\\st009\\data\\ev009_00");
}

/// A runner that notes the enemy sets its load script asks for.
class cSetRecorder : public cRoomScript {
public:
    std::vector<int> mSets;

protected:
    Step action(const uint8_t*& pos) override {
        if (*pos == 0x51) mSets.push_back(pos[1]);
        return cRoomScript::action(pos);
    }
};

class aRoomTablesLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMission = new aMission00();
        mAreas.mpArea[2] = mMission;
        mAreas.mAreaPt = 3;
    }
    void TearDown() override {
        delete mMission;
        mAreas.mpArea[2] = nullptr;
        mAreas.mAreaPt = 0;
    }
    std::vector<int> setsOf(const char* cls, int32_t mission) {
        std::unique_ptr<aRoom> room(static_cast<aRoom*>(ZrDTI::findByName(cls)->newInstance()));
        mHub.mMissionNo = mission;
        cSetRecorder s;
        if (const uint8_t* script = room->getLoadScript()) {
            EXPECT_FALSE(s.runData(script));
        }
        return s.mSets;
    }
    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
    aMission00* mMission = nullptr;
};

TEST_F(aRoomTablesLoadTest, LoadScriptsAskForTheSetsOfTheMission) {
    EXPECT_EQ(setsOf("aRoom310", 13), (std::vector<int>{20, 22, 24}));
    EXPECT_EQ(setsOf("aRoom310", 14), (std::vector<int>{21, 23, 25}));
    EXPECT_EQ(setsOf("aRoom310", 7), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(setsOf("aRoom310", 12), (std::vector<int>{}));
    EXPECT_EQ(setsOf("aRoom006", 5), (std::vector<int>{10, 11}));
    EXPECT_EQ(setsOf("aRoom804", 5), (std::vector<int>{}));
    EXPECT_EQ(setsOf("aRoom805", 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(setsOf("aRoom802", 19), (std::vector<int>{0}));
    EXPECT_EQ(setsOf("aRoom105", 17), (std::vector<int>{30, 31}));
}

} // namespace
