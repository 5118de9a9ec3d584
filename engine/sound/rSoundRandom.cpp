#include "engine/sound/rSoundRandom.h"

#include "engine/core/ZrAllocator.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"

#include <cstring>

ZR_DTI_DEFINE(rSoundRandom, cResource, 0)

bool rSoundRandom::load(ZrStream* stream) {
    clear();
    if (!stream) return false;
    const uint32_t size = stream->getSize();
    if (size < HEADER_SIZE) return false;
    ZrAllocator* heap = ZrDTI::getAllocator(&rSoundRandom::DTI);
    uint8_t* image = static_cast<uint8_t*>(heap->allocate(size, 16));
    if (!image) return false;
    uint32_t head[3];
    if (stream->read(image, size) != size || (std::memcpy(head, image, sizeof(head)), head[0] != MAGIC) ||
        head[1] != VERSION || uint64_t(head[2]) * sizeof(Record) > size - HEADER_SIZE) {
        heap->free(image);
        return false;
    }
    mpImage = image;
    mRecordNum = head[2];
    mpRecord = reinterpret_cast<Record*>(image + HEADER_SIZE);
    return true;
}

bool rSoundRandom::save(ZrStream* stream) {
    if (mRecordNum == 0) return true;
    if (!stream) return false;
    ZrDataWriter out(stream, 4096, 4096);
    out.writeU32(MAGIC);
    out.writeU32(VERSION);
    out.writeU32(mRecordNum);
    out.writeS32(-1);
    out.write(mpRecord, mRecordNum * static_cast<uint32_t>(sizeof(Record)));
    return true;
}

void rSoundRandom::clear() {
    if (mpImage) ZrDTI::getAllocator(&rSoundRandom::DTI)->free(mpImage);
    mpImage = nullptr;
    mpRecord = nullptr;
    mRecordNum = 0;
}

rSoundRandom::Record* rSoundRandom::findRecord(uint32_t number) {
    for (uint32_t i = 0; i < mRecordNum; ++i) {
        if (mpRecord[i].mReqNo == number) return &mpRecord[i];
    }
    return nullptr;
}
