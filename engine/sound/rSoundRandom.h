#pragma once
// A random sound-effect table ("srd"): records that let one request play one
// of up to sixteen other requests of the same request resource, by weights in
// percent. A sound request resource holds at most one table, named by index
// into `rSoundRequest`'s built-in list.
//
// The file is kept whole and its 140-byte records are used where they lie;
// the previous pick of each record is written in place by the sound system.
// File, little-endian: magic "DNRS" (0x53524E44), version 2, record count, -1,
// then the records.

#include "engine/io/cResource.h"

#include <cstdint>

class rSoundRandom : public cResource {
    ZR_DTI_DECLARE(rSoundRandom)

    static constexpr uint32_t MAGIC = 0x53524E44;
    static constexpr uint32_t VERSION = 2;
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t CANDIDATE_NUM = 16;

    struct Candidate {
        uint32_t mRandomReqNo;
        uint32_t mPercent;
    };
    /// One record, as stored and as used (140 bytes).
    struct Record {
        uint32_t mReqNo;
        Candidate mCandidate[CANDIDATE_NUM];
        uint8_t mIsSimpleRandomMode; ///< 1: plain pick; else a repeat of the previous pick is drawn again
        uint8_t mPad[3];
        int32_t mPrevious; ///< the last pick, -1 for none
    };
    static_assert(sizeof(Record) == 140);

    rSoundRandom() { mAttr = ATTR_NATIVE; }
    ~rSoundRandom() override { clear(); }

    const char* getExtension() override { return "srd"; }
    /// Keeps the whole file; false (silently, nothing kept) for a wrong magic or version
    /// or a count the file does not hold.
    bool load(ZrStream* stream) override;
    /// The header and the records as they stand; nothing (and true) without records.
    bool save(ZrStream* stream) override;
    void clear() override;

    /// The first record whose `mReqNo` is `number`, or null.
    Record* findRecord(uint32_t number);
    uint32_t getRecordNum() const { return mRecordNum; }

    uint8_t* mpImage = nullptr;
    uint32_t mRecordNum = 0;
    Record* mpRecord = nullptr;
};
