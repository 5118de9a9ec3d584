// The room's routines other than play (0) and room change (2): request screens (1),
// item gets (3), cut-scene demos (4), area messages (5), death and continue (6) and the
// event pause (7). Each holds the room while it runs and gives it back at its end.

#include "engine/app/rScheduler.h"
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/sRender.h"
#include "game/actor/uActor.h"
#include "game/main/flow/aGameOver.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aMissionResult.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/aTitle.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"
#include "game/player/uPlayer.h"
#include "game/screen/uCapture.h"
#include "game/screen/uGUI_AreaMessage.h"
#include "game/screen/uGUI_NowLoading.h"
#include "game/screen/uGetItemGUI.h"
#include "game/screen/uKaldoGUI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t SCREEN_LINE = 26;
constexpr uint32_t SCHEDULER_LINE = 2;
constexpr uint32_t CAPTURE_LINE = 2;
constexpr uint32_t DIP_DEMO_SKIP = 74;
constexpr uint32_t DIP_DEMO_SKIP_30FPS = 75;
constexpr uint32_t DIP_ITEMGET_OFF = 133;
constexpr uint32_t DIP_ITEM_CNT_NO_DOWN = 138;
constexpr uint32_t DIP_BLUE_ORB_ALWAYS = 196;
constexpr uint32_t PAD_START = 0x8;
constexpr uint8_t DEMO_TYPE_FULL = 3;

/// The player demo archives each demo archive needs.
struct DemoPlayerRow {
    const char* mDemo;
    const char* mPlayer[aRoom::DEMO_PLAYER_ARC_NUM];
};
constexpr const char* PL000 = "rom\\demo\\player\\pl000_demo";
constexpr const char* PL006 = "rom\\demo\\player\\pl006_demo";
constexpr const char* PL007 = "rom\\demo\\player\\pl007_demo";
constexpr const char* PL008 = "rom\\demo\\player\\pl008_demo";
const DemoPlayerRow kDemoPlayerTable[] = {
    {"rom\\demo\\m00_100s", {PL006}},
    {"rom\\demo\\m01_100s", {PL006}},
    {"rom\\demo\\m01_300c", {PL006}},
    {"rom\\demo\\m06_300c", {PL006}},
    {"rom\\demo\\m10_200b", {PL006}},
    {"rom\\demo\\m10_300c", {PL006, PL007}},
    {"rom\\demo\\m11_300c", {PL006, PL007}},
    {"rom\\demo\\m11_302c", {PL006, PL007}},
    {"rom\\demo\\m12_300c", {PL007, PL008}},
    {"rom\\demo\\m18_100s", {PL007}},
    {"rom\\demo\\m18_300c", {PL000}},
    {"rom\\demo\\m19_100s", {PL006}},
    {"rom\\demo\\m19_300c", {PL006}},
    {"rom\\demo\\m20_201b", {PL006}},
    {"rom\\demo\\m21_300c", {PL006}},
    {"rom\\demo\\m22_300c", {PL006, PL007, PL008}},
    {"rom\\demo\\m40_100s", {PL006, PL007, PL008}},
    {"rom\\demo\\m40_300c", {PL007, PL008}},
    {"rom\\demo\\m40_301c", {PL000, PL006, PL007, PL008}},
};

bool routineIsLoaded(const cResource* r) { return r && (r->getState() & cResource::STATE_LOADED) != 0; }
bool routineHasFailed(const cResource* r) { return !r || (r->getState() & cResource::STATE_FAILED) != 0; }

