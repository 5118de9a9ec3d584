#include "game/main/flow/aRoom.h"

#include "engine/app/sArea.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/app/rScheduler.h"
#include "engine/app/uScheduler.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/sRender.h"
#include "game/camera/uCameraCtrl.h"
#include "game/data/rEventHit.h"
#include "game/data/rRoomDefault.h"
#include "game/main/flow/cEventCtrl.h"
#include "game/main/flow/cEventHit.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/flow/uScriptPlayer.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sProcessCtrl.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"
#include "game/player/uPlayer.h"
#include "game/screen/uCapture.h"
#include "game/screen/uGUI_NowLoading.h"
#include "game/stage/uStageSetTimeSlow.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

ZR_DTI_DEFINE(aRoom, cArea, 0)

const uint32_t aRoom::kRoomLines[ROOM_LINE_NUM] = {1, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25, 29};
const uint32_t aRoom::kDemoLines[7] = {13, 14, 15, 16, 18, 23, 25};
uint32_t aRoom::Status = 0;
uint8_t aRoom::mFadeInNo = 0;
uint8_t aRoom::mFadeOutNo = 0;
uint8_t aRoom::mFadeDemoOutNo = 0;
uint8_t aRoom::mFadeDemoInNo = 0;
bool aRoom::mDisableNowLoading = false;

namespace {

constexpr uint32_t ROOM_NOW_LOADING_LINE = 26;
constexpr uint32_t ROOM_SCRIPT_PLAYER_LINE = 31;
constexpr uint32_t ROOM_PLAYER_LINE = 13;
constexpr uint32_t ROOM_STAGE_SCHEDULE_LINE = 1;
constexpr uint32_t ROOM_CAMERA_LINE = 23;
constexpr uint32_t ROOM_CHANGE_END = 0xFFF0;
/// The move line of the room change's captures.
constexpr uint32_t ROOM_CAPTURE_LINE = 2;
/// Mission 14's room 205 takes its screen break with capture setting 24.
constexpr int32_t ROOM_BREAK_MISSION = 14;
constexpr int32_t ROOM_BREAK_ROOM = 205;
constexpr uint32_t ROOM_BREAK_CAPTURE_PARAM = 24;
constexpr float ROOM_DEG_TO_RAD = 0.0027777778f * 6.2831855f;

bool roomIsLoaded(const cResource* r) { return r && (r->getState() & cResource::STATE_LOADED) != 0; }

void roomStagePath(char* out, size_t size, const char* format, int32_t stage) { std::snprintf(out, size, format, stage, stage); }

/// The room-change target the game area holds.
uint32_t roomChangeTarget() { return static_cast<uint32_t>(aMission::getGameInt("mRoomChgNo", 0)) & 0xFFFF; }

/// Runs `kill` with the living units of `keep` marked to survive it (`cUnit::BE_FIX`);
/// afterwards each has the flag as it had it before, so a unit that was fixed already stays so.
template <class Kill>
void roomKillSparing(std::initializer_list<cUnit*> keep, Kill kill) {
    cUnit* marked[4] = {};
    size_t n = 0;
    for (cUnit* u : keep) {
        if (!u || u->hasFlag(cUnit::BE_FIX) || n == std::size(marked)) continue;
        u->setFlag(cUnit::BE_FIX, true);
        marked[n++] = u;
    }
    kill();
    for (size_t i = 0; i < n; ++i) marked[i]->setFlag(cUnit::BE_FIX, false);
}

/// The player class of character `id`: 1 Solen, 2 Kaedric, 3 Vyra, 4 Meriel, else Ravik.
const char* roomPlayerClass(uint8_t id, int32_t mission) {
    switch (id) {
    case 1: return mission == 1 ? "uPlayerSolenTutorial" : "uPlayerSolen";
    case 2: return "uPlayerKaedric";
    case 3: return "uPlayerVyra";
    case 4: return "uPlayerMeriel";
    default: return "uPlayerRavik";
    }
}

} // namespace

