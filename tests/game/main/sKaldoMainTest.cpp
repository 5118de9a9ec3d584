#include "engine/app/sApp.h"
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/gui/sGUI.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/sRender.h"
#include "game/actor/sKaldoEffect.h"
#include "game/debug/sKaldoDebug.h"
#include "game/main/flow/aInit.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/aMissionSelect.h"
#include "game/main/flow/aGame.h"
#include "game/main/sDip.h"
#include "game/main/sKaldoMain.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/player/uPlayer.h"
#include "game/screen/getLanguage.h"
#include "platform/online/ZrPlatformOnline.h"
#include "platform/window/ZrPlatformWindow.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

// --- helpers ---------------------------------------------------------------------------

/// Records the main system's steps and the text of the error channel while alive. The
/// resource loader's thread prints too, so the text and the current recorder are kept
/// under a lock.
class KaldoMainRecorder {
public:
    KaldoMainRecorder() {
        {
            std::lock_guard<std::mutex> lock(sTextLock);
            spCurrent = this;
        }
        sKaldoMain::setTrace(&onStep, this);
        mPrevious = ZrLog::getCallback(ZrLog::CHANNEL_ERROR);
        mPreviousUser = ZrLog::getUserWord(ZrLog::CHANNEL_ERROR);
        ZrLog::setErrorCallback(&onText, 0);
    }
    ~KaldoMainRecorder() {
        sKaldoMain::setTrace(nullptr, nullptr);
        ZrLog::setErrorCallback(mPrevious, mPreviousUser);
        std::lock_guard<std::mutex> lock(sTextLock);
        spCurrent = nullptr;
    }
    /// The error channel's text so far.
    std::string text() const {
        std::lock_guard<std::mutex> lock(sTextLock);
        return mText;
    }
    /// The steps since the last call.
    Steps take() {
        Steps s;
        s.swap(mSteps);
        return s;
    }

private:
    static void onStep(const char* step, void* user) { static_cast<KaldoMainRecorder*>(user)->mSteps.push_back(step); }
    static int32_t onText(const char* text, uint32_t) {
        std::lock_guard<std::mutex> lock(sTextLock);
        if (spCurrent) spCurrent->mText += text;
        return 0;
    }
    Steps mSteps;
    std::string mText;
    ZrLog::Callback mPrevious = nullptr;
    uint32_t mPreviousUser = 0;
    static KaldoMainRecorder* spCurrent;
    static std::mutex sTextLock;
};
KaldoMainRecorder* KaldoMainRecorder::spCurrent = nullptr;
std::mutex KaldoMainRecorder::sTextLock;

bool kaldoMainHas(const Steps& steps, const std::string& step) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

/// Start-up values reset around each test.
class sKaldoMainOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        sKaldoMain::setStartupMode(0, "");
        sKaldoMain::setCommandLineLoad(nullptr);
        sKaldoMain::setCreateFailure(nullptr);
        ZrPlatformOnline::setGameLanguage("english");
    }
    void TearDown() override { SetUp(); }
};

int32_t kaldoMainLoadSucceeds(const char*) { return 0; }
int32_t kaldoMainLoadFails(const char*) { return -1; }

// The systems in the order the main system creates them.
const Steps kKaldoMainCreation = {
    "sExceptionHandler", "sKaldoResource", "sUnit", "sRender", "sKaldoSound", "sKaldoMovie", "sCamera", "sDLC",
    "sDip", "sShader2", "sKaldoTool", "sKaldoPad", "sMouse", "sKeyboard", "sGUI", "sPrimitive", "sKaldoItem",
    "sKaldoCollision", "sShadow", "sCapture", "sArea", "sGpuParticle", "sKaldoEffect", "sKaldoVibration",
    "sBenchmark", "sRouteQ", "sEnemyCtrl", "sLockOnTargetMgr", "sStylishCount", "sSave", "sPCSave", "sNetwork",
    "sRemoteProcedure", "sAchievement", "sCollisionGame", "sMediator", "sProcessCtrl", "sScene", "sOccluder",
    "sWorkRate", "sMessage", "sKaldoDebug", "sMain::loadIni", "sArea::requestArea aInit", "sPlatformUtil",
    "sResource::getResource rom\\gui\\font\\font_eng", "sResource::getResource rom_pc\\gui\\common",
    "sResource::getResource rom\\gui\\common\\common_eng",
};

