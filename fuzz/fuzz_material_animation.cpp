// The material animation reader on arbitrary bytes: no crash, overrun or hang;
// a block is accepted only when every part its layout names lies in it and its
// compact copy stays within the size limit (parts may be shared, so the copy may
// exceed the input), an accepted one
// has the clips its header counts, and every clip of it can be played through a
// material at any time without harm. Texture keys index a table of two.
//
// Input: the animation block bytes.
#include "engine/render/resource/nDrawAnimation.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/shader/nDrawTexture.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint32_t> words((size + 3) / 4 + 1, 0);
    std::memcpy(words.data(), data, size);
    nDraw::Texture* textures[2] = {new nDraw::Texture(), new nDraw::Texture()};

    auto* animation = new nDraw::Animation(words.data(), uint32_t(size), textures, 2);
    const uint32_t span = nDraw::Animation::getBlockSize(words.data(), uint32_t(size));
    // Accepted blocks fit by their layout; a refused one may fit but name a texture the
    // table lacks.
    if (animation->isValid()) ZR_FUZZ_CHECK(span != 0 && span <= nDraw::Animation::MAX_BLOCK_SIZE);
    if (animation->isValid()) {
        uint32_t clipNum = 0;
        std::memcpy(&clipNum, data, 4);
        ZR_FUZZ_CHECK(animation->getClipNum() == clipNum);

        // A material holding a constant buffer and a texture for every object index the
        // clips name, so that the setters reach real data.
        std::vector<nDraw::Material::Parameter> entries;
        for (uint32_t c = 0; c < animation->getClipNum() && entries.size() < 400; ++c)
            for (const auto& t : animation->getClip(int32_t(c))->mTracks) {
                const uint32_t kind = t.mType == 3 ? 3 : t.mType == 5 ? 2 : 1;
                entries.push_back({(t.mId & 0xFFF) << 20 | kind, 0, 0});
            }
        float cbuffer[64] = {};
        auto* material = new nDraw::Material();
        material->setParameters(entries.data(), uint32_t(entries.size()), cbuffer, sizeof cbuffer, true);
        material->setAnimation(animation);
        for (uint32_t c = 0; c < animation->getClipNum() && c < 16; ++c) {
            material->setAnimationSlot(c & 3, int32_t(c));
            for (float step : {0.0f, 0.5f, 7.0f, 1000.0f, -3.0f}) material->update(step);
            const float t = material->getAnimationSlot(c & 3).mTime;
            ZR_FUZZ_CHECK(t >= 0 && t <= float(animation->getClip(int32_t(c))->mLength));
        }
        material->release();
    } else {
        ZR_FUZZ_CHECK(animation->getClipNum() == 0);
    }
    animation->release();
    // Every reference taken by the keys was given back with the animation.
    for (nDraw::Texture* t : textures) {
        ZR_FUZZ_CHECK(t->getRefCount() == 1);
        t->release();
    }
    return 0;
}