aRoom::aRoom() {
    // The music ramps toward the environment volume found at construction.
    if (const sKaldoSound* sound = sKaldoSound::getInstance()) mBgmTargetVolume = sound->mSceneVolume[2];
    mBgmVolume = mBgmStartVolume = mBgmTargetVolume;
}

aRoom::~aRoom() {
    // The room's enemies went with it.
    if (sProcessCtrl* load = sProcessCtrl::getInstance()) load->reset();
    if (mpRoomDefault) mpRoomDefault->release();
    mpRoomDefault = nullptr;
    delete mpEventHit;
    mpEventHit = nullptr;
    delete mpEventCtrl;
    mpEventCtrl = nullptr;
    releaseExtraArchives();
    aMission::releaseArchive(mpDemoArchive);
    aMission::releaseArchive(mpArchive);
    aMission::releaseArchive(mpSubArchive);
    releaseRoomBgm();
}

void aRoom::createProperty(ZrPropertyList* list) {
    cArea::createProperty(list);
    using P = ZrProperty;
    list->addField("mNo", P::TYPE_S32, P::ATTR_READONLY, this, &mNo);
    list->addField("mStageNo", P::TYPE_S32, P::ATTR_READONLY, this, &mStageNo);
    list->addField("mNextRno", P::TYPE_U8, 0, this, &mNextRno);
    list->addField("mPauseFlg", P::TYPE_U8, 0, this, &mPauseFlg);
    list->addField("mEventFlag", P::TYPE_U32, 0, this, &mEventFlag);
    list->addField("mMessageNo", P::TYPE_S32, 0, this, &mMessageNo);
    list->addField("mDemoNo", P::TYPE_S32, 0, this, &mDemoNo);
    list->addField("mLoadWaitTime", P::TYPE_S32, 0, this, &mLoadWaitTime);
    list->addField("Status", P::TYPE_U32, 0, this, &Status);
    list->addField("mFadeInNo", P::TYPE_U8, 0, this, &mFadeInNo);
    list->addField("mFadeOutNo", P::TYPE_U8, 0, this, &mFadeOutNo);
    list->addField("mDisableNowLoading", P::TYPE_BOOL, 0, this, &mDisableNowLoading);
}

aRoom* aRoom::getLiveRoom() {
    sArea* areas = sArea::getInstance();
    if (!areas || areas->mAreaPt <= 3) return nullptr;
    cArea* area = areas->mpArea[3];
    return area && area->getDTI()->isKindOf(&aRoom::DTI) ? static_cast<aRoom*>(area) : nullptr;
}

// --- flags and lines --------------------------------------------------------------------

void aRoom::setEventFlag(uint32_t bit) {
    if (bit >= 32) return;
    std::lock_guard<std::mutex> lock(mAreaLock);
    mEventFlag |= 1u << bit;
}

void aRoom::clearEventFlag(uint32_t bit) {
    if (bit >= 32) return;
    std::lock_guard<std::mutex> lock(mAreaLock);
    mEventFlag &= ~(1u << bit);
}

namespace {
/// Sets line bit `bit` of the room lines (`which` 0 or 3) or of the demo lines, and then
/// of lines 19-21 too when `withEffects`.
void roomSetLineBit(uint32_t bit, bool on, uint8_t which, bool withEffects) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto set = [&](uint32_t line) {
        if (line < units->getLineNum()) units->getLine(line).setAttr(bit, on);
    };
    if (which == 0 || which == 3) {
        for (uint32_t line : aRoom::kRoomLines) set(line);
        return;
    }
    if (withEffects)
        for (uint32_t line : {19u, 20u, 21u}) set(line);
    for (uint32_t line : aRoom::kDemoLines) set(line);
}
} // namespace

void aRoom::setLineDraw(uint32_t mode, uint8_t which) {
    mTransFlg = static_cast<uint8_t>(mode);
    roomSetLineBit(sUnit::MoveLine::ATTR_DRAW, (mode & 1) != 0, which, true);
}

