#pragma once
// The sound-effect request table ("srqr"): the sound effects that a
// character, enemy, object or room can request by number, with the sound
// banks they play from and the speaker sets they place their voices with.
//
// File (version 3), little-endian, offsets from the start, -1 for none:
//   0 "SRQR", 4 version, 8 request count n, 12..24 counts of the four speaker
//   tables, 28 zero, 32 offset of the bank-name offset table, 36..48 offsets
//   of the speaker tables; 52 the n request records of 132 bytes; then the
//   bank-name offsets, the names, padding to 16 bytes and the tables.
// Record fields read here: 0 request number (0xFFFF none), 74 random flag, 75
// random-table index (0 to 121), 84 bank-name index (-1 none), 124 speaker-set
// index (-1 none). Bytes 88 and 128 are the loaded bank and speaker set in the
// original memory image; here they are kept beside the records (`getBank`,
// `getSpeakerSet`) and written as zero.
//
// Loading requests each named bank and the random table of the first record
// that asks for one; `clear` gives them back. A bank or table that does not
// load leaves null; the request table still loads.
//
//   rSoundRequest* r = ...getResource(&rSoundRequest::DTI, "sound\\se\\enemy\\em000\\em000", 1);
//   if (const rSoundRequest::Request* q = r->findRequest(12)) play(r->getBank(q), q);

#include "engine/io/cResource.h"
#include "engine/sound/cSoundRequestTable.h"

#include <cstdint>

class rSoundBank;
class rSoundRandom;

class rSoundRequest : public cResource {
    ZR_DTI_DECLARE(rSoundRequest)

    static constexpr uint32_t MAGIC = 0x52515253; ///< "SRQR"
    static constexpr uint32_t VERSION = 3;
    static constexpr uint32_t HEADER_SIZE = 52;
    static constexpr uint32_t RECORD_SIZE = 132;
    static constexpr uint32_t RANDOM_TABLE_NUM = 122;
    /// Paths of the random tables, selected by a record's random-table index.
    static const char* const RANDOM_TABLE_PATH[RANDOM_TABLE_NUM];

    /// One request record, used where it lies in the file image.
    struct Request {
        uint8_t mData[RECORD_SIZE];
        uint16_t getNo() const { return zrSoundU16(mData); }
        uint8_t getRandomFlag() const { return mData[74]; }
        uint8_t getRandomIndex() const { return mData[75]; }
        uint32_t getBankNameIndex() const { return zrSoundU32(mData + 84); }
        uint32_t getSpeakerSetIndex() const { return zrSoundU32(mData + 124); }
    };

    rSoundRequest();
    /// Leaves the live list (cSoundLiveList.h), then `clear`.
    ~rSoundRequest() override;

    const char* getExtension() override { return "srqr"; }
    /// Reads the image and builds on it; a wrong magic or version, or a broken file, prints
    /// its message and fails with nothing kept.
    bool load(ZrStream* stream) override;
    /// The table in its file layout; nothing (and true) without requests.
    bool save(ZrStream* stream) override;
    /// Releases the banks and the random table and frees the image.
    void clear() override;

    const Request* getRequest(uint32_t index) const;
    /// The record with this request number (through the number index), or null.
    const Request* findRequest(uint32_t number) const;
    uint32_t getRequestNum() const { return mTable.mRequestNum; }
    rSoundBank* getBank(const Request* request) const;
    const cSoundRequestTable::SpeakerSet* getSpeakerSet(const Request* request) const;
    rSoundRandom* getRandom() const { return mpRandom; }
    const cSoundRequestTable& getTable() const { return mTable; }

private:
    /// Builds on a freshly read image; null on success, else why the file is broken.
    const char* fixUp();
    void loadRandom();
    /// The bank name of index `i`, or null when the file does not hold it.
    const char* bankName(uint32_t i) const;

    cSoundRequestTable mTable;
    rSoundRandom* mpRandom = nullptr;
    rSoundBank** mppBank = nullptr; ///< per record
    uint32_t mBankNameOffset = cSoundRequestTable::NONE;
    uint32_t mBankNameNum = 0; ///< names the records use: highest index + 1
};
