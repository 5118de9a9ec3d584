#include "game/main/services/sKaldoSound.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sKaldoSound, cSystem, 0)

sKaldoSound* sKaldoSound::spInstance = nullptr;

sKaldoSound::sKaldoSound() {
    spInstance = this;
    ZR_STAND_IN("sKaldoSound::sKaldoSound");
}

sKaldoSound::~sKaldoSound() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoSound::move() {
    ZR_STAND_IN("sKaldoSound::move");
}

void sKaldoSound::clear() {
    ZR_STAND_IN("sKaldoSound::clear");
}
