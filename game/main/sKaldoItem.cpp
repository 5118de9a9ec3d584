#include "game/main/sKaldoItem.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sKaldoItem, cSystem, 0)

sKaldoItem* sKaldoItem::spInstance = nullptr;

sKaldoItem::sKaldoItem() {
    spInstance = this;
    ZR_STAND_IN("sKaldoItem::sKaldoItem");
}

sKaldoItem::~sKaldoItem() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoItem::move() {
    ZR_STAND_IN("sKaldoItem::move");
}

void sKaldoItem::clear() {
    ZR_STAND_IN("sKaldoItem::clear");
}
