#include "engine/sound/rSoundEQ.h"

#include "engine/core/ZrPropertyList.h"

#include <cstring>

ZR_DTI_DEFINE(rSoundEQ, cResource, 0)
ZR_DTI_DEFINE(rSoundEQ::cEQData, ZrObject, 0)

namespace {
constexpr const char* kSoundEqFloatNames[rSoundEQ::FLOAT_NUM] = {
    "mLowFreq", "mLowGain", "mLowQ", "mMidLowFreq", "mMidLowGain", "mMidLowQ",
    "mMidHighFreq", "mMidHighGain", "mMidHighQ", "mHighFreq", "mHighGain", "mHighQ"};
} // namespace

void rSoundEQ::cEQData::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mId", ZrProperty::TYPE_U32, 0, this, &mId);
    list->addField("mCategory", ZrProperty::TYPE_U32, 0, this, &mCategory);
    list->addField("mEnable", ZrProperty::TYPE_U32, 0, this, &mEnable);
    list->addField("mLowType", ZrProperty::TYPE_U32, 0, this, &mLowType);
    list->addField("mHighType", ZrProperty::TYPE_U32, 0, this, &mHighType);
    for (uint32_t i = 0; i < FLOAT_NUM; ++i) list->addField(kSoundEqFloatNames[i], ZrProperty::TYPE_F32, 0, this, &mValue[i]);
}

rSoundEQ::rSoundEQ() {
    mAttr = ATTR_NATIVE | ATTR_CREATABLE | ATTR_SAVABLE;
    mTable.setMagic(MAGIC);
}

bool rSoundEQ::load(ZrStream* stream) {
    return mTable.load(*this, stream, MAGIC, RECORD_WORDS, [](cEQData& p, const uint32_t* w) {
        p.mId = w[0];
        p.mCategory = w[1];
        p.mEnable = w[2];
        p.mLowType = w[3];
        p.mHighType = w[4];
        std::memcpy(p.mValue, w + 5, sizeof(p.mValue));
    });
}
