#include "engine/gui/cGUIInstance.h"

ZR_DTI_DEFINE_ABSTRACT(cGUIInstance, ZrObject, 0)
ZR_DTI_DEFINE(cGUIInstNull, cGUIInstance, 0)
ZR_DTI_DEFINE(cGUIInstMessage, cGUIInstNull, 0)
ZR_DTI_DEFINE(cGUIInstText, cGUIInstMessage, 0)
