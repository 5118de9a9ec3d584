#pragma once
// The tool system: the developer's menu of system pages; the game's own is
// `sKaldoTool`.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sTool : public cSystem {
    ZR_DTI_DECLARE(sTool)

    /// Keeps the size of the menu work area (bytes) and publishes the instance.
    explicit sTool(uint32_t workSize = 65536);
    ~sTool() override;

    /// The one instance, or null.
    [[nodiscard]] static sTool* getInstance() { return spInstance; }

    /// The start of a frame: nothing to do.
    virtual void beginFrame();
    /// The per-frame step: no work yet.
    void move() override;
    /// Adds the tool's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

    uint32_t mWorkSize = 0;

private:
    static sTool* spInstance;
};
