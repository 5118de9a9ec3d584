#include "engine/render/uLightScatteringFog.h"

ZR_DTI_DEFINE(uLightScatteringFog, uFog, 0)
