#pragma once
// Builders of the sound files the tests load, and a fixture with a resource
// system rooted in a temporary folder. The builders lay files out exactly as
// the resources save them, so a loaded and saved table can be compared with
// the bytes it came from.

#include "engine/io/sResource.h"

#include "tests/support/ZrTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

/// Little-endian bytes.
class cByteWriter {
public:
    void u8(uint32_t v) { mBytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
    }
    void text(const std::string& s) {
        mBytes.insert(mBytes.end(), s.begin(), s.end());
        u8(0);
    }
    void zeros(size_t n) { mBytes.insert(mBytes.end(), n, 0); }
    void padTo(size_t alignment) {
        while (mBytes.size() % alignment) u8(0);
    }
    /// Overwrites a word already written.
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) mBytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t size() const { return mBytes.size(); }
    std::vector<uint8_t> mBytes;
};

/// The four speaker tables: one set of two speakers, each with one curve of two points.
struct cSpeakerTables {
    bool mbPresent = false;
    /// Stored bytes of the tables, their counts, and the offsets when they start at `at`.
    void write(cByteWriter& out) const;
    uint32_t count(uint32_t t) const;
    uint32_t bytes() const;
};

struct cSrqrRequest {
    uint16_t mNo = 0;
    int32_t mBank = -1;
    uint8_t mRandomFlag = 0;
    uint8_t mRandomIndex = 0;
    int32_t mSet = -1;
};
/// An "srqr" file.
std::vector<uint8_t> makeSrqr(const std::vector<cSrqrRequest>& requests, const std::vector<std::string>& banks,
                              const cSpeakerTables& tables = {});

struct cStqrStream {
    std::string mName;
    uint32_t mClassId = 0;
    uint32_t mFormat[7] = {};
};
struct cStqrRequest {
    uint16_t mNo = 0;
    uint32_t mKind = 0;
    int32_t mStream = -1;
    uint32_t mChannel = 0;
    int32_t mSet = -1;
};
/// An "stqr" file.
std::vector<uint8_t> makeStqr(const std::vector<cStqrStream>& streams, const std::vector<cStqrRequest>& requests,
                              const cSpeakerTables& tables = {});

/// An MS-ADPCM "xsew" file of `dataSize` payload bytes with a format chunk of `formatSize`.
std::vector<uint8_t> makeXsew(uint32_t dataSize, uint32_t loopStart, uint32_t loopEnd, uint32_t version = 1,
                              uint32_t formatSize = 50, uint16_t channels = 2);

struct cSbkrWave {
    std::string mPath;
    uint32_t mTypeId = 0;
    uint8_t mFill = 0; ///< value of every parameter byte
};
struct cSbkrEntry {
    uint16_t mIndex = 0;
    uint32_t mFirst = 0;
    uint32_t mCount = 0;
};
/// An "sbkr" file; presets are (key, volume).
std::vector<uint8_t> makeSbkr(const std::vector<cSbkrEntry>& entries, const std::vector<cSbkrWave>& waves,
                              const std::vector<std::pair<uint8_t, float>>& presets, uint32_t version = 4);

/// An "srd" file of records (number, first candidate, previous pick).
struct cSrdRecord {
    uint32_t mReqNo = 0;
    uint32_t mCandidate = 0;
    int32_t mPrevious = -1;
};
std::vector<uint8_t> makeSrd(const std::vector<cSrdRecord>& records);

/// A temporary folder with "resource" and "nativeDX10", a resource system rooted there, and
/// the voice language set to 1 (no variants tried) unless a test changes it.
class cSoundTest : public ZrTempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Writes a file below the native folder; `path` in the engine's form, with extension.
    void writeNative(const std::string& path, const std::vector<uint8_t>& bytes) const;
    void removeNative(const std::string& path) const;
    /// True while the resource system holds a resource of (class, path).
    bool isLoaded(const ZrDTI* dti, const char* path);
    sResource* mpSystem = nullptr;
};
