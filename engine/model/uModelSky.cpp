#include "engine/model/uModelSky.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/model/nModelShaderState.h"
#include "engine/render/cDraw.h"
#include "engine/render/scene/rTexture.h"

ZR_DTI_DEFINE(uModelSky, uBaseModel, 0)

namespace S = nModelShaderState;

uModelSky::~uModelSky() {
    for (uint32_t i = 0; i < BASE_MAP_NUM; ++i) setBaseMap(i, nullptr);
}

void uModelSky::setBaseMap(uint32_t index, rTexture* texture) {
    if (index >= BASE_MAP_NUM || mpBaseMap[index] == texture) return;
    if (texture) texture->addRef();
    if (mpBaseMap[index]) cResource::release(mpBaseMap[index]);
    mpBaseMap[index] = texture;
}

void uModelSky::draw(cDraw* draw) {
    if (!draw) return;
    const cDraw::Param* p = draw->getParam(S::SLOT_SKY);
    const cDraw::Param kept = p ? *p : cDraw::Param{};
    S::select(*draw, S::SLOT_SKY, S::SKY_ON);
    if (float* b = S::allocBlock(*draw, S::SLOT_SKY_BLOCK, 2)) {
        b[0] = mFogMulRate;
        b[1] = mFogAddRate;
    }
    uBaseModel::draw(draw);
    if (p && (draw->getParam(S::SLOT_SKY)->mValue != kept.mValue || draw->getParam(S::SLOT_SKY)->mKey != kept.mKey))
        draw->setParam(S::SLOT_SKY, kept.mValue, kept.mKey);
}

namespace {

using P = ZrProperty;

uModelSky* skySelf(void* owner) { return static_cast<uModelSky*>(owner); }
ZrObject* skyGetBaseMap(void* o, uint32_t i) { return skySelf(o)->getBaseMap(i); }
void skySetBaseMap(void* o, ZrObject* v, uint32_t i) {
    // Only texture resources are taken.
    auto* texture = v && v->isKindOf(&rTexture::DTI) ? static_cast<rTexture*>(v) : nullptr;
    skySelf(o)->setBaseMap(i, texture);
}
uint32_t skyBaseMapCount(void*) { return uModelSky::BASE_MAP_NUM; }

} // namespace

void uModelSky::createProperty(ZrPropertyList* list) {
    uBaseModel::createProperty(list);
    list->addField("BaseMaps", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    ZrProperty resource;
    list->addCopy(resource.initCustomAccessor(this, "mpBaseMap", "resource", P::fn(&skyGetBaseMap),
                                              P::fn(&skySetBaseMap), P::ATTR_ACCESSOR | P::ATTR_ARRAY,
                                              P::fn(&skyBaseMapCount), nullptr));
    list->addField("mLerp", P::TYPE_F32, 0, this, &mLerp);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Fog", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("mFogMulRate", P::TYPE_F32, 0, this, &mFogMulRate);
    list->addField("mFogAddRate", P::TYPE_F32, 0, this, &mFogAddRate);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}