void aRoom::setLinePause(uint8_t pause, uint8_t which) {
    roomSetLineBit(sUnit::MoveLine::ATTR_PAUSE, (pause & 1) != 0, which, false);
}

bool aRoom::loadExtraArchive(const char* path) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res || !path) return false;
    for (cResource* r : mpExtraArchive)
        if (r && std::strcmp(r->getPath(), path) == 0) return false;
    for (cResource*& slot : mpExtraArchive) {
        if (!slot) {
            slot = res->loadResource(&rArchive::DTI, path, aMission::getArchiveLoadFlags());
            return slot != nullptr;
        }
    }
    return false;
}

void aRoom::releaseExtraArchives() {
    for (cResource*& r : mpExtraArchive) aMission::releaseArchive(r);
}

// --- load -------------------------------------------------------------------------------

cResource* aRoom::requestRoomArchive(int32_t n) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res) return nullptr;
    char path[32];
    std::snprintf(path, sizeof(path), "rom\\room\\st%03d", n);
    return res->loadResource(&rArchive::DTI, path, 2);
}

bool aRoom::dropFailed(cResource*& r, int32_t n) {
    if (r && (r->getState() & cResource::STATE_FAILED) == 0) return false;
    // A room archive that cannot be had would hold the room loading for ever: the room
    // says so once and goes on as for a missing file.
    ZrLog::print("%s: rom\\room\\st%03d failed to load; the room goes on without it\n", getName(), n);
    aMission::releaseArchive(r);
    return true;
}

bool aRoom::load() {
    const uint32_t step = mRno >> 24;
    auto setStep = [this](uint32_t s) { mRno = (mRno & 0x00FFFFFFu) | (s << 24); };
    sUnit* units = sUnit::getInstance();
    sMediator* hub = sMediator::getInstance();
    switch (step) {
    case 0: {
        if (units) {
            for (uint32_t line : kRoomLines)
                if (line < units->getLineNum() && units->countLineUnits(line) != 0) return false;
        }
        setStep(1);
        [[fallthrough]];
    }
    case 1: {
        if (mLoadWaitTime > 0) {
            --mLoadWaitTime;
            return false;
        }
        setStep(2);
        if (mNo == 600) {
            mDisableNowLoading = true; // room 600 loads nothing
            return false;
        }
        aMission* mission = aMission::getLiveMission();
        // The benchmark plays Ravik in rooms 9 and 12 and Solen in the others.
        if (hub && hub->mMissionNo == sMediator::BENCHMARK_MISSION && mission)
            (void)mission->changePlayer(mNo != 9 && mNo != 12 ? aMission::PL_SOLEN : aMission::PL_RAVIK);
        if (sDip::isSwitchOn(82)) return false;
        aMission::releaseArchive(mpArchive);
        aMission::releaseArchive(mpSubArchive);
        if (mStageNo != mNo) mpSubArchive = requestRoomArchive(mStageNo);
        mpArchive = requestRoomArchive(mNo);
        [[fallthrough]];
    }
    case 2: {
        if (hub && !hub->isFadeEnd()) return false;
        if (hub) hub->releaseFade();
        if (units) {
            units->killLine(2);
            if (!mDisableNowLoading) {
                cUnit* loading = new uGUI_NowLoading(90.0f);
                if (!units->addUnit(ROOM_NOW_LOADING_LINE, loading, 0)) delete loading;
            }
        }
        if (sKaldoPad* pads = sKaldoPad::getInstance()) pads->mPadInfo[0].vibStop();
        setStep(3);
        return false;
    }
    case 3:
        setStep(4);
        return false;
    case 4:
        if (mNo != 600 && !sDip::isSwitchOn(82)) {
            if (mStageNo != mNo && !roomIsLoaded(mpSubArchive)) dropFailed(mpSubArchive, mStageNo);
            if (!roomIsLoaded(mpArchive) && !dropFailed(mpArchive, mNo)) return false;
        }
        setStep(5);
        [[fallthrough]];
    case 5: {
        if (aMission* mission = aMission::getLiveMission()) {
            if (hub) hub->mRoomNo = mNo;
            if (const uint8_t* script = mission->getRoomScript()) mLoadScript.runData(script);
            if (const uint8_t* script = getLoadScript()) mLoadScript.runData(script);
        }
        setStep(6);
        [[fallthrough]];
    }
    case 6: {
        for (cResource* r : mpExtraArchive)
            if (r && !roomIsLoaded(r) && (r->getState() & cResource::STATE_FAILED) == 0) return false;
        if (mpDemoArchive && !roomIsLoaded(mpDemoArchive) && (mpDemoArchive->getState() & cResource::STATE_FAILED) == 0)
            return false;
        if (units) units->killLine(ROOM_NOW_LOADING_LINE);
        mDisableNowLoading = false;
        setStep(0);
        if (sMain* main = sMain::getInstance()) main->resetFrame();
        return true;
    }
    default:
        return false;
    }
}

