#include "engine/render/uFog.h"

ZR_DTI_DEFINE_ABSTRACT(uFog, cUnit, 0)
