#include "game/main/sDip.h"

#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/sMediator.h"

#include <cstring>

ZR_DTI_DEFINE(cDipData, ZrObject, 0)
ZR_DTI_DEFINE(sDip, cSystem, 0)

sDip* sDip::spInstance = nullptr;

namespace {
constexpr int32_t kDipParamDefaults[cDipData::PARAM_NUM] = {-1, -1, -1, -1, 190, 0, 0, 0, 0};
constexpr uint32_t kDipStableShadowLine = 1;
}

// --- data -----------------------------------------------------------------------------

cDipData::cDipData() { reset(); }

cDipData::~cDipData() = default;

void cDipData::reset() {
    std::memset(mDipSw, 0, sizeof(mDipSw));
    std::memcpy(mDipParam, kDipParamDefaults, sizeof(mDipParam));
    mRoomName = ZrString("aTitle");
    mForcePlayCharId = -1;
    mForceCostume = mForceCostume_r = mForceCostume_k = mForceCostume_y = mForceCostume_m = 0;
    mResultKaedric = mResultDebugBack = mResultRavik = false;
    mNoController = false;
    mForceWeather = -1;
    mForceLocale = 6;
    mForcePlayModeId = -1;
    mCtrl_VibrationOff = false;
    mChangePlatFormType = -1;
    mForceModeQMH = false;
    mDifficulty = -1;
    mTitleBackIndex = -1;
    mForceCong = mForceHelp = mBlueOrbNoneStart = false;
    mPlayer_DaemarTrgGauge = -1;
    mPlayerSE_AutoTableIndex = -1;
    mPlayer_SuperMode = false;
    mSolen_LongGrabLv = -1;
    mSolen_ColorChangeDaemarColorEnable = false;
    mSolen_ColorChangeDaemarColor = ZrVector4{0.6147f, 0.68f, 0.0f, 1.0f};
    mKaedric_StopConcent = false;
    mKaedric_SetConcent = -1.0f;
    mKaedric_SSwordLv = mKaedric_ActionLv = -1;
    mKaedric_Vision = false;
    mKaedric_VisionFrame = 30;
    mCloth_TinyOn = mCloth_TinyWeightOn = true;
    mMeriel_HystelicLine = 0;
    mMeriel_WireShotLv = -1;
    mMeriel_TwoHandLv1 = false;
    mShaderColect = mPl_rec_play = mPl_play = mNoSave = mInstallingMission1 = mInstallingAll = false;
    mPl_StickKindSwap = mPl_TurnTargetFlag = true;
    mBattle = false;
    mCollectShader = false;
    mCollectShaderTimer = 0;
    mForceResultRank = -1;
    mForceCountry = 0;
    // The position hold's point and counter belong to the main system's frame.
}

int32_t cDipData::getForceCostume(int32_t charId) const {
    switch (charId) {
        case 0: return mForceCostume_r;
        case 2: return mForceCostume_k;
        case 3: return mForceCostume_y;
        case 4: return mForceCostume_m;
        default: return mForceCostume;
    }
}

