#include "engine/sound/cSoundRequestTable.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"

#include <cstring>

namespace {

/// A stored index into a table of `count` records: NONE or below the count.
bool validIndex(uint32_t index, uint32_t count) { return index == cSoundRequestTable::NONE || index < count; }

/// The run `first` .. `first` + `count` lies in a table of `size` records (or there is no run).
bool validRun(uint32_t first, uint32_t count, uint32_t size) {
    return first == cSoundRequestTable::NONE ? true : uint64_t(first) + count <= size;
}

template <typename T> uint32_t indexOf(const T* p, const T* base) {
    return p ? static_cast<uint32_t>(p - base) : cSoundRequestTable::NONE;
}

} // namespace

cSoundRequestTable::cSoundRequestTable(const ZrDTI* owner, uint32_t recordSize, uint32_t setIndexOffset)
    : mpOwner(owner), mRecordSize(recordSize), mSetIndexOffset(setIndexOffset) {}

uint8_t* cSoundRequestTable::allocate(uint64_t size) const {
    if (size > 0xFFFFFFF0u) return nullptr;
    return static_cast<uint8_t*>(ZrDTI::getAllocator(mpOwner)->allocate(size ? static_cast<uint32_t>(size) : 1, 16));
}

void cSoundRequestTable::deallocate(void* p) const {
    if (p) ZrDTI::getAllocator(mpOwner)->free(p);
}

bool cSoundRequestTable::readImage(ZrStream* stream) {
    clear();
    if (!stream) return false;
    const uint32_t size = stream->getSize();
    uint8_t* image = allocate(size);
    if (!image) return false;
    if (stream->read(image, size) != size) {
        deallocate(image);
        return false;
    }
    mpImage = image;
    mImageSize = size;
    return true;
}

bool cSoundRequestTable::load(cResource& owner, ZrStream* stream, uint32_t magic, uint32_t version,
                              const char* (*fixUp)(cResource&)) {
    owner.clear();
    const char* name = owner.getDTI()->getName();
    if (!readImage(stream)) {
        ZrLog::print("%s : the file cannot be read. %s.%s\n", name, owner.getPath(), owner.getExtension());
        return false;
    }
    if (word(0) != magic) {
        owner.printMagicError();
        owner.clear();
        return false;
    }
    if (word(4) != version) {
        owner.printVersionError();
        owner.clear();
        return false;
    }
    if (const char* why = fixUp(owner)) {
        ZrLog::print("%s : %s. %s.%s\n", name, why, owner.getPath(), owner.getExtension());
        owner.clear();
        return false;
    }
    return true;
}

uint32_t cSoundRequestTable::word(uint32_t offset) const {
    return holds(offset, 4) ? zrSoundU32(mpImage + offset) : 0;
}

const char* cSoundRequestTable::text(uint32_t offset) const {
    if (offset >= mImageSize) return nullptr;
    const void* end = std::memchr(mpImage + offset, 0, mImageSize - offset);
    return end ? reinterpret_cast<const char*>(mpImage + offset) : nullptr;
}

const char* cSoundRequestTable::setRequests(uint32_t offset, uint32_t count) {
    if (!holds(offset, uint64_t(count) * mRecordSize)) return "requests beyond the file";
    mRequestNum = count;
    mpRequest = mpImage + offset;
    return nullptr;
}

