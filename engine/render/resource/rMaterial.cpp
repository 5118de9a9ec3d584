#include "engine/render/resource/rMaterial.h"

#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrCurve.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"
#include "engine/render/resource/nDrawAnimation.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/shader/rShader2.h"
#include "platform/core/ZrLittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZR_DTI_DEFINE(rMaterial, cResource, 0)

namespace {

uint32_t word(const std::vector<uint8_t>& data, uint64_t offset) {
    return ZrLittleEndian::get32(data.data() + offset);
}

float wordFloat(const uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

/// Whether `count` items of `size` bytes from `offset` lie inside `total` bytes.
bool fits(uint64_t offset, uint64_t count, uint64_t size, uint64_t total) {
    return offset <= total && count * size <= total - offset;
}

/// The current id of `id` (by its name hash), 0 without a shader system or object.
uint32_t resolve(uint32_t id) {
    const sShader2* shaders = sShader2::getInstance();
    return shaders ? shaders->findObject(id) : 0;
}

/// The shader system's default object of slot `index`, 0 when none.
uintptr_t defaultObject(uint32_t index) {
    const sShader2* shaders = sShader2::getInstance();
    return shaders && index < shaders->getParamNum() ? shaders->getParamDefault()[index].mValue : 0;
}

/// The words of an animation block (`size` bytes from `block`, its layout already
/// checked) that hold shader object ids: the clips' constant-buffer ids, the tracks'
/// parameter ids and the sampler tracks' key values, as byte offsets; `*extent` the end
/// of the last part read. False when a part lies outside the block.
bool findAnimationIds(const uint8_t* block, uint32_t size, std::vector<uint32_t>& ids, uint64_t* extent) {
    uint64_t end = 0;
    const auto holds = [&](uint64_t at, uint64_t bytes) {
        if ((at & 3) != 0 || at > size || bytes > size - at) return false;
        end = std::max(end, at + bytes);
        return true;
    };
    const auto get = [&](uint64_t at) { return ZrLittleEndian::get32(block + at); };
    if (!holds(0, 4)) return false;
    const uint32_t clipNum = get(0);
    if (!holds(4, 4ull * clipNum)) return false;
    for (uint32_t c = 0; c < clipNum; ++c) {
        const uint64_t clip = get(4 + 4ull * c);
        if (!holds(clip, 16)) return false;
        const uint32_t bits = get(clip + 4);
        const uint32_t trackNum = (bits >> 2) & 0xFFFF;
        const uint32_t idNum = bits >> 18;
        if (idNum) {
            const uint64_t list = get(clip + 8);
            if (!holds(list, 4ull * idNum)) return false;
            for (uint32_t i = 0; i < idNum; ++i)
                ids.push_back(uint32_t(list + 4ull * i));
        }
        if (!holds(clip + 16, 4ull * trackNum)) return false;
        for (uint32_t t = 0; t < trackNum; ++t) {
            const uint64_t track = get(clip + 16 + 4ull * t);
            if (!track) continue;
            if (!holds(track, 8)) return false;
            const uint32_t trackBits = get(track + 4);
            const uint32_t type = trackBits & 0xF;
            if (type >= 8) continue;
            ids.push_back(uint32_t(track));
            // Header words (types 3 and 5 have no constant key), then the keys: a time word
            // and the value words of the type, or 80-byte components for type 4.
            static constexpr uint32_t KEY_WORDS[8] = {2, 5, 2, 2, 20, 2, 6, 6};
            const bool keyed = type != nDraw::Animation::TYPE_TEXTURE && type != nDraw::Animation::TYPE_SAMPLER;
            const uint64_t keys = track + (keyed ? 12 : 8);
            const uint64_t keyNum = trackBits >> 8;
            if (!holds(keys - 4, 4) || !holds(keys, 4ull * KEY_WORDS[type] * keyNum)) return false;
            if (type == nDraw::Animation::TYPE_SAMPLER)
                for (uint64_t k = 0; k < keyNum; ++k)
                    ids.push_back(uint32_t(keys + 8 * k + 4));
        }
    }
    *extent = end;
    return true;
}

} // namespace

bool rMaterial::fail(const char* format) {
    ZrLog::print(format, DTI.getName(), mPath, getExtension());
    clear();
    return false;
}

bool rMaterial::makeCurve(const uint32_t curve[16], std::vector<float>& out) {
    out.clear();
    const uint32_t shape = curve[0];
    if (shape > 5) return false;
    const uint32_t n = curve[2] / 2;
    if (n == 0) return true;
    const float start = wordFloat(curve[4]);
    const float end = wordFloat(curve[5]);
    const float param = wordFloat(curve[6]);
    // Shape 5: eight keys from sixteen 16-bit values (words 8-15, low half first), each
    // over 65535 so that 65535 is exactly 1: the keys' x, then their y.
    ZrHermiteCurve keyed;
    for (uint32_t j = 0; j < 16; ++j) {
        const float value = float((curve[8 + j / 2] >> (16 * (j % 2))) & 0xFFFF) / 65535.0f;
        (j < 8 ? keyed.x[j] : keyed.y[j - 8]) = value;
    }
    std::vector<float> sample(size_t(n) + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        const float x = float(i) / float(n);
        float v = 0.0f;
        switch (shape) {
        case 0: v = param; break;
        case 1: v = x; break;
        case 2:
        case 3: v = std::pow(x, param); break;
        case 4: v = (1.0f - param) * std::pow(1.0f - x, 5.0f) + param; break;
        default: v = keyed.get(x); break;
        }
        v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        sample[i] = start + (end - start) * v;
    }
    out.resize(size_t(n) * 2);
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = sample[i];
        out[n + i] = sample[i + 1] - sample[i];
    }
    return true;
}

