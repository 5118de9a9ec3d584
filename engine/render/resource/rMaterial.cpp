#include "engine/render/resource/rMaterial.h"

ZR_DTI_DEFINE(rMaterial, cResource, 0)

nDraw::Material* rMaterial::getMaterial(const uint8_t*) {
    return nullptr;
}

nDraw::Material* rMaterial::findMaterial(const char*) {
    return nullptr;
}