void cDipData::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    auto add = [&](const char* name, uint16_t type, void* member) { list->addField(name, type, 0, this, member); };
    list->addField("mDipSw", P::TYPE_BOOL, P::ATTR_ARRAY, this, mDipSw, SWITCH_NUM);
    list->addField("mDipParam", P::TYPE_S32, P::ATTR_ARRAY, this, mDipParam, PARAM_NUM);
    add("mRoomName", P::TYPE_STRING, &mRoomName);
    add("mForcePlayCharId", P::TYPE_S32, &mForcePlayCharId);
    add("mForceCostume", P::TYPE_S32, &mForceCostume);
    add("mForceCostume_r", P::TYPE_S32, &mForceCostume_r);
    add("mForceCostume_k", P::TYPE_S32, &mForceCostume_k);
    add("mForceCostume_y", P::TYPE_S32, &mForceCostume_y);
    add("mForceCostume_m", P::TYPE_S32, &mForceCostume_m);
    add("mForceResultRank", P::TYPE_S32, &mForceResultRank);
    add("mNoController", P::TYPE_BOOL, &mNoController);
    add("mResultKaedric", P::TYPE_BOOL, &mResultKaedric);
    add("mResultDebugBack", P::TYPE_BOOL, &mResultDebugBack);
    add("mResultRavik", P::TYPE_BOOL, &mResultRavik);
    add("mForceWeather", P::TYPE_S32, &mForceWeather);
    add("mForceLocale", P::TYPE_S32, &mForceLocale);
    add("mForceCong", P::TYPE_BOOL, &mForceCong);
    add("mForceHelp", P::TYPE_BOOL, &mForceHelp);
    add("mCollectShader", P::TYPE_BOOL, &mCollectShader);
    add("mCollectShaderTimer", P::TYPE_S32, &mCollectShaderTimer);
    add("mForcePlayModeId", P::TYPE_S32, &mForcePlayModeId);
    add("mCtrl_VibrationOff", P::TYPE_BOOL, &mCtrl_VibrationOff);
    add("mChangePlatFormType", P::TYPE_S32, &mChangePlatFormType);
    add("mForceModeQMH", P::TYPE_BOOL, &mForceModeQMH);
    add("mDifficulty", P::TYPE_S32, &mDifficulty);
    add("mBattle", P::TYPE_BOOL, &mBattle);
    add("mTitleBackIndex", P::TYPE_S8, &mTitleBackIndex);
    // Listed a second time, as the debug pages show them.
    add("mForceCong", P::TYPE_BOOL, &mForceCong);
    add("mForceHelp", P::TYPE_BOOL, &mForceHelp);
    add("mBlueOrbNoneStart", P::TYPE_BOOL, &mBlueOrbNoneStart);
    add("mPlayer_DaemarTrgGauge", P::TYPE_S16, &mPlayer_DaemarTrgGauge);
    add("mPlayerSE_AutoTableIndex", P::TYPE_S16, &mPlayerSE_AutoTableIndex);
    add("mPlayer_SuperMode", P::TYPE_BOOL, &mPlayer_SuperMode);
    add("mSolen_LongGrabLv", P::TYPE_S8, &mSolen_LongGrabLv);
    add("mSolen_ColorChangeDaemarColorEnable", P::TYPE_BOOL, &mSolen_ColorChangeDaemarColorEnable);
    add("mSolen_ColorChangeDaemarColor", P::TYPE_VECTOR4, &mSolen_ColorChangeDaemarColor);
    add("mKaedric_StopConcent", P::TYPE_BOOL, &mKaedric_StopConcent);
    add("mKaedric_SetConcent", P::TYPE_F32, &mKaedric_SetConcent);
    add("mKaedric_SSwordLv", P::TYPE_S8, &mKaedric_SSwordLv);
    add("mKaedric_ActionLv", P::TYPE_S8, &mKaedric_ActionLv);
    add("mKaedric_Vision", P::TYPE_BOOL, &mKaedric_Vision);
    add("mKaedric_VisionFrame", P::TYPE_S16, &mKaedric_VisionFrame);
    add("mMeriel_HystelicLine", P::TYPE_S8, &mMeriel_HystelicLine);
    add("mMeriel_WireShotLv", P::TYPE_S8, &mMeriel_WireShotLv);
    add("mMeriel_TwoHandLv1", P::TYPE_BOOL, &mMeriel_TwoHandLv1);
    add("mShaderColect", P::TYPE_BOOL, &mShaderColect);
    add("mPl_rec_play", P::TYPE_BOOL, &mPl_rec_play);
    add("mPl_play", P::TYPE_BOOL, &mPl_play);
    add("mNoSave", P::TYPE_BOOL, &mNoSave);
    add("mInstallingMission1", P::TYPE_BOOL, &mInstallingMission1);
    add("mInstallingAll", P::TYPE_BOOL, &mInstallingAll);
}

// --- system ----------------------------------------------------------------------------

sDip::sDip() { spInstance = this; }

sDip::~sDip() {
    if (spInstance == this) spInstance = nullptr;
}

bool sDip::setSwitch(uint32_t n, bool on) {
    if (n >= cDipData::SWITCH_NUM) {
        ++mRefusedNum;
        return false;
    }
    mData.mDipSw[n] = on;
    return true;
}

bool sDip::setParam(uint32_t n, int32_t value) {
    if (n >= cDipData::PARAM_NUM) {
        ++mRefusedNum;
        return false;
    }
    mData.mDipParam[n] = value;
    return true;
}

void sDip::resetData() {
    mData.reset();
    mDataResetRequest = false;
}

void sDip::move() {
    mStarted = true;
    applySwitches();
    if (mDataResetRequest) {
        mData.reset();
        mDataResetRequest = false;
    }
}

void sDip::applySwitches() {
    bool* sw = mData.mDipSw;
    // The stable shadow: switch 1 hides it, else switch 0 shows it; with both off it stays.
    if (sUnit* units = sUnit::getInstance(); units && kDipStableShadowLine < units->getLineNum()) {
        for (cUnit* u = units->getLine(kDipStableShadowLine).mpHead; u; u = u->mpNext) {
            if (std::strcmp(u->getDTI()->getName(), "uStableShadow") != 0) continue;
            if (sw[1]) {
                u->setFlag(cUnit::BE_DRAW, false);
            } else if (sw[0]) {
                u->setFlag(cUnit::BE_DRAW, true);
            }
            break;
        }
    }
    if (sw[57]) {
        sw[57] = false;
        if (sUnit* units = sUnit::getInstance()) {
            units->killLine(15);
            units->killLine(16);
        }
    }
    if (sw[144]) {
        sw[144] = false;
        if (sMediator* hub = sMediator::getInstance()) hub->releaseFade();
    }
    // Switch 195's grey dummy colour waits for the scene system's dummy colour.
}
