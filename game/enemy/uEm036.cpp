#include "game/enemy/uEm036.h"

#include "game/main/sMediator.h"

ZR_DTI_DEFINE(uEm036, uEnemy, 0)

uEm036::uEm036() {
    if (sMediator* hub = sMediator::getInstance()) hub->setAltTarget(this);
}

uEm036::~uEm036() {
    sMediator* hub = sMediator::getInstance();
    if (hub && hub->getAltTarget() == this) hub->clearAltTarget();
}
