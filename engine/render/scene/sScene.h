#pragma once
// The scene system, as far as texture loading reaches it: the player's
// texture settings, which the texture resource asks for every texture it
// loads. The detail setting leaves out large top levels, the mip limit small
// bottom levels (rTexture.h).
//
// One instance exists at most; `getInstance` is null before it is created.

#include "engine/app/cSystem.h"

class cDraw;
class cResource;

#include <cstdint>

class sScene : public cSystem {
    ZR_DTI_DECLARE(sScene)

    /// Texture detail values.
    enum TextureDetail : int32_t {
        TEXDETAIL_HIGHEST = 0,
        TEXDETAIL_HIGH = 1,
        TEXDETAIL_MEDIUM = 2,
        TEXDETAIL_LOW = 3,
        TEXDETAIL_LOWEST = 4,
    };

    /// Publishes the instance; detail highest, mip limit 1 (levels below 2 pixels dropped).
    sScene();
    ~sScene() override;

    [[nodiscard]] static sScene* getInstance() { return spInstance; }

    /// The "TextureDetail" setting for a texture; the name is not looked at.
    virtual int32_t getTextureDetail(const char* textureName);
    /// The "TextureMipLimite" setting for a texture (0 to 7: the smallest level kept is 2 to
    /// that power); the name is not looked at.
    virtual int32_t getTextureMipLimit(const char* textureName);

    /// Sets the view parameters of the drawable view unit chosen for `context`'s viewport
    /// on it. No view units are pooled yet: the context gets the default view constant
    /// block (0.5, 2.0, 1.0, 1.0).
    virtual void applyViewUnit(cDraw* context);
    /// Sets the draw parameters of the drawable pass unit of a kind in `kindMask` chosen
    /// for `context`'s viewport. No pass units are pooled yet, and the renderer's default
    /// textures that the context gets without one are not built: nothing changes.
    virtual void applyPassUnit(cDraw* context, uint32_t kindMask);

    /// The debug font ("system\\texture\\detail_sysfont_AM_NOMIP": 16 x 32-texel glyphs, 16 a
    /// row from the space); null until the system textures are loaded.
    cResource* mpSysFontTexture = nullptr;

    int32_t TextureDetail = TEXDETAIL_HIGHEST;
    int32_t TextureMipLimite = 1;

private:
    static sScene* spInstance;
};
