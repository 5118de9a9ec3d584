#include "engine/app/rVibration.h"

#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(rVibration, cResource, 0)

namespace {
uint32_t resourceSizeOf(void* owner) { return static_cast<rVibration*>(owner)->getResourceSize(); }
} // namespace

void rVibration::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    using P = ZrProperty;
    addAccessor(list, "mResourceSize", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this, P::fn(&resourceSizeOf));
    list->addField("mBaseFps", P::TYPE_F32, 0, this, &mList.mBaseFps);
    list->addField("mListNum", P::TYPE_U32, 0, this, &mList.mListNum);
}

bool rVibration::load(ZrStream* stream) {
    if (!stream) return false;
    return mList.load(stream, DTI.getName(), mPath, getExtension());
}

bool rVibration::save(ZrStream* stream) { return stream && mList.save(stream); }

void rVibration::clear() {
    mList.clear();
    mAttr = DEFAULT_ATTR;
}