// --- start ------------------------------------------------------------------------------

bool aRoom::getEntrance(uint32_t door, ZrVector3& pos, float& angY, float& camAngY) const {
    if (!mpEventHit) return false;
    if (door & 0x80) {
        const cEventPosData* p = mpEventHit->getPosData(static_cast<int32_t>(door & 0x7F));
        if (!p) return false;
        pos = p->PlPos;
        angY = p->PlAng * ROOM_DEG_TO_RAD;
        camAngY = p->CmrAng;
        return true;
    }
    const cEventHitData* h = mpEventHit->getHitData(static_cast<int32_t>(door));
    if (!h) return false;
    pos = h->ExecPlPos;
    angY = h->ExecPlAng * ROOM_DEG_TO_RAD;
    camAngY = h->ExecCmrAng;
    return true;
}

void aRoom::start() {
    sMediator* hub = sMediator::getInstance();
    if (sKaldoPad* pads = sKaldoPad::getInstance()) mIsPadConnected = pads->mPadInfo[0].mpPad != nullptr;
    if (hub) {
        (void)hub->requestFrameRate(60.0f);
        hub->mRoomNo = mNo;
        hub->mSealingFlag = false;
        hub->mSealSnatchJump = false;
        hub->mSnatchJumpCamera = false;
        hub->mEventBattleFlag = false;
        hub->mTimeSlowFlag = false;
        hub->clearBoss();
    }
    uStageSetTimeSlow::resetShared();
    delete mpEventHit;
    mpEventHit = new cEventHit();
    mEventScript.setData(getEventScript());
    aMission* mission = aMission::getLiveMission();
    if (mission) mission->resetMissionScript();
    mPassSoundCtrl = true;

    if (mNo == 600) {
        aMission::setGameInt("mPlPosSetFlg", 0);
        Status = 1;
        mNextRno = RNO_PLAY;
        mFadeInNo = 0;
        return;
    }
    if (mission) {
        const int32_t weather = aMission::getGameInt("mWeather", -1);
        if (weather >= 0)
            aMission::setGameInt("mWeather", mission->updateWeather(mNo, aMission::getGameInt("mEnterDoor", 255),
                                                                    static_cast<int16_t>(weather)));
    }
    loadRoomDefault();
    // The start: the room defaults' place, or without them the fixed one.
    if (aMission::getGameInt("mPlPosSetFlg", 0) == 0) {
        const cRoomDefaultData* defaults = mpRoomDefault ? &mpRoomDefault->mData : nullptr;
        aMission::setGameVector("mPlPos", defaults ? defaults->mPlPos : ZrVector3(DEFAULT_START_X, DEFAULT_START_Y, DEFAULT_START_Z));
        aMission::setGameFloat("mPlAngY", defaults ? defaults->mPlAngY * ROOM_DEG_TO_RAD : 0.0f);
        aMission::setGameFloat("mCamAngY", defaults ? defaults->mCmrAngY : 0.0f);
        aMission::setGameInt("mEnterDoor", 255);
    }
    if (mpRoomDefault && hub) hub->mRoomWind = mpRoomDefault->mData.getForceVec();
    setupRoom();
    loadRoomBgm();

    if (hub) {
        if (mFadeInNo == 0) (void)hub->fadeIn(10.0f);
        else if (mFadeInNo == 2) (void)hub->startFade(4, 60.0f);
        else if (mFadeInNo == 4) (void)hub->startFade(9, 1.0f);
    }
    mFadeInNo = mFadeDemoOutNo = mFadeDemoInNo = 0;
    mPauseFlg = 0;
    setLinePause(0, 0);
    setLineDraw(1, 0);
    Status = 1;
    mNextRno = RNO_PLAY;
    recordVisit();
    if (sMain* main = sMain::getInstance()) main->resetFrame();
}

