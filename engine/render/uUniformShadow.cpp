#include "engine/render/uUniformShadow.h"

ZR_DTI_DEFINE(uUniformShadow, uShadow, 0)
