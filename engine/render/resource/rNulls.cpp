#include "engine/render/resource/rNulls.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrStream.h"
#include "platform/core/ZrLittleEndian.h"

#include <cstring>

ZR_DTI_DEFINE(rNulls, cResource, 0)

void rNulls::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    using P = ZrProperty;
    list->addField("NullsCount", P::TYPE_U32, P::ATTR_READONLY, this, &NullsCount);
    list->addField("mType", P::TYPE_U32, P::ATTR_READONLY, this, &mType);
}

bool rNulls::load(ZrStream* stream) {
    clear();
    if (!stream) return false;
    uint8_t header[HEADER_SIZE] = {};
    if (stream->read(header, HEADER_SIZE) != HEADER_SIZE) return false;
    if (ZrLittleEndian::get32(header) != MAGIC || ZrLittleEndian::get16(header + 4) != VERSION) return false;
    const uint32_t count = ZrLittleEndian::get16(header + 6);
    const uint32_t type = ZrLittleEndian::get32(header + 8);
    Null* nulls = nullptr;
    if (count) {
        // At most 65,535 entries: the byte count stays far inside 32 bits.
        const uint32_t bytes = count * uint32_t(sizeof(Null));
        nulls = static_cast<Null*>(ZrDTI::allocateClass(DTI, bytes, 16));
        if (!nulls) return false;
        if (stream->read(nulls, bytes) != bytes) {
            ZrDTI::freeClass(DTI, nulls);
            return false;
        }
    }
    mpNulls = nulls;
    NullsCount = count;
    mType = type;
    return true;
}

bool rNulls::save(ZrStream* stream) {
    if (!stream || NullsCount > 0xFFFF) return false;
    uint8_t header[HEADER_SIZE];
    ZrLittleEndian::put32(header, MAGIC);
    ZrLittleEndian::put16(header + 4, VERSION);
    ZrLittleEndian::put16(header + 6, uint16_t(NullsCount));
    ZrLittleEndian::put32(header + 8, mType);
    if (stream->write(header, HEADER_SIZE) != HEADER_SIZE) return false;
    const uint32_t bytes = NullsCount * uint32_t(sizeof(Null));
    return bytes == 0 || stream->write(mpNulls, bytes) == bytes;
}

void rNulls::clear() {
    if (mpNulls) ZrDTI::freeClass(DTI, mpNulls);
    mpNulls = nullptr;
    NullsCount = 0;
}
