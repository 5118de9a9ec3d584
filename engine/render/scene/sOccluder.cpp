#include "engine/render/scene/sOccluder.h"

ZR_DTI_DEFINE(sOccluder, cSystem, 0)

sOccluder* sOccluder::spInstance = nullptr;

sOccluder::sOccluder() { spInstance = this; }

sOccluder::~sOccluder() {
    if (spInstance == this) spInstance = nullptr;
}

void sOccluder::reset() {
    lock();
    mOccluderNum = 0;
    unlock();
}
