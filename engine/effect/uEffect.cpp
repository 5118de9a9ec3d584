#include "engine/effect/uEffect.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/effect/rEffectList.h"

ZR_DTI_DEFINE_ABSTRACT(uBaseEffect, uCoord, 0)
ZR_DTI_DEFINE(uEffect, uBaseEffect, 0)
ZR_DTI_DEFINE(uSimpleEffect, uBaseEffect, 0)
ZR_DTI_DEFINE(uGUIEffect, uEffect, 0)

namespace {

using P = ZrProperty;

ZrObject* effectGetList(void* owner) { return static_cast<uBaseEffect*>(owner)->getEffectList(); }
void effectSetList(void* owner, ZrObject* object) {
    // Only an effect list (or nothing) can be bound.
    if (object && !object->isKindOf(&rEffectList::DTI)) return;
    static_cast<uBaseEffect*>(owner)->setEffectList(static_cast<rEffectList*>(object));
}

} // namespace

uBaseEffect::~uBaseEffect() {
    if (mpEffectList) mpEffectList->release();
    mpEffectList = nullptr;
}

void uBaseEffect::bindEffectList(rEffectList* list) {
    if (list == mpEffectList) return;
    if (list) list->addRef();
    if (mpEffectList) mpEffectList->release();
    mpEffectList = list;
}

void uBaseEffect::createProperty(ZrPropertyList* list) {
    uCoord::createProperty(list);
    ZrProperty resource;
    resource.initCustomAccessor(this, "mpEffectList", "resource", P::fn(&effectGetList), P::fn(&effectSetList),
                                P::ATTR_ACCESSOR, nullptr, nullptr);
    list->addCopy(resource);
}
