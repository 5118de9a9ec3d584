#include "engine/gui/cGUIVariable.h"

ZR_DTI_DEFINE_ABSTRACT(cGUIVariable, ZrObject, 0)
