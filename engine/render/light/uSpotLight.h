#pragma once
// The spot light: a local light over a cone. So far only what other code
// reads of it: its type record and its "LimitRangeEnable" setting, bit 7 of
// the light's flags (uLight.h). Its cone, attenuation and drawing come with
// the lights' own drawing.

#include "engine/render/light/uLight.h"

class uSpotLight : public uLight {
    ZR_DTI_DECLARE(uSpotLight)

    uSpotLight() = default;
    /// uLight's list, then "LimitRangeEnable" (bool, not stored).
    void createProperty(ZrPropertyList* list) override;
};