bool rMaterial::load(ZrStream* stream) {
    clear();
    if (!stream) return false;
    const uint32_t size = stream->getSize();
    if (size < HEADER_SIZE || size > MAX_FILE_SIZE)
        return fail("rMaterial : file size does not hold a header %s %s.%s\n");
    mData.resize(size);
    if (stream->read(mData.data(), size) != size) return fail("rMaterial : short read %s %s.%s\n");
    if (word(mData, 0) != MAGIC) return fail("マジックが一致しません。 %s %s.%s\n");
    if (word(mData, 4) != VERSION) return fail("バージョンが一致しません。 %s %s.%s\n");
    const sShader2* shaders = sShader2::getInstance();
    const rShader2* database = shaders ? shaders->getDatabase() : nullptr;
    if (word(mData, 16) != (database ? database->mVersion : 0u))
        return fail("Shader version is unmatch. %s %s.%s\n");
    const uint32_t materialNum = word(mData, 8);
    const uint32_t textureNum = word(mData, 12);
    const uint32_t textureTable = word(mData, 20);
    const uint32_t materialTable = word(mData, 24);
    if ((textureNum && (!textureTable || !fits(textureTable, textureNum, TEXTURE_SIZE, size))) ||
        (materialNum && (!materialTable || !fits(materialTable, materialNum, MATERIAL_SIZE, size))))
        return fail("rMaterial : a table lies outside the file %s %s.%s\n");

    mTextures.resize(textureNum);
    for (uint32_t t = 0; t < textureNum; ++t) {
        const uint64_t at = uint64_t(textureTable) + uint64_t(t) * TEXTURE_SIZE;
        TextureSlot& slot = mTextures[t];
        slot.mTypeId = word(mData, at);
        if (slot.mTypeId) {
            const ZrDTI* dti = ZrDTI::from(slot.mTypeId);
            if (!dti || !dti->isKindOf(&cResource::DTI) || !dti->isCreatableFromFiles())
                return fail("DTI loading failed  %s %s.%s\n");
            char path[PATH_BYTES];
            std::memcpy(path, mData.data() + at + 12, PATH_BYTES);
            if (!std::memchr(path, 0, PATH_BYTES))
                return fail("rMaterial : a texture path is not terminated %s %s.%s\n");
            if (sResource* rs = sResource::getInstance())
                slot.mpResource = rs->getResource(dti, path, sResource::LOAD_SYNC);
        } else {
            uint32_t curve[16];
            for (uint32_t w = 0; w < 16; ++w)
                curve[w] = word(mData, at + 12 + 4 * w);
            // The device takes a 1D texture of a format it has, not in blocks, with no more
            // levels than the width has.
            if (curve[0] > 5 || curve[2] == 0 || curve[2] > MAX_CURVE_WIDTH ||
                curve[3] > nDraw::Texture::calcLevelCount(curve[2]) ||
                nDraw::Texture::getGpuFormat(curve[1]) == ZrGpuFormat::UNKNOWN ||
                nDraw::Texture::isBlockFormat(curve[1]))
                return fail("rMaterial : a generated texture has an unknown shape, format, width or level count "
                            "%s %s.%s\n");
            // Only the 32-bit float format carries data. The texture's data covers every
            // level it may have (the curve in level 0, zeros after it).
            std::vector<float> texels;
            if (curve[1] == CURVE_FORMAT) {
                makeCurve(curve, slot.mCurve);
                size_t total = 0;
                for (uint32_t l = 0; l < MAX_CURVE_LEVELS; ++l)
                    total += std::max<uint32_t>(1, curve[2] >> l);
                texels.assign(total, 0.0f);
                std::copy(slot.mCurve.begin(), slot.mCurve.end(), texels.begin());
            }
            slot.mpGenerated = new nDraw::Texture();
            if (!slot.mpGenerated) return fail("rMaterial : no memory for a generated texture %s %s.%s\n");
            slot.mpGenerated->initTexture1D(curve[2], curve[3], 1, curve[1], 0, 0,
                                            texels.empty() ? nullptr : texels.data());
        }
    }
    mMaterials.assign(materialNum, nullptr);
    mNameCrc.resize(materialNum);
    for (uint32_t m = 0; m < materialNum; ++m)
        mNameCrc[m] = word(mData, uint64_t(materialTable) + uint64_t(m) * MATERIAL_SIZE + 4);
    mMaterialTable = materialTable;
    return true;
}

