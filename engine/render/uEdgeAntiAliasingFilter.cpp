#include "engine/render/uEdgeAntiAliasingFilter.h"

ZR_DTI_DEFINE(uEdgeAntiAliasingFilter, uFilter, 0)
