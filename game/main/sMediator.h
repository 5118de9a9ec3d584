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
