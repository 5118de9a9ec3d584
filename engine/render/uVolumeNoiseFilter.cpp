#include "engine/render/uVolumeNoiseFilter.h"

ZR_DTI_DEFINE(uVolumeNoiseFilter, uFilter, 0)
