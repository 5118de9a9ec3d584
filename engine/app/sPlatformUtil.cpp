#include "engine/app/sPlatformUtil.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sPlatformUtil, cSystem, 0)

sPlatformUtil* sPlatformUtil::spInstance = nullptr;

sPlatformUtil::sPlatformUtil() {
    spInstance = this;
    ZR_STAND_IN("sPlatformUtil::sPlatformUtil");
}

sPlatformUtil::~sPlatformUtil() {
    if (spInstance == this) spInstance = nullptr;
}

void sPlatformUtil::move() {
    ZR_STAND_IN("sPlatformUtil::move");
}
