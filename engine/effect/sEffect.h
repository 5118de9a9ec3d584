#pragma once
// The effect system base; the game's own is `sKaldoEffect`.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sEffect : public cSystem {
    ZR_DTI_DECLARE(sEffect)

    /// Publishes the instance.
    sEffect();
    ~sEffect() override;

    /// The one instance, or null.
    [[nodiscard]] static sEffect* getInstance() { return spInstance; }

    /// The start of a frame: no work yet.
    virtual void beginFrame();
    /// The number of cull distances: the engine's fixed count 8 (ZrFixedCount.h).
    virtual uint32_t getCullDistNum();

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

    /// "mCullDist": the eight cull distances, indexed.
    void createProperty(ZrPropertyList* list) override;

    static constexpr uint32_t CULL_DIST_NUM = 8;
    float mCullDist[CULL_DIST_NUM] = {};

private:
    static sEffect* spInstance;
};