// One whole frame after the first (no debug switches), for a renderer with its rendering
// thread (`parallel`) or without.
Steps kaldoMainFrame(bool parallel) {
    Steps frame = {
    "sMediator::applyFrameRate", "sMediator::applyFrameWait", "sMain::move", "sResource::beginFrame",
    "sKaldoTool::beginFrame", "sKaldoEffect::beginFrame", "sKaldoCollision::beginFrame",
    "sMediator::clearBattleState", "sMessage::clearDrawLists", "sPrimitive::beginFrame", "sGpuParticle::beginFrame",
    "sGUI::beginFrame", "sRender::kickFrame",
    // input
    "sKaldoVibration::move", "sKaldoPad::move", "sKeyboard::move", "sMouse::move", "sArea::move", "sKaldoDebug::move",
    // the game update block
    "sShader2::move", "sCollisionGame::clearBodies", "sKaldoEffect::shiftCounters", "sUnit::move",
    "sKaldoCollision::move", "sGUI::move", "sRemoteProcedure::move", "sNetwork::move", "sAchievement::move",
    "sCollisionGame::touchPhase", "sMediator::clearEnemyList", "sUnit::moveAfter", "sUnit::sync", "sUnit::moveFinal",
    "sCollisionGame::hitPhase", "sKaldoCollision::afterUnits", "sKaldoEffect::move", "sKaldoItem::move",
    "sGpuParticle::move", "sCamera::move", "sMessage::move", "sEnemyCtrl::move",
    // late steps
    "sRouteQ::update", "sKaldoSound::move", "sKaldoMovie::move", "sBenchmark::move", "sKaldoTool::move",
    "sPrimitive::move", "sRender::move", "sGpuParticle::endFrame", "sPrimitive::endFrame"};
    // The GUI is handed over before the wait when the renderer draws inline, after it when
    // its thread draws.
    const Steps inlineDraw = {"sGUI::submit", "sGpuParticle::endFrame", "sRender::waitFrame"};
    const Steps threadDraw = {"sRender::waitFrame", "sGUI::submit"};
    for (const std::string& s : parallel ? threadDraw : inlineDraw) frame.push_back(s);
    for (const char* s : {"sGUI::popFinished", "sMediator::move", "sProcessCtrl::move", "sSave::move",
                          "sScene::move", "sOccluder::move", "sDip::move", "sWorkRate::move",
                          "sCollisionGame::updateDebugDisplay", "sKaldoMain::debugWalkUnitProperties",
                          "sKaldoMain::keepDisplayOn", "sCapture::move", "sDLC::move", "sPlatformUtil::move"}) {
        frame.push_back(s);
    }
    return frame;
}

// The systems in the order the destructor deletes them.
const Steps kKaldoMainShutdown = {
    "~sPlatformUtil", "~sDLC", "sRender::clear", "sResource::stopLoader", "~sKaldoDebug", "~sRouteQ",
    "~sBenchmark", "~sKaldoVibration", "~sArea", "~sCapture", "~sPrimitive", "~sKaldoPad", "~sMouse", "~sKeyboard",
    "~sCamera", "~sKaldoTool", "~sUnit", "~sKaldoCollision", "~sLockOnTargetMgr", "~sStylishCount", "~sSave",
    "~sEnemyCtrl", "~sKaldoEffect", "~sKaldoItem", "~sMessage", "~sShadow", "~sGpuParticle", "~sShader2",
    "~sAchievement", "~sRemoteProcedure", "~sNetwork", "~sKaldoSound", "~sKaldoMovie", "~sPCSave",
    "~sCollisionGame", "~sProcessCtrl", "~sMediator", "~sDip", "~sScene", "~sOccluder", "~sGUI", "~sRender",
    "~sWorkRate", "~sResource", "~sExceptionHandler",
};

// --- orders ----------------------------------------------------------------------------

TEST_F(sKaldoMainOrderTest, CreationFrameAndShutdownFollowTheFixedOrders) {
    KaldoMainRecorder rec;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    ASSERT_FALSE(main->isStartFailed());
    EXPECT_EQ(rec.take(), kKaldoMainCreation);

    const Steps frame = kaldoMainFrame(main->mpRender->mParallelRendering);
    main->move(); // the first frame also passes the load check
    EXPECT_EQ(rec.take(), frame);
    main->move();
    EXPECT_EQ(rec.take(), frame);

    main.reset();
    EXPECT_EQ(rec.take(), kKaldoMainShutdown);
}

