#include "engine/sound/rSoundRequest.h"

#include "engine/sound/cSoundLiveList.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRandom.h"

#include <cstring>

ZR_DTI_DEFINE(rSoundRequest, cResource, 0)

#define ZR_EM(name) "sound\\se\\enemy\\" #name "\\" #name
#define ZR_EMV(folder, name) "sound\\se\\enemy\\" #folder "\\" #name
#define ZR_KO(name) "sound\\se\\obj\\" #name "\\" #name
#define ZR_PL(folder, name) "sound\\se\\player\\" #folder "\\" #name
#define ZR_ST(folder, name) "sound\\se\\room\\" #folder "\\" #name

const char* const rSoundRequest::RANDOM_TABLE_PATH[RANDOM_TABLE_NUM] = {
    // 0-39: enemies
    ZR_EM(em000), ZR_EMV(em000, em000_foot), ZR_EMV(em003, em003_foot), ZR_EM(em005), ZR_EM(em006),
    ZR_EM(em008), ZR_EM(em009), ZR_EM(em010), ZR_EMV(em010, em010ice), ZR_EM(em011), ZR_EM(em012),
    ZR_EM(em013), ZR_EM(em014), ZR_EM(em015), ZR_EM(em016), ZR_EM(em017), ZR_EM(em018),
    ZR_EMV(em018, em018_throw), ZR_EM(em019), ZR_EMV(em019, em019a), ZR_EM(em021), ZR_EMV(em021, em021_1),
    ZR_EMV(em021, em021_2), ZR_EMV(em021, em021_3), ZR_EMV(em021, em021_4), ZR_EMV(em021, em021_5),
    ZR_EM(em022), ZR_EMV(em022, em022_throw), ZR_EM(em023), ZR_EM(em025), ZR_EMV(em025, em025_ko),
    ZR_EM(em026), ZR_EM(em027), ZR_EM(em029), ZR_EMV(em029, em029_throw), ZR_EM(em030),
    ZR_EMV(em030, em030_throw), ZR_EM(em033), ZR_EM(em036), ZR_EM(em037),
    // 40-73: objects
    ZR_KO(ko000), ZR_KO(ko002), ZR_KO(ko003), ZR_KO(ko006), ZR_KO(ko009), ZR_KO(ko010), ZR_KO(ko011),
    ZR_KO(ko013), ZR_KO(ko100), ZR_KO(ko200), ZR_KO(ko203), ZR_KO(ko205), ZR_KO(ko206), ZR_KO(ko208),
    ZR_KO(ko213), ZR_KO(ko217), ZR_KO(ko222), ZR_KO(ko223), ZR_KO(ko228), ZR_KO(ko229), ZR_KO(ko230),
    ZR_KO(ko232), ZR_KO(ko295), ZR_KO(ko296), ZR_KO(ko297), ZR_KO(ko298), ZR_KO(ko299), ZR_KO(ko301),
    ZR_KO(ko302), ZR_KO(ko303), ZR_KO(ko405), ZR_KO(ko500), ZR_KO(ko501), ZR_KO(ko900),
    // 74-78: player
    ZR_PL(pl000, pl000_core_random), ZR_PL(pl000, pl000_style00_random), ZR_PL(pl004, pl004),
    ZR_PL(pl006, pl006_core_random), ZR_PL(pl006, pl006_style00_random),
    // 79-113: rooms
    ZR_ST(st001, st001), ZR_ST(st003, st003), ZR_ST(st005, st005), ZR_ST(st006, st006), ZR_ST(st011, st011),
    ZR_ST(st105, st105), ZR_ST(st200, st200), ZR_ST(st206, st206), ZR_ST(st207, st207), ZR_ST(st212, st212),
    ZR_ST(st214, st214_sugoroku), ZR_ST(st215, st215), ZR_ST(st216, st216), ZR_ST(st300, st300),
    ZR_ST(st301, st301), ZR_ST(st302, st302), ZR_ST(st303, st303), ZR_ST(st303, st303_ko000),
    ZR_ST(st304, st304), ZR_ST(st305, st305), ZR_ST(st306, st306), ZR_ST(st307, st307), ZR_ST(st308, st308),
    ZR_ST(st310, st310), ZR_ST(st400, st400), ZR_ST(st405, st405), ZR_ST(st500, st500),
    ZR_ST(st501, st501_sugoroku), ZR_ST(st502, st502), ZR_ST(st505, st505), ZR_ST(st507, st507),
    ZR_ST(st512, st512), ZR_ST(st700, st700), ZR_ST(st702, st702), ZR_ST(st703, st703),
    // 114-115: system
    "sound\\se\\system\\system00_random", "sound\\se\\system\\system01_random",
    // 116-121: player
    ZR_PL(pl030, pl030_core_random), ZR_PL(pl030, pl030_style00_random), ZR_PL(pl007, pl007_core_random),
    ZR_PL(pl007, pl007_style00_random), ZR_PL(pl008, pl008_core_random), ZR_PL(pl008, pl008_style00_random),
};

