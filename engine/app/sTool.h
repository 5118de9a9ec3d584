#pragma once
// The tool system: the system menu and text output of `sToolBase`; the game's
// own is `sKaldoTool`. The trace console and the performance overlay are not
// built yet.

#include "engine/app/sToolBase.h"

#include <cstdint>

class sTool : public sToolBase {
    ZR_DTI_DECLARE(sTool)

    /// Keeps the size of the menu work area (bytes) and publishes the instance.
    explicit sTool(uint32_t workSize = 65536);
    ~sTool() override;

    /// The one instance, or null.
    [[nodiscard]] static sTool* getInstance() { return spInstance; }

    /// The start of a frame: nothing to do.
    virtual void beginFrame();
    /// The per-frame step: the menu (sToolBase).
    void move() override;
    /// Adds the tool's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

    uint32_t mWorkSize = 0;

private:
    static sTool* spInstance;
};
