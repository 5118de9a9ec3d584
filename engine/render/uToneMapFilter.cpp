#include "engine/render/uToneMapFilter.h"

ZR_DTI_DEFINE(uToneMapFilter, uFilter, 0)
