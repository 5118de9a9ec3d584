#pragma once
// The blend-mode table: one parameter key per blend mode 0-33 (modes 17-33 are
// the second bank, mode m + 17). The low 12 bits of a key name the draw
// context's parameter whose value is the blend-state object of that mode; the
// high 20 bits are the hash of the parameter's name in the shader package,
// which the package supplies (0 here).

#include "engine/core/ZrObject.h"
#include "engine/render/prim/nPrim.h"

#include <cstdint>

class cBlendState : public ZrObject {
    ZR_DTI_DECLARE(cBlendState)

    /// Fills the 34 keys.
    cBlendState();
    ~cBlendState() override = default;

    /// The key of blend mode `mode`; modes above 33 use mode 1's.
    [[nodiscard]] uint32_t getKey(uint32_t mode) const { return mKey[mode < nPrim::BLEND_MODE_NUM ? mode : 1]; }

    uint32_t mKey[nPrim::BLEND_MODE_NUM] = {};
};
