#include "game/stage/uPlacement.h"

#include "game/data/rPlacement.h"

ZR_DTI_DEFINE(uPlacement, cUnit, 0)

uPlacement::uPlacement(rPlacement* table) : mpPlacement(table) {
    if (mpPlacement) mpPlacement->addRef();
}

uPlacement::~uPlacement() {
    if (mpPlacement) mpPlacement->release();
}
