#include "engine/render/resource/nDrawMaterial.h"

ZR_DTI_DEFINE(nDraw::Material, nDraw::Resource, 0)
ZR_DTI_DEFINE(nDraw::MaterialNull, nDraw::Material, 0)

namespace nDraw {

Material* Material::getDefault() {
    // Made on first use and kept for the program's life.
    static Material* const sDefault = new MaterialNull();
    return sDefault;
}

Material* Material::clone() const {
    auto* copy = static_cast<Material*>(getDTI()->newInstance());
    if (!copy)
        return nullptr;
    copy->mFlag = mFlag;
    copy->mId = mId;
    return copy;
}

} // namespace nDraw
