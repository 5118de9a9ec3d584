#include "engine/render/uOutlineFilter.h"

ZR_DTI_DEFINE(uOutlineFilter::Detector, ZrObject, 0)
ZR_DTI_DEFINE(uOutlineFilter, uFilter, 0)