const char* cSoundRequestTable::fixTables(const uint32_t counts[TABLE_NUM], const uint32_t offsets[TABLE_NUM]) {
    for (uint32_t t = 0; t < TABLE_NUM; ++t) {
        if (counts[t] == 0) continue;
        if (offsets[t] == NONE || !holds(offsets[t], uint64_t(counts[t]) * TABLE_SIZE[t]))
            return "speaker table beyond the file";
    }
    mpSet = reinterpret_cast<SpeakerSet*>(allocate(uint64_t(counts[0]) * sizeof(SpeakerSet)));
    mpSpeaker = reinterpret_cast<Speaker*>(allocate(uint64_t(counts[1]) * sizeof(Speaker)));
    mpCurve = reinterpret_cast<Curve*>(allocate(uint64_t(counts[2]) * sizeof(Curve)));
    mpPoint = reinterpret_cast<Point*>(allocate(uint64_t(counts[3]) * sizeof(Point)));
    mppRequestSet = reinterpret_cast<const SpeakerSet**>(allocate(uint64_t(mRequestNum) * sizeof(SpeakerSet*)));
    if (!mpSet || !mpSpeaker || !mpCurve || !mpPoint || !mppRequestSet) return "out of memory";
    for (uint32_t t = 0; t < TABLE_NUM; ++t) mTableNum[t] = counts[t];

    // Points first, then each table from the one it points into.
    for (uint32_t i = 0; i < counts[3]; ++i) {
        const uint8_t* p = mpImage + offsets[3] + i * TABLE_SIZE[3];
        for (uint32_t k = 0; k < 2; ++k) mpPoint[i].mValue[k] = zrSoundU32(p + 4 * k);
    }
    for (uint32_t i = 0; i < counts[2]; ++i) {
        const uint8_t* p = mpImage + offsets[2] + i * TABLE_SIZE[2];
        for (uint32_t k = 0; k < 3; ++k) mpCurve[i].mValue[k] = zrSoundU32(p + 4 * k);
        const uint32_t first = zrSoundU32(p + 12);
        if (!validIndex(first, counts[3]) || !validRun(first, mpCurve[i].mValue[0], counts[3]))
            return "curve points beyond their table";
        mpCurve[i].mpPoint = first == NONE ? nullptr : mpPoint + first;
    }
    for (uint32_t i = 0; i < counts[1]; ++i) {
        const uint8_t* p = mpImage + offsets[1] + i * TABLE_SIZE[1];
        std::memcpy(mpSpeaker[i].mValue, p, sizeof(mpSpeaker[i].mValue));
        const uint32_t curve = zrSoundU32(p + 24);
        if (!validIndex(curve, counts[2])) return "speaker curve beyond its table";
        mpSpeaker[i].mpCurve = curve == NONE ? nullptr : mpCurve + curve;
    }
    for (uint32_t i = 0; i < counts[0]; ++i) {
        const uint8_t* p = mpImage + offsets[0] + i * TABLE_SIZE[0];
        for (uint32_t k = 0; k < 2; ++k) mpSet[i].mValue[k] = zrSoundU32(p + 4 * k);
        const uint32_t first = zrSoundU32(p + 8);
        if (!validIndex(first, counts[1]) || !validRun(first, mpSet[i].mValue[1], counts[1]))
            return "speakers beyond their table";
        mpSet[i].mpSpeaker = first == NONE ? nullptr : mpSpeaker + first;
    }
    for (uint32_t i = 0; i < mRequestNum; ++i) {
        const uint32_t set = zrSoundU32(getRequest(i) + mSetIndexOffset);
        if (!validIndex(set, counts[0])) return "request speaker set beyond its table";
        mppRequestSet[i] = set == NONE ? nullptr : mpSet + set;
    }
    return nullptr;
}

void cSoundRequestTable::buildNumberIndex() {
    deallocate(mpNumberIndex);
    mpNumberIndex = nullptr;
    mNumberIndexNum = 0;
    // Slots hold 16-bit record indexes with 0xFFFF for none: a larger table is searched.
    if (mRequestNum >= 0xFFFF) return;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < mRequestNum; ++i) {
        const uint16_t number = zrSoundU16(getRequest(i));
        if (number != 0xFFFF && number > highest) highest = number;
    }
    const uint32_t length = highest + 1;
    mpNumberIndex = reinterpret_cast<uint16_t*>(allocate(uint64_t(length) * 2));
    if (!mpNumberIndex) return;
    mNumberIndexNum = length;
    std::memset(mpNumberIndex, 0xFF, uint64_t(length) * 2);
    for (uint32_t i = 0; i < mRequestNum; ++i) {
        const uint16_t number = zrSoundU16(getRequest(i));
        if (number != 0xFFFF) mpNumberIndex[number] = static_cast<uint16_t>(i);
    }
}

