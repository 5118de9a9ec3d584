#include "engine/render/uImagePlaneFilter.h"

ZR_DTI_DEFINE(uImagePlaneFilter, uFilter, 0)
