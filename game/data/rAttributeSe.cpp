#include "game/data/rAttributeSe.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"
#include "engine/sound/rSoundRequest.h"

#include <cstring>

ZR_DTI_DEFINE(rAttributeSe, cResource, 0)

namespace {

bool readAll(ZrStream* stream, void* out, uint32_t size) { return stream->read(out, size) == size; }

bool readU32(ZrStream* stream, uint32_t& out) {
    uint8_t b[4];
    if (!readAll(stream, b, 4)) return false;
    out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

} // namespace

rAttributeSe::~rAttributeSe() { clear(); }

bool rAttributeSe::load(ZrStream* stream) {
    clear();
    const char* why = nullptr;
    uint32_t magic = 0, entryNum = 0, attributeNum = 0;
    if (!stream || !readU32(stream, magic) || !readU32(stream, entryNum) || !readU32(stream, attributeNum)) {
        why = "is too short for its header";
    } else if (magic != MAGIC) {
        why = "is not an attribute sound table";
    } else if (entryNum > ENTRY_MAX || attributeNum > ATTRIBUTE_MAX) {
        why = "has too many entries or attributes";
    }
    std::vector<cAttributeSeData> entries;
    if (!why) entries.resize(entryNum);
    for (uint32_t i = 0; !why && i < entryNum; ++i) {
        cAttributeSeData& e = entries[i];
        uint8_t length = 0;
        if (!readAll(stream, &length, 1)) {
            why = "ends inside an entry";
        } else if (length >= PATH_SIZE) {
            why = "has a bank path too long";
        } else if (!readAll(stream, e.mPath, length)) {
            why = "ends inside an entry";
        } else if (std::memchr(e.mPath, 0, length)) {
            why = "has a bank path with a zero byte";
        } else {
            e.mRequestNo.resize(attributeNum);
            for (uint32_t a = 0; a < attributeNum && !why; ++a) {
                uint32_t word = 0;
                if (!readU32(stream, word)) why = "ends inside an entry";
                e.mRequestNo[a] = static_cast<int32_t>(word);
            }
        }
    }
    if (why) {
        ZrLog::print("rAttributeSe: %s %s\n", getPath() ? getPath() : "", why);
        return false;
    }
    mEntries = std::move(entries);
    mAttributeNum = attributeNum;
    if (sResource* resources = sResource::getInstance()) {
        for (cAttributeSeData& e : mEntries)
            if (e.mPath[0])
                e.mpRequest = static_cast<rSoundRequest*>(resources->getResource(&rSoundRequest::DTI, e.mPath, 0x02));
    }
    return true;
}

void rAttributeSe::clear() {
    for (cAttributeSeData& e : mEntries)
        if (e.mpRequest) cResource::release(e.mpRequest);
    mEntries.clear();
    mAttributeNum = 0;
}

rSoundRequest* rAttributeSe::getRequest(uint32_t index) const {
    return index < mEntries.size() ? mEntries[index].mpRequest : nullptr;
}

int32_t rAttributeSe::getRequestNo(uint32_t index, uint32_t attribute) const {
    if (index >= mEntries.size()) return 0;
    const std::vector<int32_t>& numbers = mEntries[index].mRequestNo;
    return attribute < numbers.size() ? numbers[attribute] : 0;
}
