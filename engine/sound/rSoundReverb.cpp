#include "engine/sound/rSoundReverb.h"

#include "engine/core/ZrPropertyList.h"

#include <cstring>

ZR_DTI_DEFINE(rSoundReverb, cResource, 0)
ZR_DTI_DEFINE(rSoundReverb::cSoundReverbData, ZrObject, 0)

namespace {
// The parameter words in file order, with their property types.
struct SoundReverbParamName {
    const char* mName;
    uint16_t mType;
};
constexpr SoundReverbParamName kSoundReverbParams[rSoundReverb::PARAM_WORDS] = {
    {"mRoom", ZrProperty::TYPE_S32},         {"mRoomHF", ZrProperty::TYPE_S32},
    {"mDecayTime", ZrProperty::TYPE_F32},    {"mDecayHFRatio", ZrProperty::TYPE_F32},
    {"mReflections", ZrProperty::TYPE_S32},  {"mReflectionsDelay", ZrProperty::TYPE_F32},
    {"mReverb", ZrProperty::TYPE_S32},       {"mReverbDelay", ZrProperty::TYPE_F32},
    {"mDiffusion", ZrProperty::TYPE_F32},    {"mDensity", ZrProperty::TYPE_F32},
    {"mHFReference", ZrProperty::TYPE_F32},  {"mEarlyReflectionScaler", ZrProperty::TYPE_F32},
    {"mLFreference", ZrProperty::TYPE_F32},  {"mRoomLF", ZrProperty::TYPE_F32},
};
} // namespace

void rSoundReverb::cSoundReverbData::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mId", ZrProperty::TYPE_U32, 0, this, &mId);
    list->addField("mOutputLevel", ZrProperty::TYPE_F32, 0, this, &mOutputLevel);
    for (uint32_t i = 0; i < PARAM_WORDS; ++i)
        list->addField(kSoundReverbParams[i].mName, kSoundReverbParams[i].mType, 0, this, &mParam[i]);
}

rSoundReverb::rSoundReverb() {
    mAttr = ATTR_NATIVE | ATTR_CREATABLE | ATTR_SAVABLE;
    mTable.setMagic(MAGIC);
}

bool rSoundReverb::load(ZrStream* stream) {
    return mTable.load(*this, stream, MAGIC, RECORD_WORDS, [](cSoundReverbData& p, const uint32_t* w) {
        p.mId = w[0];
        std::memcpy(&p.mOutputLevel, w + 1, 4);
        std::memcpy(p.mParam, w + 2, sizeof(p.mParam));
    });
}
