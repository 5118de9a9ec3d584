#pragma once
// The GPU particle system: one instance.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sGpuParticle : public cSystem {
    ZR_DTI_DECLARE(sGpuParticle)

    /// Keeps the two buffer sizes and publishes the instance.
    sGpuParticle(uint32_t vertexSize = 3145728, uint32_t indexSize = 1048576);
    ~sGpuParticle() override;

    /// The one instance, or null.
    [[nodiscard]] static sGpuParticle* getInstance() { return spInstance; }

    /// The start of a frame: no work yet.
    void beginFrame();

    /// The per-frame step: no work yet.
    void move() override;

    /// The end of a frame: no work yet.
    void endFrame();

    /// Releases what the system holds: nothing yet.
    void clear() override;

    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

    uint32_t mVertexSize = 0;
    uint32_t mIndexSize = 0;
    /// The four buffer sizes asked for, in bytes.
    uint32_t mRequestSize[4] = {};

private:
    static sGpuParticle* spInstance;
};
