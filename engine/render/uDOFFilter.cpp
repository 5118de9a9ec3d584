#include "engine/render/uDOFFilter.h"

ZR_DTI_DEFINE(uDOFFilter, uFilter, 0)
