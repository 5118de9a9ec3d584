#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aMissionBeginDemo.h"
#include "game/main/flow/aMissionClasses.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sEnemyCtrl.h"
#include "game/main/sMediator.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// The game-area stand-in at level 1 and a mission made by class name at level 2.
class aMissionClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mGame = new cRoomTestGame();
        mAreas.mpArea[1] = mGame;
        mAreas.mAreaPt = 2;
    }
    void TearDown() override {
        dropMission();
        delete mGame;
        mAreas.mpArea[1] = nullptr;
        mAreas.mAreaPt = 0;
    }
    /// The mission of class `name` at level 2 (the previous one deleted).
    aMission* makeMission(const char* name) {
        dropMission();
        ZrDTI* dti = ZrDTI::findByName(name);
        if (!dti) return nullptr;
        ZrObject* object = dti->newInstance();
        if (!object || !object->isKindOf(&aMission::DTI)) {
            delete object;
            return nullptr;
        }
        auto* mission = static_cast<aMission*>(object);
        mAreas.mpArea[2] = mission;
        mission->mAreaPt = 2;
        mAreas.mAreaPt = 3;
        return mission;
    }
    void dropMission() {
        delete mAreas.mpArea[2];
        mAreas.mpArea[2] = nullptr;
        mAreas.mAreaPt = 2;
        mAreas.requestArea(nullptr);
    }
    static const char* requestName(const sArea& areas) {
        return areas.getRequest() ? areas.getRequest()->getName() : "(none)";
    }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sSave mSave;
    sArea mAreas;
    cRoomTestGame* mGame = nullptr;
};

TEST_F(aMissionClassesTest, MissionNumbersMakeTheirClassesWithTheirCharacterAndFirstRoom) {
    struct Case {
        int32_t no;
        const char* name;
        uint8_t player;
        const char* firstRoom;
        int32_t entrance;
    };
    const Case cases[] = {
        {1, "Mission01", 1, "aRoom000", 0x80},  {2, "Mission02", 1, "aRoom001", 0x81},
        {3, "Mission03", 1, "aRoom100", 0x00},  {4, "Mission04", 1, "aRoom207", 0x80},
        {5, "Mission05", 1, "aRoom209", 0x80},  {6, "Mission06", 1, "aRoom212", 0x80},
        {7, "Mission07", 1, "aRoom300", 0x80},  {8, "Mission08", 1, "aRoom304", 0x80},
        {9, "Mission09", 1, "aRoom400", 0x81},  {10, "Mission10", 1, "aRoom404", 0x81},
        {11, "Mission11", 1, "aRoom409", 0x80}, {12, "Mission12", 0, "aRoom408", 0x83},
        {13, "Mission13", 0, "aRoom304", 0x81}, {14, "Mission14", 0, "aRoom304", 0x80},
        {15, "Mission15", 0, "aRoom205", 0x80}, {16, "Mission16", 0, "aRoom212", 0x81},
        {17, "Mission17", 0, "aRoom008", 0x01}, {18, "Mission18", 0, "aRoom600", 0x00},
        {19, "Mission19", 1, "aRoom500", 0x01}, {20, "Mission20", 1, "aRoom600", 0x00},
        {50, "Vigilspire", 1, "aRoom705", 0x00},
    };
    mGame->mEventWork[2] = 1; // the survival character: Solen
    for (const Case& c : cases) {
        // The opening-demo area asks for the class of the number (mission 5 has no list).
        char buffer[16];
        const char* className = aMissionBeginDemo::getMissionAreaName(c.no, buffer, sizeof(buffer));
        aMission* mission = makeMission(className);
        ASSERT_NE(mission, nullptr) << className;
        EXPECT_STREQ(mission->getName(), c.name);
        EXPECT_EQ(mission->mPlayerID, c.player) << c.name;
        EXPECT_EQ(mission->getMissionNo(), c.no);
        EXPECT_EQ(mission->getParentDTI(), ZrDTI::findByName("aGame") ? ZrDTI::findByName("aGame") : &cArea::DTI);
        EXPECT_EQ(mission->getMissionTableValue(0), 0u);
        EXPECT_EQ(mission->getMissionTableValue(7), 0u);
        mHub.mMissionNo = -1;
        mission->startMission();
        EXPECT_EQ(mHub.mMissionNo, c.no);
        ASSERT_NE(mission->mpNextAreaDTI, nullptr) << c.name;
        EXPECT_STREQ(mission->mpNextAreaDTI->getName(), c.firstRoom);
        EXPECT_EQ(mission->mNextAreaValue, c.entrance) << c.name;
        // The mission title's end enters that room at that entrance.
        mission->gotoNextArea();
        EXPECT_STREQ(requestName(mAreas), c.firstRoom);
        EXPECT_EQ(mGame->mEnterDoor, static_cast<uint32_t>(c.entrance));
        EXPECT_TRUE(mGame->mPlPosSetFlg);
    }
    // The costume-set flags of the four missions that show another character.
    EXPECT_TRUE(makeMission("aMission01")->mLoadRavikSet);
    EXPECT_TRUE(makeMission("aMission10")->mLoadRavikSetAlt);
    EXPECT_TRUE(makeMission("aMission12")->mLoadUnlockSet);
    EXPECT_TRUE(makeMission("aMission20")->mLoadVyraSet);
    aMission* other = makeMission("aMission05");
    EXPECT_FALSE(other->mLoadRavikSet || other->mLoadRavikSetAlt || other->mLoadUnlockSet || other->mLoadVyraSet);
}