void aRoom::loadRoomDefault() {
    if (mpRoomDefault) mpRoomDefault->release();
    mpRoomDefault = nullptr;
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res) return;
    char path[64];
    roomStagePath(path, sizeof(path), "scr\\st%03d\\etc\\st%03d", mStageNo);
    cResource* r = res->loadResource(&rRoomDefault::DTI, path, 1);
    // A missing or refused file is no error: the room starts at the fixed place.
    if (r && r->getDTI()->isKindOf(&rRoomDefault::DTI) && roomIsLoaded(r)) {
        mpRoomDefault = static_cast<rRoomDefault*>(r);
        return;
    }
    if (r) r->release();
}

void aRoom::setupRoom() {
    sKaldoResource* res = sKaldoResource::getInstance();
    char path[64];
    // Hit areas.
    if (res) {
        roomStagePath(path, sizeof(path), "scr\\st%03d\\etc\\st%03d", mStageNo);
        cResource* r = res->loadResource(&rEventHit::DTI, path, 1);
        if (r && r->getDTI()->isKindOf(&rEventHit::DTI) && (r->getState() & cResource::STATE_LOADED))
            mpEventHit->setResource(static_cast<rEventHit*>(r));
        if (r) r->release();
    }
    // The entrance of a request places the player.
    if (aMission::getGameInt("mPlPosSetFlg", 0) == 1) {
        ZrVector3 pos;
        float angY = 0.0f, camAngY = 0.0f;
        if (getEntrance(static_cast<uint32_t>(aMission::getGameInt("mEnterDoor", 255)) & 0xFF, pos, angY, camAngY)) {
            aMission::setGameVector("mPlPos", pos);
            aMission::setGameFloat("mPlAngY", angY);
            aMission::setGameFloat("mCamAngY", camAngY);
        }
    }
    aMission::setGameInt("mPlPosSetFlg", 0);
    // The script player.
    sUnit* units = sUnit::getInstance();
    if (const uint8_t* script = getScriptPlayerScript(); script && units) {
        cUnit* player = new uScriptPlayer(script);
        if (!units->addUnit(ROOM_SCRIPT_PLAYER_LINE, player, 0)) delete player;
    }
    makeStageScheduler();
    aMission* mission = aMission::getLiveMission();
    // The player character of the mission.
    sMediator* hub = sMediator::getInstance();
    if (units && hub && mission) {
        const char* name = roomPlayerClass(mission->mPlayerID, hub->mMissionNo);
        ZrDTI* dti = ZrDTI::findByName(name);
        ZrObject* object = dti ? dti->newInstance() : nullptr;
        if (object && object->isKindOf(&uPlayer::DTI)) {
            uPlayer* player = static_cast<uPlayer*>(object);
            ZrVector3 pos(DEFAULT_START_X, DEFAULT_START_Y, DEFAULT_START_Z);
            (void)aMission::getGameVector("mPlPos", pos);
            player->mPos = pos;
            if (units->addUnit(ROOM_PLAYER_LINE, player, 0))
                hub->setPlayer(player);
            else
                delete player;
        } else {
            delete object;
            ZrLog::print("%s: no player class %s\n", getName(), name);
        }
    }
    makeCameraCtrl();
}

