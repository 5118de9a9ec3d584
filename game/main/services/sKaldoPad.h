#pragma once
// The game's pad system: the engine's pad system with the game's two pad
// views, 0 the user's pad and 1 the debug pad.
//
// Stands in for the full system, which comes with the game services: the
// class, its type record, the pad views' button masks and sticks, and the
// calls the game's main system makes, each logged once
// (engine/core/ZrStandIn.h). The views are not filled from the pads yet.

#include "engine/app/sPad.h"
#include "engine/core/ZrObject.h"

#include <cstdint>

class sKaldoPad : public sPad {
    ZR_DTI_DECLARE(sKaldoPad)

    /// One pad view.
    class cPadInfo : public ZrObject {
        ZR_DTI_DECLARE(cPadInfo)

        enum Stick : uint32_t { LEFT = 0, RIGHT = 1 };
        struct Buttons {
            uint32_t on = 0;  ///< held
            uint32_t trg = 0; ///< pressed this frame
            uint32_t rel = 0; ///< released this frame
            uint32_t rep = 0; ///< pressed this frame or repeated
        };
        struct Analog {
            float x = 0.0f; ///< -1 to 1
            float y = 0.0f;
        };
        Buttons mBtn;
        Analog mAnlg[2];
    };

    sKaldoPad();
    ~sKaldoPad() override;

    /// The view of the pad the player uses.
    [[nodiscard]] int32_t getActivePad() const { return 0; }

    /// The per-frame step: the engine pads' move.
    void move() override;
    /// Releases what the system holds: nothing yet.
    void clear() override;
    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

    cPadInfo mPadInfo[2];
};