nDraw::Texture* rMaterial::getTexture(uint32_t number) const {
    if (number == 0 || number > mTextures.size()) return nullptr;
    const TextureSlot& slot = mTextures[number - 1];
    if (slot.mpResource && slot.mpResource->getDTI()->isKindOf(&rTexture::DTI))
        if (nDraw::Texture* t = static_cast<rTexture*>(slot.mpResource)->getTexture()) return t;
    return slot.mpGenerated;
}

bool rMaterial::setupMaterial(uint32_t num) {
    const uint64_t size = mData.size();
    const uint64_t at = uint64_t(mMaterialTable) + uint64_t(num) * MATERIAL_SIZE;
    uint32_t w[15];
    for (uint32_t i = 0; i < 15; ++i)
        w[i] = word(mData, at + 4 * i);

    const uint32_t paramNum = w[6] & 0xFFF;
    const uint32_t paramBytes = w[2];
    const uint32_t paramOffset = w[13];
    if (paramNum > nDraw::Material::PARAMETER_MAX || uint64_t(paramNum) * PARAMETER_SIZE > paramBytes ||
        (paramBytes && (!paramOffset || !fits(paramOffset, paramBytes, 1, size)))) {
        ZrLog::print("invalid Material parameters outside the file at [num:%d]\n", int(num));
        return false;
    }
    const uint32_t depthStencil = resolve(w[4]);
    if (!depthStencil) {
        ZrLog::print("invalid Material Info dsstate at [num:%d]\n", int(num));
        return false;
    }
    const uint32_t rasterizer = resolve(w[5]);
    if (!rasterizer) {
        ZrLog::print("invalid Material Info rsstate at [num:%d]\n", int(num));
        return false;
    }
    const uint32_t blend = resolve(w[3]);
    if (!blend) {
        ZrLog::print("invalid Material Info bsstate at [num:%d]\n", int(num));
        return false;
    }

    std::vector<nDraw::Material::Parameter> entries(paramNum);
    for (uint32_t s = 0; s < paramNum; ++s) {
        const uint64_t e = uint64_t(paramOffset) + uint64_t(s) * PARAMETER_SIZE;
        const uint32_t bits = word(mData, e);
        const uint32_t value = word(mData, e + 4);
        const uint32_t id = resolve(word(mData, e + 8));
        if (!id) {
            ZrLog::print("invalid Material Info state shader handle at [num:%d,state:%d]\n", int(num), int(s));
            return false;
        }
        nDraw::Material::Parameter& p = entries[s];
        p.mWord = (bits & 0x000FFFFFu) | ((id & 0xFFFu) << 20);
        switch (bits & 0xF) {
        case nDraw::Material::KIND_CBUFFER:
            // An offset from the first entry; the material checks the whole buffer lies in
            // the data, a start outside it fails the record here.
            if (value >= paramBytes) {
                ZrLog::print("invalid Material constant data offset at [material num:%d,state:%d]\n", int(num),
                             int(s));
                return false;
            }
            p.mValue = value ? uintptr_t(value) : nDraw::Material::NO_DATA;
            break;
        case nDraw::Material::KIND_SAMPLER: {
            const uint32_t sampler = resolve(value);
            if (!sampler) {
                ZrLog::print("Invalid Material shader sampler handle at[material num:%d,state:%d]\n", int(num), int(s));
                return false;
            }
            p.mValue = defaultObject(sampler & 0xFFF);
            p.mKey = (id & 0xFFFFF000u) | (sampler & 0xFFF);
            break;
        }
        case nDraw::Material::KIND_TEXTURE:
            if (value > mTextures.size()) {
                ZrLog::print("invalid Material state ivalue at [material num:%d,state:%d]\n", int(num), int(s));
                return false;
            }
            p.mValue = value ? reinterpret_cast<uintptr_t>(getTexture(value)) : defaultObject(id & 0xFFF);
            break;
        case nDraw::Material::KIND_FUNCTION:
        case nDraw::Material::KIND_GENERATED: {
            const uint32_t function = resolve(value);
            if (!function) {
                ZrLog::print("Invalid Material shader function handle at[material num:%d,state:%d]\n", int(num),
                             int(s));
                return false;
            }
            p.mValue = defaultObject(function & 0xFFF);
            p.mKey = (id & 0xFFFFF000u) | (function & 0xFFF);
            break;
        }
        default:
            p.mValue = value;
            break;
        }
    }

    const ZrDTI* dti = ZrDTI::from(w[0]);
    if (!dti) {
        ZrLog::print("ZrDTI::from(DtiId)がNULLを返しています。この症状は再ネイティブ化をすると直る可能性があります。 %s %s.%s\n",
                     DTI.getName(), mPath, getExtension());
        return false;
    }
    if (!dti->isKindOf(&nDraw::Material::DTI) || !dti->isCreatableFromFiles()) return false;
    ZrObject* object = dti->newInstance();
    if (!object) return false;
    auto* material = static_cast<nDraw::Material*>(object);

    const uint32_t w6 = w[6];
    const uint32_t w7 = w[7];
    const bool clipEnable = (w7 >> 20) & 1;
    material->mDrawFlags = (w7 & 0xFFu) | (((w7 >> 8) & 0xFFu) << 14) | (clipEnable ? 1u << 8 : 0u) |
                           ((clipEnable ? (w7 >> 21) & 7u : 7u) << 9) | (((w7 >> 24) & 0x1Fu) << 26) |
                           (((w7 >> 29) & 3u) << 23) | (((w6 >> 29) & 1u) << 31);
    material->mCounts = (((w6 >> 21) & 0xFFu) << 22) | (((w7 >> 31) & 1u) << 30);
    material->mOptions = ((w6 >> 30) & 1u) | (((w6 >> 31) & 1u) << 1);
    material->setDepthStencilState(depthStencil, uint8_t(w7 & 0xFF));
    const float factor[4] = {wordFloat(w[8]), wordFloat(w[9]), wordFloat(w[10]), wordFloat(w[11])};
    material->setBlendState(blend, factor);
    material->setRasterizerState(rasterizer);
    material->setParameters(entries.data(), paramNum, paramBytes ? mData.data() + paramOffset : nullptr, paramBytes,
                            true);

    if (w[14]) {
        const uint32_t animOffset = w[14];
        const uint32_t room = animOffset < size ? uint32_t(size - animOffset) : 0;
        std::vector<nDraw::Texture*> textures(mTextures.size() + 1, nullptr);
        for (uint32_t t = 1; t < textures.size(); ++t)
            textures[t] = getTexture(t);
        // The clips go to the animation with their object ids resolved against the
        // shader system, in a copy: the file block stays as read.
        const uint8_t* block = mData.data() + (room ? animOffset : 0);
        std::vector<uint32_t> ids;
        uint64_t extent = 0;
        nDraw::Animation* animation = nullptr;
        if (room && nDraw::Animation::getBlockSize(block, room) && findAnimationIds(block, room, ids, &extent)) {
            std::vector<uint8_t> resolved(block, block + extent);
            for (const uint32_t at : ids)
                ZrLittleEndian::put32(resolved.data() + at, resolve(ZrLittleEndian::get32(resolved.data() + at)));
            animation = new nDraw::Animation(resolved.data(), uint32_t(resolved.size()), textures.data(),
                                             uint32_t(textures.size()));
        }
        if (!animation || !animation->isValid()) {
            if (animation) animation->release();
            material->release();
            ZrLog::print("invalid Material animation at [num:%d]\n", int(num));
            return false;
        }
        material->setAnimation(animation);
        animation->release();
    }
    mMaterials[num] = material;
    return true;
}

