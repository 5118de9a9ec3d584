#include "engine/render/uNoiseFogFilter.h"

ZR_DTI_DEFINE(uNoiseFogFilter, uFilter, 0)