#undef ZR_EM
#undef ZR_EMV
#undef ZR_KO
#undef ZR_PL
#undef ZR_ST

namespace {
/// Record slots that hold pointers in memory: written as zero.
constexpr uint32_t REQUEST_MEMORY_SLOTS[] = {88, 128};
} // namespace

rSoundRequest::rSoundRequest() : mTable(&rSoundRequest::DTI, RECORD_SIZE, 124) {
    mAttr = ATTR_NATIVE | ATTR_SAVABLE;
    cSoundLiveList<rSoundRequest>::add(this);
}

rSoundRequest::~rSoundRequest() {
    cSoundLiveList<rSoundRequest>::remove(this);
    clear();
}

bool rSoundRequest::load(ZrStream* stream) {
    return mTable.load(*this, stream, MAGIC, VERSION,
                       [](cResource& r) { return static_cast<rSoundRequest&>(r).fixUp(); });
}

const char* rSoundRequest::bankName(uint32_t i) const {
    if (i >= mBankNameNum) return nullptr;
    return mTable.text(mTable.word(mBankNameOffset + 4 * i));
}

const char* rSoundRequest::fixUp() {
    if (!mTable.holds(0, HEADER_SIZE)) return "header cut short";
    const uint32_t n = mTable.word(8);
    uint32_t counts[cSoundRequestTable::TABLE_NUM];
    uint32_t offsets[cSoundRequestTable::TABLE_NUM];
    for (uint32_t t = 0; t < cSoundRequestTable::TABLE_NUM; ++t) {
        counts[t] = mTable.word(12 + 4 * t);
        offsets[t] = mTable.word(36 + 4 * t);
    }
    if (const char* why = mTable.setRequests(HEADER_SIZE, n)) return why;

    // Every bank name a record uses must be in the file; the offset table has no count of
    // its own, so it runs up to the highest index in use.
    uint64_t names = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = getRequest(i)->getBankNameIndex();
        if (index != cSoundRequestTable::NONE && index + uint64_t(1) > names) names = index + uint64_t(1);
    }
    mBankNameOffset = mTable.word(32);
    if (names > 0) {
        if (mBankNameOffset == cSoundRequestTable::NONE || !mTable.holds(mBankNameOffset, names * 4))
            return "bank names beyond the file";
        mBankNameNum = static_cast<uint32_t>(names);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t index = getRequest(i)->getBankNameIndex();
            if (index != cSoundRequestTable::NONE && !bankName(index)) return "bank name beyond the file";
        }
    }
    if (const char* why = mTable.fixTables(counts, offsets)) return why;

    mppBank = reinterpret_cast<rSoundBank**>(mTable.allocate(uint64_t(n) * sizeof(rSoundBank*)));
    if (!mppBank) return "out of memory";
    std::memset(mppBank, 0, sizeof(rSoundBank*) * n);
    if (sResource* system = sResource::getInstance()) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t index = getRequest(i)->getBankNameIndex();
            if (index == cSoundRequestTable::NONE) continue;
            mppBank[i] = static_cast<rSoundBank*>(
                system->getResource(&rSoundBank::DTI, bankName(index), sResource::LOAD_SYNC));
        }
    }
    loadRandom();
    mTable.buildNumberIndex();
    return nullptr;
}

