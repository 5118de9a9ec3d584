#include "engine/io/ZrDataReader.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrDTI.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "files are little-endian in the machine's own order");

void* ZrDataReader::operator new(size_t size) noexcept { return ZrAllocator::globalNew(size); }
void ZrDataReader::operator delete(void* p) noexcept { ZrAllocator::globalDelete(p); }

ZrDataReader::ZrDataReader(ZrStream* stream, uint32_t bufferSize) :
    mpStream(stream), mpHeap(gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]) {
    const uint32_t size = std::max(bufferSize, MIN_BUFFER_SIZE);
    mpBuffer = mpHeap ? static_cast<uint8_t*>(mpHeap->allocate(size, 128)) : nullptr;
    mCapacity = mpBuffer ? size : 0;
}

ZrDataReader::~ZrDataReader() { close(); }

void ZrDataReader::close() {
    if (!mpBuffer) return;
    // Give back what was read ahead, so the stream stands behind the last byte consumed.
    if (mpStream && mValid > mPosition) mpStream->seek(0u - (mValid - mPosition), ZrStream::ORIGIN_CURRENT);
    mpHeap->free(mpBuffer);
    mpBuffer = nullptr;
    mCapacity = 0;
    mPosition = 0;
    mValid = 0;
}

bool ZrDataReader::fill() {
    if (!mpBuffer) return false;
    const uint32_t kept = mValid - mPosition;
    if (kept && mPosition) std::memmove(mpBuffer, mpBuffer + mPosition, kept);
    // Always ask for the whole free space: a stream that delivered less once may have
    // more later.
    const uint32_t want = mCapacity - kept;
    uint32_t got = want && mpStream ? mpStream->read(mpBuffer + kept, want) : 0;
    got = std::min(got, want); // never trust a count beyond the request
    mValid = kept + got;
    mPosition = 0;
    return mValid > 0;
}

bool ZrDataReader::take(void* out, uint32_t size) {
    if (uint64_t(mPosition) + size > mValid) fill();
    if (mValid - mPosition < size) return false;
    std::memcpy(out, mpBuffer + mPosition, size);
    mPosition += size;
    return true;
}

uint16_t ZrDataReader::readU16() { return readValue<uint16_t>(); }
uint32_t ZrDataReader::readU32() { return readValue<uint32_t>(); }
uint64_t ZrDataReader::readU64() { return readValue<uint64_t>(); }
uint32_t ZrDataReader::readULong() { return readU32(); }
int16_t ZrDataReader::readS16() { return readValue<int16_t>(); }
int32_t ZrDataReader::readS32() { return readValue<int32_t>(); }
int64_t ZrDataReader::readS64() { return readValue<int64_t>(); }
int32_t ZrDataReader::readLong() { return readS32(); }
float ZrDataReader::readF32() { return readValue<float>(); }
double ZrDataReader::readF64() { return readValue<double>(); }

void ZrDataReader::readFloat2(ZrFloat2* out) {
    float v[2] = {};
    take(v, sizeof(v));
    if (out) *out = {v[0], v[1]};
}

void ZrDataReader::readFloat3(ZrFloat3* out) {
    float v[3] = {};
    take(v, sizeof(v));
    if (out) *out = {v[0], v[1], v[2]};
}

void ZrDataReader::readFloat4(ZrVector4* out) {
    float v[4] = {};
    take(v, sizeof(v));
    if (out) *out = {v[0], v[1], v[2], v[3]};
}

uint32_t ZrDataReader::read(void* dst, uint32_t size) {
    if (!dst || size == 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint32_t buffered = mValid - mPosition;
    if (size < buffered) {
        std::memcpy(out, mpBuffer + mPosition, size);
        mPosition += size;
        return size;
    }
    // The buffer's rest, then the remainder straight from the stream, then a fresh fill.
    if (buffered) std::memcpy(out, mpBuffer + mPosition, buffered);
    mPosition = mValid = 0;
    const uint32_t rest = size - buffered;
    uint32_t got = rest && mpStream ? mpStream->read(out + buffered, rest) : 0;
    got = std::min(got, rest);
    fill();
    return buffered + got;
}

uint32_t ZrDataReader::readString(char* buffer, uint32_t size) {
    uint32_t stored = 0;
    for (;;) {
        if (mPosition >= mValid && !fill()) break; // the end of the data ends the text too
        const uint8_t* start = mpBuffer + mPosition;
        const uint32_t available = mValid - mPosition;
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(start, 0, available));
        const uint32_t length = zero ? uint32_t(zero - start) : available;
        if (buffer && size) {
            const uint32_t n = std::min(length, size - 1 - stored);
            std::memcpy(buffer + stored, start, n);
            stored += n;
        }
        mPosition += zero ? length + 1 : length;
        if (zero) break;
    }
    if (buffer && size) buffer[stored] = 0;
    return stored;
}

void ZrDataReader::skip(uint32_t count) {
    while (count) {
        if (mPosition >= mValid && !fill()) return;
        const uint32_t step = std::min(count, mValid - mPosition);
        mPosition += step;
        count -= step;
    }
}

void ZrDataReader::skipToAlignment(uint32_t alignment) {
    if (alignment == 0) return;
    const uint32_t over = tell() % alignment;
    if (over) skip(alignment - over);
}

uint32_t ZrDataReader::tell() {
    const int64_t at = int64_t(mpStream ? mpStream->tell() : 0) + mPosition - mValid;
    return at < 0 ? 0 : uint32_t(at);
}

uint32_t ZrDataReader::seek(uint32_t offset, uint32_t origin) {
    if (!mpStream) return 0;
    uint32_t result;
    if (origin == ZrStream::ORIGIN_CURRENT) {
        // From the logical position, which the stream does not know: made absolute, and
        // held to what a seek from the beginning can express.
        const int64_t target = int64_t(tell()) + int32_t(offset);
        result = mpStream->seek(uint32_t(std::clamp<int64_t>(target, 0, INT32_MAX)), ZrStream::ORIGIN_BEGIN);
    } else {
        result = mpStream->seek(offset, origin);
    }
    mPosition = 0;
    mValid = 0;
    return result;
}

ZrDTI* readTypeRecord(ZrDataReader* reader) {
    const uint32_t id = reader->readU32();
    return id ? ZrDTI::from(id) : nullptr;
}
