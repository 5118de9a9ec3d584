#include "game/main/sAchievement.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sAchievement, cSystem, 0)

sAchievement* sAchievement::spInstance = nullptr;

sAchievement::sAchievement() {
    spInstance = this;
    ZR_STAND_IN("sAchievement::sAchievement");
}

sAchievement::~sAchievement() {
    if (spInstance == this) spInstance = nullptr;
}

void sAchievement::start() {
    ZR_STAND_IN("sAchievement::start");
}

void sAchievement::move() {
    ZR_STAND_IN("sAchievement::move");
}

void sAchievement::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sAchievement::createMenu");
}

void sAchievement::unlock(uint32_t) { ZR_STAND_IN("sAchievement::unlock"); }