TEST_F(aMissionClassesTest, TheOpeningDemoAreaRequestsTheMissionClass) {
    struct Case {
        int32_t no;
        const ZrDTI* area;
    };
    const Case cases[] = {{5, &aMission05::DTI}, {50, &aVigilspire::DTI}, {21, ZrDTI::findByName("aMissionSelect")},
                          {80, ZrDTI::findByName("aMissionSelect")}};
    for (const Case& c : cases) {
        mAreas.requestArea(nullptr);
        mHub.mMissionNo = c.no; // none of them has an opening list in scenario 0
        aMissionBeginDemo demo;
        demo.move();
        EXPECT_EQ(mAreas.getRequest(), c.area) << c.no;
    }
}

TEST_F(aMissionClassesTest, TheGivenScriptsAreKeptByteForByte) {
    const uint8_t room01[] = {0xF0, 0x01, 0x00, 0x00, 0x51, 0x00, 0xF8, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(nMissionData::getRoomScript(1, 0), nMissionData::getRoomScript(1, 0) + 8),
              std::vector<uint8_t>(std::begin(room01), std::end(room01)));
    aMission00 free;
    const uint8_t mission00[] = {0xF1, 0x04, 0x3F, 0xF8, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(free.getMissionScript(), free.getMissionScript() + 5),
              std::vector<uint8_t>(std::begin(mission00), std::end(mission00)));
    EXPECT_EQ(free.getRoomScript(), nullptr);

    // The survival room script: room 705's level of stage clauses, then room 503.
    const uint8_t* survival = nMissionData::getRoomScript(50, 0);
    const uint8_t head[] = {0xF0, 0x01, 0xC1, 0x02, 0xFA, 0xF0, 0x0E, 0x00, 0x01, 0x51, 0x00, 0xF9,
                            0xF0, 0x0E, 0x00, 0x02, 0x51, 0x01, 0xF9};
    EXPECT_EQ(std::vector<uint8_t>(survival, survival + sizeof(head)), std::vector<uint8_t>(std::begin(head), std::end(head)));
    const uint8_t stage19[] = {0xF0, 0x0E, 0x00, 0x13, 0x51, 0x12, 0xF9, 0xFB, 0xF8, 0xF0, 0x01, 0xF7, 0x01, 0x51, 0x0A, 0xF8};
    EXPECT_EQ(std::vector<uint8_t>(survival + 5 + 18 * 7, survival + 5 + 18 * 7 + sizeof(stage19)),
              std::vector<uint8_t>(std::begin(stage19), std::end(stage19)));
    const uint8_t tail[] = {0xF0, 0x01, 0xBC, 0x02, 0x51, 0x00, 0xF8, 0xFF}; // room 700: set 0
    EXPECT_EQ(std::vector<uint8_t>(survival + 743 - sizeof(tail), survival + 743), std::vector<uint8_t>(std::begin(tail), std::end(tail)));
}

TEST_F(aMissionClassesTest, ScenarioVariantsQueueTheirOwnCutOfADemo) {
    aMission* mission = makeMission("aMission02");
    ASSERT_NE(mission, nullptr);
    struct Case {
        int32_t scenario;
        uint8_t demo;
        const char* archive;
    };
    const Case cases[] = {{0, 2, "rom\\demo\\m02_110m"}, {1, 26, "rom\\demo\\m02_110m_k"},
                          {2, 28, "rom\\demo\\m02_110m_vm"}, {7, 2, "rom\\demo\\m02_110m"}};
    for (const Case& c : cases) {
        mHub.mScenario = c.scenario;
        const uint8_t* script = mission->getRoomScript();
        ASSERT_NE(script, nullptr);
        // F0 01 02 00: in room 002; 11 n f: queue demo n.
        EXPECT_EQ(script[2], 2);
        ASSERT_EQ(script[4], 0x11);
        EXPECT_EQ(script[5], c.demo) << c.scenario;
        EXPECT_STREQ(mission->getDemoArchive(script[5]), c.archive) << c.scenario;
    }
    // Bit 0x80 still reads the shared table.
    EXPECT_STREQ(mission->getDemoArchive(0x80), "rom\\demo\\m02_305m");
}