TEST_F(sKaldoMainOrderTest, ClearAndMenuAskTheSystemsInTheirOrders) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    KaldoMainRecorder rec;
    main->clear();
    const Steps clear = {
        "sGpuParticle::clear", "sArea::clear", "sCapture::clear", "sRender::clear", "sUnit::clear",
        "sKaldoTool::clear", "sCamera::clear", "sKaldoPad::clear", "sMouse::clear", "sKeyboard::clear",
        "sPrimitive::clear", "sKaldoEffect::clear", "sKaldoItem::clear", "sKaldoCollision::clear",
        "sResource::clear", "sShadow::clear", "sShader2::clear", "sScene::clear", "sOccluder::clear",
        "sKaldoSound::clear", "sKaldoMovie::clear", "sRouteQ::clear", "sEnemyCtrl::clear",
        "sKaldoVibration::clear", "sBenchmark::clear", "sRemoteProcedure::clear", "sNetwork::clear",
        "sMediator::clear", "sProcessCtrl::clear", "sDip::clear", "sWorkRate::clear", "sMessage::clear",
        "sKaldoDebug::clear", "sGUI::clear", "sExceptionHandler::clear",
    };
    EXPECT_EQ(rec.take(), clear);

    ZrPropertyList menu;
    main->createMenu(&menu);
    const Steps menus = {
        "sGpuParticle::createMenu", "sKaldoTool::createMenu", "sArea::createMenu", "sResource::createMenu",
        "sRender::createMenu", "sMain::createMenu", "sBenchmark::createMenu", "sUnit::createMenu",
        "sCamera::createMenu", "sKaldoPad::createMenu", "sMouse::createMenu", "sKeyboard::createMenu",
        "sRemoteProcedure::createMenu", "sNetwork::createMenu", "sPrimitive::createMenu",
        "sKaldoEffect::createMenu", "sKaldoCollision::createMenu", "sShadow::createMenu", "sShader2::createMenu",
        "sCapture::createMenu", "sKaldoVibration::createMenu", "sAchievement::createMenu",
        "sExceptionHandler::createMenu",
    };
    EXPECT_EQ(rec.take(), menus);
    // The frame system's own entries are among them.
    EXPECT_NE(menu.find("mPause"), nullptr);
    main.reset();
}

TEST_F(sKaldoMainOrderTest, ASystemThatCannotBeCreatedFailsTheStart) {
    sKaldoMain::setCreateFailure(&sGUI::DTI);
    KaldoMainRecorder rec;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    EXPECT_TRUE(main->isStartFailed());
    EXPECT_EQ(main->mpGUI, nullptr);
    EXPECT_NE(rec.text().find("sGUI cannot be created"), std::string::npos) << rec.text();
    (void)rec.take();
    // The frame runs nothing and asks to quit; clear and the menu call nobody.
    main->move();
    main->move();
    main->clear();
    EXPECT_TRUE(rec.take().empty());
    EXPECT_TRUE(main->isQuitRequested());
    main.reset(); // deletes what was created
}

// --- languages --------------------------------------------------------------------------

struct KaldoMainLanguageCase {
    const char* mPlatform;
    int32_t mGame;
    int32_t mGui;
    const char* mSuffix;
};

class sKaldoMainLanguageTest : public sKaldoMainOrderTest,
                               public ::testing::WithParamInterface<KaldoMainLanguageCase> {};

TEST_P(sKaldoMainLanguageTest, ThePlatformNamePicksTheLanguagesAndArchives) {
    const KaldoMainLanguageCase& c = GetParam();
    ZrPlatformOnline::setGameLanguage(c.mPlatform);
    KaldoMainRecorder rec;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    EXPECT_EQ(getLanguage(), c.mGame);
    EXPECT_EQ(main->mpGUI->mLanguage, c.mGui);
    const Steps steps = rec.take();
    EXPECT_TRUE(kaldoMainHas(steps, std::string("sResource::getResource rom\\gui\\font\\font_") + c.mSuffix));
    EXPECT_TRUE(kaldoMainHas(steps, std::string("sResource::getResource rom\\gui\\common\\common_") + c.mSuffix));
    // Applied once: a second query changes nothing.
    ZrPlatformOnline::setGameLanguage("japanese");
    main->getPlatformLanguage();
    EXPECT_EQ(getLanguage(), c.mGame);
    main.reset();
    setLanguage(1);
}

