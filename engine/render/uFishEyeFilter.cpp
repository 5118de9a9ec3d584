#include "engine/render/uFishEyeFilter.h"

ZR_DTI_DEFINE(uFishEyeFilter, uFilter, 0)
