#include "engine/render/uPointShadow.h"

ZR_DTI_DEFINE(uPointShadow, uShadow, 0)
