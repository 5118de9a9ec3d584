#include "engine/render/uColorCorrectFilter.h"

ZR_DTI_DEFINE(uColorCorrectFilter::Corrector, ZrObject, 0)
ZR_DTI_DEFINE(uColorCorrectFilter, uFilter, 0)
