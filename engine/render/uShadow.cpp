#include "engine/render/uShadow.h"

ZR_DTI_DEFINE_ABSTRACT(uShadow, cUnit, 0)
