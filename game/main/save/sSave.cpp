#include "game/main/save/sSave.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sSave, cSystem, 0)

sSave* sSave::spInstance = nullptr;

sSave::sSave() {
    spInstance = this;
    ZR_STAND_IN("sSave::sSave");
}

sSave::~sSave() {
    if (spInstance == this) spInstance = nullptr;
}

void sSave::move() {
    ZR_STAND_IN("sSave::move");
}

void sSave::setDefaultSubtitles() {
    ZR_STAND_IN("sSave::setDefaultSubtitles");
}

void sSave::forceEnglishVoice() {
    ZR_STAND_IN("sSave::forceEnglishVoice");
}