TEST_F(aMissionClassesTest, DemoListsFollowThePathRule) {
    struct Count {
        int32_t no;
        uint32_t num;
    };
    const Count counts[] = {{1, 6},   {2, 30},  {3, 22},  {4, 21},  {5, 20},  {6, 37},  {7, 28},
                            {8, 14},  {9, 26},  {10, 21}, {11, 22}, {12, 17}, {13, 12}, {14, 15},
                            {15, 19}, {16, 23}, {17, 15}, {18, 20}, {19, 25}, {20, 16}, {50, 10}};
    for (const Count& c : counts) EXPECT_EQ(nMissionData::getDemoNum(c.no), c.num) << c.no;

    struct Case {
        int32_t no;
        uint32_t index;
        const char* archive; ///< null: scene only
        const char* scene;
    };
    const Case cases[] = {
        {2, 0, "rom\\demo\\m02_105m", "demo\\scene\\m02\\m02_105m\\m02_105m"},
        {2, 22, "rom\\demo\\m02_245m_k", "demo\\scene_k\\m02_245m\\m02_245m_k"},
        {2, 29, "rom\\demo\\m02_230m_vm", "demo\\scene_vm\\m02_230m\\m02_230m_vm"},
        {5, 8, nullptr, "demo\\scene\\m05\\m05_155m\\m05_155m"},
        {5, 13, "rom\\demo\\m04_123m", "demo\\scene\\m04\\m04_123m\\m04_123m"},
        {14, 10, nullptr, "demo\\scene\\m13\\m13_145m\\m13_145m"},
        {50, 4, "rom\\demo\\m19_154m", "demo\\scene\\m19\\m19_154m\\m19_154m"},
        {50, 5, "rom\\demo\\mvg_705m", "demo\\scene\\VG\\mvg_705m\\mvg_705m"},
        {20, 15, "rom\\demo\\m20_200b_vm", "demo\\scene_vm\\m20_200b\\m20_200b_vm"},
    };
    for (const Case& c : cases) {
        const nMissionData::cDemoPaths p = nMissionData::getDemo(c.no, c.index);
        if (c.archive) {
            EXPECT_STREQ(p.mArchive, c.archive) << c.no << " " << c.index;
        } else {
            EXPECT_EQ(p.mArchive, nullptr) << c.no << " " << c.index;
        }
        EXPECT_STREQ(p.mScene, c.scene) << c.no << " " << c.index;
    }
    // The classes answer from their lists; past the list nothing.
    aMission* mission = makeMission("aMission05");
    EXPECT_EQ(mission->getDemoArchiveName(8), nullptr);
    EXPECT_STREQ(mission->getDemoSceneName(8), "demo\\scene\\m05\\m05_155m\\m05_155m");
    EXPECT_EQ(mission->getDemoSceneName(20), nullptr);
}

/// A room runner that stops at nothing: the interpreter's walk of a whole script.
TEST_F(aMissionClassesTest, EveryScriptRunsToItsEndByte) {
    ZrLogCapture log;
    const int32_t missions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 50};
    for (int32_t no : missions) {
        for (int32_t scenario = 0; scenario < 3; ++scenario) {
            for (const uint8_t* script : {nMissionData::getRoomScript(no, scenario), nMissionData::getMissionScript(no, scenario)}) {
                if (!script) {
                    EXPECT_EQ(no, 0); // only free room play has no room script
                    continue;
                }
                cRoomScript runner;
                runner.setData(script);
                int runs = 0;
                while (runner.run() && runs < 8) ++runs;
                ASSERT_NE(runner.getData(), nullptr) << no << " " << scenario;
                EXPECT_EQ(*runner.getData(), 0xFF) << no << " " << scenario;
                EXPECT_EQ(runner.getDepth(), 0) << no << " " << scenario;
            }
        }
    }
    EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "outside the script format"));
    mUnits.killAll();
}

