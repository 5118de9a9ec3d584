#pragma once
// The GUI layout resource ("gui"): the object trees, sequences, textures, fonts
// and messages of one group of screens. So far the class, its type record, its
// two attribute words with the accessors the property editor reads, and the
// shape of its texture entries, which the GUI drawer binds; reading the file
// comes with the GUI's layouts, and until then a load fails.

#include "engine/io/cResource.h"

#include <cstdint>

class rTexture;

class rGUI : public cResource {
    ZR_DTI_DECLARE(rGUI)

    /// One texture entry: the texture and the constant block the GUI shaders read with it.
    struct Texture {
        /// The normalised texture rectangle (u0, v0, u1, v1), then 1 / width and 1 / height;
        /// bound as it stands, so it keeps the 16-byte alignment of a constant block.
        alignas(16) float mConstant[8] = {};
        rTexture* mpTexture = nullptr; ///< may be null
        uint32_t mId = 0;
    };

    const char* getExtension() override { return "gui"; }
    /// The resource's entries, then "UseAlphaMask", "BaseZ", "FrameRateMode",
    /// "LanguageSettingNo" and "3D", read from the attribute words.
    void createProperty(ZrPropertyList* list) override;

    /// The two attribute words. First: bit 0 "UseAlphaMask", bit 1 "3D". Second: bits 1-2
    /// "BaseZ", bit 3 "FrameRateMode", bits 4-5 "LanguageSettingNo".
    uint32_t mAttribute[2] = {};
};
