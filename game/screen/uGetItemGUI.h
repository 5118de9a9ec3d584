#pragma once
// The item-get notice: shows the item just obtained until the player closes it.
// `uGetItemGoldGUI` is the same notice turned into the gold-orb prompt.
//
//   auto* notice = new uGetItemGUI(kind);   // then on move line 26
//   if (notice->isEnd()) notice->die();
//
// Stands in for the full screen, which comes with the GUI screens: the frozen
// scene, the item's camera and schedule and the caption layout are not built,
// so the main phase runs from the first frame and its wait for the schedule's
// frame 50 is the countdown alone. The item notice ends once closed (the
// decide of the full screen); the gold prompt runs in `moveEnd`.
//
// The routine bytes of `mRno` hold the state: byte 1 the sub-step of the main
// phase (0 camera on, 1 schedule started, 2 wait, 3 `moveEnd` every frame,
// 4 ended), byte 2 the prompt state of the gold notice.

#include "game/screen/uGUI_MenuBase.h"

#include <cstdint>

class uGetItemGUI : public uGUI_MenuBase {
    ZR_DTI_DECLARE(uGetItemGUI)

    static constexpr uint32_t LINE = 26;
    static constexpr int32_t KIND_GOLD_ORB = 7;
    /// The sub-steps of the main phase.
    enum SubStep : uint8_t { SUB_CAMERA = 0, SUB_START = 1, SUB_WAIT = 2, SUB_END = 3, SUB_DONE = 4 };

    /// A notice of item kind `kind` (0..26, the item table's rows).
    explicit uGetItemGUI(int32_t kind = 0) : mItemKind(kind) {}

    /// The main phase (`moveMain`) each frame.
    void move() override { moveMain(); }
    /// By the sub-step: 0 and 1 go on, 2 counts `mWaitTimer` down by the frame delta and goes
    /// on once it is no longer above 0, 3 runs `moveEnd`.
    void moveMain() override;
    [[nodiscard]] bool isEnd() override { return m_isEndFlg; }
    /// The player's confirm: the notice has finished.
    void close() { m_isEndFlg = true; }

    [[nodiscard]] uint8_t getSubStep() const { return uint8_t(mRno >> 8); }
    void setSubStep(uint8_t sub) { mRno = (mRno & ~0xFF00u) | (uint32_t(sub) << 8); }
    [[nodiscard]] uint8_t getPromptState() const { return uint8_t(mRno >> 16); }
    void setPromptState(uint8_t state) { mRno = (mRno & ~0xFF0000u) | (uint32_t(state) << 16); }
    /// The frame delta of rate group 1; 1 without the work-rate system.
    [[nodiscard]] static float getFrameDelta();

    float mWaitTimer = 0.0f; ///< countdown in frames
    int32_t mItemKind = 0;   ///< the item kind shown
};
