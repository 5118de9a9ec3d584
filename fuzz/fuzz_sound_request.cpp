// The sound readers on arbitrary bytes: the sound-effect and stream request
// tables, sound banks, random tables and MS-ADPCM sources. No crash, hang or
// overrun; a failed load keeps nothing; a table that loads finds each of its
// records by number, keeps its speaker links inside their tables, and saves to
// bytes that load again and save the same.
//
// Input: [reader byte][u16 size][source file][u16 size][side file][main bytes].
// The reader byte picks what reads the main bytes: 0 "srqr", 1 "stqr", 2
// "sbkr", 3 "srd", 4 "xsew". The source file is written as "fz\s.xsew" (the
// source a stream or bank wave can name), the side file as "fz\b.sbkr" and as
// the first random table, so the tables' requests for other resources reach
// bytes of the input too.
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/cResource.h"
#include "engine/io/sResource.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRandom.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

sResource* gSystem = nullptr;
std::filesystem::path gRoot;
std::filesystem::path gNative;

void writeFile(const char* path, const uint8_t* data, size_t size) {
    const std::filesystem::path p = gNative / path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// Takes a u16-sized piece off the front of the input; false when it is not all there.
bool take(const uint8_t*& data, size_t& size, const uint8_t** piece, size_t* pieceSize) {
    if (size < 2) return false;
    const size_t n = data[0] | (data[1] << 8);
    if (size - 2 < n) return false;
    *piece = data + 2;
    *pieceSize = n;
    data += 2 + n;
    size -= 2 + n;
    return true;
}

std::vector<uint8_t> saved(cResource* r) {
    ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    ZR_FUZZ_CHECK(r->save(&out));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.getBuffer());
    return std::vector<uint8_t>(p, p + out.tell());
}

/// Loads `bytes` into a fresh record of class `dti`; null (and nothing kept) when it fails.
/// A live record of the same path would be reused, so each load names its own.
template <typename T> T* loadRecord(const ZrDTI* dti, std::vector<uint8_t>& bytes, const char* path = "fz\\main") {
    T* r = static_cast<T*>(gSystem->createRecord(dti, path, 0, 2));
    ZR_FUZZ_CHECK(r != nullptr);
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    if (r->load(&stream) && r->setup()) return r;
    r->release();
    return nullptr;
}

void checkSpeakers(const cSoundRequestTable& t) {
    for (uint32_t i = 0; i < t.mRequestNum; ++i) {
        const cSoundRequestTable::SpeakerSet* set = t.getSpeakerSet(i);
        if (!set) continue;
        ZR_FUZZ_CHECK(set >= t.mpSet && set < t.mpSet + t.mTableNum[0]);
        if (!set->mpSpeaker) continue;
        ZR_FUZZ_CHECK(set->mpSpeaker + set->mValue[1] <= t.mpSpeaker + t.mTableNum[1]);
        for (uint32_t k = 0; k < set->mValue[1]; ++k) {
            const cSoundRequestTable::Curve* c = set->mpSpeaker[k].mpCurve;
            if (c && c->mpPoint) ZR_FUZZ_CHECK(c->mpPoint + c->mValue[0] <= t.mpPoint + t.mTableNum[3]);
        }
    }
}

template <typename T> void checkNumbers(const T* r) {
    for (uint32_t i = 0; i < r->getRequestNum(); ++i) {
        const uint16_t number = r->getRequest(i)->getNo();
        if (number == 0xFFFF) continue;
        const auto* found = r->findRequest(number);
        ZR_FUZZ_CHECK(found != nullptr && found->getNo() == number);
    }
}

/// A table that loaded saves to bytes that load again and save the same.
template <typename T> void checkRoundTrip(T* r) {
    std::vector<uint8_t> first = saved(r);
    if (first.empty()) {
        ZR_FUZZ_CHECK(r->getRequestNum() == 0);
        return;
    }
    T* again = loadRecord<T>(&T::DTI, first, "fz\\again");
    ZR_FUZZ_CHECK(again != nullptr);
    ZR_FUZZ_CHECK(again->getRequestNum() == r->getRequestNum());
    ZR_FUZZ_CHECK(saved(again) == first);
    again->release();
}

void fuzzRequest(std::vector<uint8_t>& bytes) {
    rSoundRequest* r = loadRecord<rSoundRequest>(&rSoundRequest::DTI, bytes);
    if (!r) return;
    checkNumbers(r);
    checkSpeakers(r->getTable());
    for (uint32_t i = 0; i < r->getRequestNum(); ++i) {
        if (rSoundBank* b = r->getBank(r->getRequest(i))) ZR_FUZZ_CHECK(b->isValid());
    }
    checkRoundTrip(r);
    r->release();
}