TEST_F(aMissionClassesTest, TheEndOfAMissionChoosesItsAreaAndUnlocks) {
    struct Case {
        int32_t no;
        int32_t scenario;
        bool flag11;
        const char* area;
    };
    const Case cases[] = {
        {1, 0, false, "aMissionResult"},  // Ravik (no Solen player) in scenario 0
        {1, 1, false, "aMissionEndDemo"}, {2, 0, false, "aMissionResult"}, {3, 2, false, "aMissionResult"},
        {5, 0, false, "aMissionEndDemo"}, {6, 1, false, "aMissionEndDemo"}, {18, 0, false, "aMissionEndDemo"},
        {20, 0, false, "aMissionEndDemo"}, {20, 0, true, "aMissionResult"}, {20, 2, false, "aMissionResult"},
        {50, 0, false, "aMissionResult"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        aMission* mission = makeMission(aMissionBeginDemo::getMissionAreaName(c.no, buffer, sizeof(buffer)));
        mHub.mScenario = c.scenario;
        if (c.flag11) mission->setEventFlag(11);
        mission->finish();
        EXPECT_STREQ(requestName(mAreas), c.area) << c.no << " " << c.scenario;
    }

    // Mission 1 played by Solen in scenario 0 ends through the ending demo too.
    {
        cRoomTestPlayer player;
        player.mPlayerCharId = 1;
        mHub.setPlayer(&player);
        aMission* first = makeMission("aMission01");
        mHub.mScenario = 0;
        first->finish();
        EXPECT_STREQ(requestName(mAreas), "aMissionEndDemo");
        player.mPlayerCharId = 0;
        first->finish();
        EXPECT_STREQ(requestName(mAreas), "aMissionResult");
        mHub.setPlayer(nullptr);
    }

    auto* solen = reinterpret_cast<CharBlockSolen*>(mSave.getCharData(sSave::CHAR_SOLEN));
    auto* ravik = reinterpret_cast<CharBlockRavik*>(mSave.getCharData(sSave::CHAR_RAVIK));
    auto finish = [this](const char* name, int32_t scenario) {
        aMission* mission = makeMission(name);
        mHub.mScenario = scenario;
        mission->finish();
    };
    // Scenario 1 and 2 clears of missions 2, 6, 13, 15, 16 and 18 unlock nothing.
    const uint32_t skills = solen->mHead.mSkillBit[0];
    solen->mHead.mIsMajin = false;
    ravik->mStyle.mIsWeaponGr = ravik->mStyle.mIsWeaponKs = ravik->mStyle.mIsWeaponSl = ravik->mStyle.mIsStyleVs = false;
    solen->mHaveSearchSecretMission = solen->mHaveEnemyBlock = false;
    for (const char* name : {"aMission02", "aMission06", "aMission13", "aMission15", "aMission16", "aMission18"}) {
        finish(name, 1);
        finish(name, 2);
    }
    EXPECT_EQ(solen->mHead.mSkillBit[0], skills);
    EXPECT_FALSE(solen->mHead.mIsMajin);
    EXPECT_FALSE(ravik->mStyle.mIsWeaponGr || ravik->mStyle.mIsWeaponKs || ravik->mStyle.mIsWeaponSl || ravik->mStyle.mIsStyleVs);
    // Missions 4 and 8 unlock in every scenario.
    finish("aMission04", 2);
    finish("aMission08", 1);
    EXPECT_TRUE(solen->mHaveSearchSecretMission);
    EXPECT_TRUE(solen->mHaveEnemyBlock);
    // Scenario 0.
    finish("aMission02", 0);
    EXPECT_EQ(solen->mHead.mSkillBit[0], skills | 0x1Eu);
    finish("aMission06", 0);
    EXPECT_TRUE(solen->mHead.mIsMajin);
    finish("aMission13", 0);
    finish("aMission15", 0);
    finish("aMission16", 0);
    finish("aMission18", 0);
    EXPECT_TRUE(ravik->mStyle.mIsWeaponGr && ravik->mStyle.mIsWeaponKs && ravik->mStyle.mIsWeaponSl && ravik->mStyle.mIsStyleVs);
}

TEST_F(aMissionClassesTest, TheSurvivalModePlaysTheGameAreasCharacterFromStageOne) {
    mGame->mEventWork[2] = 0x100; // the low byte: Ravik
    mGame->mEventWork[0] = 37;
    sEnemyCtrl enemies;
    enemies.addDieCount(3);
    aMission* mission = makeMission("aVigilspire");
    EXPECT_EQ(mission->mPlayerID, 0);
    mHub.mVigilIncrementTime = 5.0f;
    mHub.mVigilStylishTime = 9.0f;
    mission->startMission();
    EXPECT_EQ(mGame->mEventWork[0], 1u);
    EXPECT_EQ(enemies.getDieCount(-1), 0);
    EXPECT_EQ(mHub.mVigilIncrementTime, 7200.0f);
    EXPECT_EQ(mHub.mVigilStylishTime, 0.0f);

    // Without a game area: Solen, and no stage written.
    dropMission();
    mAreas.mpArea[1] = nullptr;
    mAreas.mAreaPt = 1;
    aVigilspire alone;
    EXPECT_EQ(alone.mPlayerID, 1);
    alone.startMission();
    EXPECT_EQ(mGame->mEventWork[0], 1u);
    mAreas.mpArea[1] = mGame;
    mAreas.mAreaPt = 2;
}

} // namespace
