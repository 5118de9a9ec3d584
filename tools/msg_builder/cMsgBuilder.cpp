#include "tools/msg_builder/cMsgBuilder.h"

#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/scene/rTexture.h"

#include <cstring>

void cMsgBuilder::addMessage(std::vector<Word> words, bool terminate) {
    mWords.insert(mWords.end(), words.begin(), words.end());
    if (terminate) mWords.push_back(tag(mHeader.mEndOpcode));
    ++mMessageNum;
}

std::vector<uint8_t> cMsgBuilder::build() const {
    rMessage::Header h = mHeader;
    h.mStart = rMessage::HEADER_SIZE;
    h.mEnd = h.mStart + uint32_t(mWords.size()) * 4;
    h.mMessageNum = uint16_t(mCountOverride >= 0 ? uint32_t(mCountOverride) : mMessageNum);
    std::vector<uint8_t> file(h.mEnd);
    h.write(file.data());
    uint8_t* p = file.data() + h.mStart;
    for (const Word& w : mWords) {
        p[0] = uint8_t(w.mCode);
        p[1] = uint8_t(w.mCode >> 8);
        p[2] = w.mWidth;
        p[3] = w.mFlags;
        p += 4;
    }
    return file;
}

std::vector<uint8_t> cMsgBuilder::buildFontTexture(uint32_t width, uint32_t height) {
    constexpr uint32_t kShift = 5;
    rTexture::Header h;
    h.mWidth = width >> kShift;
    h.mHeight = height >> kShift;
    h.mShift = kShift;
    h.mFormat = nDraw::Texture::FORMAT_RGBA8;
    const uint32_t level = rTexture::HEADER_SIZE + 4;
    std::vector<uint8_t> file(level + h.mWidth * h.mHeight * 4, 0xFF);
    uint32_t words[3];
    h.pack(words);
    const uint32_t magic = rTexture::MAGIC;
    std::memcpy(file.data(), &magic, 4);
    std::memcpy(file.data() + 4, words, 12);
    std::memcpy(file.data() + rTexture::HEADER_SIZE, &level, 4);
    return file;
}
