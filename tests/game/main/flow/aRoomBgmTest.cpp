// The room's music: which track of which bank a room asks the game sound system
// for, and the ramp of the environment volume, over a hand-made live chain (the
// game area with its music banks, mission 0, a room).

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/enemy/uEnemy.h"
#include "game/main/flow/aDemoDigest.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sKaldoSound.h"
#include "game/player/uPlayerRavikBoss.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void roomBgmPush32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

/// A loaded "stqr" stream bank holding requests `numbers` (no streams behind them).
std::unique_ptr<rSoundStreamRequest> roomBgmBank(const std::vector<uint16_t>& numbers, const char* path) {
    std::vector<uint8_t> b;
    for (uint32_t v : {0x52515453u, 2u, 0u, static_cast<uint32_t>(numbers.size()), 0u, 0u, 0u, 0u, 56u, 56u})
        roomBgmPush32(b, v);
    for (int i = 0; i < 4; ++i) roomBgmPush32(b, 0xFFFFFFFF);
    for (uint16_t no : numbers) {
        const size_t base = b.size();
        b.resize(base + 140, 0);
        b[base] = static_cast<uint8_t>(no);
        b[base + 1] = static_cast<uint8_t>(no >> 8);
        b[base + 12] = 1;
        for (size_t at : {base + 92, base + 128})
            for (int i = 0; i < 4; ++i) b[at + i] = 0xFF;
    }
    while (b.size() % 16) b.push_back(0);
    auto r = std::make_unique<rSoundStreamRequest>();
    r->setPath(path);
    ZrMemoryStream stream(b.data(), static_cast<uint32_t>(b.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&stream)) << path;
    r->addState(cResource::STATE_LOADED);
    return r;
}

class aRoomBgmTest : public ::testing::Test {
protected:
    void SetUp() override {
        nKaldoServiceState::reset();
        mSound = std::make_unique<sKaldoSound>();
        mSound->mSceneVolume[2] = 0.5f; // the environment volume a room finds
        mStage = roomBgmBank({45, 100, 113, 141, 19}, "sound\\bgm\\stage\\stage");
        mBattle = roomBgmBank({10, 15, 20, 25, 30, 31, 32, 35, 36, 40, 45, 46, 50, 55, 56, 72, 91, 94, 95}, "sound\\bgm\\battle\\battle");
        mRoomBank = roomBgmBank({3}, "sound\\bgm\\room\\room105\\room105");
        mGame = new aGame();
        mGame->mStageBgm.set(mStage.get());
        mGame->mBattleBgm.set(mBattle.get());
        mMission = new aMission00();
        mMission->mPlayerID = 0;
        mAreas.mpArea[1] = mGame;
        mAreas.mpArea[2] = mMission;
        mAreas.mAreaPt = 3;
        mRoom = makeRoom("aRoom105");
    }
    void TearDown() override {
        for (uint32_t i = sArea::LEVEL_MAX; i-- > 1;) {
            delete mAreas.mpArea[i];
            mAreas.mpArea[i] = nullptr;
        }
        mAreas.mAreaPt = 0;
        // The voices go before the tables they point at.
        mSound.reset();
        nKaldoServiceState::reset();
    }
    aRoom* makeRoom(const char* cls) {
        delete mAreas.mpArea[3];
        auto* room = static_cast<aRoom*>(ZrDTI::findByName(cls)->newInstance());
        room->mpStream = mRoomBank.get();
        mAreas.mpArea[3] = room;
        mAreas.mAreaPt = 4;
        return room;
    }
    /// One play frame of the music, then the engine takes the posted commands.
    void frame() {
        mRoom->controlBgm();
        mSound->getSound()->move();
    }
    uint32_t streams() { return mSound->getSound()->countVoices(sSound::KIND_STREAM); }
    bool plays(const std::unique_ptr<rSoundStreamRequest>& bank, int32_t id) {
        return mSound->getStreamState(bank.get(), id) == 1;
    }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
    std::unique_ptr<sKaldoSound> mSound;
    std::unique_ptr<rSoundStreamRequest> mStage, mBattle, mRoomBank;
    aGame* mGame = nullptr;
    aMission00* mMission = nullptr;
    aRoom* mRoom = nullptr;
};

TEST_F(aRoomBgmTest, TheRoomTrackPlaysOnceFromTheStageMusic) {
    frame();
    EXPECT_EQ(mRoom->mBgmStatus, 1u);
    EXPECT_TRUE(plays(mStage, 45)); // stage 105
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(streams(), 1u); // asked for again only when it no longer plays

    // Without the room's own bank (or the battle music) only the volume moves.
    mSound->getSound()->reset();
    aRoom* bare = makeRoom("aRoom105");
    mRoom = bare;
    bare->mpStream = nullptr;
    frame();
    EXPECT_EQ(bare->mBgmStatus, 0u);
    EXPECT_EQ(streams(), 0u);
}

