#include "engine/render/uColorFogFilter.h"

ZR_DTI_DEFINE(uColorFogFilter, uFilter, ZrDTI::FLAG_HIDDEN)
