#include "engine/render/uLightScatteringFilter.h"

ZR_DTI_DEFINE(uLightScatteringFilter, uFilter, ZrDTI::FLAG_HIDDEN)