/// Puts `unit` on `line`; deletes it and answers null when it cannot be placed.
template <class Unit>
Unit* routinePlace(uint32_t line, Unit* unit) {
    sUnit* units = sUnit::getInstance();
    if (!unit) return nullptr;
    if (!units || !units->addUnit(line, unit, 0)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

/// A unit of class `name` on `line`; null without a name or when it cannot be made.
cUnit* routineCreateByName(const char* name, uint32_t line) {
    return name ? nFlowArea::createUnit(name, cUnit::DTI, line) : nullptr;
}

void routineKill(cUnit*& unit) {
    if (refreshUnitRef(unit) != 0 && unit) unit->die();
    unit = nullptr;
}

/// The end test of a screen: a game screen answers its own; any other unit has ended
/// once it is no longer alive.
bool routineScreenEnded(cUnit*& unit) {
    if (refreshUnitRef(unit) == 0 || !unit) return true;
    if (unit->isKindOf(&uKaldoGUI::DTI)) return static_cast<uKaldoGUI*>(unit)->isEnd();
    return false;
}

sKaldoPad::cPadInfo* routinePad() {
    sKaldoPad* pads = sKaldoPad::getInstance();
    return pads ? &pads->mPadInfo[0] : nullptr;
}

void routineVibPause() {
    if (sKaldoPad::cPadInfo* pad = routinePad()) pad->vibPause();
}
void routineVibRestart() {
    if (sKaldoPad::cPadInfo* pad = routinePad()) pad->vibRestart();
}
void routineVibStop() {
    if (sKaldoPad::cPadInfo* pad = routinePad()) pad->vibStop();
}

uint32_t routineLoadFlags() {
    const sMediator* hub = sMediator::getInstance();
    return hub && hub->mOptTextureResolution == 2 ? 0x8002u : 2u;
}

uScheduler* routineScheduler(cUnit*& unit) {
    if (refreshUnitRef(unit) == 0 || !unit || !unit->isKindOf(&uScheduler::DTI)) return nullptr;
    return static_cast<uScheduler*>(unit);
}

void routineRequestArea(ZrDTI* dti) {
    if (sArea* areas = sArea::getInstance()) areas->requestArea(dti);
}

} // namespace

// --- request operations -----------------------------------------------------------------

void aRoom::holdRoom() {
    mPauseFlg = 1;
    setLinePause(1, 0);
}

void aRoom::releaseRoom() {
    mPauseFlg = 0;
    setLinePause(0, 0);
    setNextRno(RNO_PLAY);
}

const char* aRoom::getRequestScreenClass(int32_t id, bool gui) {
    if (gui) {
        switch (id) {
        case 0: return "uGUI_Pause";
        case 100: return "uGUI_PowerUPMgr";
        case 200: return "uGUI_SecretMissionStart";
        case 201: return "uGUI_SecretMissionClear";
        case 202: return "uGUI_SecretMissionFailed";
        default: return id >= 50 ? "uGUI_Tutorial" : nullptr;
        }
    }
    if (id >= 2 && id <= 11) return "uVegasControl";
    switch (id) {
    case 100: return "uPowerUpMgr";
    case 200: return "uSecretStart";
    case 201: return "uSecretClear";
    case 202: return "uSecretFailed";
    default: return id >= 50 ? "uGUI_Tutorial" : nullptr;
    }
}

bool aRoom::requestScreen(int32_t id) {
    if (mPauseFlg || mRequestID != -1) return false;
    mRequestID = id;
    holdRoom();
    setNextRno(RNO_REQUEST);
    return true;
}

bool aRoom::requestItemGet(int32_t id, bool queueOnly) {
    if (queueOnly || mPauseFlg || mGetDemoItemID != -1) {
        std::lock_guard<std::mutex> lock(mAreaLock);
        for (int8_t& entry : mItemGetQueue) {
            if (entry < 0) {
                entry = static_cast<int8_t>(id);
                return true;
            }
        }
        return false;
    }
    holdRoom();
    mGetDemoItemID = id;
    setNextRno(RNO_ITEM);
    return true;
}

bool aRoom::startItemGet() {
    if (mPauseFlg || sDip::isSwitchOn(DIP_ITEMGET_OFF)) return false;
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    if (!player || !player->mItemGetPermit) return false;
    int32_t id = -1;
    {
        std::lock_guard<std::mutex> lock(mAreaLock);
        id = mItemGetQueue[0];
        if (id >= 0) {
            std::copy(mItemGetQueue + 1, mItemGetQueue + ITEM_QUEUE_NUM, mItemGetQueue);
            mItemGetQueue[ITEM_QUEUE_NUM - 1] = -1;
        }
    }
    // The orbs that offer an item of their own come with the stage gimmicks.
    if (id < 0) return false;
    holdRoom();
    mGetDemoItemID = id;
    setNextRno(RNO_ITEM);
    return true;
}

void aRoom::requestDemo(int32_t demoNo, uint8_t demoType) {
    holdRoom();
    mDemoNo = demoNo;
    mDemoType = demoType;
    setNextRno(RNO_DEMO);
}

void aRoom::requestMessage(int32_t messageNo, int32_t demoNo) {
    holdRoom();
    mMessageNo = messageNo;
    mDemoNo = demoNo < 0 ? -1 : demoNo;
    mDemoType = demoNo < 0 ? 2 : 1;
    setNextRno(RNO_MESSAGE);
}

bool aRoom::requestAreaMessage(int32_t messageNo) {
    if (mPauseFlg) return false;
    requestMessage(messageNo | 0x8000, -1);
    return true;
}

bool aRoom::checkPlayerDeath() {
    if (mPauseFlg) return false;
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    if (!player || !player->isDying()) return false;
    mDeathPos = player->mPos;
    mTimeUpGameOverFlg = 0;
    mTimer = 0.0f;
    setNextRno(RNO_DEATH);
    return true;
}

bool aRoom::requestTimeUp() {
    if (mPauseFlg) return false;
    holdRoom();
    mTimeUpGameOverFlg = 1;
    setNextRno(RNO_DEATH);
    return true;
}

bool aRoom::requestEventPause(bool demoSetOnly) {
    if (mPauseFlg) return false;
    mEventPauseDemoSetOnly = demoSetOnly;
    mPauseFlg = 1;
    if (demoSetOnly) {
        // The demo line set and the effect lines stand; line 23 (cameras) runs and draws.
        setLinePause(1, 1);
        if (sUnit* units = sUnit::getInstance()) {
            for (uint32_t line : {19u, 20u, 21u}) {
                if (line < units->getLineNum()) {
                    units->getLine(line).setAttr(sUnit::MoveLine::ATTR_PAUSE, true);
                    units->getLine(line).setAttr(sUnit::MoveLine::ATTR_DRAW, false);
                }
            }
            for (uint32_t line : kDemoLines)
                if (line < units->getLineNum()) units->getLine(line).setAttr(sUnit::MoveLine::ATTR_DRAW, false);
            if (23 < units->getLineNum()) {
                units->getLine(23).setAttr(sUnit::MoveLine::ATTR_PAUSE, false);
                units->getLine(23).setAttr(sUnit::MoveLine::ATTR_DRAW, true);
            }
        }
    } else {
        setLinePause(1, 0);
    }
    setNextRno(RNO_EVENT_PAUSE);
    return true;
}

void aRoom::resumeEventPause() {
    if ((mRno & 0xFF) != RNO_EVENT_PAUSE && !(Status == 1 && mNextRno == RNO_EVENT_PAUSE)) return;
    if (mEventPauseDemoSetOnly) {
        if (sUnit* units = sUnit::getInstance()) {
            for (uint32_t line : {19u, 20u, 21u})
                if (line < units->getLineNum()) units->getLine(line).setAttr(sUnit::MoveLine::ATTR_PAUSE, false);
        }
        setLineDraw(1, 1);
    }
    mEventPauseDemoSetOnly = false;
    releaseRoom();
}

void aRoom::actorPreUpdate() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    for (uint32_t line : {13u, 14u, 15u, 16u, 18u}) {
        if (line >= units->getLineNum()) continue;
        const sUnit::MoveLine& l = units->getLine(line);
        for (uint32_t i = 0, n = l.countUnits(); i < n; ++i) {
            cUnit* unit = l.getUnitAt(i);
            if (unit && unit->isKindOf(&uActor::DTI) && unit->isAlive()) static_cast<uActor*>(unit)->updatePre();
        }
    }
}

