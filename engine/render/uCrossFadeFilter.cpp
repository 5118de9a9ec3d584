#include "engine/render/uCrossFadeFilter.h"

ZR_DTI_DEFINE(uCrossFadeFilter, uFilter, 0)
