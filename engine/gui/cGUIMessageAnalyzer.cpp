#include "engine/gui/cGUIMessageAnalyzer.h"

ZR_DTI_DEFINE(cGUIMessageAnalyzer, ZrObject, 0)
