#include "engine/render/uAmbientOcclusionFilter.h"

ZR_DTI_DEFINE(uAmbientOcclusionFilter, uFilter, 0)
