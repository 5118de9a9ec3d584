#include "engine/gui/rGUIMessage.h"

ZR_DTI_DEFINE(rGUIMessage, cResource, 0)
