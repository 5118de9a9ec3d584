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
    mHeader.mMagic = MAGIC;
}

bool rSoundEQ::load(ZrStream* stream) {
    cSoundPresetTable::Header header;
    std::vector<uint32_t> words;
    const cSoundPresetTable::Result r = cSoundPresetTable::read(stream, MAGIC, RECORD_WORDS, &header, &words);
    if (r != cSoundPresetTable::READ_OK) {
        cSoundPresetTable::printFailure(r, *this);
        return false;
    }
    mHeader = header;
    mPreset.assign(header.mCount, cEQData{});
    mIds.resize(header.mCount);
    for (uint32_t i = 0; i < header.mCount; ++i) {
        const uint32_t* w = &words[size_t(i) * RECORD_WORDS];
        cEQData& p = mPreset[i];
        p.mId = w[0];
        p.mCategory = w[1];
        p.mEnable = w[2];
        p.mLowType = w[3];
        p.mHighType = w[4];
        std::memcpy(p.mValue, w + 5, sizeof(p.mValue));
        mIds[i] = p.mId;
    }
    mIndex.buildIndex(mIds);
    return true;
}

const rSoundEQ::cEQData* rSoundEQ::findPreset(uint32_t id) const {
    const int32_t i = mIndex.find(id, mIds);
    return i >= 0 ? &mPreset[static_cast<size_t>(i)] : nullptr;
}

const rSoundEQ::cEQData* rSoundEQ::getPreset(uint32_t position) const {
    return position < mPreset.size() ? &mPreset[position] : nullptr;
}
