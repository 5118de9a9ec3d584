#include "engine/gui/nGUIDraw.h"

ZR_DTI_DEFINE(nGUI::Draw, ZrObject, 0)
