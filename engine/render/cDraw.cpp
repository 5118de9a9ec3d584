#include "engine/render/cDraw.h"

ZR_DTI_DEFINE(cDraw, ZrObject, 0)
