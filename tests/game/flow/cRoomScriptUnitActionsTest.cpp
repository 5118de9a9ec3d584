// Room script actions on the hub's flags and clocks, the save, the renderer, the
// player, the enemies of a set, the room's collision and its cameras. Each script
// ends in a room flag action, so a wrong operand length shows as a lost flag.

#include "engine/app/sMain.h"
#include "engine/app/rScheduler.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/effect/uEffect.h"
#include "engine/render/sRender.h"
#include "game/camera/uCameraCtrl.h"
#include "game/camera/uFreeCamera.h"
#include "game/enemy/uEnemy.h"
#include "game/enemy/uEnemySetCtrl.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/save/sSave.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class cRoomScriptUnitActionsTest : public cRoomScriptRunFixture {
protected:
    ScriptRun run(std::vector<uint8_t> bytes) { return runScript(std::move(bytes)); }
};

TEST_F(cRoomScriptUnitActionsTest, HubAndSaveFlagBytes) {
    mMission->mPlayerID = 2;
    CharBlockHeader* solen = mSave.getCharData(sSave::CHAR_SOLEN);
    CharBlockHeader* ravik = mSave.getCharData(sSave::CHAR_RAVIK);
    solen->mCostumeFlag[0] = solen->mCostumeFlag[1] = ravik->mCostumeFlag[1] = false;
    const struct {
        std::vector<uint8_t> bytes;
        std::function<bool()> check;
        const char* what;
    } rows[] = {
        {{0x1A, 1, 5},
         [&] {
             const uint32_t* b = mHub.mCharaFlagBits;
             return b[2] == 1u << 5 && b[0] == 0 && b[1] == 0 && b[3] == 0 && b[4] == 0;
         },
         "the mission character's bit set"},
        {{0x1A, 1, 37}, [&] { return mHub.mCharaFlagBits[2] == 1u << 5; }, "bit taken mod 32"},
        {{0x1A, 0, 5}, [&] { return mHub.mCharaFlagBits[2] == 0u; }, "character bit cleared"},
        {{0x73, 3}, [&] { return mHub.mHudScriptFlag; }, "HUD flag on"},
        {{0x73, 0}, [&] { return !mHub.mHudScriptFlag; }, "HUD flag off"},
        {{0x78}, [&] { return mHub.mScriptEventFlag; }, "hub flag byte"},
        {{0x75, 0xAA, 0xBB},
         [&] { return solen->mCostumeFlag[1] && ravik->mCostumeFlag[1] && mHub.mUnlockWord == 0x24u; },
         "unlock while the first byte is clear"},
    };
    for (const auto& r : rows) {
        const ScriptRun result = run(r.bytes);
        EXPECT_FALSE(result.stopped) << r.what;
        EXPECT_TRUE(result.synced) << r.what;
        EXPECT_TRUE(r.check()) << r.what;
    }

    // With the first byte set, 0x75 leaves everything alone.
    solen->mCostumeFlag[0] = true;
    solen->mCostumeFlag[1] = ravik->mCostumeFlag[1] = false;
    mHub.mUnlockWord = 0;
    EXPECT_TRUE(run({0x75, 0, 0}).synced);
    EXPECT_FALSE(solen->mCostumeFlag[1]);
    EXPECT_FALSE(ravik->mCostumeFlag[1]);
    EXPECT_EQ(mHub.mUnlockWord, 0u);

    // A mission without a character id in range changes no character's bits.
    mMission->mPlayerID = 200;
    EXPECT_TRUE(run({0x1A, 1, 3}).synced);
    for (uint32_t id = 0; id < sMediator::CHARA_FLAG_NUM; ++id) EXPECT_EQ(mHub.mCharaFlagBits[id], 0u) << id;
}

TEST_F(cRoomScriptUnitActionsTest, DifficultyRateOnlyInTheForcedMode) {
    mHub.mMissionNo = 5;
    mHub.mGameDifficulty = 2;
    mHub.mEnemyDifficulty = 1.0f;
    EXPECT_TRUE(run({0x6E, 1}).synced);
    EXPECT_EQ(mHub.mEnemyDifficulty, 1.0f); // not difficulty 4: nothing

    mHub.mGameDifficulty = 4;
    EXPECT_TRUE(run({0x6E, 1}).synced);
    EXPECT_EQ(mHub.mEnemyDifficulty, sMediator::getEnemyDifficultyRate(5, 3));
    EXPECT_TRUE(run({0x6E, 0}).synced);
    EXPECT_EQ(mHub.mEnemyDifficulty, sMediator::getEnemyDifficultyRate(5, 4));
    EXPECT_NE(sMediator::getEnemyDifficultyRate(5, 3), sMediator::getEnemyDifficultyRate(5, 4));

    // Outside missions 1-20 the high bit reads the rate in force (500 there).
    mHub.mMissionNo = 50;
    EXPECT_TRUE(run({0x6E, 1}).synced);
    EXPECT_EQ(mHub.mEnemyDifficulty, 500.0f);
    EXPECT_EQ(sMediator::getEnemyDifficultyRate(98, 1), sMediator::getEnemyDifficultyRate(2, 1));
}