uint8_t* cSoundRequestTable::findRequest(uint32_t number) const {
    if (mpNumberIndex) {
        if (number >= mNumberIndexNum || mpNumberIndex[number] == 0xFFFF) return nullptr;
        return getRequest(mpNumberIndex[number]);
    }
    for (uint32_t i = 0; i < mRequestNum; ++i) {
        if (zrSoundU16(getRequest(i)) == number) return getRequest(i);
    }
    return nullptr;
}

uint32_t cSoundRequestTable::getTableBytes() const {
    uint32_t bytes = 0;
    for (uint32_t t = 0; t < TABLE_NUM; ++t) bytes += mTableNum[t] * TABLE_SIZE[t];
    return bytes;
}

void cSoundRequestTable::getTableOffsets(uint32_t at, uint32_t offsets[TABLE_NUM]) const {
    for (uint32_t t = 0; t < TABLE_NUM; ++t) {
        offsets[t] = mTableNum[t] ? at : NONE;
        at += mTableNum[t] * TABLE_SIZE[t];
    }
}

void cSoundRequestTable::writeRequests(ZrDataWriter& out, const uint32_t* memoryOffsets, uint32_t memoryNum) const {
    uint8_t* record = allocate(mRecordSize);
    if (!record) return;
    for (uint32_t i = 0; i < mRequestNum; ++i) {
        std::memcpy(record, getRequest(i), mRecordSize);
        for (uint32_t k = 0; k < memoryNum; ++k) {
            if (memoryOffsets[k] + 4 <= mRecordSize) std::memset(record + memoryOffsets[k], 0, 4);
        }
        out.write(record, mRecordSize);
    }
    deallocate(record);
}

void cSoundRequestTable::writeTables(ZrDataWriter& out) const {
    for (uint32_t i = 0; i < mTableNum[0]; ++i) {
        out.writeU32(mpSet[i].mValue[0]);
        out.writeU32(mpSet[i].mValue[1]);
        out.writeU32(indexOf(mpSet[i].mpSpeaker, static_cast<const Speaker*>(mpSpeaker)));
    }
    for (uint32_t i = 0; i < mTableNum[1]; ++i) {
        out.write(mpSpeaker[i].mValue, sizeof(mpSpeaker[i].mValue));
        out.writeU32(indexOf(mpSpeaker[i].mpCurve, static_cast<const Curve*>(mpCurve)));
    }
    for (uint32_t i = 0; i < mTableNum[2]; ++i) {
        for (uint32_t k = 0; k < 3; ++k) out.writeU32(mpCurve[i].mValue[k]);
        out.writeU32(indexOf(mpCurve[i].mpPoint, static_cast<const Point*>(mpPoint)));
    }
    for (uint32_t i = 0; i < mTableNum[3]; ++i) {
        out.writeU32(mpPoint[i].mValue[0]);
        out.writeU32(mpPoint[i].mValue[1]);
    }
}

void cSoundRequestTable::clear() {
    deallocate(mpNumberIndex);
    deallocate(mppRequestSet);
    deallocate(mpSet);
    deallocate(mpSpeaker);
    deallocate(mpCurve);
    deallocate(mpPoint);
    deallocate(mpImage);
    mpNumberIndex = nullptr;
    mNumberIndexNum = 0;
    mppRequestSet = nullptr;
    mpSet = nullptr;
    mpSpeaker = nullptr;
    mpCurve = nullptr;
    mpPoint = nullptr;
    for (uint32_t t = 0; t < TABLE_NUM; ++t) mTableNum[t] = 0;
    mpImage = nullptr;
    mImageSize = 0;
    mpRequest = nullptr;
    mRequestNum = 0;
}
