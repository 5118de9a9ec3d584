#include "engine/app/cVibrationList.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"

#include <cstring>

namespace {

const char* kSizeMessage = "リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 %s %s.%s\n";
const char* kMagicMessage = "マジックが一致しません。 %s %s.%s\n";
const char* kVersionMessage = "バージョンが一致しません。 %s %s.%s\n";

uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

bool cVibrationList::load(const uint8_t* bytes, uint32_t size, const char* className, const char* path,
                          const char* ext) {
    if (size < HEADER_SIZE) {
        ZrLog::print(kSizeMessage, className, path, ext);
        return false;
    }
    if (getU32(bytes) != MAGIC) {
        ZrLog::print(kMagicMessage, className, path, ext);
        return false;
    }
    if (getU32(bytes + 4) != VERSION) {
        ZrLog::print(kVersionMessage, className, path, ext);
        return false;
    }
    const uint32_t dataSize = getU32(bytes + 8);
    const uint32_t listNum = getU16(bytes + 14);
    // The block must be in the file, and the entries in the block.
    if (dataSize > size - HEADER_SIZE || static_cast<uint64_t>(listNum) * ENTRY_SIZE > dataSize) {
        ZrLog::print(kSizeMessage, className, path, ext);
        return false;
    }
    cVibrationList loaded;
    loaded.mBaseFps = static_cast<float>(getU16(bytes + 12));
    loaded.mListNum = listNum;
    loaded.setData(bytes + HEADER_SIZE, dataSize);
    // Every record an entry names must lie inside the block.
    for (uint32_t i = 0; i < listNum; ++i) {
        const uint32_t pad = loaded.getPadReference(i);
        const uint32_t camera = loaded.getCameraReference(i);
        if ((pad >> 8 && !loaded.recordFits(pad, PAD_RECORD_SIZE)) ||
            (camera >> 8 && !loaded.recordFits(camera, CAMERA_RECORD_SIZE))) {
            ZrLog::print(kSizeMessage, className, path, ext);
            return false;
        }
    }
    *this = std::move(loaded);
    return true;
}

bool cVibrationList::load(ZrStream* stream, const char* className, const char* path, const char* ext) {
    const uint32_t size = stream->getSize();
    if (size == 0) {
        ZrLog::print(kSizeMessage, className, path, ext);
        return false;
    }
    std::vector<uint8_t> buffer(size);
    if (stream->read(buffer.data(), size) != size) return false;
    return load(buffer.data(), size, className, path, ext);
}

std::vector<uint8_t> cVibrationList::toBytes() const {
    std::vector<uint8_t> out;
    if (mData.empty()) return out;
    out.resize(HEADER_SIZE + mData.size());
    putU32(&out[0], MAGIC);
    putU32(&out[4], VERSION);
    putU32(&out[8], static_cast<uint32_t>(mData.size()));
    const uint32_t rate = static_cast<uint32_t>(mBaseFps);
    out[12] = static_cast<uint8_t>(rate);
    out[13] = static_cast<uint8_t>(rate >> 8);
    out[14] = static_cast<uint8_t>(mListNum);
    out[15] = static_cast<uint8_t>(mListNum >> 8);
    std::memcpy(&out[HEADER_SIZE], mData.data(), mData.size());
    return out;
}

bool cVibrationList::save(ZrStream* stream) const {
    const std::vector<uint8_t> bytes = toBytes();
    if (bytes.empty()) return false;
    return stream->write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
}

void cVibrationList::clear() {
    mData.clear();
    mData.shrink_to_fit();
    mBaseFps = 0;
    mListNum = 0;
}

void cVibrationList::setData(const void* data, uint32_t size) {
    mData.assign(size, 0);
    if (data && size) std::memcpy(mData.data(), data, size);
}

uint32_t cVibrationList::readReference(uint32_t listNo, uint32_t field) const {
    if (listNo >= mListNum) return 0;
    const uint64_t at = static_cast<uint64_t>(listNo) * ENTRY_SIZE + field;
    return at + 4 <= mData.size() ? readU32(static_cast<uint32_t>(at)) : 0;
}

bool cVibrationList::recordFits(uint32_t reference, uint32_t size) const {
    const uint32_t offset = reference >> 8;
    return offset != 0 && static_cast<uint64_t>(offset) + size <= mData.size();
}

uint32_t cVibrationList::readU32(uint32_t offset) const { return getU32(&mData[offset]); }

float cVibrationList::readF32(uint32_t offset) const {
    const uint32_t v = readU32(offset);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

bool cVibrationList::getPadRecord(uint32_t reference, PadRecord* out) const {
    if (!recordFits(reference, PAD_RECORD_SIZE)) return false;
    const uint32_t o = reference >> 8;
    out->mFlags = readU32(o);
    out->mNear = readF32(o + 8);
    out->mFar = readF32(o + 12);
    out->mLeftStart = readF32(o + 16);
    out->mLeftEnd = readF32(o + 20);
    out->mLeftDuration = readU32(o + 24);
    out->mRightStart = readF32(o + 32);
    out->mRightEnd = readF32(o + 36);
    out->mRightDuration = readU32(o + 40);
    return true;
}

bool cVibrationList::getCameraRecord(uint32_t reference, CameraRecord* out) const {
    if (!recordFits(reference, CAMERA_RECORD_SIZE)) return false;
    const uint32_t o = reference >> 8;
    out->mFlags = readU32(o);
    out->mNear = readF32(o + 8);
    out->mFar = readF32(o + 12);
    out->mAmplitude = ZrVector3(readF32(o + 16), readF32(o + 20), readF32(o + 24));
    out->mTargetFactor = readF32(o + 28);
    out->mPeriod = readU32(o + 32);
    out->mDuration = readU32(o + 36);
    out->mFadeTime = readU32(o + 40);
    return true;
}