TEST_F(cRoomScriptUnitActionsTest, SecretDisplayAndMissionClock) {
    sMain::setLogicalProcessorOverride(2);
    std::unique_ptr<sMain> main(new sMain);
    main->mTimer = 1000;
    mHub.resetPlayClock();
    main->mTimer += 30000; // 30 seconds into the mission
    mHub.mCampaignNo = 0;
    mHub.mSecretTimer = 0.0f;

    EXPECT_TRUE(run({0x41, 1}).synced);
    EXPECT_EQ(mHub.mSecretDisplayKind, 1);
    EXPECT_EQ(mHub.mSecretTimer, 0.0f); // only kind 2 starts the timer

    EXPECT_TRUE(run({0x41, 2}).synced);
    EXPECT_EQ(mHub.mSecretDisplayKind, 2);
    EXPECT_FLOAT_EQ(mHub.mSecretTimer, 60.0f * 96.0f - 0.06f * 30000.0f);
    EXPECT_TRUE(mHub.mSecretTimerOn);

    // Past the limit the timer starts at 0, never below.
    mHub.mCampaignNo = 1;
    main->mTimer += 200000;
    EXPECT_TRUE(run({0x41, 2}).synced);
    EXPECT_EQ(mHub.mSecretTimer, 0.0f);

    // 0x61 waits on the same clock, its operand unsigned.
    mHub.resetPlayClock();
    main->mTimer += 999;
    ScriptRun r = run({0x61, 0xE8, 0x03, 0x00, 0x00}); // 1000 ms
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.synced);
    EXPECT_EQ(mRunner.getData(), mScript.data()); // still on the action
    main->mTimer += 1;
    r = again();
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.synced);
    EXPECT_TRUE(run({0x61, 0xFF, 0xFF, 0xFF, 0xFF}).stopped); // 4294967295 ms, not -1

    // The counted wait of 0x66 shows the display's first place while it lasts.
    mHub.mSecretDisplayKind = 2;
    EXPECT_TRUE(run({0x0C, 3, 0, 0x66}).stopped);
    EXPECT_TRUE(again().stopped);
    EXPECT_EQ(mHub.mSecretDisplayKind, 0);
}

TEST_F(cRoomScriptUnitActionsTest, RendererCutSceneFlagAndPlayerActions) {
    sRender render;
    EXPECT_TRUE(run({0x6D, 3}).synced);
    EXPECT_EQ(render.mCutSceneFlag, 1);
    EXPECT_TRUE(run({0x6D, 2}).synced);
    EXPECT_EQ(render.mCutSceneFlag, 0);

    EXPECT_TRUE(run({0x47, 1}).synced);
    EXPECT_TRUE(mPlayer->mDamage.isUndying());
    EXPECT_EQ(mPlayer->mDamage.applyDamage(100.0f, 500.0f), 1.0f);
    EXPECT_TRUE(run({0x47, 0}).synced);
    EXPECT_FALSE(mPlayer->mDamage.isUndying());
    EXPECT_EQ(mPlayer->mDamage.applyDamage(100.0f, 500.0f), 0.0f);

    // 0x38 acts on the character with id 1 only.
    mPlayer->mActionRequest = 0x55;
    mPlayer->mActionNo = 3;
    mPlayer->mPlayerCharId = 0;
    EXPECT_TRUE(run({0x38}).synced);
    EXPECT_EQ(mPlayer->mActionNo, 3);
    EXPECT_EQ(mPlayer->mActionRequest, 0x55u);
    mPlayer->mPlayerCharId = 1;
    EXPECT_TRUE(run({0x38}).synced);
    EXPECT_EQ(mPlayer->mActionNo, 42);
    EXPECT_EQ(mPlayer->mActionRequest, 0u);

    // Without a player both step over their bytes.
    mHub.setPlayer(nullptr);
    EXPECT_TRUE(run({0x47, 1, 0x38}).synced);
}

