#pragma once
// The HUD manager unit (on move line 25).
//
// So far what the game-state hub and the item system call: the boss gauge opened and
// closed, the second screen unit whose position the hub moves, and the added survival
// time handed to the time display; for room scripts the kill-count screen (opened, closed
// with its tally) and the visibility of the six in-game HUD screens. It keeps what it was
// handed; drawing comes with the HUD screens.

#include "engine/app/cUnit.h"
#include "engine/app/uCoord.h"

#include <cstdint>

class uHUD_GUI_Mgr : public cUnit {
    ZR_DTI_DECLARE(uHUD_GUI_Mgr)

    /// The move line the manager runs on.
    static constexpr uint32_t LINE = 25;

    /// Opens the boss gauge for `boss` with gauge `gaugeId`.
    void openBossHp(cUnit* boss, int32_t gaugeId);
    void closeBossHp();
    /// Hands an added survival time (frames) to the time display.
    void showAddedTime(float frames, int32_t flag);

    cUnit* mpBossHpUnit = nullptr; ///< the boss whose gauge is open, or null
    int32_t mBossHpGauge = -1;
    bool mBossHpOpen = false;
    float mAddedTime = 0.0f;       ///< the last added time shown
    int32_t mAddedTimeFlag = 0;
    uint32_t mAddedTimeNum = 0;    ///< added times shown so far
    uCoord* mpSubScreen = nullptr; ///< the second screen unit (not owned), or null

    // Room scripts: the kill-count screen and the visibility of the in-game HUD screens.
    static constexpr uint32_t HUD_SCREEN_NUM = 6;
    /// Opens the kill-count screen.
    void openKillCount();
    /// The kill-count screen's tally: an open screen closes showing its count.
    void tallyKillCount();
    /// Shows (`on`) or hides each of the six in-game HUD screens.
    void setHudVisible(bool on);

    /// Redraws the player screen from the player's values.
    void refreshPlayerScreen() { ++mPlayerScreenRefreshNum; }

    bool mKillCountOpen = false;
    uint32_t mPlayerScreenRefreshNum = 0;
    uint32_t mKillCountTallyNum = 0; ///< tallies shown so far
    bool mHudVisible[HUD_SCREEN_NUM] = {true, true, true, true, true, true};
};
