#include "engine/render/light/uPointLight.h"

ZR_DTI_DEFINE(uPointLight, uLight, 0)

void uPointLight::createProperty(ZrPropertyList* list) {
    uLight::createProperty(list);
    addLimitRangeProperty(list);
}