void aRoom::makeStageScheduler() {
    mpScrScheduler = nullptr;
    sKaldoResource* res = sKaldoResource::getInstance();
    sUnit* units = sUnit::getInstance();
    if (!res || !units) return;
    char path[64];
    roomStagePath(path, sizeof(path), "scr\\st%03d\\sdl\\st%03d", mStageNo);
    cResource* r = res->loadResource(&rScheduler::DTI, path, 1);
    // A stage without a schedule plays none.
    if (!r || !r->getDTI()->isKindOf(&rScheduler::DTI) || !roomIsLoaded(r)) {
        if (r) r->release();
        return;
    }
    auto* player = new uScheduler();
    player->setResource(static_cast<rScheduler*>(r)); // holds its own reference, frame 0
    r->release();
    (void)player->setPause(false);
    if (!units->addUnit(ROOM_STAGE_SCHEDULE_LINE, player, 0)) {
        delete player;
        return;
    }
    mpScrScheduler = player;
}

void aRoom::makeCameraCtrl() {
    mpCamCtrl = nullptr;
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    // No camera file reader yet: the controller keeps its default set-up.
    auto* camera = new uCameraCtrl();
    if (!units->addUnit(ROOM_CAMERA_LINE, camera, 0)) {
        delete camera;
        return;
    }
    mpCamCtrl = camera;
    // The room's camera is the game's camera until a boss or demo camera takes over.
    camera->makeCurrent();
}

// --- frame ------------------------------------------------------------------------------

void aRoom::setNextRno(uint8_t rno) {
    if (rno == RNO_CHANGE) {
        // A capture of the scene for the transition, in place of one still held; an end of
        // the mission takes the screen break instead (sub-step 0).
        if (roomChangeTarget() <= ROOM_CHANGE_END) {
            replaceCapture(ROOM_CAPTURE_LINE);
        } else {
            if (refreshUnitRef(mpImagePlane) != 0 && mpImagePlane) mpImagePlane->die();
            mpImagePlane = nullptr;
        }
    } else if (rno == RNO_DEATH) {
        // The death routine's picture, on the line where the player's revive finds it.
        replaceCapture(DEATH_CAPTURE_LINE);
    }
    Status = 1;
    mNextRno = rno;
}

uCapture* aRoom::newCapture(uint32_t line, bool screenBreak) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    uCapture* capture = nullptr;
    if (screenBreak) {
        rTexture* texture = uCapture::loadTexture(uCapture::SCREEN_BREAK_TEXTURE_PATH);
        capture = new uCapture(texture);
        if (texture) texture->release(); // the unit holds its own reference
    } else {
        capture = new uCapture();
    }
    capture->mColor = uCapture::WHITE;
    if (!units->addUnit(line, capture, 0)) {
        delete capture;
        return nullptr;
    }
    if (screenBreak) {
        if (sMediator* hub = sMediator::getInstance()) hub->setScreenCapture(capture->getTexture());
    }
    return capture;
}

void aRoom::replaceCapture(uint32_t line) {
    if (refreshUnitRef(mpImagePlane) != 0 && mpImagePlane) mpImagePlane->die();
    mpImagePlane = newCapture(line, false);
}

uCapture* aRoom::getCapture() {
    if (refreshUnitRef(mpImagePlane) == 0 || !mpImagePlane || !mpImagePlane->isKindOf(&uCapture::DTI)) return nullptr;
    return static_cast<uCapture*>(mpImagePlane);
}

bool aRoom::isCaptureTaken() {
    uCapture* capture = getCapture();
    return !capture || !capture->isCapturing();
}

