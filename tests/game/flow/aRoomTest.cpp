#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "game/data/rEventHit.h"
#include "game/data/rRoomDefault.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aMissionResult.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cEventHit.h"
#include "game/main/flow/uScriptPlayer.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "game/player/uPlayerSolen.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

/// The game area of the hand-made chain.
using aRoomTestGameArea = cRoomTestGame;

/// A live chain built by hand: the game-area stand-in at level 1, mission 0 at level 2
/// and a room class at level 3, as the area manager leaves them after the walk.
class aRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        mGame = new aRoomTestGameArea();
        mMission = new aMission00();
        mMission->mPlayerID = 1;
        mMission->startMission();
        mAreas.mpArea[1] = mGame;
        mAreas.mpArea[2] = mMission;
        mMission->mAreaPt = 2;
        mAreas.mAreaPt = 3;
    }
    void TearDown() override {
        // The hand-made chain is ended here rather than by the area manager.
        for (uint32_t i = 3; i >= 1 && i < sArea::LEVEL_MAX; --i) {
            if (mAreas.mpArea[i]) {
                mAreas.mpArea[i]->leave();
                delete mAreas.mpArea[i];
                mAreas.mpArea[i] = nullptr;
            }
        }
        mAreas.mAreaPt = 0;
        aRoom::Status = 0;
        aRoom::mFadeInNo = aRoom::mFadeOutNo = 0;
    }
    aRoom* makeRoom(const char* cls) {
        ZrDTI* dti = ZrDTI::findByName(cls);
        EXPECT_NE(dti, nullptr) << cls;
        ZrObject* object = dti ? dti->newInstance() : nullptr;
        aRoom* room = static_cast<aRoom*>(object);
        mAreas.mpArea[3] = room;
        room->mAreaPt = 3;
        mAreas.mAreaPt = 4;
        return room;
    }
    /// Loads (at most 20 frames), starts and runs `frames` moves.
    bool loadAndStart(aRoom* room, int frames) {
        int n = 0;
        while (!room->load())
            if (++n > 20) return false;
        room->start();
        room->mInit = true;
        for (int i = 0; i < frames; ++i) room->move();
        return true;
    }

    std::unique_ptr<rEventHit> mHitRes;
    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
    aRoomTestGameArea* mGame = nullptr;
    aMission00* mMission = nullptr;
};

TEST(aRoomClasses, NumbersStagesAndNames) {
    uint32_t count = 0;
    for (ZrDTI* child = aRoom::DTI.getChild(); child; child = child->getNext()) ++count;
    EXPECT_GE(count, 106u);
    const struct {
        const char* cls;
        int32_t no, stage;
        const char* name;
    } rows[] = {{"aRoom000", 0, 0, "Room000"},   {"aRoom999", 999, 999, "Room999"}, {"aRoom503", 503, 9, "Room503"},
                {"aRoom811", 811, 405, "Room811"}, {"aRoom105", 105, 105, "Room105"}, {"aRoom998", 998, 998, "Room998"}};
    for (const auto& r : rows) {
        ZrDTI* dti = ZrDTI::findByName(r.cls);
        ASSERT_NE(dti, nullptr) << r.cls;
        aRoom* room = static_cast<aRoom*>(dti->newInstance());
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->mNo, r.no);
        EXPECT_EQ(room->mStageNo, r.stage);
        EXPECT_STREQ(room->getName(), r.name);
        ASSERT_NE(room->getEventScript(), nullptr);
        if (r.no >= 998) {
            // Rooms without tables of their own: the end byte alone, no names.
            EXPECT_EQ(room->getEventScript()[0], 0xFF);
            EXPECT_EQ(room->getLoadScript(), nullptr);
            EXPECT_EQ(room->getScriptString(0), nullptr);
        }
        EXPECT_EQ(room->getParentDTI(), &aMission::DTI);
        delete room;
    }
    EXPECT_EQ(ZrDTI::findByName("aRoom014"), nullptr);
}

