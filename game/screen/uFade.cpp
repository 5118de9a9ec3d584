#include "game/screen/uFade.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(uFade, cUnit, 0)

uFade::uFade(uint8_t kind, float frames) : mKind(kind), mFrames(frames == 0.0f ? 60.0f : frames) {
    ZR_STAND_IN("uFade::uFade");
}

uFade::~uFade() = default;
