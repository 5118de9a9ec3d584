#include "game/main/sLockOnTargetMgr.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sLockOnTargetMgr, cSystem, 0)

sLockOnTargetMgr* sLockOnTargetMgr::spInstance = nullptr;

sLockOnTargetMgr::sLockOnTargetMgr() {
    spInstance = this;
    ZR_STAND_IN("sLockOnTargetMgr::sLockOnTargetMgr");
}

sLockOnTargetMgr::~sLockOnTargetMgr() {
    if (spInstance == this) spInstance = nullptr;
}
