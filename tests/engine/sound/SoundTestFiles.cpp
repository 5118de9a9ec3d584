#include "tests/engine/sound/SoundTestFiles.h"

#include "engine/io/ZrFile.h"
#include "engine/sound/rSoundSource.h"

#include <cstring>
#include <filesystem>
#include <fstream>

uint32_t cSpeakerTables::count(uint32_t t) const {
    static constexpr uint32_t COUNTS[4] = {1, 2, 2, 4};
    return mbPresent ? COUNTS[t] : 0;
}

uint32_t cSpeakerTables::bytes() const { return mbPresent ? 12 + 2 * 28 + 2 * 16 + 4 * 8 : 0; }

void cSpeakerTables::write(cByteWriter& out) const {
    if (!mbPresent) return;
    // Set: mode 1, two speakers from speaker 0.
    out.u32(1);
    out.u32(2);
    out.u32(0);
    // Speakers: 24 bytes of values each, curves 1 and 0.
    for (uint32_t s = 0; s < 2; ++s) {
        for (uint32_t k = 0; k < 24; ++k) out.u8(0x10 * (s + 1) + k);
        out.u32(1 - s);
    }
    // Curves: two points each, from points 0 and 2.
    for (uint32_t c = 0; c < 2; ++c) {
        out.u32(2);
        out.u32(100 + c);
        out.u32(200 + c);
        out.u32(2 * c);
    }
    for (uint32_t p = 0; p < 4; ++p) {
        out.u32(1000 + p);
        out.u32(2000 + p);
    }
}

std::vector<uint8_t> makeSrqr(const std::vector<cSrqrRequest>& requests, const std::vector<std::string>& banks,
                              const cSpeakerTables& tables) {
    cByteWriter out;
    const uint32_t n = static_cast<uint32_t>(requests.size());
    const uint32_t nameTable = 52 + n * 132;
    uint32_t at = nameTable + 4 * static_cast<uint32_t>(banks.size());
    const uint32_t firstName = at;
    for (const std::string& b : banks) at += static_cast<uint32_t>(b.size()) + 1;
    uint32_t tableAt = (at + 15) & ~15u;
    out.u32(0x52515253);
    out.u32(3);
    out.u32(n);
    for (uint32_t t = 0; t < 4; ++t) out.u32(tables.count(t));
    out.u32(0);
    out.u32(banks.empty() ? 0xFFFFFFFF : nameTable);
    static constexpr uint32_t SIZES[4] = {12, 28, 16, 8};
    for (uint32_t t = 0; t < 4; ++t) {
        out.u32(tables.count(t) ? tableAt : 0xFFFFFFFF);
        tableAt += tables.count(t) * SIZES[t];
    }
    for (const cSrqrRequest& r : requests) {
        const size_t base = out.size();
        out.zeros(132);
        out.mBytes[base] = static_cast<uint8_t>(r.mNo);
        out.mBytes[base + 1] = static_cast<uint8_t>(r.mNo >> 8);
        out.mBytes[base + 2] = 0x3C; // a key, to see the record bytes kept
        out.mBytes[base + 74] = r.mRandomFlag;
        out.mBytes[base + 75] = r.mRandomIndex;
        out.put32(base + 84, static_cast<uint32_t>(r.mBank));
        out.put32(base + 124, static_cast<uint32_t>(r.mSet));
    }
    uint32_t nameAt = firstName;
    for (const std::string& b : banks) {
        out.u32(nameAt);
        nameAt += static_cast<uint32_t>(b.size()) + 1;
    }
    for (const std::string& b : banks) out.text(b);
    out.padTo(16);
    tables.write(out);
    return out.mBytes;
}

std::vector<uint8_t> makeStqr(const std::vector<cStqrStream>& streams, const std::vector<cStqrRequest>& requests,
                              const cSpeakerTables& tables) {
    cByteWriter out;
    const uint32_t m = static_cast<uint32_t>(streams.size());
    const uint32_t n = static_cast<uint32_t>(requests.size());
    const uint32_t requestsAt = 56 + 36 * m;
    uint32_t tableAt = (requestsAt + 140 * n + 15) & ~15u;
    uint32_t nameAt = tableAt + tables.bytes();
    out.u32(0x52515453);
    out.u32(2);
    out.u32(m);
    out.u32(n);
    for (uint32_t t = 0; t < 4; ++t) out.u32(tables.count(t));
    out.u32(56);
    out.u32(requestsAt);
    static constexpr uint32_t SIZES[4] = {12, 28, 16, 8};
    for (uint32_t t = 0; t < 4; ++t) {
        out.u32(tables.count(t) ? tableAt : 0xFFFFFFFF);
        tableAt += tables.count(t) * SIZES[t];
    }
    for (const cStqrStream& s : streams) {
        out.u32(nameAt);
        for (uint32_t v : s.mFormat) out.u32(v);
        out.u32(s.mClassId);
        nameAt += static_cast<uint32_t>(s.mName.size()) + 1;
    }
    for (const cStqrRequest& r : requests) {
        const size_t base = out.size();
        out.zeros(140);
        out.mBytes[base] = static_cast<uint8_t>(r.mNo);
        out.mBytes[base + 1] = static_cast<uint8_t>(r.mNo >> 8);
        out.put32(base + 12, r.mKind);
        out.put32(base + 92, static_cast<uint32_t>(r.mStream));
        out.put32(base + 96, r.mChannel);
        out.put32(base + 128, static_cast<uint32_t>(r.mSet));
    }
    out.padTo(16);
    tables.write(out);
    for (const cStqrStream& s : streams) out.text(s.mName);
    return out.mBytes;
}

