#include "game/main/sKaldoPad.h"

ZR_DTI_DEFINE(sKaldoPad, sPad, 0)

sKaldoPad* sKaldoPad::spInstance = nullptr;

sKaldoPad::sKaldoPad() { spInstance = this; }

sKaldoPad::~sKaldoPad() {
    if (spInstance == this) spInstance = nullptr;
}