void aRoom::checkPauseMenu() {
    const sMediator* hub = sMediator::getInstance();
    if (mPauseFlg || mDisablePauseMenu || mNo == 600) return;
    if ((mRno & 0xFF) == RNO_EVENT_PAUSE || (Status == 1 && mNextRno == RNO_EVENT_PAUSE)) return;
    if (hub && !hub->isFadeEnd()) return;
    const sKaldoPad::cPadInfo* pad = routinePad();
    if (!pad) return;
    const bool connected = pad->mpPad != nullptr;
    const bool lost = mIsPadConnected && !connected;
    mIsPadConnected = connected;
    if (lost || (pad->mBtn.trg & PAD_START) != 0) (void)requestScreen(0);
}

// --- demo archives ----------------------------------------------------------------------

uint8_t aRoom::getCostumeByName(const char* path) {
    static const struct {
        const char* mTag;
        int32_t mChar;
    } kTags[] = {{"000", 1}, {"006", 0}, {"030", 2}, {"007", 3}, {"008", 4}};
    const sSave* save = sSave::getInstance();
    if (!path || !save) return 255;
    for (const auto& t : kTags)
        if (std::strstr(path, t.mTag)) return static_cast<uint8_t>(save->getCostume(t.mChar));
    return 255;
}

void aRoom::loadDemoArchive(int32_t demoNo, bool now) {
    if (sDip::isSwitchOn(DIP_DEMO_SKIP)) return;
    aMission* mission = aMission::getLiveMission();
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!mission || !res || demoNo < 0) return;
    const char* name = mission->getDemoArchive(static_cast<uint32_t>(demoNo));
    if (!name) return;
    const uint32_t flags = routineLoadFlags() | (now ? 0u : 0x20u);
    for (const DemoPlayerRow& row : kDemoPlayerTable) {
        if (std::strcmp(row.mDemo, name) != 0) continue;
        for (uint32_t i = 0; i < DEMO_PLAYER_ARC_NUM && row.mPlayer[i]; ++i) {
            if (!now && (mpDemoPlayerBaseArc[i] || mpDemoPlayerArc[i])) continue;
            const uint8_t costume = getCostumeByName(row.mPlayer[i]);
            std::string costumed = row.mPlayer[i];
            if (costume == 1) costumed += "_00";
            else if (costume == 3) costumed += "_01";
            aMission::releaseArchive(mpDemoPlayerBaseArc[i]);
            aMission::releaseArchive(mpDemoPlayerArc[i]);
            mpDemoPlayerBaseArc[i] = res->loadResource(&rArchive::DTI, row.mPlayer[i], flags);
            mpDemoPlayerArc[i] = res->loadResource(&rArchive::DTI, costumed.c_str(), flags);
        }
        break;
    }
    if (!now && mpDemoArchive) return;
    aMission::releaseArchive(mpDemoArchive);
    mpDemoArchive = res->loadResource(&rArchive::DTI, name, flags);
}