INSTANTIATE_TEST_SUITE_P(Names, sKaldoMainLanguageTest,
                         ::testing::Values(KaldoMainLanguageCase{"japanese", 0, 0, "jpn"},
                                           KaldoMainLanguageCase{"english", 1, 1, "eng"},
                                           KaldoMainLanguageCase{"german", 2, 4, "ger"},
                                           KaldoMainLanguageCase{"italian", 5, 5, "ita"},
                                           KaldoMainLanguageCase{"french", 3, 2, "fre"},
                                           KaldoMainLanguageCase{"spanish", 4, 3, "spa"},
                                           // Compared exactly: another case or an unknown name is English.
                                           KaldoMainLanguageCase{"French", 1, 1, "eng"},
                                           KaldoMainLanguageCase{"klingon", 1, 1, "eng"},
                                           KaldoMainLanguageCase{"", 1, 1, "eng"}));

// --- start-up modes ------------------------------------------------------------------------

TEST_F(sKaldoMainOrderTest, ModesZeroAndTwoRequestTheInitArea) {
    for (int32_t mode : {0, 2}) {
        sKaldoMain::setStartupMode(mode, "brannoc");
        KaldoMainRecorder rec;
        std::unique_ptr<sKaldoMain> main(new sKaldoMain());
        const Steps steps = rec.take();
        EXPECT_TRUE(kaldoMainHas(steps, "sArea::requestArea aInit")) << mode;
        EXPECT_FALSE(kaldoMainHas(steps, "sPCSave::loadFromCommandLine")) << mode;
        main->move();
        // The root area comes first; the start area below it waits for the root to load.
        ASSERT_NE(main->mpArea->mpArea[0], nullptr);
        EXPECT_TRUE(main->mpArea->mpArea[0]->isKindOf(&aKaldo::DTI));
        ASSERT_NE(main->mpArea->mpArea[1], nullptr);
        EXPECT_TRUE(main->mpArea->mpArea[1]->isKindOf(&aInit::DTI));
    }
}

TEST_F(sKaldoMainOrderTest, AGoodCommandLineSaveStartsAtMissionSelect) {
    sKaldoMain::setStartupMode(1, "brannoc SavedGame03.KaldoVantor");
    sKaldoMain::setCommandLineLoad(&kaldoMainLoadSucceeds);
    KaldoMainRecorder rec;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    EXPECT_FALSE(main->mbLoadFailed);
    main->move();
    main->move();
    EXPECT_FALSE(main->isQuitRequested());
    EXPECT_FALSE(main->mbFirstFrame);
    // The select area's path: the root area, the game area, then the select area.
    ASSERT_EQ(main->mpArea->mAreaPt, 3u);
    EXPECT_TRUE(main->mpArea->mpArea[0]->isKindOf(&aKaldo::DTI));
    EXPECT_TRUE(main->mpArea->mpArea[1]->isKindOf(&aGame::DTI));
    EXPECT_TRUE(main->mpArea->mpArea[2]->isKindOf(&aMissionSelect::DTI));
    EXPECT_EQ(rec.text().find("Load failed."), std::string::npos);
}

TEST_F(sKaldoMainOrderTest, ABadCommandLineSaveEndsTheFirstFrameBeforeItsLastStep) {
    sKaldoMain::setStartupMode(1, "brannoc SavedGame03.KaldoVantor");
    sKaldoMain::setCommandLineLoad(&kaldoMainLoadFails);
    KaldoMainRecorder rec;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    EXPECT_TRUE(main->mbLoadFailed);
    (void)rec.take();
    main->move();
    const Steps steps = rec.take();
    // Every step up to capture runs; then the message and the quit, and not the last step.
    const Steps frame = kaldoMainFrame(main->mpRender->mParallelRendering);
    Steps expected(frame.begin(), std::find(frame.begin(), frame.end(), "sDLC::move"));
    expected.push_back("sPCSave::showLoadFailed");
    expected.push_back("sMain::requestQuit");
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(main->isQuitRequested());
    EXPECT_NE(rec.text().find("Load failed."), std::string::npos);
}

