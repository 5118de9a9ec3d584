#include "engine/render/uTVNoiseFilter.h"

ZR_DTI_DEFINE(uTVNoiseFilter, uFilter, 0)
