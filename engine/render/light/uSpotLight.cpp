#include "engine/render/light/uSpotLight.h"

ZR_DTI_DEFINE(uSpotLight, uLight, 0)

void uSpotLight::createProperty(ZrPropertyList* list) {
    uLight::createProperty(list);
    addLimitRangeProperty(list);
}