TEST_F(sKaldoMainOrderTest, SwitchOneFortyNineFailsTheLoadOnlyInModeOne) {
    sKaldoMain::setCommandLineLoad(&kaldoMainLoadSucceeds);
    for (int32_t mode : {0, 1}) {
        sKaldoMain::setStartupMode(mode, "brannoc SavedGame03.KaldoVantor");
        std::unique_ptr<sKaldoMain> main(new sKaldoMain());
        main->mpDip->setSwitch(149, true);
        main->move();
        EXPECT_EQ(main->isQuitRequested(), mode == 1) << mode;
    }
}

// --- the frame -------------------------------------------------------------------------------

TEST_F(sKaldoMainOrderTest, TheDebugPauseStopsOnlyTheGameUpdate) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    main->move();
    KaldoMainRecorder rec;
    main->mpKaldoDebug->mbPause = true;
    main->move();
    const Steps steps = rec.take();
    for (const char* stopped :
         {"sUnit::move", "sUnit::moveAfter", "sUnit::sync", "sUnit::moveFinal", "sKaldoCollision::move",
          "sKaldoCollision::afterUnits", "sKaldoEffect::move", "sKaldoItem::move", "sNetwork::move",
          "sAchievement::move", "sCamera::move", "sMessage::move", "sEnemyCtrl::move", "sShader2::move"}) {
        EXPECT_FALSE(kaldoMainHas(steps, stopped)) << stopped;
    }
    // Switches 112 and 113 leave out the game collision's touch and hit phases.
    main->mpKaldoDebug->mbPause = false;
    main->mpDip->setSwitch(112, true);
    main->move();
    Steps unpaused = rec.take();
    EXPECT_FALSE(kaldoMainHas(unpaused, "sCollisionGame::touchPhase"));
    EXPECT_TRUE(kaldoMainHas(unpaused, "sCollisionGame::hitPhase"));
    main->mpDip->setSwitch(113, true);
    main->move();
    EXPECT_FALSE(kaldoMainHas(rec.take(), "sCollisionGame::hitPhase"));
    for (const char* running : {"sKaldoPad::move", "sKeyboard::move", "sMouse::move", "sArea::move",
                                "sRender::kickFrame", "sRender::move", "sRender::waitFrame", "sKaldoSound::move",
                                "sKaldoMovie::move", "sBenchmark::move", "sSave::move", "sMediator::move"}) {
        EXPECT_TRUE(kaldoMainHas(steps, running)) << running;
    }
}

TEST_F(sKaldoMainOrderTest, AHeldFrameRunsTheUpdateWithoutShiftingTheEffectCounters) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    main->move();
    main->mpEffectVFR->mSetCtr[0] = 7;
    main->mPause = true;
    KaldoMainRecorder rec;
    main->move();
    Steps steps = rec.take();
    EXPECT_FALSE(kaldoMainHas(steps, "sKaldoEffect::shiftCounters"));
    EXPECT_TRUE(kaldoMainHas(steps, "sUnit::move"));
    EXPECT_EQ(main->mpEffectVFR->mSetCtr[0], 7);
    // A single step lets one frame shift.
    main->skipFrame();
    main->move();
    EXPECT_TRUE(kaldoMainHas(rec.take(), "sKaldoEffect::shiftCounters"));
    EXPECT_EQ(main->mpEffectVFR->mSetCtr[1], 7);
    EXPECT_EQ(main->mpEffectVFR->mSetCtr[0], 0);
}

