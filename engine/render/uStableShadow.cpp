#include "engine/render/uStableShadow.h"

ZR_DTI_DEFINE(uStableShadow, uShadow, 0)