void aRoom::move() {
    // Units that ended are no longer the room's.
    (void)refreshUnitRef(mpCamCtrl);
    (void)refreshUnitRef(mpScrScheduler);
    (void)refreshUnitRef(mpFixUnit);
    (void)refreshUnitRef(mpImagePlane);
    if (const sMain* main = sMain::getInstance(); main && !main->isRunFrame()) return;
    if (Status == 1) {
        Status = 0;
        mRno = (mRno & 0xFFFF0000u) | static_cast<uint32_t>(mNextSub) << 8 | mNextRno;
        mNextRno = 255;
        mNextSub = 0;
    }
    const uint8_t routine = static_cast<uint8_t>(mRno & 0xFF);
    switch (routine) {
    case RNO_REQUEST: routineRequest(); break;
    case RNO_CHANGE: changeRoom(); break;
    case RNO_ITEM: routineItem(); break;
    case RNO_DEMO: routineDemo(); break;
    case RNO_MESSAGE: routineMessage(); break;
    case RNO_DEATH: routineDeath(); break;
    case RNO_EVENT_PAUSE: routineEventPause(); break;
    default: break;
    }
    if (mPauseFlg == 0 && routine != RNO_DEATH) {
        playFrame();
        mRevive = false;
    }
}

void aRoom::stepEvent() {
    if (!sDip::isSwitchOn(73)) {
        if (aMission* mission = aMission::getLiveMission()) mission->updateMissionScript();
        if (!mEventScript.run()) mEventScript.setData(getEventScript());
    }
    std::lock_guard<std::mutex> lock(mAreaLock);
    if (mEventFlag & 0x80000000u) mEventFlag |= 0x40000000u;
    mEventFlag |= 0x80000000u;
}

int32_t aRoom::chooseRoomBgmTrack() const {
    const sMediator* hub = sMediator::getInstance();
    const aMission* mission = aMission::getLiveMission();
    int32_t track = getRoomBgmTrack(mStageNo);
    if (hub && mission) {
        const uint32_t flags = mission->mEventFlag[0];
        if (hub->mMissionNo == 12 && !hub->mSecretMissionFlag && (flags & 0x10) && !(flags & 0x2000)) track = 141;
        if (hub->mMissionNo == 7 && (flags & 0x80) && !(flags & 0x1000)) track = 113;
    }
    if (hub && hub->mSecretMissionFlag) track = getRoomBgmTrack(hub->mRoomNo);
    return track;
}

void aRoom::playFrame() {
    if (startItemGet() || checkPlayerDeath()) return;
    stepEvent();
    if ((mRno & 0xFF) == RNO_PLAY && !mPassSoundCtrl) controlBgm();
    mPassSoundCtrl = false;
    if (!checkRoomChange()) checkPauseMenu();
}

bool aRoom::checkRoomChange() {
    if (aMission::getGameInt("mRoomChgFlg", 0) != 1) return false;
    setNextRno(RNO_CHANGE);
    mPauseFlg = 1;
    setLinePause(1, 0);
    return true;
}

