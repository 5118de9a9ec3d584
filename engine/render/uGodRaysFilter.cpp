#include "engine/render/uGodRaysFilter.h"

ZR_DTI_DEFINE(uGodRaysFilter, uFilter, 0)
