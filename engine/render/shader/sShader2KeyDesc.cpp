// The shader system's side of shader cache files: verifying a key description
// against the bound database, and the version digest of the objects it depends on.

#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrCipher.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderKeyDesc.h"
#include "engine/render/shader/rShader2.h"

#include <strings.h>

namespace {

/// Objects a version list may lead through before it counts as looping.
constexpr uint32_t kKeyDescVersionVisitNum = 65536;

} // namespace

void sShader2::applyKeyDesc(const ShaderKeyDesc& desc, std::vector<Param>& table) const {
    table = mParamDefault;
    for (const ShaderKeyDesc::Entry& e : desc.mEntry) {
        const uint32_t index = e.mSlot & 0xFFF;
        const rShader2::Object* o = mpDatabase ? mpDatabase->getObject(index) : nullptr;
        if (!o || index >= table.size()) continue;
        switch (o->mKind) {
        case rShader2::KIND_PARAMETER: table[index].mKey = static_cast<uint32_t>(e.mValue); break;
        case rShader2::KIND_FUNCTION: {
            const uint32_t selected = static_cast<uint32_t>(e.mValue) & 0xFFF;
            if (selected >= mObjectNum) break;
            table[index] = {mParamDefault[selected].mValue,
                            ((mIndex[index].mHash ^ mIndex[selected].mHash) << 12) | selected};
            break;
        }
        case rShader2::KIND_CONSTANT_BUFFER: {
            // The contents, and as data word the CRC of its words (most significant byte
            // first) started from the slot's hash part.
            table[index].mValue = e.mValue;
            const uint16_t words = index < mParamDesc.size() ? mParamDesc[index].mSize : 0;
            const auto* contents = reinterpret_cast<const uint8_t*>(e.mValue);
            uint32_t crc = e.mSlot & ~0xFFFu;
            for (uint32_t w = 0; contents && w < words; ++w) {
                const uint8_t bytes[4] = {contents[4 * w + 3], contents[4 * w + 2], contents[4 * w + 1], contents[4 * w]};
                crc = calcCrc32Buffer(bytes, 4, crc);
            }
            table[index].mKey = crc;
            break;
        }
        default: break;
        }
    }
}

bool sShader2::verifyKeyDesc(const ShaderKeyDesc& desc) const {
    for (uint32_t s = 0; s < 4; ++s) {
        const uint32_t index = desc.mLayout[s] & 0xFFF;
        if (desc.mLayout[s] != 0 && (index >= mParamDefault.size() || mParamDefault[index].mValue == 0)) {
            ZrLog::print("Invalid input layout\n");
            return false;
        }
    }
    const rShader2::Object* t = mpDatabase ? mpDatabase->getObject(desc.mTechnique & 0xFFF) : nullptr;
    if (!t || (desc.mTechnique & 0xFFF) >= mObjectNum || t->mKind != rShader2::KIND_TECHNIQUE) {
        ZrLog::print("Invalid technique\n");
        return false;
    }
    if (desc.mPass >= t->mPass.size()) {
        ZrLog::print("Invalid technique pass\n");
        return false;
    }
    std::vector<Param> table;
    applyKeyDesc(desc, table);
    uint32_t high = 0;
    const uint32_t low = calcShaderKey(t->mPass[desc.mPass].mProgram, table.data(), desc.mLayout, desc.mEncoding, &high);
    if (low != desc.mKeyLow || high != desc.mKeyHigh) {
        ZrLog::print("Mismatch shader id %08x%08x - %08x%08x\n", desc.mKeyHigh, desc.mKeyLow, high, low);
        return false;
    }
    return true;
}

std::string sShader2::formatKeyDesc(const ShaderKeyDesc& desc, const char* area) const {
    std::vector<Param> table;
    applyKeyDesc(desc, table);
    return formatShaderKey(desc.mTechnique, desc.mPass, table.data(), desc.mLayout, desc.mEncoding, area);
}

bool sShader2::calcVersionDigest(const ShaderKeyDesc& desc, uint32_t out[5], uint32_t platform) const {
    for (uint32_t i = 0; i < 5; ++i) out[i] = 0;
    if (!mpDatabase) return false;
    std::vector<Param> table;
    applyKeyDesc(desc, table);

    std::vector<uint32_t> words;
    uint32_t visits = 0;
    bool ok = true;
    // An object: for a function first the objects of its version list (a function slot
    // there stands for the function the table selects), then its own version word.
    auto collect = [&](auto& self, const rShader2::Object* o) -> void {
        if (!o || o->mKind == rShader2::KIND_NONE || !ok) return;
        if (++visits > kKeyDescVersionVisitNum) {
            ok = false;
            return;
        }
        if (o->mKind == rShader2::KIND_FUNCTION) {
            for (uint16_t index : o->mVersionList) {
                const rShader2::Object* v = mpDatabase->getObject(index);
                if (v && v->mKind == rShader2::KIND_FUNCTION && index < table.size() && table[index].mValue != 0)
                    v = reinterpret_cast<const rShader2::Object*>(table[index].mValue);
                self(self, v);
            }
        }
        words.push_back(o->mVersionWord);
    };
    auto object = [&](uint32_t id) -> const rShader2::Object* {
        return (id & 0xFFF) < mObjectNum ? mpDatabase->getObject(id & 0xFFF) : nullptr;
    };

    const rShader2::Object* t = object(desc.mTechnique);
    const rShader2::Pass* pass =
        t && t->mKind == rShader2::KIND_TECHNIQUE && desc.mPass < t->mPass.size() ? &t->mPass[desc.mPass] : nullptr;
    // a. The output encodings of the targets, lowest first.
    for (uint32_t e = desc.mEncoding; e != 0; e >>= 4) {
        if (e & 0xF) collect(collect, object(getOutputEncoding(e & 0xF)));
    }
    // b. The constant buffers every shader reads, by name; the last of a name counts.
    for (const char* name : {"CBHDRFactor", "CBScreen", "CBROPTest"}) {
        const rShader2::Object* found = nullptr;
        for (uint32_t i = 1; i < mObjectNum; ++i) {
            const rShader2::Object* o = mpDatabase->getObject(i);
            if (o && o->mKind == rShader2::KIND_CONSTANT_BUFFER && strcasecmp(o->mName.c_str(), name) == 0) found = o;
        }
        collect(collect, found);
    }
    auto stage = [&](uint32_t s) { collect(collect, pass ? object(pass->mProgram[s]) : nullptr); };
    // c-e. The vertex program, the stages of the platform, the pixel program.
    stage(0);
    if (platform == 5) {
        stage(3);
        stage(4);
    }
    if (platform == 3 || platform == 4 || platform == 5) {
        stage(2);
        stage(5);
    }
    if (platform == 11 || platform == 12) {
        for (uint32_t s : {3u, 4u, 2u, 5u}) stage(s);
    }
    stage(1);
    // f-g. The layouts, then vertex and pixel again.
    for (uint32_t s = 0; s < 4; ++s) collect(collect, desc.mLayout[s] ? object(desc.mLayout[s]) : nullptr);
    stage(0);
    stage(1);
    if (!ok) return false;

    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        bytes[4 * i] = uint8_t(words[i] >> 24);
        bytes[4 * i + 1] = uint8_t(words[i] >> 16);
        bytes[4 * i + 2] = uint8_t(words[i] >> 8);
        bytes[4 * i + 3] = uint8_t(words[i]);
    }
    ZrCipher::digest(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
    return true;
}
