#include "engine/render/uTangentBlurFilter.h"

ZR_DTI_DEFINE(uTangentBlurFilter, uFilter, 0)
