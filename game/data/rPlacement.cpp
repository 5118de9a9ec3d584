#include "game/data/rPlacement.h"

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"

#include <cstring>
#include <new>

ZR_DTI_DEFINE(rPlacement, cResource, 0)

namespace {

uint32_t placementU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

/// Bytes a value of `kind` takes; 0 for kinds without a value.
uint32_t placementValueSize(uint32_t kind) {
    switch (kind) {
    case rPlacement::KIND_BYTE: return 1;
    case rPlacement::KIND_INT:
    case rPlacement::KIND_FLOAT:
    case rPlacement::KIND_OBJECT_REF:
    case rPlacement::KIND_RESOURCE: return 4;
    case rPlacement::KIND_VECTOR: return 16;
    default: return 0;
    }
}

} // namespace

rPlacement::rPlacement() { mAttr = ATTR_NATIVE; }

rPlacement::~rPlacement() { clear(); }

void rPlacement::clear() {
    for (Element& e : mElements) {
        if (e.mpResource) e.mpResource->release();
        e.mpResource = nullptr;
    }
    mElements.clear();
    mpBlock.reset();
    mBlockSize = 0;
}

bool rPlacement::fail(const char* why, uint32_t element) {
    ZrLog::print("rPlacement: %s: element %u: %s\n", getPath(), element, why);
    clear();
    return false;
}

bool rPlacement::load(ZrStream* stream) {
    clear();
    const uint32_t size = stream ? stream->getSize() : 0;
    if (size < HEADER_SIZE) {
        ZrLog::print("rPlacement: %s: %u bytes hold no header\n", getPath(), size);
        return false;
    }
    mpBlock.reset(new (std::nothrow) uint8_t[size]);
    if (!mpBlock) {
        ZrLog::print("rPlacement: %s: no memory for %u bytes\n", getPath(), size);
        return false;
    }
    mBlockSize = size;
    if (stream->read(mpBlock.get(), size) != size) {
        ZrLog::print("rPlacement: %s: the file ends early\n", getPath());
        clear();
        return false;
    }
    const uint8_t* b = mpBlock.get();
    if (placementU32(b) != MAGIC) {
        printMagicError();
        clear();
        return false;
    }
    const uint16_t version = static_cast<uint16_t>(b[4] | b[5] << 8);
    if (version != VERSION) {
        printVersionError();
        clear();
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(b[6] | b[7] << 8);
    const uint32_t strings = placementU32(b + 12);
    if (HEADER_SIZE + static_cast<uint64_t>(count) * ELEMENT_SIZE > size) return fail("the table passes the file's end", count);
    if (strings > size) return fail("the string area lies outside the file", 0);

    // A zero-terminated text at string-area offset `offset`, or null when it leaves the image.
    auto text = [&](uint32_t offset) -> const char* {
        const uint64_t at = static_cast<uint64_t>(strings) + offset;
        if (at >= size) return nullptr;
        const void* end = std::memchr(b + at, 0, size - at);
        return end ? reinterpret_cast<const char*>(b + at) : nullptr;
    };

    mElements.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* raw = b + HEADER_SIZE + static_cast<size_t>(i) * ELEMENT_SIZE;
        Element& e = mElements[i];
        e.mKind = placementU32(raw);
        e.mPropertyType = placementU32(raw + 4);
        e.mParent = placementU32(raw + 8);
        e.mMoveLine = placementU32(raw + 12);
        const uint32_t name = placementU32(raw + 16);
        const uint32_t classOrIndex = placementU32(raw + 20);
        const uint32_t value = placementU32(raw + 24);
        if (e.mParent >= count) return fail("its parent lies outside the table", i);
        if (e.mKind < KIND_NAMED || e.mKind > KIND_RESOURCE) continue; // nothing reads other kinds
        if (e.mKind != KIND_PLAIN) {
            e.mpName = text(name);
            if (!e.mpName) return fail("its name lies outside the file", i);
        }
        if (e.mKind == KIND_OBJECT) {
            e.mClassId = classOrIndex;
            e.mpClass = ZrDTI::from(classOrIndex);
            continue;
        }
        if (e.mKind >= KIND_EMBEDDED) e.mIndex = classOrIndex;
        const uint32_t valueSize = placementValueSize(e.mKind);
        if (valueSize == 0 || value == 0) continue; // no value: clients skip the element
        if (static_cast<uint64_t>(value) + valueSize > size) return fail("its value lies outside the file", i);
        e.mpValue = b + value;
        if (e.mKind != KIND_RESOURCE) continue;
        // The resource record: a type id and a path in the string area.
        const uint64_t record = static_cast<uint64_t>(strings) + placementU32(e.mpValue);
        if (record + 4 > size) return fail("its resource record lies outside the file", i);
        const uint32_t typeId = placementU32(b + record);
        const char* path = text(static_cast<uint32_t>(record + 4 - strings));
        if (!path) return fail("its resource path runs past the file's end", i);
        e.mpValue = nullptr;
        const ZrDTI* dti = ZrDTI::from(typeId);
        sResource* system = sResource::getInstance();
        if (dti && dti->isKindOf(&cResource::DTI) && system) e.mpResource = system->getResource(dti, path, 1);
        // The value is the resource: null when its class is unknown or it could not be had.
        if (e.mpResource) e.mpValue = reinterpret_cast<const uint8_t*>(e.mpResource);
    }
    return true;
}

uint8_t rPlacement::getByte(const Element& e) { return e.mKind == KIND_BYTE && e.mpValue ? e.mpValue[0] : 0; }

int32_t rPlacement::getInt(const Element& e) {
    if ((e.mKind != KIND_INT && e.mKind != KIND_OBJECT_REF) || !e.mpValue) return 0;
    return static_cast<int32_t>(placementU32(e.mpValue));
}

float rPlacement::getFloat(const Element& e) {
    if (e.mKind != KIND_FLOAT || !e.mpValue) return 0.0f;
    const uint32_t bits = placementU32(e.mpValue);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

void rPlacement::getVector(const Element& e, float out[4]) {
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t bits = 0;
        if (e.mKind == KIND_VECTOR && e.mpValue) bits = placementU32(e.mpValue + 4 * i);
        std::memcpy(&out[i], &bits, sizeof(float));
    }
}
