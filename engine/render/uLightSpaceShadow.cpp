#include "engine/render/uLightSpaceShadow.h"

ZR_DTI_DEFINE(uLightSpaceShadow, uShadow, 0)