void aRoom::changeRoom() {
    const uint32_t sub = (mRno >> 8) & 0xFF;
    auto setSub = [this](uint32_t s) { mRno = (mRno & 0xFFFF00FFu) | (s << 8); };
    sMediator* hub = sMediator::getInstance();
    const uint32_t target = roomChangeTarget();
    aMission* mission = aMission::getLiveMission();
    const bool bench = hub && hub->mMissionNo == sMediator::BENCHMARK_MISSION;
    switch (sub) {
    case 0:
        mPauseFlg = 1;
        setLinePause(1, 0);
        if (target == 0xFFFE) {
            if (mFadeOutNo != 1 && hub) (void)hub->fadeOut(10.0f);
            mFadeOutNo = 0;
            setSub(10);
            return;
        }
        if ((mFadeOutNo == 1 || target > ROOM_CHANGE_END) && !bench) {
            // The screen break: this frame's picture goes into the break texture, which the
            // hub shows. The scene capture made before stays on its line, no longer the room's.
            uCapture* capture = newCapture(ROOM_CAPTURE_LINE, true);
            mpImagePlane = capture;
            if (capture) {
                if (hub && hub->mMissionNo == ROOM_BREAK_MISSION && mNo == ROOM_BREAK_ROOM)
                    capture->mCaptureParam = ROOM_BREAK_CAPTURE_PARAM;
                capture->start();
            }
        }
        setSub(1);
        return;
    case 1: {
        // A requested capture is taken before the room's units go.
        if (!isCaptureTaken()) return;
        aMission::setGameInt("mRoomChgFlg", 0);
        if (target > ROOM_CHANGE_END) {
            if (sRender* render = sRender::getInstance()) render->setPanScanMode(2);
            if (hub) {
                hub->mpDemoScheduler = nullptr;
                hub->releaseFade();
            }
            if (mission) mission->finish();
            mFadeOutNo = 0;
            setSub(100);
            return;
        }
        // The capture and a unit fixed to the room live on into the next room.
        roomKillSparing({mpImagePlane, mpFixUnit}, [] {
            if (sUnit* units = sUnit::getInstance()) units->killAll();
        });
        if (hub) {
            switch (mFadeOutNo) {
            case 0: (void)hub->startFade(2, 60.0f); break;
            case 2: (void)hub->startFade(5, 60.0f); break;
            case 3: (void)hub->fadeOut(10.0f); break;
            case 5: (void)hub->startFade(3, 60.0f); break;
            default: break;
            }
        }
        // Drawn beneath the next room's loading screen while it loads.
        if (mpImagePlane && mpImagePlane->isKindOf(&uCapture::DTI)) mpImagePlane->mDrawMode = uCapture::DRAW_MODE_LOADING;
        char name[32];
        std::snprintf(name, sizeof(name), bench ? "aBmRoom%03u" : "aRoom%03u", target);
        ZrDTI* dti = ZrDTI::findByName(name);
        sArea* areas = sArea::getInstance();
        if (dti && areas) {
            areas->requestArea(dti);
        } else {
            // No room of that number: staying here would leave the player in a dead room,
            // so the mission ends as it does after its last room.
            ZrLog::print("%s: no room class %s; the mission ends\n", getName(), name);
            if (mission) mission->finish();
        }
        mFadeOutNo = 0;
        setSub(100);
        return;
    }
    case 10:
        if (!hub || hub->isFadeEnd()) {
            aMission::setGameInt("mRoomChgFlg", 0);
            if (mission) mission->finish();
            setSub(100);
        }
        return;
    default:
        return;
    }
}

// --- leave ------------------------------------------------------------------------------

void aRoom::killRoomUnits() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    (void)refreshUnitRef(mpImagePlane);
    (void)refreshUnitRef(mpFixUnit);
    // The capture and a unit fixed to the room outlive the room.
    roomKillSparing({mpImagePlane, mpFixUnit}, [units] {
        for (uint32_t line : kRoomLines)
            if (line < units->getLineNum()) units->killLine(line);
        for (uint32_t line : {0u, 3u, 4u, 5u, 6u, 12u, 26u, 31u})
            if (line < units->getLineNum()) units->killLine(line);
    });
}

void aRoom::leave() {
    delete mpEventHit;
    mpEventHit = nullptr;
    if (refreshUnitRef(mpCamCtrl) && mpCamCtrl) mpCamCtrl->die();
    if (sMediator* hub = sMediator::getInstance()) {
        hub->setCamera(nullptr);
        hub->setCameraBoss(nullptr);
    }
    killRoomUnits();
    mpCamCtrl = nullptr;
    mpScrScheduler = nullptr;
    mPauseFlg = 0;
    setLinePause(0, 0);
    setLineDraw(1, 0);
    if (sMediator* hub = sMediator::getInstance()) hub->setPlayer(nullptr);
}
