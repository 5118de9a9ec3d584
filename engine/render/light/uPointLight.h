#pragma once
// The point light: a local light over a sphere around a point. So far only
// what other code reads of it: its type record and its "LimitRangeEnable"
// setting, bit 7 of the light's flags (uLight.h). Its volume, attenuation and
// projection texture come with the lights' own drawing.

#include "engine/render/light/uLight.h"

class uPointLight : public uLight {
    ZR_DTI_DECLARE(uPointLight)

    uPointLight() = default;
    /// uLight's list, then "LimitRangeEnable" (bool, not stored).
    void createProperty(ZrPropertyList* list) override;
};