void aRoom::releaseDemo(bool killScheduler) {
    if (killScheduler) {
        if (sMediator* hub = sMediator::getInstance(); hub && hub->mpDemoScheduler == mpDemoScheduler)
            hub->mpDemoScheduler = nullptr;
        routineKill(mpDemoScheduler);
    }
    aMission::releaseArchive(mpDemoResource);
    aMission::releaseArchive(mpDemoArchive);
    for (cResource*& r : mpDemoPlayerArc) aMission::releaseArchive(r);
    for (cResource*& r : mpDemoPlayerBaseArc) aMission::releaseArchive(r);
}

void aRoom::resumeDemoSound(uint8_t type) {
    sKaldoSound* sound = sKaldoSound::getInstance();
    if (!sound) return;
    if (type == 0 || type == DEMO_TYPE_FULL) sound->resumeAfterCutScene();
    else if (type == 1) sound->resumeSeOnly();
    else if (type == 2) sound->resumeGameSound();
}

void aRoom::requestDemoSchedule() {
    aMission::releaseArchive(mpDemoResource);
    aMission* mission = aMission::getLiveMission();
    const char* scene = mission ? mission->getDemoScene(static_cast<uint32_t>(mDemoNo)) : nullptr;
    sKaldoResource* res = sKaldoResource::getInstance();
    if (scene && res) mpDemoResource = res->loadResource(&rScheduler::DTI, scene, 2);
}

int32_t aRoom::getDemoScheduleState() const {
    if (routineHasFailed(mpDemoResource) || !mpDemoResource->isKindOf(&rScheduler::DTI)) return -1;
    return routineIsLoaded(mpDemoResource) ? 1 : 0;
}

void aRoom::startDemoSchedule(bool paused) {
    setLinePauseFlag(0, 0);
    setLinePauseFlag(1, static_cast<uint8_t>(mDemoType));
    setLineDraw(1, 0);
    setLineDraw(0, static_cast<uint8_t>(mDemoType));
    stepEvent();
    auto* scheduler = new uScheduler();
    scheduler->mLoop = false;
    scheduler->setResource(static_cast<rScheduler*>(mpDemoResource));
    (void)scheduler->setPause(paused);
    mpDemoScheduler = routinePlace(SCHEDULER_LINE, scheduler);
    const sMediator* hub = sMediator::getInstance();
    if (mpDemoScheduler && !(hub && hub->mMissionNo == sMediator::BENCHMARK_MISSION))
        mpCinemaScope = routineCreateByName("uCinemaScope", SCREEN_LINE);
    aMission::releaseArchive(mpDemoResource);
}

// --- routine 1: request screen ----------------------------------------------------------

