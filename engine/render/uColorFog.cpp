#include "engine/render/uColorFog.h"

ZR_DTI_DEFINE(uColorFog, uFog, 0)