TEST_F(aRoomBgmTest, SecretMissionRoomsTakeTheirTrackFromTheHubsRoomAndTwoKeepSilent) {
    mHub.mSecretMissionFlag = true;
    mHub.mRoomNo = 9;
    frame();
    EXPECT_TRUE(plays(mStage, 19)); // room 9, not stage 105
    mSound->getSound()->reset();
    for (int32_t silent : {11, 502}) {
        mHub.mRoomNo = silent;
        mHub.mEventBattleFlag = true; // not even a battle changes their music
        frame();
        EXPECT_EQ(streams(), 0u) << silent;
        EXPECT_NE(mRoom->mBgmStatus, 2u) << silent;
    }
}

TEST_F(aRoomBgmTest, BattlesChooseTheirTrackByMissionRoomAndFlags) {
    struct Case {
        int32_t mission;
        int32_t room;
        uint32_t flags;
        int32_t track; ///< -1: no battle music, the room's track instead
    };
    const Case cases[] = {
        {5, 105, 0, 10},          {13, 105, 0, 15},   {18, 105, 0, 15},   {1, 105, 0, -1},
        {3, 207, 1u << 12, 35},   {3, 207, 0, 10},    {3, 208, 1u << 12, 10},
        {9, 400, 1u << 1, 36},    {6, 215, 1u << 8, 25},
    };
    for (const Case& c : cases) {
        mSound->getSound()->reset();
        mRoom = makeRoom("aRoom105");
        mRoom->mNo = c.room;
        mHub.mMissionNo = c.mission;
        mMission->mEventFlag[0] = c.flags;
        mHub.mEventBattleFlag = true;
        frame();
        if (c.track < 0) {
            EXPECT_EQ(mRoom->mBgmStatus, 1u) << c.mission;
            EXPECT_TRUE(plays(mStage, 45)) << c.mission;
        } else {
            EXPECT_EQ(mRoom->mBgmStatus, 2u) << c.mission << " " << c.room;
            EXPECT_TRUE(plays(mBattle, c.track)) << c.mission << " " << c.room;
            EXPECT_EQ(streams(), 1u) << c.mission;
        }
    }
    // The battle over, the room's own track again.
    mHub.mEventBattleFlag = false;
    frame();
    EXPECT_EQ(mRoom->mBgmStatus, 1u);
    EXPECT_TRUE(plays(mStage, 45));
}

TEST_F(aRoomBgmTest, BossesChooseTheirTrackBeforeTheBattle) {
    struct Case {
        bool ravik;
        int32_t kind;     ///< enemy number of a `uEnemy` boss
        int32_t mission;
        int32_t scenario;
        int32_t room;
        uint32_t flags;
        int32_t track;    ///< -1: status 2 without a track; -2: no decision (the battle track 10)
    };
    const Case cases[] = {
        {false, 18, 5, 0, 105, 0, 40},  {false, 19, 5, 0, 105, 0, 50},  {false, 19, 4, 1, 105, 0, 45},
        {false, 19, 4, 0, 105, 0, 46},  {false, 21, 7, 0, 303, 0, 56},  {false, 21, 7, 0, 302, 0, 55},
        {false, 25, 5, 0, 105, 0, -1},  {false, 26, 5, 0, 105, 0, 72},  {false, 99, 5, 0, 105, 0, -2},
        {true, 0, 10, 0, 105, 0, 32},   {true, 0, 1, 0, 105, 0, 30},    {true, 0, 1, 0, 105, 1u << 5, 31},
        {true, 0, 1, 1, 105, 1u << 5, 30}, {true, 0, 1, 1, 105, 1u << 7, 31}, {true, 0, 1, 1, 105, 1u << 6, -1},
    };
    for (const Case& c : cases) {
        mSound->getSound()->reset();
        mRoom = makeRoom("aRoom105");
        mRoom->mNo = c.room;
        mHub.mMissionNo = c.mission;
        mHub.mScenario = c.scenario;
        mMission->mEventFlag[0] = c.flags;
        mHub.mEventBattleFlag = true;
        std::unique_ptr<cUnit> boss;
        if (c.ravik) {
            boss = std::make_unique<uPlayerRavikBoss>();
        } else {
            auto enemy = std::make_unique<uEnemy>();
            enemy->mEnemyKind = c.kind;
            boss = std::move(enemy);
        }
        boss->setState(cUnit::STATE_ACTIVE);
        mHub.setBoss(boss.get());
        frame();
        const char* what = c.ravik ? "Ravik" : "enemy";
        EXPECT_EQ(mRoom->mBgmStatus, 2u) << what << c.kind << " m" << c.mission;
        if (c.track >= 0) {
            EXPECT_TRUE(plays(mBattle, c.track)) << what << c.kind << " m" << c.mission << " f" << c.flags;
        } else if (c.track == -1) {
            EXPECT_EQ(streams(), 0u) << what << c.kind << " m" << c.mission;
        } else {
            EXPECT_TRUE(plays(mBattle, 10)) << c.kind;
        }
        mHub.clearBoss();
    }
}

