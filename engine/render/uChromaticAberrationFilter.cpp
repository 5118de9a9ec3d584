#include "engine/render/uChromaticAberrationFilter.h"

ZR_DTI_DEFINE(uChromaticAberrationFilter, uFilter, 0)
