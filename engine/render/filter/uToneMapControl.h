#pragma once
// The tone-map control unit as the scene system reads it: the operation that
// writes its tone-map parameters into a draw context. Attaches itself to the
// scene when created and leaves it when destroyed.

#include "engine/render/uFilter.h"

class uToneMapControl : public uFilter {
    ZR_DTI_DECLARE(uToneMapControl)

    uToneMapControl();
    ~uToneMapControl() override;

    /// Category 6, order 0.
    void getDefaultParams(int32_t* category, int32_t* order) override;
    /// Writes the tone-map parameters into `context`. Nothing in the base.
    virtual void applyToneMap(cDraw* context);
};
