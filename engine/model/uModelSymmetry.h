#pragma once
// A drawable model drawn with the symmetry variant of the per-object state
// and a face-culling state chosen by each material's cull kind, with keys of
// its own (no draw priority, no sort byte in opaque passes) and without the
// subclass hooks, freeze distortion, depth resolve or colour limit.

#include "engine/model/uBaseModel.h"

class uModelSymmetry : public uBaseModel {
    ZR_DTI_DECLARE(uModelSymmetry)

    uModelSymmetry() = default;
    ~uModelSymmetry() override;

    void drawParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                   int32_t planeMask, int32_t shadow) override;
};
