#pragma once
// The font filters of the GUI's fonts (a shadow, a border, shading, a
// gradation overlay, a texture blend), each a class of its own so that a
// layout file creates them by class id. So far only the classes and their type
// records, so that the ids files name are known; what each filter does to the
// glyphs comes with the fonts.
//
// `cGUIFontFilter` is abstract: its record makes no instance.

#include "engine/core/ZrObject.h"

#include <cstdint>

class cGUIFontFilter : public ZrObject {
    ZR_DTI_DECLARE(cGUIFontFilter)
    ~cGUIFontFilter() override = default;

    uint32_t mFilterId = 0; ///< set by the layout loader
};

class cGUIFontFilterShadow : public cGUIFontFilter {
    ZR_DTI_DECLARE(cGUIFontFilterShadow)
};

class cGUIFontFilterBorder : public cGUIFontFilter {
    ZR_DTI_DECLARE(cGUIFontFilterBorder)
};

class cGUIFontFilterShading : public cGUIFontFilter {
    ZR_DTI_DECLARE(cGUIFontFilterShading)
};

class cGUIFontFilterGradationOverlay : public cGUIFontFilter {
    ZR_DTI_DECLARE(cGUIFontFilterGradationOverlay)
};

class cGUIFontFilterTextureBlend : public cGUIFontFilter {
    ZR_DTI_DECLARE(cGUIFontFilterTextureBlend)
};
