#pragma once
// The developers' empty view: every unit gone, a grey clear colour and a free
// camera (`uFreeCamera`) in viewport 0 on move line 23.
//
// `aGrid` has no parent area, so requesting it replaces the whole live chain,
// the root included. `aKaldoGrid` ("Grid", below the root) and `aGameGrid`
// ("Grid", below the game area) are the same view at those places.
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"

#include <cstdint>

class uFreeCamera;

class aGrid : public cArea {
    ZR_DTI_DECLARE(aGrid)

    static constexpr uint32_t CAMERA_LINE = 23;
    static constexpr uint32_t CLEAR_COLOR = 0xFF404040u;

    aGrid() = default;
    /// Every unit asked to die.
    ~aGrid() override;

    /// Every unit asked to die, the grey clear colour, and the free camera shown full
    /// screen in viewport 0.
    void start() override;
    /// Takes the free camera out of viewport 0 and off its line, and destroys it.
    void leave() override;
    ZrDTI* getParentDTI() override { return &cArea::DTI; }

    uFreeCamera* mpCamera = nullptr;
};

class aKaldoGrid : public aGrid {
    ZR_DTI_DECLARE(aKaldoGrid)

    ZrDTI* getParentDTI() override;
    const char* getName() override { return "Grid"; }
};

class aGameGrid : public aGrid {
    ZR_DTI_DECLARE(aGameGrid)

    ZrDTI* getParentDTI() override;
    const char* getName() override { return "Grid"; }
};
