#include "engine/render/uFilter.h"

ZR_DTI_DEFINE_ABSTRACT(uFilter, cUnit, 0)