TEST_F(sKaldoMainOrderTest, OnlyAStickPastHalfOrAButtonKeepsTheDisplayOn) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    using P = sKaldoPad::cPadInfo;
    P& pad = main->mpPad->mPadInfo[0];
    struct Case {
        uint32_t mButtons;
        float mValue;
        uint32_t mStick;
        bool mY;
        bool mKeepsOn;
    };
    const Case cases[] = {
        {0, 0.0f, sKaldoPad::LEFT, false, false},   {0, 0.5f, sKaldoPad::LEFT, false, false}, {0, -0.5f, sKaldoPad::RIGHT, true, false},
        {0, 0.51f, sKaldoPad::LEFT, false, true},   {0, -0.51f, sKaldoPad::LEFT, true, true}, {0, 0.51f, sKaldoPad::RIGHT, false, true},
        {0, 0.6f, sKaldoPad::RIGHT, true, true},    {0x8, 0.0f, sKaldoPad::LEFT, false, true},
    };
    for (const Case& c : cases) {
        pad.mBtn.on = c.mButtons;
        pad.mAnlg[sKaldoPad::LEFT] = {};
        pad.mAnlg[sKaldoPad::RIGHT] = {};
        (c.mY ? pad.mAnlg[c.mStick].y : pad.mAnlg[c.mStick].x) = c.mValue;
        // The frame's pad step refreshes the view from the engine pads, so the view set
        // here is read by the frame's display step alone.
        const uint32_t before = ZrPlatformWindow::getKeepDisplayOnCount();
        main->keepDisplayOn();
        EXPECT_EQ(ZrPlatformWindow::getKeepDisplayOnCount() - before, c.mKeepsOn ? 1u : 0u)
            << c.mButtons << " " << c.mValue << " stick " << c.mStick << (c.mY ? " y" : " x");
    }
}

TEST_F(sKaldoMainOrderTest, ShaderCollectionTurnsItsSwitchesOnAndWrapsItsTimer) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    cDipData& dip = main->mpDip->mData;
    dip.mCollectShader = true;
    dip.mCollectShaderTimer = 99998;
    main->move();
    EXPECT_EQ(dip.mCollectShaderTimer, 99999);
    EXPECT_EQ(main->mShaderCollectMode, 99999 % 3);
    for (uint32_t sw : {178u, 27u, 48u, 30u, 15u, 78u}) EXPECT_TRUE(dip.mDipSw[sw]) << sw;
    EXPECT_TRUE(dip.mCtrl_VibrationOff);
    EXPECT_TRUE(main->mFrameWait); // switch 178 holds fixed steps
    main->move();
    EXPECT_EQ(dip.mCollectShaderTimer, 0);
    EXPECT_EQ(main->mShaderCollectMode, 0);
}

TEST_F(sKaldoMainOrderTest, PositionHoldTakesThePointAndReturnsThePlayerEverySixtyFrames) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    main->move();
    uPlayer* player = new uPlayer();
    // Kept alive through the start areas, which ask every unit to die.
    player->mBeFlag |= cUnit::BE_FIX;
    ASSERT_TRUE(main->mpUnit->addUnit(3, player, 0));
    main->mpMediator->setPlayer(player);
    player->mPos = ZrVector3{1.0f, 2.0f, 3.0f};
    main->mpDip->setSwitch(197, true);
    main->move(); // takes the point
    EXPECT_EQ(main->mpDip->mData.mPosHold_Pos.x, 1.0f);
    EXPECT_EQ(main->mpDip->mData.mPosHold_Pos.z, 3.0f);
    player->mPos = ZrVector3{9.0f, 9.0f, 9.0f};
    for (int i = 0; i < 59; ++i) main->move();
    EXPECT_EQ(player->mPos.x, 9.0f);
    main->move(); // the 60th frame
    EXPECT_EQ(player->mPos.x, 1.0f);
    EXPECT_EQ(player->mPos.y, 2.0f);
    EXPECT_EQ(main->mpDip->mData.mPosHold_Count, 0);
    // Off: the point and the count are forgotten.
    main->mpDip->setSwitch(197, false);
    main->move();
    EXPECT_EQ(main->mpDip->mData.mPosHold_Pos.x, 0.0f);
}

/// Counts the property lists built of it; embeds one of its kind for the walk to enter.
class cKaldoMainWalkUnit : public cUnit {
    ZR_DTI_DECLARE(cKaldoMainWalkUnit)
public:
    class Part : public ZrObject {
        ZR_DTI_DECLARE(Part)
        void createProperty(ZrPropertyList* list) override {
            ++sPartLists;
            list->addField("mFlag", ZrProperty::TYPE_BOOL, 0, this, &mFlag);
        }
        bool mFlag = true;
    };
    void createProperty(ZrPropertyList* list) override {
        cUnit::createProperty(list);
        ++sLists;
        list->addField("mPart", ZrProperty::TYPE_CLASS, 0, this, &mPart);
        list->addField("mpSelf", ZrProperty::TYPE_CLASSREF, 0, this, &mpSelf);
    }
    Part mPart;
    cKaldoMainWalkUnit* mpSelf = this;
    static inline int sLists = 0;
    static inline int sPartLists = 0;
};
ZR_DTI_DEFINE(cKaldoMainWalkUnit, cUnit, 0)
ZR_DTI_DEFINE(cKaldoMainWalkUnit::Part, ZrObject, 0)

