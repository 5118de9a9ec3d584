#include "engine/network/sNetwork.h"

#include "engine/core/ZrStandIn.h"
#include "engine/network/nAchievement.h"

ZR_DTI_DEFINE(sNetwork, cSystem, 0)

sNetwork* sNetwork::spInstance = nullptr;

sNetwork::sNetwork() {
    spInstance = this;
    ZR_STAND_IN("sNetwork::sNetwork");
}

sNetwork::~sNetwork() {
    if (spInstance == this) spInstance = nullptr;
}

void sNetwork::move() {
    ZR_STAND_IN("sNetwork::move");
}

void sNetwork::clear() {
    ZR_STAND_IN("sNetwork::clear");
}

void sNetwork::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sNetwork::createMenu");
}

void sNetwork::bootupAchievement() {
    if (!mpAchievement) mpAchievement = std::make_unique<nNetwork::nAchievement::Object>();
}

void sNetwork::shutdownAchievement() { mpAchievement.reset(); }