void rSoundRequest::loadRandom() {
    sResource* system = sResource::getInstance();
    for (uint32_t i = 0; i < mTable.mRequestNum; ++i) {
        const Request* r = getRequest(i);
        if (!r->getRandomFlag() || r->getRandomIndex() >= RANDOM_TABLE_NUM) continue;
        if (mpRandom) mpRandom->release();
        mpRandom = nullptr;
        if (system) {
            mpRandom = static_cast<rSoundRandom*>(
                system->getResource(&rSoundRandom::DTI, RANDOM_TABLE_PATH[r->getRandomIndex()], sResource::LOAD_SYNC));
        }
        return;
    }
}

bool rSoundRequest::save(ZrStream* stream) {
    const uint32_t n = mTable.mRequestNum;
    if (n == 0) return true;
    if (!stream || !stream->isWritable()) return false;

    // Layout: header, records, name offsets, names, padding to 16, tables.
    const uint32_t nameTable = HEADER_SIZE + n * RECORD_SIZE;
    uint32_t at = nameTable + 4 * mBankNameNum;
    const uint32_t firstName = at;
    for (uint32_t i = 0; i < mBankNameNum; ++i) {
        const char* name = bankName(i);
        at += static_cast<uint32_t>(name ? std::strlen(name) : 0) + 1;
    }
    const uint32_t tablesAt = (at + 15) & ~15u;
    uint32_t offsets[cSoundRequestTable::TABLE_NUM];
    mTable.getTableOffsets(tablesAt, offsets);

    ZrDataWriter out(stream, 4096, 4096);
    out.writeU32(MAGIC);
    out.writeU32(VERSION);
    out.writeU32(n);
    for (uint32_t t = 0; t < cSoundRequestTable::TABLE_NUM; ++t) out.writeU32(mTable.mTableNum[t]);
    out.writeU32(0);
    out.writeU32(mBankNameNum ? nameTable : cSoundRequestTable::NONE);
    for (uint32_t t = 0; t < cSoundRequestTable::TABLE_NUM; ++t) out.writeU32(offsets[t]);
    mTable.writeRequests(out, REQUEST_MEMORY_SLOTS, 2);
    uint32_t nameAt = firstName;
    for (uint32_t i = 0; i < mBankNameNum; ++i) {
        out.writeU32(nameAt);
        const char* name = bankName(i);
        nameAt += static_cast<uint32_t>(name ? std::strlen(name) : 0) + 1;
    }
    for (uint32_t i = 0; i < mBankNameNum; ++i) {
        const char* name = bankName(i);
        out.writeString(name ? name : "");
    }
    out.pad(16);
    mTable.writeTables(out);
    return true;
}

void rSoundRequest::clear() {
    if (mppBank) {
        for (uint32_t i = 0; i < mTable.mRequestNum; ++i) {
            if (mppBank[i]) mppBank[i]->release();
        }
        mTable.deallocate(mppBank);
        mppBank = nullptr;
    }
    if (mpRandom) mpRandom->release();
    mpRandom = nullptr;
    mBankNameOffset = cSoundRequestTable::NONE;
    mBankNameNum = 0;
    mTable.clear();
}

const rSoundRequest::Request* rSoundRequest::getRequest(uint32_t index) const {
    return reinterpret_cast<const Request*>(mTable.getRequest(index));
}

const rSoundRequest::Request* rSoundRequest::findRequest(uint32_t number) const {
    return reinterpret_cast<const Request*>(mTable.findRequest(number));
}

rSoundBank* rSoundRequest::getBank(const Request* request) const {
    if (!request || !mppBank) return nullptr;
    return mppBank[mTable.getRequestIndex(request->mData)];
}

const cSoundRequestTable::SpeakerSet* rSoundRequest::getSpeakerSet(const Request* request) const {
    return request ? mTable.getSpeakerSet(mTable.getRequestIndex(request->mData)) : nullptr;
}