TEST_F(sKaldoMainOrderTest, TheDebugWalkReadsEveryUnitsPropertiesOnTheDebugPadsButton) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    main->move();
    for (uint32_t line : {0u, 7u, 31u}) ASSERT_TRUE(main->mpUnit->addUnit(line, new cKaldoMainWalkUnit(), 0));
    cKaldoMainWalkUnit::sLists = cKaldoMainWalkUnit::sPartLists = 0;
    sKaldoPad::cPadInfo& debugPad = main->mpPad->mPadInfo[1];
    debugPad.mBtn.trg = 0x2;
    main->move(); // switch 163 off
    EXPECT_EQ(cKaldoMainWalkUnit::sLists, 0);
    main->mpDip->setSwitch(163, true);
    debugPad.mBtn.trg = 0x1;
    main->move(); // another button
    EXPECT_EQ(cKaldoMainWalkUnit::sLists, 0);
    debugPad.mBtn.trg = 0x2;
    main->move();
    EXPECT_EQ(cKaldoMainWalkUnit::sLists, 3);
    EXPECT_EQ(cKaldoMainWalkUnit::sPartLists, 3); // embedded objects are walked into
}

TEST_F(sKaldoMainOrderTest, SixHundredHeadlessFramesLeaveNoLeaks) {
    KaldoMainRecorder rec;
    {
        std::unique_ptr<sKaldoMain> main(new sKaldoMain());
        for (int i = 0; i < 600; ++i) main->move();
        EXPECT_FALSE(main->isQuitRequested());
    }
    // Resource leaks are reported on the message channel as the systems go.
    EXPECT_EQ(rec.text().find("leak"), std::string::npos) << rec.text();
}

// --- the hub's requests in the frame ----------------------------------------------------------------

TEST(sKaldoMainTest, TheHubsRequestsReachTheFirstFramesTiming) {
    sKaldoMain::setStartupMode(0, "");
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    ASSERT_NE(main->mpMediator, nullptr);
    EXPECT_EQ(sMediator::getInstance(), main->mpMediator);
    main->mFps = 30;
    main->move();
    // The default "FrameRate" option (2) asks for 60 a second, free-running up to 120.
    EXPECT_EQ(main->mFps, 60.0f);
    EXPECT_EQ(main->mMaxFps, 120.0f);
    EXPECT_FALSE(main->mFrameWait);
    // Applied once: later changes of the main system stay.
    main->mFps = 50;
    main->move();
    EXPECT_EQ(main->mFps, 50.0f);
    // Option 1 runs in fixed steps at 60.
    main->mpMediator->setFrameRateOption(1);
    main->move();
    EXPECT_TRUE(main->mFrameWait);
    EXPECT_EQ(main->mMaxFps, 60.0f);
    main.reset();
    EXPECT_EQ(sMediator::getInstance(), nullptr);
    EXPECT_EQ(sKaldoMain::getInstance(), nullptr);
}

/// The main system started in a temporary folder, whose "resource" folder is the
/// resource system's.
class sKaldoMainFilesTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        mSavedDir = std::filesystem::current_path();
        std::filesystem::create_directories(mDir / "resource");
        ASSERT_TRUE(ZrFile::setCurrentDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str()));
        sKaldoMain::setStartupMode(0, "");
    }
    void TearDown() override {
        (void)ZrFile::setCurrentDirectory(ZrFile::fromHostPath(mSavedDir.c_str()).c_str());
        ZrTempDirTest::TearDown();
    }
    void writeResource(const char* name, ZrMemoryStream& bytes) {
        std::ofstream(mDir / "resource" / name, std::ios::binary).write(bytes.getBuffer(), bytes.tell());
    }
    std::filesystem::path mSavedDir;
};

