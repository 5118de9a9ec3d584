#include "engine/io/ZrDataWriter.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "files are little-endian in the machine's own order");

namespace {

/// The next field of a packed record, which may lie at any address.
template <typename T> T takeField(const uint8_t*& p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
}

} // namespace

void* ZrDataWriter::operator new(size_t size) noexcept { return ZrAllocator::globalNew(size); }
void ZrDataWriter::operator delete(void* p) noexcept { ZrAllocator::globalDelete(p); }

ZrDataWriter::ZrDataWriter(ZrStream* stream, uint32_t bufferSize, int32_t referenceCapacity) :
    mpStream(stream), mpHeap(gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]) {
    const uint32_t size = std::max(bufferSize, MIN_BUFFER_SIZE);
    mpBuffer = mpHeap ? static_cast<uint8_t*>(mpHeap->allocate(size, 16)) : nullptr;
    mCapacity = mpBuffer ? size : 0;
    if (referenceCapacity > 0) {
        const uint64_t bytes = uint64_t(referenceCapacity) * sizeof(Reference);
        if (mpHeap && bytes <= 0xFFFFFFFFu)
            mpReferences = static_cast<Reference*>(mpHeap->allocate(uint32_t(bytes), 16));
        mReferenceCapacity = mpReferences ? uint32_t(referenceCapacity) : 0;
    }
}

ZrDataWriter::~ZrDataWriter() {
    if (mpBuffer) {
        flush();
        mpHeap->free(mpBuffer);
    }
    if (mpReferences) mpHeap->free(mpReferences);
}

template <typename T> void ZrDataWriter::writeValue(T v) {
    if (!mpBuffer) {
        // Without a buffer the value goes straight to the stream.
        if (mpStream) mpStream->write(&v, sizeof(T));
        return;
    }
    if (mPending + sizeof(T) > mCapacity) flush();
    std::memcpy(mpBuffer + mPending, &v, sizeof(T));
    mPending += sizeof(T);
}

void ZrDataWriter::writeU8(uint8_t v) { writeValue(v); }
void ZrDataWriter::writeU16(uint16_t v) { writeValue(v); }
void ZrDataWriter::writeU32(uint32_t v) { writeValue(v); }
void ZrDataWriter::writeU64(uint64_t v) { writeValue(v); }
void ZrDataWriter::writeS16(int16_t v) { writeValue(v); }
void ZrDataWriter::writeS32(int32_t v) { writeValue(v); }
void ZrDataWriter::writeS64(int64_t v) { writeValue(v); }
void ZrDataWriter::writeF32(float v) { writeValue(v); }
void ZrDataWriter::writeF64(double v) { writeValue(v); }
void ZrDataWriter::writeULong(uint32_t v) { writeU32(v); }
void ZrDataWriter::writeLong(int32_t v) { writeS32(v); }

uint32_t ZrDataWriter::write(const void* data, uint32_t size) {
    if (!data || size == 0) return 0;
    if (uint64_t(mPending) + size >= mCapacity) flush();
    if (size < mCapacity) {
        std::memcpy(mpBuffer + mPending, data, size);
        mPending += size;
        return size;
    }
    return mpStream ? mpStream->write(data, size) : 0;
}

void ZrDataWriter::writeFormat(const void* data, const char* format, uint32_t count) {
    if (!data || !format) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        for (const char* f = format; *f; ++f) {
            switch (*f) {
            case 'B':
            case 'b':
                writeU8(takeField<uint8_t>(p));
                break;
            case 'W':
            case 'w':
                writeU16(takeField<uint16_t>(p));
                break;
            case 'D':
            case 'd':
                writeU32(takeField<uint32_t>(p));
                break;
            case 'L':
            case 'l':
                // The record holds a native pointer: never squeezed into 32 bits.
                writeReference(takeField<const void*>(p));
                break;
            case 'Q':
            case 'q':
                writeU64(takeField<uint64_t>(p));
                break;
            case '{':
                while (f[1] && f[1] != '}') ++f;
                if (f[1]) ++f; // stand on the '}'; a text without one ends here
                writeU32(takeField<uint32_t>(p));
                break;
            default:
                break;
            }
        }
    }
}

void ZrDataWriter::flush() {
    if (!mPending) return;
    if (mpStream) mpStream->write(mpBuffer, mPending);
    mPending = 0;
}

uint32_t ZrDataWriter::tell() { return (mpStream ? mpStream->tell() : 0) + mPending; }

