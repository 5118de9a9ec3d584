#include "game/main/sMediator.h"

void sMediator::setTutorialByte(uint32_t index, uint8_t value) {
    if (index >= TUTORIAL_BYTE_NUM) return;
    lock();
    mTutorial[index] = value;
    unlock();
}

void sMediator::clearTutorialGroups() {
    lock();
    for (uint32_t i = 0; i < 2 * TUTORIAL_GROUP; ++i) mTutorial[i] = 0;
    unlock();
}