TEST_F(sKaldoMainFilesTest, WithoutItsFilesTheMainSystemStartsQuietlyOnItsDefaults) {
    KaldoMainRecorder rec;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    EXPECT_EQ(main->mFps, 60.0f);
    EXPECT_EQ(main->mMaxFps, 120.0f);
    EXPECT_EQ(rec.text().find("vini.xml"), std::string::npos) << rec.text();
    EXPECT_FALSE(kaldoMainHas(rec.take(), "sMain::loadScene"));
}

TEST_F(sKaldoMainFilesTest, TheConfigurationTreeAndTheStartUpSceneAreRead) {
    {
        sMain written;
        written.mFps = 50.0f;
        ZrMemoryStream config;
        ASSERT_TRUE(written.saveConfig(&config));
        writeResource("vini.xml", config);
        ZrMemoryStream scene;
        ASSERT_TRUE(written.saveScene(&scene));
        writeResource("romstartup.bcw", scene);
    }
    KaldoMainRecorder rec;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    // The configuration reaches the frame system before the first frame's requests.
    EXPECT_EQ(main->mFps, 50.0f);
    // The scene is read after every system has been asked to clear.
    const Steps steps = rec.take();
    auto scene = std::find(steps.begin(), steps.end(), "sMain::loadScene");
    ASSERT_NE(scene, steps.end());
    auto clear = std::find(steps.begin(), steps.end(), "sGpuParticle::clear");
    auto lastClear = std::find(steps.begin(), steps.end(), "sExceptionHandler::clear");
    EXPECT_TRUE(scene < clear && clear < lastClear) << "clear runs after the scene step is named";
    EXPECT_TRUE(std::find(steps.begin(), scene, "sArea::requestArea aInit") != scene);
}

class sKaldoMainSettingsTest : public ZrTempDirTest {};

TEST_F(sKaldoMainSettingsTest, TheGameAndMainSystemsRegisterTheirSettings) {
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
    sApp::setCommandLine("game -noconsole");
    {
        sApp app;
        std::unique_ptr<sKaldoMain> main(new sKaldoMain());
        for (const char* name : {"JobThread", "TextureResolution", "Quality", "FrameRate"}) {
            EXPECT_GE(app.findItem(name, sApp::CATEGORY_ALL), 0) << name;
        }
        EXPECT_GE(app.findItem("JobThread", sApp::CATEGORY_CPU), 0);
        EXPECT_GE(app.findItem("Quality", sApp::CATEGORY_GRAPHICS), 0);

        // Loaded values reach the systems; refused ones keep the defaults.
        gZrRegistry.setString("GRAPHICS", "Quality", "3");
        gZrRegistry.setString("GRAPHICS", "TextureResolution", "5");
        gZrRegistry.setString("CPU", "JobThread", "1");
        app.loadSettings(sApp::CATEGORY_ALL);
        EXPECT_EQ(main->mpMediator->mOptQuality, 3);
        EXPECT_EQ(main->mpMediator->mOptTextureResolution, 1);
        EXPECT_EQ(main->getRequestedJobThreadNum(), 1u);
        // Job threads above the processor count are refused by the item's range.
        app.getItem(static_cast<uint32_t>(app.findItem("JobThread", sApp::CATEGORY_CPU)))
            ->setValue(static_cast<int32_t>(main->mCPULogicalProcessorNum) + 1);
        EXPECT_EQ(main->getRequestedJobThreadNum(), 1u);

        // The main system's menu holds the application's settings pages.
        ZrPropertyList menu;
        main->createMenu(&menu);
        ASSERT_NE(menu.findTyped(ZrProperty::TYPE_PAGEBEGIN, "Settings"), nullptr);
        EXPECT_NE(menu.findTyped(ZrProperty::TYPE_PAGEBEGIN, "CPU"), nullptr);
        EXPECT_NE(menu.find("JobThread"), nullptr);

        // The owned systems are reachable through the property list, the sound front end
        // through its global instance.
        ZrPropertyList props;
        main->createProperty(&props);
        ZrProperty* dip = props.find("mpDip");
        ASSERT_NE(dip, nullptr);
        EXPECT_EQ(dip->getObject(), main->mpDip);
        ZrProperty* sound = props.find("mpKaldoSound");
        ASSERT_NE(sound, nullptr);
        EXPECT_NE(sound->getObject(), nullptr);
        main.reset();
    }
    sApp::setCommandLine(nullptr);
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
}

} // namespace
