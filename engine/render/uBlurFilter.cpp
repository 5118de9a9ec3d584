#include "engine/render/uBlurFilter.h"

ZR_DTI_DEFINE(uBlurFilter, uFilter, 0)
