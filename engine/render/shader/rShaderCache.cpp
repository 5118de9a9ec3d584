#include "engine/render/shader/rShaderCache.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nShaderFile.h"
#include "engine/render/shader/rShader2.h"

#include <cstring>

ZR_DTI_DEFINE(rShaderCache, cResource, 0)


void rShaderCache::clear() {
    mData.clear();
    for (Stage& s : mStage) s = Stage();
    for (uint32_t& l : mLayout) l = 0;
    mLayoutWord = mKeyLow = mKeyHigh = 0;
    mDesc = ShaderKeyDesc();
}

const uint8_t* rShaderCache::getCode(uint32_t s) const {
    const Stage& stage = mStage[s % STAGE_NUM];
    return stage.mSize && !mData.empty() ? mData.data() + stage.mOffset : nullptr;
}

bool rShaderCache::load(ZrStream* stream) {
    if (!stream) return false;
    clear();
    const char* const name = DTI.getName();
    // 1. The whole file.
    const uint32_t size = stream->getSize();
    std::vector<uint8_t> data(size);
    if ((size && stream->read(data.data(), size) != size) || size < DESC_OFFSET + ShaderKeyDesc::HEAD_SIZE) {
        ZrLog::print("リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 %s %s.%s\n",
                     name, mPath, getExtension());
        return false;
    }
    const uint8_t* p = data.data();
    // 2-4. Magic and versions.
    if (nShaderFile::get32(p) != MAGIC) {
        printMagicError();
        ZrLog::print("invalid shader: magic failed %x %x\n", nShaderFile::get32(p), MAGIC);
        return false;
    }
    if (nShaderFile::get16(p + 4) != MAJOR) {
        printVersionError();
        ZrLog::print("invalid shader: major version failed\n");
        return false;
    }
    if (nShaderFile::get16(p + 6) != MINOR) {
        printVersionError();
        ZrLog::print("invalid shader: minor version failed\n");
        return false;
    }
    // 5. The stage records: byte code inside the file.
    Stage stages[STAGE_NUM];
    for (uint32_t s = 0; s < STAGE_NUM; ++s) {
        const uint8_t* r = p + STAGE_OFFSET + 12 * s;
        stages[s] = {nShaderFile::get32(r) >> 10, nShaderFile::get32(r + 4), nShaderFile::get32(r + 8)};
        if (stages[s].mSize && uint64_t(stages[s].mOffset) + stages[s].mSize > size) {
            ZrLog::print("%s : byte code lies outside the file. %s.%s\n", name, mPath, getExtension());
            return false;
        }
    }
    // The key description: its size is its entry count's, and it lies in the file.
    const uint8_t* d = p + DESC_OFFSET;
    ShaderKeyDesc desc;
    desc.mKeyLow = nShaderFile::get32(d);
    desc.mKeyHigh = nShaderFile::get32(d + 4);
    desc.mVersion = nShaderFile::get32(d + 8);
    desc.mSize = nShaderFile::get32(d + 12);
    desc.mTechnique = nShaderFile::get32(d + 16);
    for (uint32_t s = 0; s < 4; ++s) desc.mLayout[s] = nShaderFile::get32(d + 20 + 4 * s);
    desc.mEncoding = nShaderFile::get32(d + 36);
    desc.mPass = static_cast<uint16_t>(d[44] | d[45] << 8);
    const uint32_t count = d[46] | d[47] << 8;
    if (desc.mSize != ShaderKeyDesc::HEAD_SIZE + 8 * count || uint64_t(DESC_OFFSET) + desc.mSize > size) {
        ZrLog::print("%s : the key description's size does not fit its entries or the file. %s.%s\n", name, mPath,
                     getExtension());
        return false;
    }
    desc.mEntry.resize(count);
    for (uint32_t i = 0; i < count; ++i) desc.mEntry[i] = {nShaderFile::get32(d + 48 + 8 * i), nShaderFile::get32(d + 52 + 8 * i)};

    // 6. The layout ids for the database in use.
    const sShader2* shaders = sShader2::getInstance();
    for (uint32_t s = 0; s < 4; ++s) {
        const uint32_t id = nShaderFile::get32(p + 20 + 4 * s);
        mLayout[s] = id && shaders ? shaders->findObject(id) : 0;
    }
    // 7. The description, remapped and verified (its constant buffers point into `data`,
    // which becomes `mData` without moving).
    mData = std::move(data);
    auto fail = [this]() {
        clear();
        return false;
    };
    if (!remapKeyDesc(desc)) {
        ZrLog::print("invalid shader: shader key remapping failed\n");
        return fail();
    }
    // 8. The version digest for this platform.
    const uint8_t* q = mData.data();
    uint32_t digest[5];
    const uint32_t platform = shaders ? shaders->getPlatform() : 2;
    const bool computed = shaders && shaders->calcVersionDigest(desc, digest, platform);
    uint32_t stored[5];
    for (uint32_t i = 0; i < 5; ++i) stored[i] = nShaderFile::get32(q + DIGEST_OFFSET + 4 * i);
    if (!computed || std::memcmp(digest, stored, sizeof(digest)) != 0) {
        if (!computed) std::memset(digest, 0, sizeof(digest));
        ZrLog::print("invalid shader: wrong version\n%08x%08x%08x%08x%08x != %08x%08x%08x%08x%08x\n", digest[0],
                     digest[1], digest[2], digest[3], digest[4], stored[0], stored[1], stored[2], stored[3], stored[4]);
        return fail();
    }
    // 9. Kept.
    for (uint32_t s = 0; s < STAGE_NUM; ++s) mStage[s] = stages[s];
    mLayoutWord = nShaderFile::get32(q + 36);
    mKeyLow = nShaderFile::get32(q + 8);
    mKeyHigh = nShaderFile::get32(q + 12);
    mDesc = std::move(desc);
    return true;
}