TEST_F(cRoomScriptUnitActionsTest, CamerasByUnitFlagAreaAndPlacement) {
    auto* ctrl = new uCameraCtrl();
    ASSERT_TRUE(mUnits.addUnit(23, ctrl, 0));
    auto* other = new uFreeCamera();
    ASSERT_TRUE(mUnits.addUnit(23, other, 0));

    // Without a controller as the current camera nothing changes.
    mHub.setCamera(other);
    const uint32_t otherFlags = other->mBeFlag;
    EXPECT_TRUE(run({0x0B, 0, 0x1E}).synced);
    EXPECT_EQ(other->mBeFlag, otherFlags);
    EXPECT_EQ(mHub.getCamera(), other);

    mHub.setCamera(ctrl);
    ctrl->setFlag(0x400, false);
    EXPECT_TRUE(run({0x0B, 0}).synced);
    EXPECT_NE(ctrl->mBeFlag & 0x400, 0u);
    EXPECT_EQ(mHub.getCamera(), ctrl);
    EXPECT_FALSE(ctrl->mResetBehind);

    mGame->mCamAngY = 30.0f;
    EXPECT_TRUE(run({0x0B, 7}).synced);
    EXPECT_EQ(mGame->mCamAngY, 0.0f);
    EXPECT_TRUE(ctrl->mResetBehind);
    EXPECT_EQ(ctrl->mResetAngle, 0.0f);

    EXPECT_TRUE(run({0x1E}).synced);
    EXPECT_EQ(ctrl->mBeFlag & 0x400, 0u);

    // Camera areas go through the room's controller, which need not be current.
    mHub.setCamera(other);
    EXPECT_TRUE(run({0x20, 0, 5}).synced); // no room controller yet
    EXPECT_TRUE(ctrl->isAreaEnable(5));
    mRoom->mpCamCtrl = ctrl;
    EXPECT_TRUE(run({0x20, 0, 5}).synced);
    EXPECT_FALSE(ctrl->isAreaEnable(5));
    EXPECT_TRUE(ctrl->isAreaEnable(4));
    EXPECT_TRUE(ctrl->isAreaEnable(255));
    EXPECT_TRUE(run({0x20, 1, 5, 0x20, 0, 255}).synced);
    EXPECT_TRUE(ctrl->isAreaEnable(5));
    EXPECT_FALSE(ctrl->isAreaEnable(255));

    // A room controller that ended is forgotten, not used.
    ctrl->die();
    EXPECT_TRUE(run({0x20, 1, 255}).synced);
    EXPECT_EQ(mRoom->mpCamCtrl, nullptr);
}

class cRoomScriptNamedActionsTest : public cRoomScriptUnitActionsTest {
protected:
    void SetUp() override {
        cRoomScriptUnitActionsTest::SetUp();
        mNamed = useNamedRoom();
    }
    cNamedRoom* mNamed = nullptr;
};

TEST_F(cRoomScriptNamedActionsTest, EnemyNamesReachTheLiveEnemiesOfTheSet) {
    mNamed->mNames = {"scr\\st000\\etc\\a", "em_route_2"};
    auto* set3 = new uEnemySetCtrl(3);
    auto* set4 = new uEnemySetCtrl(4);
    ASSERT_TRUE(mUnits.addUnit(1, set3, 0));
    ASSERT_TRUE(mUnits.addUnit(1, set4, 0));
    uEnemy* enemies[3];
    for (uEnemy*& e : enemies) {
        e = new uEnemy();
        ASSERT_TRUE(mUnits.addUnit(15, e, 0));
    }
    enemies[0]->mpSetCtrl = set3;
    enemies[1]->mpSetCtrl = set4;
    // enemies[2] belongs to no set.

    EXPECT_TRUE(run({0x2E, 3, 1}).synced);
    EXPECT_STREQ(enemies[0]->mScriptName.getText(), "em_route_2");
    EXPECT_STREQ(enemies[1]->mScriptName.getText(), "");
    EXPECT_STREQ(enemies[2]->mScriptName.getText(), "");

    // A name outside the table changes nothing.
    EXPECT_TRUE(run({0x2E, 4, 7}).synced);
    EXPECT_STREQ(enemies[1]->mScriptName.getText(), "");
}

/// A schedule player on line 1 whose unit tracks are `names` (all of class `uScheduler`);
/// its track units are the test's, not made by playing. `schedules` keeps the schedule,
/// which no resource system frees.
uScheduler* makeTrackPlayer(sUnit& units, const std::vector<std::string>& names,
                            std::vector<std::unique_ptr<rScheduler>>& schedules) {
    units.move(); // names the lines
    cSdlBuilder b;
    b.mChecksum = units.getLineNameChecksum();
    for (const std::string& n : names) b.unit(uScheduler::DTI.getId(), n, 4);
    std::vector<uint8_t> bytes = b.build();
    schedules.push_back(std::make_unique<rScheduler>());
    rScheduler* schedule = schedules.back().get();
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(schedule->load(&stream));
    auto* player = new uScheduler();
    EXPECT_TRUE(units.addUnit(1, player, 0));
    player->setResource(schedule);
    return player;
}

