#pragma once
// The development switch board: 200 numbered on/off switches, nine numbered
// parameters and named override values (`cDipData`). Code anywhere in the game
// tests a switch by its number or reads a named value; in a normal run all are
// off or neutral, so the game behaves as shipped. Each frame the board acts on
// a few switches itself: 0 and 1 (the stable shadow drawn or not), 57 (one
// frame: kill move lines 15 and 16), 144 (one frame: release the hub's fade).
//
//   if (sDip* dip = sDip::getInstance(); dip && dip->isOn(142)) return nullptr;
//
// Threads: no lock; the switches are plain bytes written by the debug pages and
// the game thread and read from anywhere.

#include "engine/app/cSystem.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

/// The switches and values of the board.
class cDipData : public ZrObject {
    ZR_DTI_DECLARE(cDipData)

    static constexpr uint32_t SWITCH_NUM = 200;
    static constexpr uint32_t PARAM_NUM = 9;

    /// Every member at its default (`reset`).
    cDipData();
    ~cDipData() override;
    void createProperty(ZrPropertyList* list) override;

    /// Every member but the position hold's back to its default; `mRoomName` "aTitle".
    void reset();
    /// The forced costume of a character id: 0, 2, 3 and 4 their own, any other id `mForceCostume`.
    [[nodiscard]] int32_t getForceCostume(int32_t charId) const;

    bool mDipSw[SWITCH_NUM] = {};
    int32_t mDipParam[PARAM_NUM] = {};
    ZrString mRoomName;
    int32_t mForcePlayCharId = -1;
    int32_t mForceCostume = 0;
    int32_t mForceCostume_r = 0;
    int32_t mForceCostume_k = 0;
    int32_t mForceCostume_y = 0;
    int32_t mForceCostume_m = 0;
    bool mResultKaedric = false;
    bool mResultDebugBack = false;
    bool mResultRavik = false;
    bool mNoController = false;
    int32_t mForceWeather = -1;
    int32_t mForceLocale = 6;
    int32_t mForcePlayModeId = -1;
    bool mCtrl_VibrationOff = false;
    int32_t mChangePlatFormType = -1;
    bool mForceModeQMH = false;
    int32_t mDifficulty = -1;
    int8_t mTitleBackIndex = -1;
    bool mForceCong = false;
    bool mForceHelp = false;
    bool mBlueOrbNoneStart = false;
    int16_t mPlayer_DaemarTrgGauge = -1;
    int16_t mPlayerSE_AutoTableIndex = -1;
    bool mPlayer_SuperMode = false;
    int8_t mSolen_LongGrabLv = -1;
    bool mSolen_ColorChangeDaemarColorEnable = false;
    ZrVector4 mSolen_ColorChangeDaemarColor{0.6147f, 0.68f, 0.0f, 1.0f};
    bool mKaedric_StopConcent = false;
    float mKaedric_SetConcent = -1.0f;
    int8_t mKaedric_SSwordLv = -1;
    int8_t mKaedric_ActionLv = -1;
    bool mKaedric_Vision = false;
    int16_t mKaedric_VisionFrame = 30;
    bool mCloth_TinyOn = true;
    bool mCloth_TinyWeightOn = true;
    int8_t mMeriel_HystelicLine = 0;
    int8_t mMeriel_WireShotLv = -1;
    bool mMeriel_TwoHandLv1 = false;
    bool mShaderColect = false;
    bool mPl_rec_play = false;
    bool mPl_play = false;
    bool mNoSave = false;
    bool mInstallingMission1 = false;
    bool mInstallingAll = false;
    bool mPl_StickKindSwap = true;
    bool mPl_TurnTargetFlag = true;
    bool mBattle = false;
    bool mCollectShader = false;
    int32_t mCollectShaderTimer = 0;
    ZrVector4 mPosHold_Pos{0.0f, 0.0f, 0.0f, 0.0f}; ///< kept by the main system's position hold
    int32_t mPosHold_Count = 0;
    int32_t mForceResultRank = -1;
    int32_t mForceCountry = 0;
};

class sDip : public cSystem {
    ZR_DTI_DECLARE(sDip)

    /// Publishes the instance; every switch off, every value at its default.
    sDip();
    ~sDip() override;

    /// The one instance, or null.
    [[nodiscard]] static sDip* getInstance() { return spInstance; }

    /// True when switch `n` is on; false for a number past the board.
    [[nodiscard]] bool isOn(uint32_t n) const { return n < cDipData::SWITCH_NUM && mData.mDipSw[n]; }
    /// Switch `n` of the live board; false without a board or past the last switch.
    [[nodiscard]] static bool isSwitchOn(uint32_t n) { return spInstance && spInstance->isOn(n); }
    /// Sets switch `n`; false (nothing written, counted) for a number past the board.
    bool setSwitch(uint32_t n, bool on);
    /// Parameter `n`, or -1 for a number past the board.
    [[nodiscard]] int32_t getParam(uint32_t n) const { return n < cDipData::PARAM_NUM ? mData.mDipParam[n] : -1; }
    /// Sets parameter `n`; false (nothing written, counted) for a number past the board.
    bool setParam(uint32_t n, int32_t value);
    /// Writes refused for numbers past the board.
    [[nodiscard]] uint32_t getRefusedNum() const { return mRefusedNum; }

    /// Every value back to its default now.
    void resetData();
    /// Asks the next `move` to reset the data.
    void requestReset() { mDataResetRequest = true; }
    /// Once a frame: the switches' actions, then a requested reset.
    void move() override;
    /// The stable shadow, switch 57 and switch 144 (see the file comment).
    void applySwitches();

    cDipData mData;
    bool mDataResetRequest = false;
    bool mStarted = false; ///< set at the first `move`

private:
    uint32_t mRefusedNum = 0;
    static sDip* spInstance;
};
