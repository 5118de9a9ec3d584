#include "engine/effect/rEffectList.h"

ZR_DTI_DEFINE(rEffectList, cResource, 0)