TEST_F(cRoomScriptNamedActionsTest, ScheduleTrackSwitchReachesTheTrackAndItsChildren) {
    mNamed->mNames = {"fountain", "gate", "none"};
    std::vector<std::unique_ptr<rScheduler>> schedules;
    uScheduler* stage = makeTrackPlayer(mUnits, {"gate", "fountain"}, schedules);
    uScheduler* fountain = makeTrackPlayer(mUnits, {"jet", "spray"}, schedules);
    auto* jet = new uFreeCamera();
    auto* gate = new uFreeCamera();
    ASSERT_TRUE(mUnits.addUnit(4, jet, 0));
    ASSERT_TRUE(mUnits.addUnit(4, gate, 0));
    ASSERT_EQ(stage->getUnitTrackCount(), 2u);
    stage->setTrackUnit(gate, 0);
    stage->setTrackUnit(fountain, 1);
    fountain->setTrackUnit(jet, 0); // "spray" has no unit
    for (cUnit* u : {static_cast<cUnit*>(fountain), static_cast<cUnit*>(jet), static_cast<cUnit*>(gate)})
        u->setFlag(0x800, false);

    // Without the room's schedule player nothing is found.
    EXPECT_TRUE(run({0x12, 0, 1}).synced);
    EXPECT_EQ(fountain->mBeFlag & 0x800, 0u);

    mNamed->mpScrScheduler = stage;
    EXPECT_TRUE(run({0x12, 0, 1}).synced);
    EXPECT_NE(fountain->mBeFlag & 0x800, 0u);
    EXPECT_NE(jet->mBeFlag & 0x800, 0u);
    EXPECT_EQ(gate->mBeFlag & 0x800, 0u);

    EXPECT_TRUE(run({0x12, 2, 1, 0x12, 7, 1}).synced); // no such track; no such name
    EXPECT_EQ(gate->mBeFlag & 0x800, 0u);

    EXPECT_TRUE(run({0x12, 0, 0, 0x12, 1, 1}).synced);
    EXPECT_EQ(fountain->mBeFlag & 0x800, 0u);
    EXPECT_EQ(jet->mBeFlag & 0x800, 0u);
    EXPECT_NE(gate->mBeFlag & 0x800, 0u);

    // 0x3B pauses the effects among the children while its operand is 0.
    auto* spray = new uEffect();
    ASSERT_TRUE(mUnits.addUnit(4, spray, 0));
    fountain->setTrackUnit(spray, 1);
    EXPECT_TRUE(run({0x3B, 0, 0}).synced);
    EXPECT_TRUE(spray->mPause);
    EXPECT_TRUE(run({0x3B, 1, 0, 0x3B, 2, 1}).synced); // the gate has no children; no track
    EXPECT_TRUE(spray->mPause);
    EXPECT_TRUE(run({0x3B, 0, 1}).synced);
    EXPECT_FALSE(spray->mPause);

    stage->setResource(nullptr);
    fountain->setResource(nullptr);
}

/// A resource system that answers one collision mesh for one path.
class cCollisionResource : public sKaldoResource {
public:
    cResource* loadResource(const ZrDTI*, const char* path, uint32_t) override {
        mPaths.emplace_back(path ? path : "");
        if (!path || !mMesh || std::strcmp(path, "scr\\st000\\etc\\a") != 0) return nullptr;
        mMesh->addRef(); // the request's reference, which the caller gives back
        return mMesh;
    }
    cResource* mMesh = nullptr;
    std::vector<std::string> mPaths;
};

TEST_F(cRoomScriptNamedActionsTest, BackgroundCollisionIsRegisteredByName) {
    mNamed->mNames = {"scr\\st000\\etc\\a", "scr\\st000\\etc\\missing"};
    cCollisionResource resources;
    auto mesh = std::make_unique<rCollision>();
    std::unique_ptr<sCollision> collision(new sCollision());
    std::vector<uint8_t> bytes =
        cSbcBuilder::write({cSbcBuilder::makeFloor(2, 500, 0)}, cSbcBuilder::LAYOUT_PAIR, {0x800});
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(mesh->load(&s));

    // Not loaded: not registered.
    resources.mMesh = mesh.get();
    mesh->removeState(cResource::STATE_LOADED);
    EXPECT_TRUE(run({0x25, 0}).synced);
    EXPECT_EQ(collision->getSbcNum(), 0u);

    mesh->addState(cResource::STATE_LOADED);
    EXPECT_TRUE(run({0x25, 1, 0x25, 9, 0x25, 0}).synced);
    EXPECT_EQ(resources.mPaths.size(), 3u); // the name past the table asked for nothing
    ASSERT_EQ(collision->getSbcNum(), 1u);
    EXPECT_EQ(collision->getSbcResource(0), mesh.get());
    EXPECT_EQ(mesh->mRefCount, 2); // the owner's and the registration's; the requests' given back
}

} // namespace
