#include "engine/effect/sEffect.h"

#include "engine/core/ZrFixedCount.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sEffect, cSystem, 0)

sEffect* sEffect::spInstance = nullptr;

namespace {

using P = ZrProperty;

static_assert(sEffect::CULL_DIST_NUM == 8, "the cull distances are counted by the engine's fixed count");

float effectGetCullDist(void* owner, uint32_t i) {
    return i < sEffect::CULL_DIST_NUM ? static_cast<sEffect*>(owner)->mCullDist[i] : 0.0f;
}
void effectSetCullDist(void* owner, float value, uint32_t i) {
    if (i < sEffect::CULL_DIST_NUM) static_cast<sEffect*>(owner)->mCullDist[i] = value;
}

} // namespace

sEffect::sEffect() {
    spInstance = this;
    ZR_STAND_IN("sEffect::sEffect");
}

sEffect::~sEffect() {
    if (spInstance == this) spInstance = nullptr;
}

void sEffect::beginFrame() {
    ZR_STAND_IN("sEffect::beginFrame");
}

void sEffect::move() {
    ZR_STAND_IN("sEffect::move");
}

void sEffect::clear() {
    ZR_STAND_IN("sEffect::clear");
}

void sEffect::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sEffect::createMenu");
}

uint32_t sEffect::getCullDistNum() { return getFixedCount8(this); }

void sEffect::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    ZrProperty e = ZrProperty::accessor("mCullDist", P::TYPE_F32, P::ATTR_ARRAY, this, &effectGetCullDist,
                                        &effectSetCullDist);
    e.mpCountFunction = P::fn(&getFixedCount8);
    list->addCopy(e);
}