void aRoom::routineRequest() {
    sMediator* hub = sMediator::getInstance();
    switch (getRoutineSub()) {
    case 0: {
        routineVibPause();
        const char* gui = getRequestScreenClass(mRequestID, true);
        mpRequestGui = routineCreateByName(gui, SCREEN_LINE);
        if (mpRequestGui) {
            if (mRequestID == 201 && hub) hub->mSecretClearFlag = true;
        } else {
            mpIDUnit = routineCreateByName(getRequestScreenClass(mRequestID, false), SCREEN_LINE);
        }
        holdRoom();
        setRoutineSub(1);
        break;
    }
    case 1: {
        const bool hadGui = mpRequestGui != nullptr;
        cUnit*& screen = hadGui ? mpRequestGui : mpIDUnit;
        if (!routineScreenEnded(screen)) break;
        // A screen that could not be made (or went away) gives the room back at once, so
        // a request never holds the room for ever.
        const bool retry = hadGui && screen && static_cast<uKaldoGUI*>(screen)->getResult() == 1;
        mRequestID = -1;
        mPauseFlg = 0;
        setLinePause(0, 0);
        routineVibRestart();
        if (retry) {
            mFadeOutNo = 4;
            aMission::setGameInt("mRoomChgNo", aMission::getGameInt("mRetryRoomNo", 0));
            aMission::setGameInt("mEnterDoor", aMission::getGameInt("mRetryEnterDoor", 255));
            aMission::setGameInt("mPlPosSetFlg", aMission::getGameInt("mRetryPlPosSetFlg", 0));
            aMission::setGameInt("mRoomChgFlg", 1);
        } else {
            setNextRno(RNO_PLAY);
        }
        routineKill(screen);
        break;
    }
    default: break;
    }
    if (aMission* mission = aMission::getLiveMission()) mission->onRoomPauseStep();
}

// --- routine 3: item get ----------------------------------------------------------------

void aRoom::routineItem() {
    switch (getRoutineSub()) {
    case 0:
        routineVibPause();
        mpRequestGui = routinePlace(SCREEN_LINE, new uGetItemGUI(mGetDemoItemID));
        setRoutineSub(1);
        break;
    case 1: {
        if (!routineScreenEnded(mpRequestGui)) break;
        routineKill(mpRequestGui);
        if (mGetDemoItemID == ITEM_BLUE_ORB_PIECE) {
            sSave* save = sSave::getInstance();
            if (save && save->mBlueOrbPieceCnt >= BLUE_ORB_PIECES) {
                (void)save->addBlueOrbPiece(-BLUE_ORB_PIECES);
                (void)save->addPlHpMax(BLUE_ORB_HP);
                save->mPlHpMax = std::min(save->mPlHpMax, PL_HP_MAX_LIMIT);
                if (const sMediator* hub = sMediator::getInstance(); hub && hub->getPlayer())
                    hub->getPlayer()->mHitPoint = hub->getPlayer()->mHitPointMax = save->mPlHpMax;
                mGetDemoItemID = ITEM_BLUE_ORB;
                setRoutineSub(0);
                break;
            }
            if (sDip::isSwitchOn(DIP_BLUE_ORB_ALWAYS)) {
                mGetDemoItemID = ITEM_BLUE_ORB;
                setRoutineSub(0);
                break;
            }
        }
        mPauseFlg = 0;
        setLinePause(0, 0);
        mGetDemoItemID = -1;
        routineVibRestart();
        setNextRno(RNO_PLAY);
        break;
    }
    default: break;
    }
    if (aMission* mission = aMission::getLiveMission()) mission->onRoomMenuStep();
}

// --- routine 4: demo --------------------------------------------------------------------

