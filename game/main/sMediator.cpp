#include "game/main/sMediator.h"

#include "engine/app/rScheduler.h"
#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"
#include "game/enemy/uEnemySetCtrl.h"
#include "game/main/sDip.h"
#include "game/main/sWorkRate.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlayer.h"
#include "game/screen/uFade.h"
#include "game/screen/uGUI_NowLoading.h"
#include "game/screen/uLoadMessage.h"

#include <cstring>
#include <utility>

ZR_DTI_DEFINE(sMediator, cSystem, 0)
ZR_DTI_DEFINE(sMediator::cPlParamSave, ZrObject, 0)

sMediator* sMediator::spInstance = nullptr;

namespace {

constexpr float kMediatorDefaultFrameRate = 60.0f;
constexpr uint32_t kMediatorUniqueIdLast = 0x7ffffffe;
/// The program-wide id counter (0 at program start).
uint32_t sMediatorUniqueId = 0;

bool mediatorDipOn(uint32_t n) {
    const sDip* dip = sDip::getInstance();
    return dip && dip->isOn(n);
}

/// True for a unit in state 1 (created) or 2 (active).
bool mediatorIsLive(const cUnit* unit) {
    const uint32_t state = unit->getState();
    return state == cUnit::STATE_CREATED || state == cUnit::STATE_ACTIVE;
}

template <class T>
void mediatorDropDead(T*& unit) {
    if (unit && !mediatorIsLive(unit)) unit = nullptr;
}

} // namespace

sMediator::sMediator() {
    spInstance = this;
    clearEnemyList();
    for (const char*& name : mResourceNameList) name = "NULL";
    mKillChain.mTimer = 60.0f;
    mPlParamSave.reset();
    initSecretInput();

    // The graphics options, as user settings of the application.
    mOptTextureResolution = 1;
    mOptQuality = 1;
    if (sApp* app = sApp::getInstance()) {
        using P = ZrProperty;
        P e;
        e.mType = P::TYPE_S32;
        e.mpOwner = this;
        e.mName = "TextureResolution";
        e.mpLocation = &mOptTextureResolution;
        app->addIntItem(sApp::CATEGORY_GRAPHICS, e, 0, 2, nullptr);
        e.mName = "Quality";
        e.mpLocation = &mOptQuality;
        app->addIntItem(sApp::CATEGORY_GRAPHICS, e, 0, 3, nullptr);
        const P rate = P::accessor("FrameRate", P::TYPE_S32, 0, this, &getFrameRateProperty, &setFrameRateProperty);
        app->addIntItem(sApp::CATEGORY_GRAPHICS, rate, 0, 2, nullptr);
    }
    setFrameRateOption(2);
    if (sMain* main = sMain::getInstance()) main->mMaxFps = 120.0f;
}

sMediator::~sMediator() {
    deleteBenchmarkRecord();
    releaseScreenCapture();
    if (spInstance == this) spInstance = nullptr;
}