std::vector<uint8_t> makeXsew(uint32_t dataSize, uint32_t loopStart, uint32_t loopEnd, uint32_t version,
                              uint32_t formatSize, uint16_t channels) {
    cByteWriter out;
    out.text("RIF"); // id bytes are not read
    out.u32(0);
    out.u32(0x45564157);
    out.u32(0x20746D66);
    out.u32(formatSize);
    const size_t format = out.size();
    out.zeros(formatSize);
    out.mBytes[format] = 2; // WAVE_FORMAT_ADPCM
    out.mBytes[format + 2] = static_cast<uint8_t>(channels);
    out.mBytes[format + 3] = static_cast<uint8_t>(channels >> 8);
    out.u32(0x61746164);
    out.u32(dataSize);
    for (uint32_t i = 0; i < dataSize; ++i) out.u8(i * 7 + 1);
    out.u32(0x6C706D73);
    out.u32(60);
    const size_t sampler = out.size();
    out.zeros(60);
    out.put32(sampler + 44, loopStart);
    out.put32(sampler + 48, loopEnd);
    out.u32(0x656D6974);
    out.u32(8);
    out.u16(2026);
    for (uint32_t i = 1; i <= 6; ++i) out.u8(i);
    out.u32(0x73726576);
    out.u32(4);
    out.u32(version);
    return out.mBytes;
}

std::vector<uint8_t> makeSbkr(const std::vector<cSbkrEntry>& entries, const std::vector<cSbkrWave>& waves,
                              const std::vector<std::pair<uint8_t, float>>& presets, uint32_t version) {
    cByteWriter out;
    out.u32(0x524B4253);
    out.u32(version);
    out.u32(static_cast<uint32_t>(entries.size()));
    out.u32(static_cast<uint32_t>(waves.size()));
    out.u32(static_cast<uint32_t>(presets.size()));
    for (const cSbkrEntry& e : entries) {
        out.u32(e.mIndex | (e.mCount << 17));
        out.u32(e.mFirst);
        out.u32(0x05000000 | 60);
    }
    for (const cSbkrWave& w : waves) {
        out.text(w.mPath);
        out.u32(w.mTypeId);
        for (uint32_t i = 0; i < 76; ++i) out.u8(w.mFill);
    }
    for (const auto& [key, volume] : presets) {
        uint32_t bits;
        std::memcpy(&bits, &volume, 4);
        out.u32(bits);
        out.u8(key);
        out.u8(0);
        out.u16(0xFF9C); // -100 cents
    }
    return out.mBytes;
}

std::vector<uint8_t> makeSrd(const std::vector<cSrdRecord>& records) {
    cByteWriter out;
    out.u32(0x53524E44);
    out.u32(2);
    out.u32(static_cast<uint32_t>(records.size()));
    out.u32(0xFFFFFFFF);
    for (const cSrdRecord& r : records) {
        out.u32(r.mReqNo);
        out.u32(r.mCandidate);
        out.u32(100);
        out.zeros(15 * 8);
        out.u8(1);
        out.zeros(3);
        out.u32(static_cast<uint32_t>(r.mPrevious));
    }
    return out.mBytes;
}

void cSoundTest::SetUp() {
    ZrTempDirTest::SetUp();
    std::filesystem::create_directories(mDir / "resource");
    std::filesystem::create_directories(mDir / "nativeDX10");
    mpSystem = new sResource();
    mpSystem->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    rSoundSource::sVoiceLanguage = 1;
}

void cSoundTest::TearDown() {
    rSoundSource::sVoiceLanguage = 0;
    delete mpSystem;
    ZrTempDirTest::TearDown();
}

void cSoundTest::writeNative(const std::string& path, const std::vector<uint8_t>& bytes) const {
    zrWriteTestFile(mDir / "nativeDX10", path, bytes);
}

void cSoundTest::removeNative(const std::string& path) const {
    std::string host = path;
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    std::filesystem::remove(mDir / "nativeDX10" / host);
}

bool cSoundTest::isLoaded(const ZrDTI* dti, const char* path) {
    cResource* r = mpSystem->getResource(dti, path, sResource::LOAD_FIND_ONLY);
    if (r) r->release();
    return r != nullptr;
}