void aRoom::skipDemo() {
    sMediator* hub = sMediator::getInstance();
    const uint8_t type = static_cast<uint8_t>(mDemoType);
    if (hub) {
        hub->mpDemoScheduler = nullptr;
        hub->mFinishDemoFlag = true;
        (void)hub->requestFrameRate(60.0f);
        hub->mTurboCancel = false;
    }
    routineVibStop();
    if (sRender* render = sRender::getInstance()) {
        render->mCutSceneFlag = 0;
        if (!mCancelPanscan) render->setPanScanMode(2);
    }
    mCancelPanscan = false;
    if (type == DEMO_TYPE_FULL) {
        // The full cut-scene ends the mission: its last frame stays on screen.
        if (uScheduler* s = routineScheduler(mpDemoScheduler)) {
            const uint32_t length = s->getLength();
            if (length > 0 && s->getFrame() >= length - 1) s->setFrame(length - 1);
            (void)s->setPause(true);
        }
        aMission::setGameInt("mRoomChgNo", 0xFFFF);
        aMission::setGameInt("mEnterDoor", 0);
        aMission::setGameInt("mPlPosSetFlg", 0);
        aMission::setGameInt("mRoomChgFlg", 1);
        // The room change starts at its sub-step 10: it waits for the fade, then ends.
        setNextRno(RNO_CHANGE);
        mNextSub = 10;
        return;
    }
    releaseDemo(true);
    routineKill(mpCinemaScope);
    routineKill(mpDemoIntervene);
    resumeDemoSound(type);
    if (hub) (void)hub->fadeIn(10.0f);
    mFadeDemoInNo = 0;
    mDemoNo = -1;
    mTransFlg = 1;
    setLineDraw(1, 0);
    releaseRoom();
}

void aRoom::routineDemo() {
    sMediator* hub = sMediator::getInstance();
    sUnit* units = sUnit::getInstance();
    actorPreUpdate();
    const uint8_t type = static_cast<uint8_t>(mDemoType);
    switch (getRoutineSub()) {
    case 0:
        holdRoom();
        if (hub) {
            if (mFadeDemoOutNo != 0) (void)hub->startFade(9, 1.0f);
            else (void)hub->fadeOut(10.0f);
        }
        mFadeDemoOutNo = 0;
        setRoutineSub(1);
        break;
    case 1: {
        if (hub && !hub->isFadeEnd()) break;
        if (sDip::isSwitchOn(DIP_DEMO_SKIP) ||
            (sDip::isSwitchOn(DIP_DEMO_SKIP_30FPS) && (type == 0 || type == DEMO_TYPE_FULL))) {
            setRoutineSub(100);
            break;
        }
        loadDemoArchive(mDemoNo, true);
        if (!mpDemoArchive) {
            setRoutineSub(100);
            break;
        }
        setLineDraw(0, 0);
        if (sKaldoSound* sound = sKaldoSound::getInstance()) {
            if (type == 0 || type == DEMO_TYPE_FULL) sound->pauseForCutScene();
            else if (type == 1) sound->pauseSeOnly();
            else if (type == 2) sound->pauseGameSound();
        }
        if (type == 0 || type == DEMO_TYPE_FULL) {
            if (hub) hub->releaseFade();
            (void)routinePlace(SCREEN_LINE, new uGUI_NowLoading(60.0f));
        }
        if (hub && hub->getPlayer()) hub->getPlayer()->prepareDemo();
        setRoutineSub(2);
        break;
    }
    case 2: {
        if (routineHasFailed(mpDemoArchive)) {
            setRoutineSub(100);
            break;
        }
        if (!routineIsLoaded(mpDemoArchive)) break;
        if (units) units->killLine(SCREEN_LINE);
        requestDemoSchedule();
        setRoutineSub(mpDemoResource ? 3 : 100);
        break;
    }
    case 3: {
        const int32_t ready = getDemoScheduleState();
        if (ready < 0) {
            aMission::releaseArchive(mpDemoResource);
            setRoutineSub(100);
            break;
        }
        if (ready == 0) break;
        if (hub) {
            if (type == 1 || type == 2) hub->mTurboCancel = true;
            else (void)hub->requestFrameRate(30.0f);
        }
        if (sRender* render = sRender::getInstance(); render && (type == 0 || type == DEMO_TYPE_FULL)) {
            render->mCutSceneFlag = 1;
            render->setPanScanMode(0);
        }
        if (type == 0 || type == DEMO_TYPE_FULL) mpDemoIntervene = routineCreateByName("uDemoIntervene", SCREEN_LINE);
        startDemoSchedule(true);
        mDemoStarted = false;
        if (hub) {
            hub->mpDemoScheduler = mpDemoScheduler;
            hub->mFinishDemoFlag = false;
        }
        setRoutineSub(mpDemoScheduler ? 4 : 100);
        break;
    }
    case 4: {
        uScheduler* s = routineScheduler(mpDemoScheduler);
        if (!s) {
            setRoutineSub(100);
            break;
        }
        if (s->mPause && !mDemoStarted) {
            (void)s->setPause(false);
            mDemoStarted = true;
        }
        const sKaldoPad::cPadInfo* pad = routinePad();
        const bool start = pad && (pad->mBtn.trg & PAD_START) != 0;
        if (hub && hub->mMissionNo == sMediator::BENCHMARK_MISSION && start) routineRequestArea(&aTitle::DTI);
        const uint32_t length = s->getLength();
        const bool ended = length == 0 || s->getFrame() + 1 >= length;
        if (!ended && !start) break;
        if (hub) hub->mFinishDemoFlag = true;
        routineVibStop();
        (void)s->setPause(true);
        setRoutineSub(5);
        break;
    }
    case 5: {
        if (!routineScheduler(mpDemoScheduler)) {
            setRoutineSub(100);
            break;
        }
        if (hub) {
            (void)hub->requestFrameRate(60.0f);
            hub->mTurboCancel = false;
        }
        sRender* render = sRender::getInstance();
        if (render) render->mCutSceneFlag = 0;
        if (type == DEMO_TYPE_FULL) {
            // The mission ends on this cut-scene: the normal pan-scan whatever the script set.
            if (render) render->setPanScanMode(2);
            skipDemo();
            break;
        }
        releaseDemo(true);
        routineKill(mpCinemaScope);
        routineKill(mpDemoIntervene);
        setLineDraw(0, 0);
        setRoutineSub(6);
        break;
    }
    case 6:
        if (sRender* render = sRender::getInstance(); render && !mCancelPanscan) render->setPanScanMode(2);
        mCancelPanscan = false;
        resumeDemoSound(type);
        if (sKaldoSound* sound = sKaldoSound::getInstance()) sound->resetListener();
        if (hub) {
            if (mFadeDemoInNo == 0) (void)hub->fadeIn(10.0f);
            else if (mFadeDemoInNo == 2) (void)hub->startFade(4, 10.0f);
            else if (mFadeDemoInNo == 4) (void)hub->startFade(9, 1.0f);
        }
        mFadeDemoInNo = 0;
        mDemoNo = -1;
        mPauseFlg = 0;
        setLinePause(0, 0);
        setLineDraw(1, 0);
        setNextRno(RNO_PLAY);
        setRoutineSub(10);
        break;
    case 10:
        break;
    case 100:
        skipDemo();
        break;
    default: break;
    }
}

