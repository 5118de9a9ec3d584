#include "engine/render/prim/cBlendState.h"

ZR_DTI_DEFINE(cBlendState, ZrObject, 0)

namespace {

/// The parameter index of each blend mode, normal bank then second bank.
constexpr uint16_t kBlendStateIndex[nPrim::BLEND_MODE_NUM] = {
    488, 489, 490, 491, 492, 493, 494, 495, 496, 497, 498, 499, 513, 514, 513, 515, 500,
    501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 516, 517, 516, 518, 519,
};

} // namespace

cBlendState::cBlendState() {
    for (uint32_t m = 0; m < nPrim::BLEND_MODE_NUM; ++m) mKey[m] = kBlendStateIndex[m];
}
