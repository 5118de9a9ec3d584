// The hub's flags that room scripts write for the HUD, the save and the characters.

#include "game/main/sMediator.h"

void sMediator::setCharaFlagBit(int32_t charId, uint32_t bit, bool on) {
    if (charId < 0 || charId >= static_cast<int32_t>(CHARA_FLAG_NUM)) return;
    const uint32_t mask = 1u << (bit % 32);
    lock();
    if (on) mCharaFlagBits[charId] |= mask;
    else mCharaFlagBits[charId] &= ~mask;
    unlock();
}

bool sMediator::isCharaFlagBit(int32_t charId, uint32_t bit) const {
    if (charId < 0 || charId >= static_cast<int32_t>(CHARA_FLAG_NUM)) return false;
    return (mCharaFlagBits[charId] & (1u << (bit % 32))) != 0;
}
