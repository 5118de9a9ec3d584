#include "engine/sound/cSoundPresetTable.h"

#include "engine/core/ZrLog.h"

#include <cstring>

cSoundPresetFile::Result cSoundPresetFile::read(ZrStream* stream, uint32_t magic, uint32_t recordWords,
                                                  Header* header, std::vector<uint32_t>* words) {
    if (!stream) return READ_SHORT;
    const uint32_t size = stream->getSize();
    if (size == 0) return READ_EMPTY;
    std::vector<uint8_t> image(size);
    if (stream->read(image.data(), size) != size || size < HEADER_SIZE) return READ_SHORT;
    Header h;
    std::memcpy(&h.mMagic, &image[0], 4);
    h.mVersion = image[4];
    h.mReserved = image[5];
    h.mCount = static_cast<uint16_t>(image[6] | (image[7] << 8));
    std::memcpy(&h.mReservedWord, &image[8], 4);
    if (h.mMagic != magic) return READ_MAGIC;
    if (h.mVersion != VERSION) return READ_VERSION;
    // The records must lie inside the file.
    const uint64_t bytes = uint64_t(h.mCount) * recordWords * 4;
    if (bytes > size - HEADER_SIZE) return READ_SIZE;
    *header = h;
    words->resize(static_cast<size_t>(h.mCount) * recordWords);
    if (bytes) std::memcpy(words->data(), &image[HEADER_SIZE], static_cast<size_t>(bytes));
    return READ_OK;
}

void cSoundPresetFile::buildIndex(const std::vector<uint32_t>& ids) {
    uint32_t length = 0;
    for (uint32_t id : ids) {
        if (id < NO_SLOT && id + 1 > length) length = id + 1;
    }
    mIndex.assign(length, NO_SLOT);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < length) mIndex[ids[i]] = static_cast<uint16_t>(i);
    }
}

int32_t cSoundPresetFile::find(uint32_t id, const std::vector<uint32_t>& ids) const {
    if (id < mIndex.size()) {
        const uint16_t slot = mIndex[id];
        return slot != NO_SLOT && slot < ids.size() ? slot : -1;
    }
    if (id == NO_ID || id < NO_SLOT) return -1;
    // Ids too large for the index: the last preset that has one wins, as in the index.
    for (size_t i = ids.size(); i-- > 0;) {
        if (ids[i] == id) return static_cast<int32_t>(i);
    }
    return -1;
}

void cSoundPresetFile::printFailure(Result result, cResource& resource) {
    switch (result) {
    case READ_OK:
        break;
    case READ_EMPTY:
        ZrLog::print("リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 %s %s.%s\n",
                     resource.getDTI()->getName(), resource.getPath(), resource.getExtension());
        break;
    case READ_SHORT:
        ZrLog::print("%s: the file ends before its header or could not be read: %s.%s\n", resource.getDTI()->getName(),
                     resource.getPath(), resource.getExtension());
        break;
    case READ_MAGIC:
        resource.printMagicError();
        break;
    case READ_VERSION:
        resource.printVersionError();
        break;
    case READ_SIZE:
        ZrLog::print("%s: the preset count runs past the end of the file: %s.%s\n", resource.getDTI()->getName(),
                     resource.getPath(), resource.getExtension());
        break;
    }
}
