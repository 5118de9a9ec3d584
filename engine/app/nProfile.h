#pragma once
// Unit profiling displays. `nProfile::UnitProfileDisp3D` writes next to each
// profiled unit in the 3D view how long its profiled phases took in the last
// frame ("name 1.23ms[md]"), coloured by two thresholds (warning and danger
// starts, in ms) and filtered by a mode: 0 off, 1 danger only, 2 warning and
// danger, 3 all, 4 all and below the lower limit too. The tool base system
// owns one and draws it every frame.
//
// `SpecChecker`, its `ProfileData` record and `SchedulerFpsChecker` are the data
// of a frame-rate checker driven by a schedule: registered, made by name and
// edited through their property lists, with no behaviour of their own yet.
//
// Threads: the game thread (the renderer's frame calls draw).

#include "engine/core/ZrArray.h"
#include "engine/core/ZrCollisionUtil.h"
#include "engine/core/ZrObject.h"

#include <cstddef>
#include <cstdint>

class cDraw;
class cUnit;

namespace nProfile {

class UnitProfileDisp3D : public ZrObject {
    ZR_DTI_DECLARE(UnitProfileDisp3D)

    struct FontSize {
        int32_t w, h;
    };

    /// Labels `uCoord` units in mode 2, thresholds 2 and 3 ms.
    UnitProfileDisp3D();

    /// The display settings, the threshold ranges ("Normal(ms)", "Warning(ms)",
    /// "Danger(ms)" as start and width), "DispUnit" and the colour and system pages.
    void createProperty(ZrPropertyList* list) override;

    /// Labels the units of every line in use; nothing in mode 0.
    void draw(uint32_t kind, cDraw* context);
    /// Labels the units of one line (display kind 1 draws; others only walk).
    void drawLine(uint32_t line, uint32_t kind, cDraw* context);

    /// The label colour of a unit that took `ms` in the current mode; false when the
    /// unit gets no label (below the lower limit outside mode 4, or below the mode's range).
    bool selectColor(float ms, uint32_t* color) const;
    /// The label: "%s %2.2fms", with "[msad]" letters of the switches on unless all four are.
    static void formatLabel(char* out, size_t size, const char* name, float ms, const bool (&switches)[4]);

    ZrCollisionUtil::ZrDtiObject mDispUnitDTI;
    uint32_t mMode = 2;
    bool mBigFont = false;
    bool mUseDtiName = false;
    FontSize mFontSize{6, 12};
    float mLowerLimit = 0.01f;
    float mDispUnitTime3DWarningAreaMin = 2.0f;
    float mDispUnitTime3DDangerAreaMin = 3.0f;
    // White, yellow and crimson, opaque: with alpha 0 the text output would draw only
    // the black outline of each glyph and the colours would never show.
    uint32_t mDispUnitTime3DNormalColor = 0xFFFFFFFFu;
    uint32_t mDispUnitTime3DWarningColor = 0xFF00FFFFu;
    uint32_t mDispUnitTime3DDangerColor = 0xFF3C14DCu;
};

/// The data of a frame-rate check: reserved records and those past the reserve.
class SpecChecker : public ZrObject {
    ZR_DTI_DECLARE(SpecChecker)

    /// One frame's counters.
    class ProfileData : public ZrObject {
        ZR_DTI_DECLARE(ProfileData)
        void createProperty(ZrPropertyList* list) override;
        int64_t mPeformanceCounterCPU = 0;
        int64_t mPeformanceCounterGPU = 0;
        uint32_t mFrameCounter = 0;
    };

    SpecChecker();
    /// Deletes the reserved records.
    ~SpecChecker() override;
    SpecChecker(const SpecChecker&) = delete;
    SpecChecker& operator=(const SpecChecker&) = delete;

    void createProperty(ZrPropertyList* list) override;
    /// Replaces the reserve with `count` new records (none for 0); false when refused.
    bool reserve(uint32_t count);
    [[nodiscard]] ProfileData* getReserved(uint32_t index) const {
        return index < mReserveNum ? &mpReserve[index] : nullptr;
    }
    [[nodiscard]] uint32_t getReserveNum() const { return mReserveNum; }

    ZrArray mOverBufferProfileArray; ///< owns its records
    uint32_t mNowUseFrameIndex = 0;
    bool mFlgAutoFrameChange = true;
    int64_t mBeforePeformanceCount = 0;
    float mAutoFrameChangeWaitSecond = 3.0f;
    bool mFlgAnalyzing = false;
    int64_t mAnalyzeStartPeformanceCountCPU = 0;

private:
    ProfileData* mpReserve = nullptr;
    uint32_t mReserveNum = 0;
};

/// A frame-rate check run by a schedule; its text sits at the bottom middle of the screen.
class SchedulerFpsChecker : public SpecChecker {
    ZR_DTI_DECLARE(SchedulerFpsChecker)

    SchedulerFpsChecker();
    void createProperty(ZrPropertyList* list) override;

    uint32_t mPhase = 0;
    cUnit* mpSpecCheckUnit = nullptr;
    float mIntervalSecond = 3.0f;
    bool mFlag0 = true;
    int32_t mTextX = 0; ///< half the renderer's screen width (0 without a renderer)
    int32_t mTextY = 0; ///< the screen height minus 36 (0 without a renderer)
    bool mFlag1 = false;
};

} // namespace nProfile
