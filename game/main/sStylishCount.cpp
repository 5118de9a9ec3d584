#include "game/main/sStylishCount.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sStylishCount, cSystem, 0)

sStylishCount* sStylishCount::spInstance = nullptr;

sStylishCount::sStylishCount() {
    spInstance = this;
    ZR_STAND_IN("sStylishCount::sStylishCount");
}

sStylishCount::~sStylishCount() {
    if (spInstance == this) spInstance = nullptr;
}
