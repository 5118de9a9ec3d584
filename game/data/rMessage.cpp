#include "game/data/rMessage.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"

#include <cstring>

ZR_DTI_DEFINE(rMessage, cResource, 0)

namespace {

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void writeU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

void rMessage::Header::read(const uint8_t* b) {
    mStart = readU32(b + 0x04);
    mEnd = readU32(b + 0x08);
    mCharMode = b[0x0C];
    mFontWidth = readU16(b + 0x0E);
    mCellWidth = readU16(b + 0x10);
    mCellHeight = readU16(b + 0x12);
    mMessageNum = readU16(b + 0x1C);
    mEndOpcode = b[0x1E];
}

void rMessage::Header::write(uint8_t* b) const {
    std::memset(b, 0, HEADER_SIZE);
    writeU32(b + 0x04, mStart);
    writeU32(b + 0x08, mEnd);
    b[0x0C] = mCharMode;
    writeU16(b + 0x0E, mFontWidth);
    writeU16(b + 0x10, mCellWidth);
    writeU16(b + 0x12, mCellHeight);
    writeU16(b + 0x1C, mMessageNum);
    b[0x1E] = mEndOpcode;
}

bool rMessage::load(ZrStream* stream) {
    const uint32_t size = stream ? stream->getSize() : 0;
    if (size == 0) {
        ZrLog::print("rMessage: %s is empty\n", getPath());
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (stream->read(bytes.data(), size) != size) {
        ZrLog::print("rMessage: %s could not be read whole\n", getPath());
        return false;
    }
    return loadBytes(bytes.data(), size);
}

bool rMessage::loadBytes(const uint8_t* bytes, uint32_t size) {
    clear();
    if (!bytes || size < HEADER_SIZE) {
        ZrLog::print("rMessage: %s is shorter than its header\n", getPath());
        return false;
    }
    Header h;
    h.read(bytes);
    // The words lie after the header, inside the file, start before end.
    if (h.mStart < HEADER_SIZE || h.mStart > size || h.mEnd > size || h.mEnd < h.mStart) {
        ZrLog::print("rMessage: %s has its words outside the file (%u to %u of %u bytes)\n", getPath(), h.mStart,
                     h.mEnd, size);
        return false;
    }
    const uint32_t words = (h.mEnd - h.mStart) / 4;
    if (words == 0 || words > WORD_MAX) {
        ZrLog::print("rMessage: %s holds %u words (1 to %u allowed)\n", getPath(), words, WORD_MAX);
        return false;
    }
    mHeader = h;
    mWordNum = words;
    mWords.resize(words + GUARD_NUM);
    for (uint32_t i = 0; i < words; ++i) {
        const uint8_t* p = bytes + h.mStart + 4 * i;
        mWords[i] = Word{readU16(p), p[2], p[3]};
    }
    for (uint32_t i = 0; i < GUARD_NUM; ++i) mWords[words + i] = Word{0, h.mEndOpcode, FLAG_TAG};
    mbEndsWithEnd = isEnd(&mWords[words - 1]);

    // Message starts: the first word, then every word after an end tag, up to the count.
    const uint32_t count = h.mMessageNum ? h.mMessageNum : 1;
    mStarts.assign(count, -1);
    uint32_t found = 0;
    mStarts[found++] = 0;
    for (uint32_t i = 0; i + 1 < words && found < count; ++i)
        if (isEnd(&mWords[i])) mStarts[found++] = int32_t(i + 1);
    return true;
}

void rMessage::clear() {
    mWords.clear();
    mWords.shrink_to_fit();
    mStarts.clear();
    mStarts.shrink_to_fit();
    mWordNum = 0;
    mbEndsWithEnd = false;
    mHeader = Header{};
}

const rMessage::Word* rMessage::getMessageStart(int32_t n) const {
    if (n < 0 || n >= int32_t(mHeader.mMessageNum) || uint32_t(n) >= mStarts.size() || mStarts[n] < 0)
        return nullptr;
    return mWords.data() + mStarts[n];
}
