#include "engine/render/uSpotShadow.h"

ZR_DTI_DEFINE(uSpotShadow, uShadow, 0)
