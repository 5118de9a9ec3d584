#include "engine/render/uMotionBlurFilter.h"

ZR_DTI_DEFINE(uMotionBlurFilter, uFilter, 0)
