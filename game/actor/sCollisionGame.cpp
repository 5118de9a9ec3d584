#include "game/actor/sCollisionGame.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sCollisionGame, cSystem, 0)

sCollisionGame* sCollisionGame::spInstance = nullptr;

sCollisionGame::sCollisionGame() {
    spInstance = this;
    ZR_STAND_IN("sCollisionGame::sCollisionGame");
}

sCollisionGame::~sCollisionGame() {
    if (spInstance == this) spInstance = nullptr;
}

void sCollisionGame::clearBodies() {
    ZR_STAND_IN("sCollisionGame::clearBodies");
}

void sCollisionGame::touchPhase() {
    ZR_STAND_IN("sCollisionGame::touchPhase");
}

void sCollisionGame::hitPhase() {
    ZR_STAND_IN("sCollisionGame::hitPhase");
}

void sCollisionGame::updateDebugDisplay() {
    ZR_STAND_IN("sCollisionGame::updateDebugDisplay");
}
