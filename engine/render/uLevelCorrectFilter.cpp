#include "engine/render/uLevelCorrectFilter.h"

ZR_DTI_DEFINE(uLevelCorrectFilter, uFilter, 0)
