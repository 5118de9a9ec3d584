#include "game/main/services/sKaldoMovie.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sKaldoMovie, cSystem, 0)

sKaldoMovie* sKaldoMovie::spInstance = nullptr;

sKaldoMovie::sKaldoMovie() {
    spInstance = this;
    ZR_STAND_IN("sKaldoMovie::sKaldoMovie");
}

sKaldoMovie::~sKaldoMovie() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoMovie::move() {
    ZR_STAND_IN("sKaldoMovie::move");
}

void sKaldoMovie::clear() {
    ZR_STAND_IN("sKaldoMovie::clear");
}
