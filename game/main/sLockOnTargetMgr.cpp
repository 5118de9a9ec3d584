#include "game/main/sLockOnTargetMgr.h"

ZR_DTI_DEFINE(sLockOnTargetMgr, cSystem, 0)

sLockOnTargetMgr* sLockOnTargetMgr::spInstance = nullptr;

sLockOnTargetMgr::sLockOnTargetMgr() { spInstance = this; }

sLockOnTargetMgr::~sLockOnTargetMgr() {
    if (spInstance == this) spInstance = nullptr;
}
