#include "engine/render/uHSVFilter.h"

ZR_DTI_DEFINE(uHSVFilter, uFilter, 0)
