#include "engine/render/uBokehFilter.h"

ZR_DTI_DEFINE(uBokehFilter, uDOFFilter, 0)