// --- routine 5: area message ------------------------------------------------------------

void aRoom::routineMessage() {
    actorPreUpdate();
    sKaldoSound* sound = sKaldoSound::getInstance();
    switch (getRoutineSub()) {
    case 0:
        holdRoom();
        mFadeDemoOutNo = mFadeDemoInNo = 0;
        mMessageWithDemo = (mDemoNo & 0xFF) != 0xFF && mDemoNo >= 0;
        if (!mMessageWithDemo) {
            if (sound) sound->pauseGameSound();
            setRoutineSub(10);
            break;
        }
        if (sound) sound->pauseSeOnly();
        loadDemoArchive(mDemoNo, true);
        if (sDip::isSwitchOn(DIP_DEMO_SKIP))
            if (sMediator* hub = sMediator::getInstance()) hub->releaseFade();
        setRoutineSub(mpDemoArchive ? 1 : 10);
        break;
    case 1: {
        if (routineHasFailed(mpDemoArchive)) {
            setRoutineSub(10);
            break;
        }
        if (!routineIsLoaded(mpDemoArchive)) break;
        requestDemoSchedule();
        setRoutineSub(mpDemoResource ? 2 : 10);
        break;
    }
    case 2: {
        const int32_t ready = getDemoScheduleState();
        if (ready < 0) {
            aMission::releaseArchive(mpDemoResource);
            setRoutineSub(10);
            break;
        }
        if (ready == 0) break;
        startDemoSchedule(false);
        setRoutineSub(3);
        break;
    }
    case 3: {
        uScheduler* s = routineScheduler(mpDemoScheduler);
        if (s && s->getLength() != 0 && s->getFrame() + 1 < s->getLength()) break;
        setRoutineSub(10);
        break;
    }
    case 10: {
        routineKill(mpMessageWindow);
        // Bit 15 of the number: the message is shown without the stage number.
        auto* window =
            routinePlace(SCREEN_LINE, new uGUI_AreaMessage((mMessageNo & 0x8000) ? -1 : int32_t(mStageNo)));
        mpMessageWindow = window;
        if (window) window->open(mMessageNo & 0x7FFF);
        setRoutineSub(11);
        break;
    }
    case 11: {
        if (!routineScreenEnded(mpMessageWindow)) break;
        releaseDemo(true);
        routineKill(mpCinemaScope);
        routineKill(mpMessageWindow);
        mMessageNo = -1;
        mDemoNo = -1;
        mPauseFlg = 0;
        setLinePause(0, 0);
        mTransFlg = 1;
        setLineDraw(1, 0);
        if (sound) {
            if (mMessageWithDemo) sound->resumeSeOnly();
            else sound->resumeGameSound();
            sound->resetListener();
        }
        if (sMediator* hub = sMediator::getInstance()) {
            hub->mpDemoScheduler = nullptr;
            hub->mFinishDemoFlag = true;
        }
        routineVibStop();
        setNextRno(RNO_PLAY);
        setRoutineSub(100);
        break;
    }
    default: break;
    }
    if (aMission* mission = aMission::getLiveMission()) mission->onRoomMessageStep();
}