TEST_F(aRoomTest, Room998LoadsStartsAndPlays) {
    ZrLogCapture log;
    aRoom* room = makeRoom("aRoom998");
    mHub.mRoomNo = 0;
    ASSERT_TRUE(loadAndStart(room, 2));
    // Without a resource system the room archive cannot be had: said once, then dropped.
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Room998: rom\\room\\st998"));
    EXPECT_EQ(room->mpArchive, nullptr);

    EXPECT_EQ(mHub.mRoomNo, 998);
    EXPECT_FLOAT_EQ(mGame->mPlPos.x, 1000.0f);
    EXPECT_FLOAT_EQ(mGame->mPlPos.y, 220.0f);
    EXPECT_FLOAT_EQ(mGame->mPlPos.z, 1000.0f);
    EXPECT_EQ(mGame->mEnterDoor, 255u);
    EXPECT_EQ(mGame->mPlAngY, 0.0f);
    EXPECT_FALSE(mGame->mPlPosSetFlg);

    // The player of mission 0 in scenario 0 is Solen, on line 13, held by the hub.
    ASSERT_NE(mHub.getPlayer(), nullptr);
    EXPECT_EQ(mHub.getPlayer()->getDTI(), &uPlayerSolen::DTI);
    EXPECT_EQ(mUnits.countLineUnits(13), 1u);

    // Two play frames: routine 0, room flags 31 and 30, mission flags 63 and 62.
    EXPECT_EQ(room->mRno & 0xFF, 0u);
    EXPECT_EQ(room->mEventFlag & 0xC0000000u, 0xC0000000u);
    EXPECT_TRUE(mMission->isEventFlag(63));
    EXPECT_TRUE(mMission->isEventFlag(62));
    EXPECT_EQ(room->mNextRno, 255);
}

TEST_F(aRoomTest, OneFrameSetsOnlyTheFirstPassFlags) {
    aRoom* room = makeRoom("aRoom101");
    ASSERT_TRUE(loadAndStart(room, 1));
    EXPECT_EQ(room->mEventFlag, 0x80000000u);
    EXPECT_TRUE(mMission->isEventFlag(63));
    EXPECT_FALSE(mMission->isEventFlag(62));
}

TEST_F(aRoomTest, Room600LoadsNothingAndStartsAtOnce) {
    ZrLogCapture log;
    aRoom* room = makeRoom("aRoom600");
    mGame->mPlPosSetFlg = true;
    ASSERT_TRUE(loadAndStart(room, 1));
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());
    EXPECT_EQ(mUnits.countLineUnits(26), 0u);
    EXPECT_EQ(mHub.getPlayer(), nullptr);
    EXPECT_FALSE(mGame->mPlPosSetFlg);
    EXPECT_EQ(room->mRno & 0xFF, 0u);
}

TEST_F(aRoomTest, EntranceBit7TakesAPositionRecordElseAHitRecord) {
    aRoom* room = makeRoom("aRoom998");
    room->mpEventHit = new cEventHit();
    rEventHit* res = new rEventHit();
    ASSERT_TRUE(res->resizePosTable(4) && res->resizePosList(4) && res->resizeTable(4) && res->resizeDataList(4));
    for (int i = 0; i < 4; ++i) {
        res->mpPosTable[i] = static_cast<uint8_t>(i + 1);
        res->mpTable[i] = static_cast<uint8_t>(i + 1);
        res->mpPosList[i].PlPos = ZrVector3(10.0f * i, 0, 0);
        res->mpPosList[i].PlAng = 90.0f;
        res->mpDataList[i].ExecPlPos = ZrVector3(0, 0, 10.0f * i);
        res->mpDataList[i].ExecCmrAng = 2.0f;
    }
    res->mpTable[2] = 0; // hit entry 2 names no record
    room->mpEventHit->setResource(res);
    mHitRes.reset(res); // ends after the room's hit object (no resource system counts here)

    ZrVector3 pos;
    float ang = 0, cam = 0;
    ASSERT_TRUE(room->getEntrance(0x83, pos, ang, cam));
    EXPECT_FLOAT_EQ(pos.x, 30.0f); // the fourth position record
    EXPECT_NEAR(ang, 1.5707964f, 1e-6f);
    ASSERT_TRUE(room->getEntrance(3, pos, ang, cam));
    EXPECT_FLOAT_EQ(pos.z, 30.0f);
    EXPECT_FLOAT_EQ(cam, 2.0f);
    EXPECT_FALSE(room->getEntrance(2, pos, ang, cam));
    EXPECT_FALSE(room->getEntrance(0x84, pos, ang, cam));
    EXPECT_FALSE(room->getEntrance(255, pos, ang, cam));
}

