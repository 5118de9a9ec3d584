#pragma once
// The development switch board, in the least form the save system needs so
// far: the 200 numbered switches `mDipSw` and the forced costumes. Every
// switch is off and every override neutral by default, so the game behaves as
// shipped. The rest of the board (parameters, named overrides, the per-frame
// switch steps) comes with the debug-switch system itself.
//
// Threads: game thread.

#include "engine/app/cSystem.h"

#include <cstdint>

/// The switches and override values of `sDip`.
class cDipData : public ZrObject {
    ZR_DTI_DECLARE(cDipData)

    static constexpr uint32_t DIP_SW_NUM = 200;

    cDipData() { reset(); }
    /// Every switch off, every override neutral.
    void reset();

    /// The forced costume of a character: id 0 `mForceCostume_r`, 2 `mForceCostume_k`,
    /// 3 `mForceCostume_y`, 4 `mForceCostume_m`, any other id `mForceCostume`; 0 is none.
    [[nodiscard]] int32_t getForceCostume(int32_t charId) const;

    bool mDipSw[DIP_SW_NUM] = {};
    int32_t mForceCostume = 0;
    int32_t mForceCostume_r = 0;
    int32_t mForceCostume_k = 0;
    int32_t mForceCostume_y = 0;
    int32_t mForceCostume_m = 0;
};

class sDip : public cSystem {
    ZR_DTI_DECLARE(sDip)

    sDip();
    ~sDip() override;

    [[nodiscard]] static sDip* getInstance() { return spInstance; }
    /// Switch `n` of the live board; false without a board or for `n` past the last switch.
    [[nodiscard]] static bool isSwitchOn(uint32_t n) {
        return spInstance && n < cDipData::DIP_SW_NUM && spInstance->mData.mDipSw[n];
    }

    cDipData mData;

private:
    static sDip* spInstance;
};
