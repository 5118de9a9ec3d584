#include "game/debug/sKaldoDebug.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sKaldoDebug, cSystem, 0)

sKaldoDebug* sKaldoDebug::spInstance = nullptr;

sKaldoDebug::sKaldoDebug() {
    spInstance = this;
    ZR_STAND_IN("sKaldoDebug::sKaldoDebug");
}

sKaldoDebug::~sKaldoDebug() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoDebug::move() {
    ZR_STAND_IN("sKaldoDebug::move");
}

void sKaldoDebug::clear() {
    ZR_STAND_IN("sKaldoDebug::clear");
}
