#include "engine/render/uToneMapControl.h"

ZR_DTI_DEFINE(uToneMapControl, uFilter, 0)
