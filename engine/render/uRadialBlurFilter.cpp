#include "engine/render/uRadialBlurFilter.h"

ZR_DTI_DEFINE(uRadialBlurFilter, uFilter, 0)