TEST_F(aRoomTest, RoomMusicTrackFollowsTheStage) {
    EXPECT_EQ(aRoom::getRoomBgmTrack(105), 45);
    EXPECT_EQ(aRoom::getRoomBgmTrack(300), 100);
    EXPECT_EQ(aRoom::getRoomBgmTrack(0), 10);
    aRoom* room = makeRoom("aRoom503");
    EXPECT_EQ(room->chooseRoomBgmTrack(), aRoom::getRoomBgmTrack(9)); // the stage, not the room
    mHub.mMissionNo = 12;
    mMission->setEventFlag(4);
    EXPECT_EQ(room->chooseRoomBgmTrack(), 141);
    mMission->setEventFlag(13);
    EXPECT_EQ(room->chooseRoomBgmTrack(), 19);
    mHub.mMissionNo = 7;
    mMission->setEventFlag(7);
    EXPECT_EQ(room->chooseRoomBgmTrack(), 113);
}

TEST_F(aRoomTest, ARoomChangeRequestsTheNextRoomClass) {
    aRoom* room = makeRoom("aRoom998");
    ASSERT_TRUE(loadAndStart(room, 1));
    mGame->mRoomChgFlg = 1;
    mGame->mRoomChgNo = 997;
    room->move(); // the play frame takes the request
    EXPECT_EQ(room->mPauseFlg, 1);
    room->move(); // sub-step 0
    room->move(); // sub-step 1: units killed, fade, request
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
    EXPECT_EQ(mAreas.getRequest(), ZrDTI::findByName("aRoom997"));
    EXPECT_EQ((room->mRno >> 8) & 0xFF, 100u);
    EXPECT_EQ(room->mRno & 0xFF, 2u);
}

TEST_F(aRoomTest, EndsOfMissionAndUnknownRoomsFinishTheMission) {
    const struct {
        uint32_t no;
        uint8_t fadeOut;
        int moves;
        const char* line;
    } cases[] = {
        {0xFFFE, 1, 3, nullptr},   // the plain end, without a fade
        {0xFFF1, 0, 3, nullptr},   // the screen-break end
        {1024, 0, 3, "no room class aRoom1024"},
    };
    for (const auto& c : cases) {
        ZrLogCapture log;
        aRoom* room = makeRoom("aRoom998");
        ASSERT_TRUE(loadAndStart(room, 1));
        mHub.releaseFade(); // the start's fade in is over
        log.clear();
        mGame->mRoomChgFlg = 1;
        mGame->mRoomChgNo = c.no;
        aRoom::mFadeOutNo = c.fadeOut;
        for (int i = 0; i < c.moves; ++i) room->move();
        EXPECT_EQ(mGame->mRoomChgFlg, 0u) << c.no;
        EXPECT_EQ((room->mRno >> 8) & 0xFF, 100u) << c.no;
        EXPECT_EQ(aRoom::mFadeOutNo, 0) << c.no;
        // The mission's end asks for the result area.
        EXPECT_EQ(mAreas.getRequest(), &aMissionResult::DTI) << c.no;
        if (c.line) {
            EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.line)) << c.no;
        }
        room->leave();
        delete room;
        mAreas.mpArea[3] = nullptr;
        mAreas.mAreaPt = 3;
        mUnits.move(); // the old room's units end before the next room loads
        mUnits.move();
    }
}

TEST_F(aRoomTest, LeaveKillsTheRoomUnitsAndDropsThePlayer) {
    aRoom* room = makeRoom("aRoom998");
    ASSERT_TRUE(loadAndStart(room, 1));
    ASSERT_NE(mHub.getPlayer(), nullptr);
    room->leave();
    EXPECT_EQ(mHub.getPlayer(), nullptr);
    EXPECT_EQ(room->mpEventHit, nullptr);
    mUnits.move();
    mUnits.move();
    EXPECT_EQ(mUnits.countLineUnits(13), 0u);
}

