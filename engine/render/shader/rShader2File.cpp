// The shader object database's file reader: the "mfx" layout unpacked into the
// database's objects, every offset, count and text checked against the file.

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/render/resource/nDrawResource.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/nShaderFile.h"
#include "engine/render/shader/rShader2.h"

#include <cstdio>
#include <cstring>

namespace {

/// Sub-records nest at most this deep; records read per file at most this many.
constexpr uint32_t kMfxRecordDepth = 16;
constexpr uint32_t kMfxRecordBudget = 1u << 20;
constexpr uint32_t kMfxRecordSize = 28;

/// The file with checked reads: each answers false (and sets `mBad`) for a read outside.
struct MfxFile {
    const std::vector<uint8_t>& mBytes;
    uint32_t mPool = 0;
    const char* mpBad = nullptr;
    uint32_t mRecords = 0;

    bool fail(const char* why) {
        if (!mpBad) mpBad = why;
        return false;
    }
    [[nodiscard]] bool has(uint64_t offset, uint64_t size) const { return offset + size <= mBytes.size(); }
    uint32_t u32(uint64_t offset) {
        if (!has(offset, 4)) {
            fail("a word lies past the file");
            return 0;
        }
        return nShaderFile::get32(mBytes.data() + offset);
    }
    uint16_t u16(uint64_t offset) {
        if (!has(offset, 2)) {
            fail("a word lies past the file");
            return 0;
        }
        return nShaderFile::get16(mBytes.data() + offset);
    }
    /// The text at pool offset `offset` (0: none), which must end inside the file.
    std::string text(uint32_t offset) {
        if (offset == 0) return std::string();
        const uint64_t at = uint64_t(mPool) + offset;
        if (mPool == 0 || at >= mBytes.size()) {
            fail("a text lies past the file");
            return std::string();
        }
        const void* end = std::memchr(mBytes.data() + at, 0, mBytes.size() - at);
        if (!end) {
            fail("a text has no terminator");
            return std::string();
        }
        return std::string(reinterpret_cast<const char*>(mBytes.data() + at));
    }
    /// Checks `count` records at `offset` and their sub-records; appends the top level's
    /// names, types and texts to `out` when given.
    bool records(uint32_t offset, uint32_t count, uint32_t depth, std::vector<rShader2::Annotation>* out) {
        if (count == 0) return true;
        if (offset == 0 || !has(offset, uint64_t(count) * kMfxRecordSize)) return fail("a record lies past the file");
        if (depth >= kMfxRecordDepth) return fail("records nest too deep");
        for (uint32_t i = 0; i < count; ++i) {
            if (++mRecords > kMfxRecordBudget) return fail("too many records");
            const uint64_t r = offset + uint64_t(kMfxRecordSize) * i;
            rShader2::Annotation a;
            a.mName = text(u32(r));
            a.mType = u32(r + 8) & 0xF;
            const uint32_t textAt = u32(r + 12);
            const uint32_t subNum = mBytes[r + 19];
            const uint32_t subAt = u32(r + 20);
            const uint32_t value = u32(r + 24);
            // A text value holds text offsets; the first one is the annotation's text.
            if (a.mType == rShader2::ANNOTATION_STRING && value != 0) {
                a.mText = text(u32(value));
            } else {
                a.mText = text(textAt);
            }
            if (!records(subAt, subNum, depth + 1, nullptr)) return false;
            if (mpBad) return false;
            if (out) out->push_back(std::move(a));
        }
        return true;
    }
    /// A list of `count` 16-bit indices at `offset`.
    bool indices(uint32_t offset, uint32_t count, std::vector<uint16_t>& out) {
        if (count == 0) return true;
        if (offset == 0 || !has(offset, uint64_t(count) * 2)) return fail("an index list lies past the file");
        for (uint32_t i = 0; i < count; ++i) out.push_back(u16(offset + 2ull * i));
        return true;
    }
};

} // namespace