TEST_F(aRoomBgmTest, TheEnvironmentVolumeRampsOverSixtyFramesToAFifthInBattleAndBack) {
    // The room found 0.5 at construction; a new ramp starts from the volume in use.
    frame();
    EXPECT_FLOAT_EQ(mSound->mSceneVolume[2], 0.5f);
    mHub.mMissionNo = 5;
    mHub.mEventBattleFlag = true;
    frame(); // the ramp's first frame keeps the start volume
    EXPECT_FLOAT_EQ(mSound->mSceneVolume[2], 0.5f);
    frame();
    EXPECT_NEAR(mSound->mSceneVolume[2], 0.5f + (0.1f - 0.5f) / 60.0f, 1e-6f);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_FLOAT_EQ(mSound->mSceneVolume[2], 0.1f);
    mHub.mEventBattleFlag = false;
    for (int i = 0; i < 31; ++i) frame();
    EXPECT_NEAR(mSound->mSceneVolume[2], 0.1f + 0.4f * 30.0f / 60.0f, 1e-5f);

    // Destroyed, the room puts the volume back and stops the game area's battle music.
    mHub.mEventBattleFlag = true;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(plays(mBattle, 10));
    delete mAreas.mpArea[3];
    mAreas.mpArea[3] = nullptr;
    mSound->getSound()->move();
    EXPECT_FLOAT_EQ(mSound->mSceneVolume[2], 0.5f);
    EXPECT_FALSE(plays(mBattle, 10));
}

TEST_F(aRoomBgmTest, ARoomThatKeepsTheResourcesLeavesTheBattleMusicPlaying) {
    mHub.mMissionNo = 5;
    mHub.mEventBattleFlag = true;
    frame();
    ASSERT_TRUE(plays(mBattle, 10));
    mRoom->mKeepResources = true;
    mRoom->playRoomStream3();
    mSound->getSound()->move();
    EXPECT_TRUE(plays(mRoomBank, 3));
    delete mAreas.mpArea[3];
    mAreas.mpArea[3] = nullptr;
    mSound->getSound()->move();
    EXPECT_TRUE(plays(mBattle, 10));
    EXPECT_FALSE(plays(mRoomBank, 3)); // the room's own bank always stops
}

TEST_F(aRoomBgmTest, TheDigestsLastStoryDemoPlaysOnIntoTheBattleMusic) {
    struct Case {
        int32_t scenario, index, track; ///< track -1: nothing asked for
    };
    const Case cases[] = {{1, 21, 94}, {2, 21, 95}, {0, 21, -1}, {1, 20, -1}, {2, 22, -1}};
    for (const Case& c : cases) {
        mSound->getSound()->reset();
        EXPECT_EQ(aDemoDigest::requestLastDemoMusic(c.scenario, c.index), c.track >= 0) << c.scenario << c.index;
        mSound->getSound()->move();
        EXPECT_EQ(streams(), c.track >= 0 ? 1u : 0u) << c.scenario << " " << c.index;
        if (c.track >= 0) {
            EXPECT_TRUE(plays(mBattle, c.track));
        }
    }
}

TEST_F(aRoomBgmTest, ScriptStreamActionPlaysTheRoomStreamOrTheGamesPiece) {
    cRoomScript script;
    const uint8_t room[] = {0};
    EXPECT_EQ(script.execAction(0x10, room), cRoomScript::Exec::NEXT);
    mSound->getSound()->move();
    EXPECT_TRUE(plays(mRoomBank, 3));
    EXPECT_FALSE(plays(mBattle, 91));

    mSound->getSound()->reset();
    const uint8_t game[] = {1};
    EXPECT_EQ(script.execAction(0x10, game), cRoomScript::Exec::NEXT);
    mSound->getSound()->move();
    EXPECT_EQ(streams(), 1u);
    EXPECT_TRUE(plays(mBattle, 91));

    // Without the game area's bank nothing is asked for.
    mSound->getSound()->reset();
    (void)mGame->mBattleBgm.take();
    EXPECT_EQ(script.execAction(0x10, game), cRoomScript::Exec::NEXT);
    mSound->getSound()->move();
    EXPECT_EQ(streams(), 0u);
}

} // namespace
