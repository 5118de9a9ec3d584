#include "engine/gui/cGUIFontFilter.h"

ZR_DTI_DEFINE_ABSTRACT(cGUIFontFilter, ZrObject, 0)
ZR_DTI_DEFINE(cGUIFontFilterShadow, cGUIFontFilter, 0)
ZR_DTI_DEFINE(cGUIFontFilterBorder, cGUIFontFilter, 0)
ZR_DTI_DEFINE(cGUIFontFilterShading, cGUIFontFilter, 0)
ZR_DTI_DEFINE(cGUIFontFilterGradationOverlay, cGUIFontFilter, 0)
ZR_DTI_DEFINE(cGUIFontFilterTextureBlend, cGUIFontFilter, 0)