bool rShader2::load(ZrStream* stream) {
    if (!stream) return false;
    const char* const name = DTI.getName();
    const uint32_t size = stream->getSize();
    std::vector<uint8_t> bytes(size);
    if ((size && stream->read(bytes.data(), size) != size) || size < 20) {
        ZrLog::print("リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 %s %s.%s\n",
                     name, mPath, getExtension());
        return false;
    }
    MfxFile f{bytes};
    if (f.u32(0) != MAGIC) {
        printMagicError();
        return false;
    }
    if (f.u16(4) != MAJOR || f.u16(6) != MINOR) {
        printVersionError();
        return false;
    }
    auto bad = [&](const char* why) {
        ZrLog::print("%s : %s. %s.%s\n", name, why, mPath, getExtension());
        return false;
    };
    const uint32_t version = f.u32(8);
    const uint32_t count = f.u32(12);
    f.mPool = f.u32(16);
    if (count > OBJECT_NUM) return bad("more objects than 4,095");
    if (!f.has(20, uint64_t(count) * 4)) return bad("the object table lies past the file");
    if (f.mPool >= size) return bad("the string pool lies past the file");

    std::vector<Object> objects(count ? count : 1);
    std::vector<std::vector<uint16_t>> deps(objects.size());
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t at = f.u32(20 + 4ull * i);
        Object& o = objects[i];
        if (at == 0) continue; // an absent object; lookups skip it
        auto word = [&](uint32_t w) { return f.u32(uint64_t(at) + 4ull * w); };
        o.mName = f.text(word(0));
        (void)f.text(word(1));
        const uint32_t kindWord = word(2);
        o.mKind = kindWord & 0x3F;
        o.mVersionWord = word(4);
        std::vector<Annotation> annotations;
        f.records(word(5), kindWord >> 22, 0, &annotations);
        switch (o.mKind) {
        case KIND_CONSTANT_BUFFER: {
            const uint32_t w6 = word(6);
            const uint32_t words = w6 & 0xFFFF;
            f.records(word(8), w6 >> 16, 0, nullptr);
            const uint32_t contents = word(9);
            o.mContents.assign(words, 0);
            if (contents != 0) {
                if (!f.has(contents, uint64_t(words) * 4)) return bad("constant-buffer contents lie past the file");
                for (uint32_t k = 0; k < words; ++k) o.mContents[k] = f.u32(contents + 4ull * k);
            }
            break;
        }
        case KIND_FUNCTION: {
            const uint32_t w7 = word(7);
            f.records(word(9), (word(6) >> 8) & 0xFFF, 0, nullptr);
            f.indices(word(12), w7 & 0x3FF, o.mVersionList);
            f.indices(word(13), (w7 >> 10) & 0x1FF, deps[i]);
            // The function's own annotations: the sub-records of the record at word 14.
            f.records(word(19), word(18) >> 24, 0, &o.mAnnotation);
            break;
        }
        case KIND_TECHNIQUE: {
            const uint32_t w6 = word(6);
            o.mbArea = (w6 & 0x10000) != 0;
            const uint32_t passes = w6 & 0xFFFF;
            if (!f.has(uint64_t(at) + 28, uint64_t(passes) * 40)) return bad("technique passes lie past the file");
            for (uint32_t p = 0; p < passes && !f.mpBad; ++p) {
                const uint64_t r = uint64_t(at) + 28 + 40ull * p;
                Pass& pass = o.mPass.emplace_back();
                for (uint32_t s = 0; s < STAGE_NUM; ++s) pass.mProgram[s] = f.u32(r + 4 * s);
                pass.mStateWord = f.u32(r + 24);
                pass.mName = f.text(f.u32(r + 32));
                f.records(f.u32(r + 36), f.u32(r + 28) >> 16, 0, nullptr);
            }
            break;
        }
        case KIND_STRUCT: f.records(word(7), (word(6) >> 10) & 0xFFF, 0, nullptr); break;
        case KIND_INPUT_LAYOUT: {
            const uint32_t elements = word(6) & 0xFFFF;
            if (!f.has(uint64_t(at) + 32, uint64_t(elements) * 8)) return bad("layout elements lie past the file");
            for (uint32_t e = 0; e < elements && !f.mpBad; ++e) {
                o.mElementName.push_back(f.text(f.u32(uint64_t(at) + 32 + 8ull * e)));
                o.mElementWord.push_back(f.u32(uint64_t(at) + 36 + 8ull * e));
            }
            break;
        }
        case KIND_SAMPLER:
        case KIND_BLEND:
        case KIND_DEPTH_STENCIL:
        case KIND_RASTERIZER:
        case KIND_SAMPLER2: {
            // The packed description starts at word 6; every field is checked before the
            // device ever sees it.
            const uint32_t words = getDescriptionNum(o.mKind);
            if (!f.has(uint64_t(at) + 24, uint64_t(words) * 4)) return bad("a state description lies past the file");
            for (uint32_t w = 0; w < words; ++w) o.mDescription[w] = word(6 + w);
            uint32_t value = 0;
            if (const char* field = checkDescription(o.mKind, o.mDescription, &value)) {
                char why[192];
                std::snprintf(why, sizeof(why), "state object %u (%s): %s %u is out of range", i, o.mName.c_str(),
                              field, value);
                return bad(why);
            }
            break;
        }
        case KIND_PARAMETER: break;
        default: return bad("an object of unknown kind");
        }
        if (o.mKind != KIND_FUNCTION) o.mAnnotation = std::move(annotations);
        if (f.mpBad) return bad(f.mpBad);
    }
    // Dependencies: the function slots first, then the other slots, as the key reads them.
    for (uint32_t i = 1; i < count; ++i) {
        for (uint16_t d : deps[i]) {
            if (d == 0 || d >= count) return bad("a dependency names no object");
            (objects[d].mKind == KIND_FUNCTION ? objects[i].mFunctionDep : objects[i].mOtherDep).push_back(d);
        }
        for (uint16_t v : objects[i].mVersionList) {
            if (v >= count) return bad("a version list names no object");
        }
    }
    for (Object& o : mObject) {
        if (o.mpState) o.mpState->release();
    }
    mObject = std::move(objects);
    mVersion = version;
    // Each state's draw object, made from its checked description.
    for (Object& o : mObject) o.mpState = createState(o.mKind, o.mDescription);
    // Each input layout's vertex format; the pair's first word is the element's number.
    for (Object& o : mObject) {
        if (o.mKind != KIND_INPUT_LAYOUT) continue;
        std::vector<uint32_t> pairs;
        for (size_t e = 0; e < o.mElementWord.size(); ++e) {
            pairs.push_back(static_cast<uint32_t>(e));
            pairs.push_back(o.mElementWord[e]);
        }
        o.mpState = new nDraw::InputLayout(pairs.data(), static_cast<uint32_t>(o.mElementWord.size()));
    }
    return true;
}

