#include "engine/render/prim/nPrim.h"

#include "engine/core/ZrPropertyList.h"

#include <cmath>

ZR_DTI_DEFINE(nPrim::PrimVertex, ZrObject, 0)

namespace nPrim {

int32_t primDepthLayer(const ZrVector3& p, const float r[4], float scale) {
    const float d = (r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3]) * scale;
    // Compared as a float first: a far (or non-finite) depth must not overflow the conversion.
    if (!(d < float(LAYER_DEPTH_MAX))) return std::isnan(d) ? 0 : LAYER_DEPTH_MAX;
    if (d <= float(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

void PrimVertex::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    if (mMask & COMP_POS) list->addField("mPos", P::TYPE_FLOAT3, 0, this, &mPos);
    if (mMask & COMP_COLOR) list->addField("mColor", P::TYPE_COLOR, 0, this, &mColor);
    if (mMask & COMP_SCALE) list->addField("mScale", P::TYPE_F32, 0, this, &mScale);
    if (mMask & COMP_HDR_INTENSITY) list->addField("mHdrIntensity", P::TYPE_U32, 0, this, &mHdrIntensity);
    if (mMask & COMP_BINORMAL) list->addField("mBinormal", P::TYPE_U32, 0, this, &mBinormal);
    if (mMask & COMP_TEXCOORD) {
        list->addField("mTexCoordU", P::TYPE_F32, 0, this, &mTexCoordU);
        list->addField("mTexCoordV", P::TYPE_F32, 0, this, &mTexCoordV);
    }
    if (mMask & COMP_NORMAL) list->addField("mNormal", P::TYPE_VECTOR3, 0, this, &mNormal);
    if (mMask & COMP_TANGENT) list->addField("mTangent", P::TYPE_VECTOR3, 0, this, &mTangent);
}

} // namespace nPrim
