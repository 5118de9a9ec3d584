#include "engine/app/sPlatformUtil.h"

ZR_DTI_DEFINE(sPlatformUtil, cSystem, 0)

sPlatformUtil* sPlatformUtil::spInstance = nullptr;

sPlatformUtil::sPlatformUtil() { spInstance = this; }

sPlatformUtil::~sPlatformUtil() {
    if (spInstance == this) spInstance = nullptr;
}

void sPlatformUtil::move() {}