uint32_t ZrDataWriter::seek(uint32_t offset, uint32_t origin) {
    flush();
    return mpStream ? mpStream->seek(offset, origin) : 0;
}

uint32_t ZrDataWriter::getSize() { return mpStream ? mpStream->getSize() : 0; }

void ZrDataWriter::putU32(uint32_t index, uint32_t v) {
    if (uint64_t(index) + 4 > mPending) return;
    std::memcpy(mpBuffer + index, &v, 4);
}

void ZrDataWriter::putU32Pair(uint32_t index, uint32_t a, uint32_t b) {
    if (uint64_t(index) + 8 > mPending) return;
    std::memcpy(mpBuffer + index, &a, 4);
    std::memcpy(mpBuffer + index + 4, &b, 4);
}

void ZrDataWriter::writeString(const char* text) {
    if (!text) text = "";
    write(text, uint32_t(std::strlen(text) + 1));
}

void ZrDataWriter::pad(uint32_t alignment) {
    if (alignment == 0) return;
    const uint32_t over = tell() % alignment;
    if (!over) return;
    for (uint32_t n = alignment - over; n; --n) writeU8(0);
}

uint32_t ZrDataWriter::pushBlock() {
    const uint32_t base = tell();
    if (mDepth + 1 >= BLOCK_MAX || mRefusedBlocks) {
        // Deeper than the stack: the block's positions stay in the enclosing block.
        if (!mRefusedBlocks) ZrLog::print("ZrDataWriter: more than %d nested blocks\n", BLOCK_MAX - 1);
        ++mRefusedBlocks;
        return base;
    }
    const Block& outer = mBlocks[mDepth];
    Block& inner = mBlocks[++mDepth];
    inner.mFirst = outer.mEnd;
    inner.mEnd = outer.mEnd;
    inner.mBase = base;
    return base;
}

void ZrDataWriter::popBlock() {
    if (mRefusedBlocks)
        --mRefusedBlocks;
    else if (mDepth > 0)
        --mDepth;
}

void ZrDataWriter::patch(uint32_t at, uint32_t value) {
    const uint32_t streamAt = mpStream ? mpStream->tell() : 0;
    // Still pending: overwrite it in the buffer.
    if (at >= streamAt && uint64_t(at) + 4 <= uint64_t(streamAt) + mPending) {
        putU32(at - streamAt, value);
        return;
    }
    // Already handed over (or behind a seek): reach it in the stream and come back.
    if (!mpStream) return;
    flush();
    const uint32_t end = mpStream->tell();
    mpStream->seek(at, ZrStream::ORIGIN_BEGIN);
    mpStream->write(&value, 4);
    mpStream->seek(end, ZrStream::ORIGIN_BEGIN);
}

bool ZrDataWriter::markBlock(const void* object) {
    if (!object) return false;
    Block& block = mBlocks[mDepth];
    const uint32_t position = tell() - block.mBase;
    bool patched = false;
    bool defined = false;
    for (uint32_t i = block.mFirst; i < block.mEnd; ++i) {
        Reference& r = mpReferences[i];
        if (r.mpObject != object) continue;
        if (r.mbPending) {
            patch(r.mPosition, position);
            r.mPosition = position;
            r.mbPending = 0;
            patched = true;
        } else {
            defined = true;
        }
    }
    if (patched) return true;
    if (defined) return false;
    if (block.mEnd >= mReferenceCapacity) return false;
    mpReferences[block.mEnd++] = {object, position, 0};
    return true;
}

void ZrDataWriter::writeReference(const void* object) {
    if (!object) {
        writeU32(0);
        return;
    }
    Block& block = mBlocks[mDepth];
    for (uint32_t i = block.mFirst; i < block.mEnd; ++i) {
        const Reference& r = mpReferences[i];
        if (r.mpObject == object && !r.mbPending) {
            writeU32(r.mPosition);
            return;
        }
    }
    if (block.mEnd >= mReferenceCapacity) {
        ZrLog::print("ZrDataWriter: reference table full (%u entries)\n", mReferenceCapacity);
        writeU32(0);
        return;
    }
    mpReferences[block.mEnd++] = {object, tell(), 1};
    writeU32(0);
}

bool writeTypeRecord(ZrDataWriter* writer, const ZrDTI* record) {
    writer->writeU32(record ? record->getId() : 0);
    return true;
}