void sMediator::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    using P = ZrProperty;
    auto add = [&](const char* name, uint16_t type, void* member, uint16_t attr = 0) {
        list->addField(name, type, attr, this, member);
    };
    add("mInit", P::TYPE_BOOL, &mInit);
    add("mpPlayer", P::TYPE_CLASSREF, &mpPlayer, P::ATTR_READONLY);
    add("mpBoss", P::TYPE_CLASSREF, &mBoss.mpUnit, P::ATTR_READONLY);
    add("mpCamera", P::TYPE_CLASSREF, &mpCamera, P::ATTR_READONLY);
    add("mpCameraBoss", P::TYPE_CLASSREF, &mpCameraBoss, P::ATTR_READONLY);
    add("mpFade", P::TYPE_CLASSREF, &mpFade, P::ATTR_READONLY);
    list->addField("EnemyList", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    add("NativeDaemarNum", P::TYPE_U32, &NativeDaemarNum);
    add("ArtificialDaemarNum", P::TYPE_U32, &ArtificialDaemarNum);
    add("AllDaemarNum", P::TYPE_U32, &AllDaemarNum);
    list->addField("mpNativeDaemarTbl", P::TYPE_CLASSREF, P::ATTR_ARRAY | P::ATTR_READONLY, this,
                   mpNativeDaemarTbl, ENEMY_TABLE_NUM);
    list->addField("mpArtificialDaemarTbl", P::TYPE_CLASSREF, P::ATTR_ARRAY | P::ATTR_READONLY, this,
                   mpArtificialDaemarTbl, ENEMY_TABLE_NUM);
    list->addField("mpAllDaemarTbl", P::TYPE_CLASSREF, P::ATTR_ARRAY | P::ATTR_READONLY, this, mpAllDaemarTbl,
                   ENEMY_TABLE_NUM);
    list->addField("EnemyList", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    add("mMissionNo", P::TYPE_S32, &mMissionNo, P::ATTR_READONLY);
    add("mScenario", P::TYPE_S32, &mScenario, P::ATTR_READONLY);
    add("mRoomNo", P::TYPE_S32, &mRoomNo, P::ATTR_READONLY);
    add("mRoomWindType", P::TYPE_U32, &mRoomWindType);
    add("mRoomWind", P::TYPE_VECTOR3, &mRoomWind);
    add("mRoomWindTurbulence", P::TYPE_F32, &mRoomWindTurbulence);
    add("mOrbCount", P::TYPE_S32, &mOrbCount);
    add("mOrbCount2", P::TYPE_S32, &mOrbCount2);
    add("mOrbMissionGet", P::TYPE_S32, &mOrbMissionGet);
    add("mOrbMissionAll", P::TYPE_S32, &mOrbMissionAll);
    add("mSealingFlag", P::TYPE_BOOL, &mSealingFlag);
    add("mSealSnatchJump", P::TYPE_BOOL, &mSealSnatchJump);
    add("mSnatchJumpCamera", P::TYPE_BOOL, &mSnatchJumpCamera);
    add("mEventBattleFlag", P::TYPE_BOOL, &mEventBattleFlag);
    add("mTimeSlowFlag", P::TYPE_BOOL, &mTimeSlowFlag);
    add("mDisableSoftReset", P::TYPE_BOOL, &mDisableSoftReset);
    add("mAreaDemoDigest", P::TYPE_BOOL, &mAreaDemoDigest);
    add("mpDemoScheduler", P::TYPE_CLASSREF, &mpDemoScheduler, P::ATTR_READONLY);
    add("mDemoFlag30FPS", P::TYPE_BOOL, &mDemoFlag30FPS);
    add("mFinishDemoFlag", P::TYPE_BOOL, &mFinishDemoFlag);
    add("mEnemyDifficulty", P::TYPE_F32, &mEnemyDifficulty);
    add("mGameDifficulty", P::TYPE_S32, &mGameDifficulty);
    add("mGameMode", P::TYPE_S32, &mGameMode);
    add("mTurboMode", P::TYPE_BOOL, &mTurboMode);
    add("mTurboCancel", P::TYPE_BOOL, &mTurboCancel);
    add("mContinueCount", P::TYPE_S32, &mContinueCount);
    add("mHellGoldOrbCnt", P::TYPE_S32, &mHellGoldOrbCnt);
    static constexpr const char* kCoreNames[Em025Info::CORE_NUM] = {
        "Em025CoreStatus_Head",      "Em025CoreStatus_Chest", "Em025CoreStatus_Back",
        "Em025CoreStatus_ShoulderR", "Em025CoreStatus_ShoulderL", "Em025CoreStatus_HandR",
        "Em025CoreStatus_HandL",     "Em025CoreStatus_LegR",  "Em025CoreStatus_LegL"};
    for (auto [group, info] : {std::pair<const char*, Em025Info*>{"Em025InfoHeadDemo", &mEm025HeadDemo},
                               std::pair<const char*, Em025Info*>{"Em025InfoThalmund", &mEm025ZirUrir}}) {
        list->addField(group, P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
        for (uint32_t i = 0; i < Em025Info::CORE_NUM; ++i) {
            add(kCoreNames[i], P::TYPE_S32, &info->mCoreStatus[i], P::ATTR_NOSTORE);
        }
        list->addField(group, P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    }
    list->addField("SecretMission", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    add("mSecretMissionFlag", P::TYPE_BOOL, &mSecretMissionFlag);
    add("mSecretMissionStart", P::TYPE_BOOL, &mSecretMissionStart);
    add("mSecretMissionNo", P::TYPE_S32, &mSecretMissionNo);
    add("mSecretTimerOn", P::TYPE_BOOL, &mSecretTimerOn);
    add("mSecretCounterOn", P::TYPE_BOOL, &mSecretCounterOn);
    add("mSecretTimer", P::TYPE_F32, &mSecretTimer);
    add("mSecretCtrNumerator", P::TYPE_S32, &mSecretCtrNumerator);
    add("mSecretCtrDenominator", P::TYPE_S32, &mSecretCtrDenominator);
    add("mSecretPlayerDamage", P::TYPE_BOOL, &mSecretPlayerDamage);
    add("mSecretEnemyDamage", P::TYPE_BOOL, &mSecretEnemyDamage);
    add("mSecretBusterCtr", P::TYPE_S32, &mSecretBusterCtr);
    add("mSecretJustGuardCtr", P::TYPE_S32, &mSecretJustGuardCtr);
    list->addField("SecretMission", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Vigilspire", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    add("mVigilIncrementTime", P::TYPE_F32, &mVigilIncrementTime);
    add("mVigilStylishTime", P::TYPE_F32, &mVigilStylishTime);
    list->addField("Vigilspire", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    add("mSystemTimerSave", P::TYPE_U64, &mSystemTimerSave);
    add("mDisablePowerUpTimer", P::TYPE_F32, &mDisablePowerUpTimer);
    add("mKeyItemFlag", P::TYPE_S32, &mKeyItemFlag);
    add("mDaemarHunterPoint", P::TYPE_U32, &mDaemarHunterPoint);
    add("mFadeNo", P::TYPE_S32, &mFadeNo);
    add("mOrbMissionRatio", P::TYPE_F32, &mOrbMissionRatio);
    list->addField("NowLoading", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    add("mpNowLoading", P::TYPE_CLASSREF, &mpNowLoading, P::ATTR_READONLY);
    add("mpParentNowLoading", P::TYPE_CLASSREF, &mpParentNowLoading, P::ATTR_READONLY);
    add("mNowLoadingMode", P::TYPE_U32, &mNowLoadingMode);
    add("mpLoadMessage", P::TYPE_CLASSREF, &mpLoadMessage, P::ATTR_READONLY);
    list->addField("NowLoading", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    add("mpBenchmarkFpsRecord", P::TYPE_CLASSREF, &mpBenchmarkFpsRecord, P::ATTR_READONLY);
    add("mEnemyNoDeathMode", P::TYPE_BOOL, &mEnemyNoDeathMode);
    add("mBenchmarkLoop", P::TYPE_BOOL, &mBenchmarkLoop);
    add("mMousePtrCtrl", P::TYPE_CLASS, &mMousePtrCtrl);
    add("mEnemyDeadSELimitMax", P::TYPE_S32, &mEnemyDeadSELimitMax);
    add("mFreezeDistortionResolveFlg", P::TYPE_BOOL, &mFreezeDistortionResolveFlg, P::ATTR_READONLY);
    list->addAccessor("DemoMaxFps", P::TYPE_F32, 0, this, &getDemoMaxFpsProperty, &setDemoMaxFpsProperty);
    add("mUseDrawPassControl", P::TYPE_BOOL, &mUseDrawPassControl);
    add("mTinyMode", P::TYPE_BOOL, &mTinyMode, P::ATTR_READONLY);
    add("mCollisionPushMulti", P::TYPE_BOOL, &mCollisionPushMulti, P::ATTR_READONLY);
    add("mRedOrbUnitNum[0]", P::TYPE_S32, &mRedOrbUnitNum[0]);
    add("mRedOrbUnitNum[1]", P::TYPE_S32, &mRedOrbUnitNum[1]);
    add("mRedOrbUnitNum[2]", P::TYPE_S32, &mRedOrbUnitNum[2]);
    add("mThunderHitNum", P::TYPE_S32, &mThunderHitNum);
    add("mThunderBallNum", P::TYPE_S32, &mThunderBallNum);
}

// --- frame steps -----------------------------------------------------------------------

void sMediator::applyFrameRate() {
    if (!mbFrameRateRequest) return;
    mbFrameRateRequest = false;
    sMain* main = sMain::getInstance();
    if (!main) return;
    const bool benchmark = mMissionNo == BENCHMARK_MISSION;
    if (mFrameRateRequest == 30.0f) {
        // Cut-scenes run at the video rate with room for long frames.
        main->mFps = 29.97f;
        if (!benchmark) {
            main->mMaxFps = mediatorDipOn(168) ? 15.0f : mediatorDipOn(169) ? 12.5f : 10000.0f;
            main->mDeltaTimeLimite = 16.0f;
            main->mDeltaTimeBorder = 10000.0f;
        }
        mDemoFlag30FPS = true;
        return;
    }
    main->mFps = mFrameRateRequest;
    if (!benchmark) {
        if (mediatorDipOn(168)) {
            main->mMaxFps = 30.0f;
        } else if (mediatorDipOn(169)) {
            main->mMaxFps = 25.0f;
        } else {
            main->mMaxFps = mOptFrameRate == 0 ? 30.0f : mOptFrameRate == 1 ? 60.0f : 120.0f;
        }
        main->mDeltaTimeLimite = 2.0f;
        main->mDeltaTimeBorder = 100.0f;
    }
    mDemoFlag30FPS = false;
}

void sMediator::applyFrameWait() {
    if (!mbFrameWaitRequest) return;
    mbFrameWaitRequest = false;
    sMain* main = sMain::getInstance();
    if (!main) return;
    if (mMissionNo != BENCHMARK_MISSION && mOptFrameRate == 1) {
        main->setFrameWait(mFrameWaitRequest);
    } else if (!mediatorDipOn(178)) {
        main->setFrameWait(false);
    }
}

void sMediator::clearBattleState() {
    lock();
    mBattleStateReq = 0;
    unlock();
}

bool sMediator::isPlayerCharaSpecial() const {
    if (!mpPlayer) return false;
    const int32_t id = mpPlayer->mPlayerCharId;
    return id == 1 || id == 2 || id == 4;
}

bool sMediator::isBattle() const {
    const sDip* dip = sDip::getInstance();
    bool battle = (dip && dip->mData.mBattle) || mEventBattleFlag;
    if (sUnit* units = sUnit::getInstance(); units && units->getLineNum() > 1) {
        for (cUnit* u = units->getLine(1).mpHead; u; u = u->mpNext) {
            if (u->isKindOf(&uEnemySetCtrl::DTI) && static_cast<const uEnemySetCtrl*>(u)->isBattle()) battle = true;
        }
    }
    return battle;
}

void sMediator::setBattleState(int32_t state) {
    lock();
    mBattleStateReq = state;
    unlock();
}

void sMediator::clearEnemyList() {
    for (uint32_t i = 0; i < ENEMY_TABLE_NUM; ++i) {
        mpNativeDaemarTbl[i] = mpArtificialDaemarTbl[i] = mpAllDaemarTbl[i] = nullptr;
    }
    NativeDaemarNum = ArtificialDaemarNum = AllDaemarNum = 0;
}

bool sMediator::addEnemy(cUnit* enemy, int32_t kindWord) {
    if (!enemy) return false;
    bool taken = false;
    if (kindWord == 0 && NativeDaemarNum < ENEMY_TABLE_NUM) {
        mpNativeDaemarTbl[NativeDaemarNum++] = enemy;
        taken = true;
    } else if (kindWord == 1 && ArtificialDaemarNum < ENEMY_TABLE_NUM) {
        mpArtificialDaemarTbl[ArtificialDaemarNum++] = enemy;
        taken = true;
    }
    if (AllDaemarNum < ENEMY_TABLE_NUM) {
        mpAllDaemarTbl[AllDaemarNum++] = enemy;
        taken = true;
    }
    if (!taken) ++mRefusedEnemyNum;
    return taken;
}

int32_t sMediator::getGameDifficulty() const {
    const sDip* dip = sDip::getInstance();
    if (dip && dip->mData.mForceModeQMH) return 4;
    return (dip && dip->mData.mDifficulty != -1) ? dip->mData.mDifficulty : mGameDifficulty;
}

void sMediator::move() {
    // 1. References to units that have ended; the boss and the enemy tables stay.
    mediatorDropDead(mpPlayer);
    mediatorDropDead(mpCamera);
    mediatorDropDead(mpCameraBoss);
    mediatorDropDead(mpFade);
    mediatorDropDead(mpDemoScheduler);
    mediatorDropDead(mpAltTarget);
    mediatorDropDead(mpParentNowLoading);
    mediatorDropDead(mpNowLoading);
    mediatorDropDead(mpLoadMessage);

    // 2. Tiny mode: the many-enemy difficulty in three crowded rooms.
    mTinyMode = false;
    if (getGameDifficulty() == 4) {
        mTinyMode = (mMissionNo == 17 && mRoomNo == 12) || (mMissionNo == 14 && mRoomNo == 301) || mRoomNo == 306;
    }

    // 3.
    mInit = true;

    // 4. A fade in and the fades of kinds 4 and 7 go once they have ended; others stay.
    if (mpFade && (mpFade->mKind == 0 || mpFade->mKind == 4 || mpFade->mKind == 7) && mpFade->mEndFlag == 1) {
        mpFade->die();
        mpFade = nullptr;
    }

    // 5.
    if (mDisablePowerUpTimer != 0.0f) {
        const sWorkRate* rates = sWorkRate::getInstance();
        mDisablePowerUpTimer -= rates ? rates->getDeltaTime(5) : 1.0f;
        if (mDisablePowerUpTimer < 0.0f) mDisablePowerUpTimer = 0.0f;
    }

    // 6. A now-loading screen bound to a parent ends once the parent has.
    if (mpNowLoading && !mpParentNowLoading && mNowLoadingMode == 1) {
        mpNowLoading->die();
        mpNowLoading = nullptr;
    }

    // 7., 8.
    if (mpBenchmarkFpsRecord) mpBenchmarkFpsRecord->update();
    mMousePtrCtrl.update();

    // 9. Death-sound slots.
    for (uint32_t i = 0; i < DEAD_SE_NUM; ++i) {
        if (!mpEnemyDeadSEUnit[i]) continue;
        mEnemyDeadSETimer[i] -= 1.0f;
        if (mEnemyDeadSETimer[i] <= 0.0f) {
            mEnemyDeadSETimer[i] = 0.0f;
            mpEnemyDeadSEUnit[i] = nullptr;
        }
    }

    // 10.
    mFreezeDistortionResolveFlg = false;
    mUseDrawPassControl = false;

    // 11. The kill chain's window.
    if (mKillChain.mActive) {
        mKillChain.mTimer -= 1.0f;
        if (mKillChain.mTimer < 0.0f) {
            mKillChain.mActive = false;
            mKillChain.mCount = 0;
            mKillChain.mTimer = 60.0f;
        }
    }
}

int32_t sMediator::issueUniqueId() {
    lock();
    const uint32_t id = sMediatorUniqueId;
    sMediatorUniqueId = (id == kMediatorUniqueIdLast) ? 0 : id + 1;
    unlock();
    return static_cast<int32_t>(id);
}

void sMediator::setNextUniqueId(uint32_t id) { sMediatorUniqueId = id > kMediatorUniqueIdLast ? 0 : id; }

// --- frame-rate requests ---------------------------------------------------------------

bool sMediator::requestFrameRate(float rate) {
    if (!mbFrameRateRequest) {
        mbFrameRateRequest = true;
        mFrameRateRequest = rate;
        return true;
    }
    return mFrameRateRequest == rate;
}

bool sMediator::requestFrameWait(bool on, bool force) {
    if (mbFrameWaitRequest && !force) return mFrameWaitRequest == on;
    mbFrameWaitRequest = true;
    mFrameWaitRequest = on;
    return true;
}

void sMediator::resetMaxFrameRate() {
    if (mediatorDipOn(178)) return;
    if (sMain* main = sMain::getInstance()) {
        main->mMaxFps = 120.0f;
        main->setFrameWait(false);
    }
}

uint32_t sMediator::getFrameRateProperty(void* owner) {
    return static_cast<uint32_t>(static_cast<sMediator*>(owner)->getFrameRateOption());
}

void sMediator::setFrameRateProperty(void* owner, uint32_t value) {
    static_cast<sMediator*>(owner)->setFrameRateOption(static_cast<int32_t>(value));
}

void sMediator::setFrameRateOption(int32_t value) {
    mOptFrameRate = (value == 1 || value == 2) ? value : 2;
    requestFrameRate(kMediatorDefaultFrameRate);
    requestFrameWait(true, false);
}

float sMediator::getDemoMaxFps() const {
    const sMain* main = sMain::getInstance();
    return main ? main->mMaxFps : 1.0f;
}

void sMediator::setDemoMaxFps(float value) {
    sMain* main = sMain::getInstance();
    if (!main) return;
    // One cut-scene runs unlimited where the others are held to 35.
    if (value == 35.0f && mpDemoScheduler && mpDemoScheduler->isKindOf(&uScheduler::DTI)) {
        const rScheduler* schedule = static_cast<uScheduler*>(mpDemoScheduler)->getResource();
        if (schedule && std::strstr(schedule->getPath(), "m30_100s")) value = 1200.0f;
    }
    main->mMaxFps = value;
}

float sMediator::getDemoMaxFpsProperty(void* owner) { return static_cast<sMediator*>(owner)->getDemoMaxFps(); }

void sMediator::setDemoMaxFpsProperty(void* owner, float value) {
    static_cast<sMediator*>(owner)->setDemoMaxFps(value);
}

// --- fades and loading screens -------------------------------------------------------------

bool sMediator::placeUnit(uint32_t line, cUnit* unit) {
    sUnit* units = sUnit::getInstance();
    if (!unit) return false;
    if (!units || !units->addUnit(line, unit, 0)) {
        delete unit;
        return false;
    }
    return true;
}

bool sMediator::replaceFade(uint8_t kind, float frames) {
    if (mpFade) mpFade->die();
    mpFade = nullptr;
    uFade* fade = new uFade(kind, frames);
    if (!placeUnit(FADE_LINE, fade)) return false;
    mpFade = fade;
    return true;
}

bool sMediator::fadeOut(float frames) {
    if (mpFade && mpFade->mKind == 9) return false; // a black out stays
    return replaceFade(1, frames);
}

bool sMediator::fadeIn(float frames) { return replaceFade(0, frames); }

bool sMediator::startFade(uint8_t kind, float frames) { return replaceFade(kind, frames); }

bool sMediator::isFadeEnd() const { return !mpFade || mpFade->mEndFlag != 0; }

float sMediator::getFadeProgress() const { return mpFade ? mpFade->mProgress : 0.0f; }

void sMediator::releaseFade() {
    if (mpFade) mpFade->die();
    mpFade = nullptr;
}

void sMediator::startNowLoading(float arg) {
    if (!mpNowLoading) {
        cUnit* unit = new uGUI_NowLoading(arg);
        if (placeUnit(NOW_LOADING_LINE, unit)) mpNowLoading = unit;
    }
    mNowLoadingMode = 0;
}

void sMediator::startNowLoadingParent(cUnit* parent, float arg) {
    if (!mpNowLoading) {
        cUnit* unit = new uGUI_NowLoading(arg);
        if (placeUnit(NOW_LOADING_LINE, unit)) mpNowLoading = unit;
    }
    mpParentNowLoading = parent;
    mNowLoadingMode = 1;
}

void sMediator::endNowLoading() {
    if (mpNowLoading) mpNowLoading->die();
    mpNowLoading = nullptr;
    mpParentNowLoading = nullptr;
}

void sMediator::startLoadMessage(int32_t arg) {
    if (mpLoadMessage) return;
    cUnit* unit = new uLoadMessage(arg);
    if (placeUnit(NOW_LOADING_LINE, unit)) mpLoadMessage = unit;
}

void sMediator::endLoadMessage() {
    if (mpLoadMessage) mpLoadMessage->die();
    mpLoadMessage = nullptr;
}

void sMediator::setScreenCapture(cResource* texture) {
    if (texture) texture->addRef();
    if (mprScreenCapture) mprScreenCapture->release();
    mprScreenCapture = texture;
}

void sMediator::releaseScreenCapture() { setScreenCapture(nullptr); }

// --- what the save data reads and writes ----------------------------------------------

void sMediator::setOrbCount(int32_t n) {
    lock();
    mOrbCount = n;
    mOrbCount2 = n;
    unlock();
}

void sMediator::setAchievementFlag(uint64_t bits) {
    lock();
    mAchievementCopy = bits;
    unlock();
}

void sMediator::restoreMoveLines() {
    if (!mLinePause.mRestoreRequest) return;
    mLinePause.mRestoreRequest = false;
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    // One saved entry per line, line 17 skipped: lines 18..31 sit at 17..30.
    for (uint32_t line = 0, entry = 0; line < 32; ++line) {
        if (line == 17) continue;
        sUnit::MoveLine& l = units->getLine(line);
        l.setAttr(sUnit::MoveLine::ATTR_PAUSE, mLinePause.mPauseBits[entry]);
        l.setAttr(sUnit::MoveLine::ATTR_DRAW, mLinePause.mSecondBits[entry]);
        ++entry;
    }
}