bool rMaterial::setup() {
    for (uint32_t m = 0; m < mMaterials.size(); ++m) {
        if (mMaterials[m]) continue;
        if (!setupMaterial(m)) return false;
    }
    return true;
}

void rMaterial::clear() {
    for (TextureSlot& slot : mTextures) {
        if (slot.mpResource) slot.mpResource->release();
        if (slot.mpGenerated) slot.mpGenerated->release();
    }
    mTextures.clear();
    for (nDraw::Material* m : mMaterials)
        if (m) m->release();
    mMaterials.clear();
    mNameCrc.clear();
    mData.clear();
    mData.shrink_to_fit();
    mMaterialTable = 0;
}

nDraw::Material* rMaterial::findMaterial(const char* name) {
    if (!name) return nullptr;
    const uint32_t crc = calcCrc32String(name, 0xFFFFFFFFu);
    for (uint32_t m = 0; m < mMaterials.size(); ++m)
        if (mMaterials[m] && mNameCrc[m] == crc) return mMaterials[m];
    return nullptr;
}

nDraw::Material* rMaterial::getMaterial(const uint8_t* record) {
    if (!record) return nullptr;
    char name[RECORD_SIZE];
    std::memcpy(name, record, RECORD_SIZE - 1);
    name[RECORD_SIZE - 1] = 0;
    return findMaterial(name);
}

nDraw::Material* rMaterial::getMaterialByName(const char* name) {
    nDraw::Material* m = findMaterial(name);
    return m ? m : nDraw::Material::getDefault();
}
