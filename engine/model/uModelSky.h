#pragma once
// A sky model: a drawable model drawn with the sky technique and a sky block
// that carries its fog rates. Its two base maps and blend value are kept for
// other code (the draw does not read them).

#include "engine/model/uBaseModel.h"

class rTexture;

class uModelSky : public uBaseModel {
    ZR_DTI_DECLARE(uModelSky)

    static constexpr uint32_t BASE_MAP_NUM = 2;

    uModelSky() = default;
    /// Releases both base maps.
    ~uModelSky() override;

    /// uBaseModel's list, then "BaseMaps" (`mpBaseMap`, `mLerp`) and "Fog" (`mFogMulRate`,
    /// `mFogAddRate`).
    void createProperty(ZrPropertyList* list) override;
    /// The sky technique and the sky block (mul and add rates) around uBaseModel's draw; the
    /// technique slot is given back as it was.
    void draw(cDraw* draw) override;

    /// Base map `index` (counted reference; null releases); other indices are ignored.
    void setBaseMap(uint32_t index, rTexture* texture);
    [[nodiscard]] rTexture* getBaseMap(uint32_t index) const {
        return index < BASE_MAP_NUM ? mpBaseMap[index] : nullptr;
    }

    rTexture* mpBaseMap[BASE_MAP_NUM] = {};
    float mLerp = 0.0f;
    float mFogMulRate = 1.0f;
    float mFogAddRate = 1.0f;
};