void fuzzStreamRequest(std::vector<uint8_t>& bytes) {
    rSoundStreamRequest* r = loadRecord<rSoundStreamRequest>(&rSoundStreamRequest::DTI, bytes);
    if (!r) return;
    checkNumbers(r);
    for (uint32_t i = 0; i < r->getStreamNum(); ++i) {
        const rSoundStreamRequest::Stream* s = r->getStreamAt(i);
        ZR_FUZZ_CHECK(s->mIndex == static_cast<int32_t>(i));
        ZR_FUZZ_CHECK(std::strlen(s->mName) <= rSoundStreamRequest::STREAM_NAME_MAX);
        // A kind-0 source that stayed was brought into memory by the setup.
        if (s->mKind == 0 && s->mpSource) ZR_FUZZ_CHECK(s->mpSource->getMemoryData() != nullptr);
    }
    for (uint32_t i = 0; i < r->getRequestNum(); ++i) {
        const rSoundStreamRequest::Stream* s = r->getStream(r->getRequest(i));
        ZR_FUZZ_CHECK(s == nullptr || (s >= r->getStreamAt(0) && s->mIndex >= 0));
    }
    checkRoundTrip(r);
    // Both voice languages and back: names stay within their storage.
    for (uint32_t language : {0u, 1u, 0u}) {
        rSoundSource::sVoiceLanguage = language;
        r->setVoiceLanguage();
        for (uint32_t i = 0; i < r->getStreamNum(); ++i)
            ZR_FUZZ_CHECK(std::strlen(r->getStreamAt(i)->mName) < rSoundStreamRequest::NAME_SIZE);
    }
    rSoundSource::sVoiceLanguage = 1;
    r->release();
}

void fuzzBank(std::vector<uint8_t>& bytes) {
    rSoundBank* b = loadRecord<rSoundBank>(&rSoundBank::DTI, bytes);
    if (!b) return;
    for (uint32_t i = 0; i < b->mEntryNum; ++i) {
        const rSoundBank::Entry& e = b->mpEntry[i];
        ZR_FUZZ_CHECK(b->getWaveIndex(e.mpWave) + e.getWaveNum() <= b->mWaveNum);
    }
    // After the setup every wave left plays from memory.
    for (uint32_t i = 0; i < b->mWaveNum; ++i) {
        if (rSoundSource* s = b->getWave(i)->mpSource) ZR_FUZZ_CHECK(s->getMemoryData() != nullptr);
    }
    b->release();
}

void fuzzRandom(std::vector<uint8_t>& bytes) {
    rSoundRandom* r = loadRecord<rSoundRandom>(&rSoundRandom::DTI, bytes);
    if (!r) return;
    const std::vector<uint8_t> out = saved(r);
    const size_t kept = rSoundRandom::HEADER_SIZE + r->getRecordNum() * sizeof(rSoundRandom::Record);
    ZR_FUZZ_CHECK(r->getRecordNum() == 0 ? out.empty() : out.size() == kept && kept <= bytes.size());
    ZR_FUZZ_CHECK(out.empty() || std::memcmp(out.data() + 16, bytes.data() + 16, kept - 16) == 0);
    if (r->getRecordNum() > 0) ZR_FUZZ_CHECK(r->findRecord(r->mpRecord[0].mReqNo) == &r->mpRecord[0]);
    r->release();
}

void fuzzSource(std::vector<uint8_t>& bytes) {
    rSoundSource* s = loadRecord<rSoundSource>(&rSoundSourceMSADPCM::DTI, bytes);
    if (!s) return;
    ZR_FUZZ_CHECK(s->getDataSize() == bytes.size());
    ZR_FUZZ_CHECK(s->prepareToBuffer());
    ZR_FUZZ_CHECK(s->open());
    uint8_t piece[256];
    uint32_t cursor = 0;
    uint32_t total = 0;
    while (const uint32_t n = s->read(piece, sizeof(piece), &cursor)) total += n;
    ZR_FUZZ_CHECK(total == bytes.size());
    ZR_FUZZ_CHECK(s->close());
    s->release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    // A resource root of our own: the tables' sub-resources are read from files.
    char root[] = "/tmp/zr_fuzz_sound_XXXXXX";
    ZR_FUZZ_CHECK(mkdtemp(root) != nullptr);
    gRoot = root;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gRoot, ignored);
    });
    gNative = gRoot / "nativeDX10";
    std::filesystem::create_directories(gNative);
    std::filesystem::create_directories(std::filesystem::path(root) / "resource");
    gSystem = new sResource();
    gSystem->setRootDirectory(ZrFile::fromHostPath(root).c_str());
    rSoundSource::sVoiceLanguage = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t reader = data[0] % 5;
    ++data;
    --size;
    const uint8_t* source = nullptr;
    const uint8_t* side = nullptr;
    size_t sourceSize = 0;
    size_t sideSize = 0;
    if (!take(data, size, &source, &sourceSize) || !take(data, size, &side, &sideSize)) return 0;
    writeFile("fz/s.xsew", source, sourceSize);
    writeFile("fz/b.sbkr", side, sideSize);
    writeFile("sound/se/enemy/em000/em000.srd", side, sideSize);

    std::vector<uint8_t> bytes(data, data + size);
    switch (reader) {
    case 0: fuzzRequest(bytes); break;
    case 1: fuzzStreamRequest(bytes); break;
    case 2: fuzzBank(bytes); break;
    case 3: fuzzRandom(bytes); break;
    default: fuzzSource(bytes); break;
    }
    // Everything the input asked for went with its table.
    ZR_FUZZ_CHECK(gSystem->getResource(&rSoundSourceMSADPCM::DTI, "fz\\s", sResource::LOAD_FIND_ONLY) == nullptr);
    ZR_FUZZ_CHECK(gSystem->getResource(&rSoundBank::DTI, "fz\\b", sResource::LOAD_FIND_ONLY) == nullptr);
    return 0;
}
