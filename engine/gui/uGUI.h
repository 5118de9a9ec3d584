#pragma once
// The GUI unit: plays one GUI layout resource in 2-D or 3-D. So far the units'
// classes and type records (the base `uGUI`, the scheduler-driven
// `uGUIScheduler`, the subtitle unit `uGUISubtitles` with its `Subtitles`
// records), the GUI flag word with its property accessors, and the per-frame
// step that drops the chain of one-frame instances; layouts, flows and drawing
// come with the GUI unit itself.
//
// Threads: the game thread.

#include "engine/app/uCoord.h"

#include <cstdint>

class cGUIInstance;

class uGUI : public uCoord {
    ZR_DTI_DECLARE(uGUI)

    /// Bits of `mGUIFlag`.
    enum Flag : uint32_t {
        FLAG_WAIT = 1u << 1,
        FLAG_VIRTUAL_SCREEN = 1u << 2,
        FLAG_USE_VIEW_INSTANCE = 1u << 3,
        FLAG_DRAW_STENCIL = 1u << 4,
        FLAG_MANUAL_3D_PRIORITY = 1u << 20,
    };

    /// Frees the chain of one-frame instances that is still held.
    ~uGUI() override;

    /// The unit's entries, then group "GUI": "Wait", "VirtualScreen", "UseViewInstance",
    /// "DrawStencil", "Manual3DPriority" (set only), "StencilRef" and "ScreenLayer" (read).
    void createProperty(ZrPropertyList* list) override;
    /// Deletes the root of the frame's chain of one-frame instances (the instances that
    /// immediate message requests made this frame hang below it) and clears the chain.
    void move() override;

    uint32_t mGUIFlag = 0;
    uint8_t mStencilRef = 0;
    uint32_t mScreenLayer = 0;
    cGUIInstance* mpOneFrameHead = nullptr; ///< root of the one-frame chain (owned)
    cGUIInstance* mpOneFrameTail = nullptr;
};

class uGUIScheduler : public uGUI {
    ZR_DTI_DECLARE(uGUIScheduler)
};

class uGUISubtitles : public uGUI {
    ZR_DTI_DECLARE(uGUISubtitles)

    /// One subtitle record.
    class Subtitles : public ZrObject {
        ZR_DTI_DECLARE(Subtitles)

        /// "IndexName" (read).
        void createProperty(ZrPropertyList* list) override;

        char mIndexName[64] = {};
    };

    /// The GUI unit's entries, then "MessageResourcePath" (read).
    void createProperty(ZrPropertyList* list) override;

    char mMessageResourcePath[64] = {};
};