TEST_F(aRoomTest, EventFlagsOutsideTheWordAreIgnored) {
    aRoom* room = makeRoom("aRoom998");
    room->setEventFlag(3);
    room->setEventFlag(32);
    EXPECT_EQ(room->mEventFlag, 8u);
    room->clearEventFlag(3);
    room->clearEventFlag(40);
    EXPECT_EQ(room->mEventFlag, 0u);
    EXPECT_FALSE(room->isEventFlag(99));
}

TEST_F(aRoomTest, ExtraArchivesWithoutAResourceSystemAreRefused) {
    aRoom* room = makeRoom("aRoom998");
    EXPECT_FALSE(room->loadExtraArchive("rom\\demo\\m02_305m"));
    EXPECT_FALSE(room->loadExtraArchive(nullptr));
}

} // namespace

namespace {

/// The room over a resource system whose folder holds, when asked, the stage's room defaults.
class aRoomDefaultTest : public aRoomTest {
protected:
    void SetUp() override {
        aRoomTest::SetUp();
        mDir = std::filesystem::temp_directory_path() / ("zr_aRoomDefaultTest_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mDir);
        // "Room Arc OFF": no background archive request, so the load ends without waiting.
        mDip.mData.mDipSw[82] = true;
        mpResources = std::make_unique<sKaldoResource>();
        mpResources->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    }
    void TearDown() override {
        aRoomTest::TearDown(); // the room gives its resources back first
        mpResources.reset();
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    void writeDefaults(rRoomDefault& defaults) {
        ZrMemoryStream out(1024, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
        ASSERT_TRUE(defaults.write(&out));
        zrWriteTestFile(mDir / "nativeDX10", "scr\\st998\\etc\\st998.rdf",
                        std::vector<uint8_t>(out.getBuffer(), out.getBuffer() + out.tell()));
    }
    std::filesystem::path mDir;
    std::unique_ptr<sKaldoResource> mpResources;
};

TEST_F(aRoomDefaultTest, TheRoomDefaultsPlaceThePlayerAndSetTheWind) {
    rRoomDefault defaults;
    defaults.mData.mPlPos = ZrVector3(-40, 12, 300);
    defaults.mData.mPlAngY = 90.0f;
    defaults.mData.mCmrAngY = 0.25f;
    defaults.mData.setForceVec(ZrVector3(0, 0, 3));
    writeDefaults(defaults);
    aRoom* room = makeRoom("aRoom998");
    ASSERT_TRUE(loadAndStart(room, 1));
    ASSERT_NE(room->mpRoomDefault, nullptr);
    EXPECT_FLOAT_EQ(mGame->mPlPos.x, -40.0f);
    EXPECT_FLOAT_EQ(mGame->mPlPos.z, 300.0f);
    EXPECT_NEAR(mGame->mPlAngY, 1.5707964f, 1e-6f); // degrees to radians
    EXPECT_FLOAT_EQ(mGame->mCamAngY, 0.25f);         // taken as it is
    EXPECT_EQ(mGame->mEnterDoor, 255u);
    EXPECT_FLOAT_EQ(mHub.mRoomWind.z, 3.0f);
    ASSERT_NE(mHub.getPlayer(), nullptr);
    EXPECT_FLOAT_EQ(mHub.getPlayer()->mPos.y, 12.0f);
}

TEST_F(aRoomDefaultTest, ABrokenFileLeavesTheFixedStart) {
    ZrLogCapture log;
    zrWriteTestFile(mDir / "nativeDX10", "scr\\st998\\etc\\st998.rdf", {1, 2, 3, 4, 5, 6, 7, 8});
    aRoom* room = makeRoom("aRoom998");
    ASSERT_TRUE(loadAndStart(room, 1));
    EXPECT_EQ(room->mpRoomDefault, nullptr);
    EXPECT_FLOAT_EQ(mGame->mPlPos.x, 1000.0f);
    EXPECT_FLOAT_EQ(mGame->mPlPos.y, 220.0f);
    EXPECT_EQ(mGame->mPlAngY, 0.0f);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "is not a room default file"));
}

} // namespace
