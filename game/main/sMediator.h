#pragma once
// The game-state hub, as far as the frame needs it so far: the graphics
// options it registers as user settings ("TextureResolution", "Quality",
// "FrameRate") and the frame-rate and frame-wait requests it hands to the main
// system before each frame's timing step.
//
// Threads: game thread.

#include "engine/app/cSystem.h"

#include <cstdint>

class sMediator : public cSystem {
    ZR_DTI_DECLARE(sMediator)

    /// Registers the graphics options with the application (when it exists) and asks for
    /// the frame rate of the default "FrameRate" option.
    sMediator();
    ~sMediator() override;

    [[nodiscard]] static sMediator* getInstance() { return spInstance; }

    /// Records a request for `rate` nominal frames per second. True when it is recorded or
    /// the same rate is already pending; false when another rate is pending (the first
    /// request wins until applied).
    bool requestFrameRate(float rate);
    /// Records a request for the main system's fixed-step mode, unless one is pending and
    /// `force` is false. True when the pending value equals `on`.
    bool requestFrameWait(bool on, bool force);
    /// Pre-frame steps: hand a pending request to the main system's `mFps` and `mFrameWait`.
    void applyFrameRate();
    void applyFrameWait();

    /// The "FrameRate" option: 1 or 2 (anything else stores 2); every change asks for 60
    /// frames per second in fixed steps.
    [[nodiscard]] int32_t getFrameRateOption() const { return mOptFrameRate; }
    void setFrameRateOption(int32_t value);

    // --- What the save system reads and writes of the hub ------------------------------
    // Least forms of the hub's orb, turbo, save-request, achievement-copy, move-line and
    // carried-parameter members; the hub's own groups complete them.

    /// The player parameters carried between rooms; so far the hit-point and gauge values
    /// that a reset takes from the save data.
    class cPlParamSave : public ZrObject {
        ZR_DTI_DECLARE(cPlParamSave)

        /// Hit points (maximum and current) from the save's `mPlHpMax`, the gauge maximum
        /// from `mPlDaemarMax`, the gauge value 3000; without save data 6000 and 3000.
        void reset();

        float mPlHitPointMax = 0.0f;
        float mPlHitPointNow = 0.0f;
        float mPlDaemarTrgMax = 0.0f;
        float mPlDaemarTrgNow = 0.0f;
    };

    /// Move-line pause state kept for the menus that stop the game.
    struct LinePause {
        static constexpr uint32_t LINE_NUM = 32;
        bool mPaused = false;
        bool mPauseBit[LINE_NUM] = {};  ///< saved pause bits (0x2), per line
        bool mSecondBit[LINE_NUM] = {}; ///< saved second line flags (0x4), per line
        bool mRestoreRequest = false;
        LinePause() {
            for (bool& b : mSecondBit) b = true;
        }
    };

    /// Under the lock: `mOrbCount` and `mOrbCount2` = `n`.
    void setOrbCount(int32_t n);
    void setTurboMode(bool on) { mTurboMode = on; }
    /// Turbo mode asked for and not suppressed.
    [[nodiscard]] bool isTurbo() const { return mTurboMode && !mTurboCancel; }
    /// Keeps a copy of the loaded save's achievement bits, under the lock.
    void setAchievementFlag(uint64_t bits);
    [[nodiscard]] uint64_t getAchievementFlag() const { return mAchievementFlag; }
    /// When the restore request is set: clears it and writes the saved pause bit and second
    /// line flag back to every move line 0 to 31 but 17 (the line pausing leaves running).
    void restoreMoveLines();

    cPlParamSave mPlParamSave;
    int32_t mMissionNo = 0;
    int32_t mOrbCount = 0;
    int32_t mOrbCount2 = 0;
    bool mTurboMode = false;
    bool mTurboCancel = false;
    bool mSaveRequest = false;       ///< a save of slot 0 is wanted
    bool mProgressResetFlag = false; ///< progress was cleared while debug switch 191 was on
    LinePause mLinePause;
    uint64_t mAchievementFlag = 0;
    // --- end of the save system's block ------------------------------------------------

    int32_t mOptTextureResolution = 1; ///< 0 to 2
    int32_t mOptQuality = 1;           ///< 0 to 3
    int32_t mOptFrameRate = 2;         ///< 0 to 2

private:
    static uint32_t getFrameRateProperty(void* owner);
    static void setFrameRateProperty(void* owner, uint32_t value);

    bool mbFrameRateRequest = false;
    float mFrameRateRequest = 60.0f;
    bool mbFrameWaitRequest = false;
    bool mFrameWaitRequest = false;

    static sMediator* spInstance;
};
