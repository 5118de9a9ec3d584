#include "game/screen/uGUI_NowLoading.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(uGUI_NowLoading, cUnit, 0)

uGUI_NowLoading::uGUI_NowLoading(float param) : mParam(param) {
    ZR_STAND_IN("uGUI_NowLoading::uGUI_NowLoading");
}

uGUI_NowLoading::~uGUI_NowLoading() = default;