bool rShaderCache::remapKeyDesc(ShaderKeyDesc& desc) const {
    const sShader2* shaders = sShader2::getInstance();
    const rShader2* database = shaders ? shaders->getDatabase() : nullptr;
    if (!database) return false;
    // 1-2. The technique, then the layouts: a missing layout fails before the technique
    // is looked at.
    desc.mTechnique = shaders->findObject(desc.mTechnique);
    for (uint32_t& layout : desc.mLayout) {
        if (layout == 0) continue;
        const uint32_t found = shaders->findObject(layout);
        if (found == 0) {
            ZrLog::print("Invalid layout %x\n", layout);
            return false;
        }
        layout = found;
    }
    // 3.
    if (desc.mTechnique == 0 || desc.mVersion != ShaderKeyDesc::VERSION) {
        ZrLog::print("Invalid technique %x or version %x\n", desc.mTechnique, desc.mVersion);
        return false;
    }
    // 4. The entries.
    const size_t descBytes = mData.size() > DESC_OFFSET ? mData.size() - DESC_OFFSET : 0;
    for (size_t i = 0; i < desc.mEntry.size(); ++i) {
        ShaderKeyDesc::Entry& e = desc.mEntry[i];
        const uint32_t old = e.mSlot;
        e.mSlot = shaders->findObject(old);
        const rShader2::Object* o = e.mSlot ? database->getObject(e.mSlot & 0xFFF) : nullptr;
        if (!o) {
            ZrLog::print("Invalid object %x\n", old);
            return false;
        }
        switch (o->mKind) {
        case rShader2::KIND_CONSTANT_BUFFER: {
            // The contents must lie in the file, as many words as the buffer has.
            const uint64_t offset = static_cast<uint32_t>(e.mValue);
            if (offset == 0) break;
            const uint32_t index = e.mSlot & 0xFFF;
            const uint64_t words = index < shaders->getParamNum() ? shaders->getParamDesc()[index].mSize : 0;
            if (offset + 4 * words > descBytes) {
                ZrLog::print("Invalid object %x\n", old);
                return false;
            }
            e.mValue = reinterpret_cast<uintptr_t>(mData.data() + DESC_OFFSET + offset);
            break;
        }
        case rShader2::KIND_PARAMETER: break;
        case rShader2::KIND_FUNCTION: {
            const uint32_t chosen = static_cast<uint32_t>(e.mValue);
            const uint32_t found = shaders->findObject(chosen);
            if (found == 0) {
                ZrLog::print("Invalid function %x->%x\n", old, chosen);
                return false;
            }
            e.mValue = found;
            break;
        }
        default:
            ZrLog::print("Invalid object type %d : type %d : id %d : index %d\n", int(i), int(o->mKind),
                         int(e.mSlot & ~0xFFFu), int(e.mSlot & 0xFFF));
            return false;
        }
    }
    // 5. Against the database.
    if (!shaders->verifyKeyDesc(desc)) {
        ZrLog::print("Verify failed : %s\n", shaders->formatKeyDesc(desc, "invalid").c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> rShaderCache::write(const Image& image) {
    const ShaderKeyDesc& d = image.mDesc;
    const size_t descSize = ShaderKeyDesc::HEAD_SIZE + 8 * d.mEntry.size();
    size_t at = DESC_OFFSET + descSize + 4 * image.mTail.size();
    size_t total = at;
    for (const Image::Code& c : image.mStage) total += (c.mCode.size() + 3) & ~size_t(3);
    std::vector<uint8_t> out(total, 0);
    nShaderFile::put32(out, 0, MAGIC);
    out[4] = uint8_t(image.mMajor);
    out[5] = uint8_t(image.mMajor >> 8);
    out[6] = uint8_t(image.mMinor);
    out[7] = uint8_t(image.mMinor >> 8);
    nShaderFile::put32(out, 8, image.mKeyLow);
    nShaderFile::put32(out, 12, image.mKeyHigh);
    for (uint32_t s = 0; s < 4; ++s) nShaderFile::put32(out, 20 + 4 * s, image.mLayout[s]);
    nShaderFile::put32(out, 36, image.mLayoutWord);
    for (uint32_t s = 0; s < STAGE_NUM; ++s) {
        const Image::Code& c = image.mStage[s];
        const size_t r = STAGE_OFFSET + 12 * s;
        nShaderFile::put32(out, r, static_cast<uint32_t>(c.mCode.size()) << 10);
        nShaderFile::put32(out, r + 4, c.mHash);
        nShaderFile::put32(out, r + 8, c.mCode.empty() ? 0 : static_cast<uint32_t>(at));
        if (!c.mCode.empty()) std::memcpy(out.data() + at, c.mCode.data(), c.mCode.size());
        at += (c.mCode.size() + 3) & ~size_t(3);
    }
    for (uint32_t i = 0; i < 5; ++i) nShaderFile::put32(out, DIGEST_OFFSET + 4 * i, image.mDigest[i]);
    const size_t k = DESC_OFFSET;
    nShaderFile::put32(out, k, d.mKeyLow);
    nShaderFile::put32(out, k + 4, d.mKeyHigh);
    nShaderFile::put32(out, k + 8, d.mVersion);
    nShaderFile::put32(out, k + 12, d.mSize);
    nShaderFile::put32(out, k + 16, d.mTechnique);
    for (uint32_t s = 0; s < 4; ++s) nShaderFile::put32(out, k + 20 + 4 * s, d.mLayout[s]);
    nShaderFile::put32(out, k + 36, d.mEncoding);
    out[k + 44] = uint8_t(d.mPass);
    out[k + 45] = uint8_t(d.mPass >> 8);
    out[k + 46] = uint8_t(d.mEntry.size());
    out[k + 47] = uint8_t(d.mEntry.size() >> 8);
    for (size_t i = 0; i < d.mEntry.size(); ++i) {
        nShaderFile::put32(out, k + 48 + 8 * i, d.mEntry[i].mSlot);
        nShaderFile::put32(out, k + 52 + 8 * i, static_cast<uint32_t>(d.mEntry[i].mValue));
    }
    for (size_t i = 0; i < image.mTail.size(); ++i) nShaderFile::put32(out, k + descSize + 4 * i, image.mTail[i]);
    return out;
}