std::vector<uint8_t> rShader2::write() const {
    // Layout: header and object table, the objects with their records and lists, then the
    // string pool (which starts with a zero byte, so that text offset 0 means none).
    std::vector<uint8_t> out(20 + 4 * mObject.size(), 0);
    std::string pool(1, '\0');
    auto put32 = [&](size_t at, uint32_t v) { nShaderFile::put32(out, at, v); };
    auto textAt = [&](const std::string& t) -> uint32_t {
        if (t.empty()) return 0;
        const uint32_t at = static_cast<uint32_t>(pool.size());
        pool += t;
        pool += '\0';
        return at;
    };
    auto append = [&](size_t bytes) {
        const size_t at = out.size();
        out.resize(at + ((bytes + 3) & ~size_t(3)), 0);
        return at;
    };
    auto annotations = [&](const std::vector<Annotation>& list) -> uint32_t {
        if (list.empty()) return 0;
        const size_t at = append(list.size() * kMfxRecordSize);
        for (size_t i = 0; i < list.size(); ++i) {
            const size_t r = at + kMfxRecordSize * i;
            put32(r, textAt(list[i].mName));
            put32(r + 8, list[i].mType);
            put32(r + 12, textAt(list[i].mText));
        }
        return static_cast<uint32_t>(at);
    };
    auto indexList = [&](const std::vector<uint16_t>& list) -> uint32_t {
        if (list.empty()) return 0;
        const size_t at = append(list.size() * 2);
        for (size_t i = 0; i < list.size(); ++i) {
            out[at + 2 * i] = static_cast<uint8_t>(list[i]);
            out[at + 2 * i + 1] = static_cast<uint8_t>(list[i] >> 8);
        }
        return static_cast<uint32_t>(at);
    };
    put32(0, MAGIC);
    out[4] = MAJOR;
    out[6] = MINOR;
    put32(8, mVersion);
    put32(12, static_cast<uint32_t>(mObject.size()));
    for (size_t i = 1; i < mObject.size(); ++i) {
        const Object& o = mObject[i];
        if (o.mKind == KIND_NONE) continue;
        size_t words = 7;
        if (o.mKind == KIND_CONSTANT_BUFFER) words = 10;
        if (o.mKind == KIND_FUNCTION) words = 21;
        if (o.mKind == KIND_TECHNIQUE) words = 7 + 10 * o.mPass.size();
        if (o.mKind == KIND_INPUT_LAYOUT) words = 8 + 2 * o.mElementWord.size();
        if (o.mKind == KIND_STRUCT) words = 8; // word 7: the member records (none written)
        const uint32_t described = getDescriptionNum(o.mKind);
        if (described) words = 6 + described;
        const size_t at = append(words * 4);
        put32(20 + 4 * i, static_cast<uint32_t>(at));
        put32(at, textAt(o.mName));
        const bool own = o.mKind != KIND_FUNCTION;
        put32(at + 8, o.mKind | (own ? static_cast<uint32_t>(o.mAnnotation.size()) << 22 : 0));
        put32(at + 16, o.mVersionWord);
        if (own) {
            const uint32_t a = annotations(o.mAnnotation);
            put32(at + 20, a);
        }
        switch (o.mKind) {
        case KIND_CONSTANT_BUFFER: {
            put32(at + 24, static_cast<uint32_t>(o.mContents.size() & 0xFFFF));
            if (!o.mContents.empty()) {
                const size_t c = append(o.mContents.size() * 4);
                for (size_t k = 0; k < o.mContents.size(); ++k) put32(c + 4 * k, o.mContents[k]);
                put32(at + 36, static_cast<uint32_t>(c));
            }
            break;
        }
        case KIND_FUNCTION: {
            std::vector<uint16_t> deps = o.mFunctionDep;
            deps.insert(deps.end(), o.mOtherDep.begin(), o.mOtherDep.end());
            put32(at + 28, static_cast<uint32_t>(o.mVersionList.size()) | static_cast<uint32_t>(deps.size()) << 10);
            const uint32_t v = indexList(o.mVersionList);
            put32(at + 48, v);
            const uint32_t d = indexList(deps);
            put32(at + 52, d);
            put32(at + 72, static_cast<uint32_t>(o.mAnnotation.size()) << 24);
            const uint32_t a = annotations(o.mAnnotation);
            put32(at + 76, a);
            break;
        }
        case KIND_TECHNIQUE: {
            put32(at + 24, static_cast<uint32_t>(o.mPass.size()) | (o.mbArea ? 0x10000u : 0));
            for (size_t p = 0; p < o.mPass.size(); ++p) {
                const size_t r = at + 28 + 40 * p;
                for (uint32_t s = 0; s < STAGE_NUM; ++s) put32(r + 4 * s, o.mPass[p].mProgram[s]);
                put32(r + 24, o.mPass[p].mStateWord);
                put32(r + 32, textAt(o.mPass[p].mName));
            }
            break;
        }
        case KIND_INPUT_LAYOUT: {
            put32(at + 24, static_cast<uint32_t>(o.mElementWord.size() & 0xFFFF));
            for (size_t e = 0; e < o.mElementWord.size(); ++e) {
                put32(at + 32 + 8 * e, textAt(e < o.mElementName.size() ? o.mElementName[e] : std::string()));
                put32(at + 36 + 8 * e, o.mElementWord[e]);
            }
            break;
        }
        default:
            for (uint32_t w = 0; w < described; ++w) put32(at + 24 + 4 * w, o.mDescription[w]);
            break;
        }
    }
    put32(16, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), pool.begin(), pool.end());
    return out;
}