// --- routine 6: death, continue, game over ----------------------------------------------

void aRoom::leaveDeath() {
    mPauseFlg = 0;
    setLinePause(0, 0);
    setNextRno(RNO_PLAY);
}

void aRoom::routineDeath() {
    sMediator* hub = sMediator::getInstance();
    uPlayer* player = hub ? hub->getPlayer() : nullptr;
    switch (getRoutineSub()) {
    case 0: {
        if (mTimeUpGameOverFlg) {
            holdRoom();
            setRoutineSub(10);
            break;
        }
        const sWorkRate* rates = sWorkRate::getInstance();
        mTimer += rates ? rates->getDeltaTime(1) : 1.0f;
        if (!(player && player->isDeathFinished()) && mTimer <= 300.0f) break;
        if (!getCapture()) replaceCapture(DEATH_CAPTURE_LINE);
        if (uCapture* capture = getCapture()) capture->start();
        holdRoom();
        aMission::setGameInt("mRoomChgFlg", 0);
        const sSave* save = sSave::getInstance();
        if (hub && hub->mMissionNo == 50) {
            // The survival mode's result shows the screen break: the picture again, into its
            // texture (handed to the hub); the scene capture stays on its line.
            if (uCapture* capture = aRoom::newCapture(CAPTURE_LINE, true)) {
                mpImagePlane = capture;
                capture->start();
            }
            setRoutineSub(20);
        } else if (hub && hub->mGameMode != 0) {
            setRoutineSub(30);
        } else if (!save || save->mGoldOrbCnt <= 0) {
            setRoutineSub(2);
        } else {
            mpRequestGui = routineCreateByName("uGetItemGoldGUI", SCREEN_LINE);
            setRoutineSub(1);
        }
        break;
    }
    case 1: {
        if (!isCaptureTaken() || !routineScreenEnded(mpRequestGui)) break;
        const bool cont = mpRequestGui && static_cast<uKaldoGUI*>(mpRequestGui)->getResult() == 1;
        routineKill(mpRequestGui);
        if (cont) {
            routineKill(mpImagePlane);
            if (player) player->mReviveGo = true;
            mRevive = true;
            leaveDeath();
            break;
        }
        setRoutineSub(2);
        break;
    }
    case 2:
        // The picture stays with the capture unit until the next area's unit kill; the game
        // over shows the texture the hub holds.
        if (!isCaptureTaken()) break;
        if (uCapture* capture = getCapture(); capture && hub) hub->setScreenCapture(capture->getTexture());
        routineRequestArea(&aGameOver::DTI);
        break;
    case 10:
        if (hub) (void)hub->startFade(6, 60.0f);
        setRoutineSub(11);
        break;
    case 11:
        if (hub && !hub->isFadeEnd()) break;
        if (sRender* render = sRender::getInstance()) render->raiseFrameRequest();
        if (hub) hub->releaseScreenCapture();
        routineKill(mpImagePlane);
        setRoutineSub(2);
        break;
    case 20:
        if (!isCaptureTaken()) break;
        routineRequestArea(&aMissionResult::DTI);
        break;
    case 30:
        if (!hub || hub->mHellGoldOrbCnt <= 0 || !player) {
            setRoutineSub(2);
            break;
        }
        player->mReviveGo = true;
        mRevive = true;
        if (!sDip::isSwitchOn(DIP_ITEM_CNT_NO_DOWN)) --hub->mHellGoldOrbCnt;
        leaveDeath();
        break;
    default: break;
    }
}

// --- routine 7: event pause -------------------------------------------------------------

void aRoom::routineEventPause() {
    actorPreUpdate();
    stepEvent();
}
