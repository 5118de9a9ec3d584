#include "engine/collision/cGridCollision.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"

#include <cmath>

#include <cstring>

ZR_DTI_DEFINE(cGridCollision, ZrObject, 0)

namespace {

/// Squares a grid may have (the lists of an unpacked grid are allocated up front).
constexpr uint64_t SQUARE_MAX = 1u << 22;

ZrAllocator* gridHeap() {
    return ZrDTI::getAllocator(&cGridCollision::DTI);
}

template <typename T> bool readValue(ZrDataReader* r, T* out) {
    return r->read(out, sizeof(T)) == sizeof(T);
}

}  // namespace

cGridCollision::~cGridCollision() {
    reset();
}

void cGridCollision::reset() {
    if (mpLists) {
        for (uint32_t i = 0; i < uint32_t(mNx) * mNz; ++i)
            if (mpLists[i].mpData) gridHeap()->free(mpLists[i].mpData);
        gridHeap()->free(mpLists);
    }
    mpLists = nullptr;
    if (!mbExternal) {
        if (mpSquares) gridHeap()->free(mpSquares);
        if (mpIndexData) gridHeap()->free(mpIndexData);
    }
    mpSquares = nullptr;
    mpIndexData = nullptr;
    mbExternal = false;
    mTotal = 0;
    mNx = mNz = 0;
    mWidth = WIDTH_NONE;
    mbPacked = 0;
    std::memset(mStamp, 0, sizeof(mStamp));
    std::memset(mNest, 0, sizeof(mNest));
}

bool cGridCollision::setup(const ZrVector4& min, const ZrVector4& max, uint32_t nx, uint32_t nz, uint32_t width,
                           bool packed) {
    reset();
    if (nx == 0 || nz == 0 || nx > 0xFFFF || nz > 0xFFFF || uint64_t(nx) * nz > SQUARE_MAX) return false;
    // Another width would leave a packed grid's lengths unchecked against any index data.
    if (width > WIDTH_NONE) return false;
    mMin = min;
    mMax = max;
    mNx = static_cast<uint16_t>(nx);
    mNz = static_cast<uint16_t>(nz);
    mWidth = static_cast<uint8_t>(width);
    mbPacked = packed ? 1 : 0;
    mSquareX = (max.x - min.x) / static_cast<float>(nx);
    mSquareZ = (max.z - min.z) / static_cast<float>(nz);
    mInvSquareX = mSquareX != 0 ? 1.0f / mSquareX : 0.0f;
    mInvSquareZ = mSquareZ != 0 ? 1.0f / mSquareZ : 0.0f;
    mOrigin = ZrVector3(min.x, min.y, min.z);
    if (!packed && (width == WIDTH_U32 || width == WIDTH_U16)) {
        const uint32_t n = nx * nz;
        mpLists = static_cast<List*>(gridHeap()->allocate(n * sizeof(List), 16));
        if (!mpLists) return false;
        std::memset(mpLists, 0, n * sizeof(List));
    }
    return true;
}

bool cGridCollision::append(uint32_t x, uint32_t z, uint32_t index) {
    if (!mpLists || !inside(x, z)) return false;
    List& l = mpLists[x + uint32_t(mNx) * z];
    const uint32_t elem = mWidth == WIDTH_U16 ? 2 : 4;
    if (l.mLength == l.mCapacity) {
        if (l.mCapacity > 0xFFFF - 2) return false;
        void* data = gridHeap()->allocate((l.mCapacity + 2u) * elem, 16);
        if (!data) return false;
        if (l.mpData) {
            std::memcpy(data, l.mpData, size_t(l.mLength) * elem);
            gridHeap()->free(l.mpData);
        }
        l.mpData = data;
        l.mCapacity = static_cast<uint16_t>(l.mCapacity + 2);
    }
    if (mWidth == WIDTH_U16)
        static_cast<uint16_t*>(l.mpData)[l.mLength] = static_cast<uint16_t>(index);
    else
        static_cast<uint32_t*>(l.mpData)[l.mLength] = index;
    ++l.mLength;
    return true;
}

bool cGridCollision::readBlock(ZrDataReader* reader, bool, Placement* block) {
    reset();
    uint32_t magic = 0, version = 0;
    if (!readValue(reader, &magic) || !readValue(reader, &version) || magic != MAGIC || version != VERSION)
        return false;
    float bounds[8];
    uint16_t nx = 0, nz = 0;
    uint8_t width = 0, packed = 0;
    if (reader->read(bounds, sizeof(bounds)) != sizeof(bounds) || !readValue(reader, &nx) ||
        !readValue(reader, &nz) || !readValue(reader, &width) || !readValue(reader, &packed))
        return false;
    // Each square takes at least 8 (packed) or 4 (lists) bytes of the data that follows.
    const uint64_t squareBytes = packed ? 8 : (width == WIDTH_U32 || width == WIDTH_U16) ? 4 : 0;
    ZrStream* stream = reader->getStream();
    const uint32_t streamSize = stream ? stream->getSize() : 0;
    const uint32_t at = reader->tell();
    const bool tooLong = streamSize && squareBytes * nx * nz > uint64_t(streamSize > at ? streamSize - at : 0);
    if (tooLong || !setup({bounds[0], bounds[1], bounds[2], bounds[3]}, {bounds[4], bounds[5], bounds[6], bounds[7]},
                          nx, nz, width, packed != 0)) {
        ZrLog::print("cGridCollision: a grid of %u x %u squares is refused\n", nx, nz);
        return false;
    }
    mMagic = magic;
    mVersion = version;
    const uint32_t squares = uint32_t(nx) * nz;
    if (packed) {
        const uint64_t tableBytes = uint64_t(squares) * sizeof(Square);
        mpSquares = static_cast<Square*>(block ? block->place(tableBytes, alignof(Square))
                                               : gridHeap()->allocate(static_cast<uint32_t>(tableBytes), 16));
        mbExternal = block != nullptr;
        if (!mpSquares || reader->read(mpSquares, static_cast<uint32_t>(tableBytes)) != tableBytes ||
            !readValue(reader, &mTotal)) {
            reset();
            return false;
        }
        const uint32_t elem = width == WIDTH_U32 ? 4 : width == WIDTH_U16 ? 2 : 0;
        if (elem) {
            const uint64_t dataBytes = uint64_t(mTotal) * elem;
            if (!block && dataBytes > (SQUARE_MAX << 4)) {
                reset();
                return false;
            }
            mpIndexData = block ? block->place(dataBytes, elem)
                                : gridHeap()->allocate(static_cast<uint32_t>(dataBytes ? dataBytes : 16), 16);
            if (!mpIndexData || reader->read(mpIndexData, static_cast<uint32_t>(dataBytes)) != dataBytes) {
                reset();
                return false;
            }
        }
        for (uint32_t i = 0; elem && i < squares; ++i)
            if (uint64_t(mpSquares[i].mOffset) + mpSquares[i].mLength > mTotal) {
                ZrLog::print("cGridCollision: square %u lists entries outside the index data\n", i);
                reset();
                return false;
            }
        return true;
    }
    if (width != WIDTH_U32 && width != WIDTH_U16) return true;
    for (uint32_t i = 0; i < nx; ++i)
        for (uint32_t z = 0; z < nz; ++z) {
            uint32_t length = 0;
            if (!readValue(reader, &length) || length > 0xFFFF - 2) {
                reset();
                return false;
            }
            for (uint32_t k = 0; k < length; ++k) {
                uint32_t index = 0;
                bool ok;
                if (width == WIDTH_U16) {
                    uint16_t v = 0;
                    ok = readValue(reader, &v);
                    index = v;
                } else {
                    ok = readValue(reader, &index);
                }
                if (!ok || !append(i, z, index)) {
                    reset();
                    return false;
                }
            }
        }
    return true;
}

uint32_t cGridCollision::getLength(uint32_t x, uint32_t z) const {
    if (!inside(x, z)) return 0;
    const uint32_t s = x + uint32_t(mNx) * z;
    if (mbPacked) return mpSquares ? mpSquares[s].mLength : 0;
    return mpLists ? mpLists[s].mLength : 0;
}

uint32_t cGridCollision::getEntry(uint32_t x, uint32_t z, uint32_t k) const {
    if (!inside(x, z) || k >= getLength(x, z)) return 0;
    const uint32_t s = x + uint32_t(mNx) * z;
    const void* data = nullptr;
    uint64_t at = k;
    if (mbPacked) {
        data = mpIndexData;
        at += mpSquares[s].mOffset;
    } else {
        data = mpLists[s].mpData;
    }
    if (!data) return 0;
    if (mWidth == WIDTH_U32) return static_cast<const uint32_t*>(data)[at];
    if (mWidth == WIDTH_U16) return static_cast<const uint16_t*>(data)[at];
    return 0;
}

bool cGridCollision::validate(uint32_t count) const {
    if (mWidth != WIDTH_U32 && mWidth != WIDTH_U16) return true;
    for (uint32_t x = 0; x < mNx; ++x)
        for (uint32_t z = 0; z < mNz; ++z)
            for (uint32_t k = 0, n = getLength(x, z); k < n; ++k)
                if (getEntry(x, z, k) >= count) return false;
    return true;
}

uint32_t cGridCollision::forEachSquare(uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1,
                                       uint32_t (*f)(cGridCollision*, uint32_t, uint32_t, void*), void* user,
                                       bool stop) {
    uint32_t result = 0;
    for (uint32_t x = x0 & 0xFFFF; x <= (x1 & 0xFFFF); ++x)
        for (uint32_t z = z0 & 0xFFFF; z <= (z1 & 0xFFFF); ++z) {
            result |= f(this, x, z, user);
            if (stop && result) return result;
        }
    return result;
}

bool cGridCollision::writeBlock(ZrDataWriter* w, bool skipData) const {
    w->writeU32(MAGIC);
    w->writeU32(VERSION);
    const float bounds[8] = {mMin.x, mMin.y, mMin.z, mMin.w, mMax.x, mMax.y, mMax.z, mMax.w};
    w->write(bounds, sizeof(bounds));
    w->writeU16(mNx);
    w->writeU16(mNz);
    w->writeU8(mWidth);
    w->writeU8(mbPacked);
    if (mbPacked) {
        if (skipData) return true;
        if (mpSquares) w->write(mpSquares, uint32_t(mNx) * mNz * sizeof(Square));
        w->writeU32(mTotal);
        const uint32_t elem = mWidth == WIDTH_U32 ? 4 : mWidth == WIDTH_U16 ? 2 : 0;
        if (elem && mpIndexData) w->write(mpIndexData, mTotal * elem);
        return true;
    }
    if (mWidth != WIDTH_U32 && mWidth != WIDTH_U16) return true;
    for (uint32_t x = 0; x < mNx; ++x)
        for (uint32_t z = 0; z < mNz; ++z) {
            const uint32_t n = getLength(x, z);
            w->writeU32(n);
            for (uint32_t k = 0; k < n; ++k) {
                if (mWidth == WIDTH_U16)
                    w->writeU16(static_cast<uint16_t>(getEntry(x, z, k)));
                else
                    w->writeU32(getEntry(x, z, k));
            }
        }
    return true;
}

bool cGridCollision::getSquareRange(float minX, float minZ, float maxX, float maxZ, uint32_t* x0, uint32_t* z0,
                                    uint32_t* x1, uint32_t* z1) const {
    if (mNx == 0 || mNz == 0) return false;
    if (!(maxX >= mMin.x && minX <= mMax.x && maxZ >= mMin.z && minZ <= mMax.z)) return false;
    const auto square = [](float v, float origin, float inv, uint32_t n) {
        const float f = std::floor((v - origin) * inv);
        if (!(f > 0)) return 0u;  // also NaN
        return f >= static_cast<float>(n - 1) ? n - 1 : static_cast<uint32_t>(f);
    };
    *x0 = square(minX, mOrigin.x, mInvSquareX, mNx);
    *x1 = square(maxX, mOrigin.x, mInvSquareX, mNx);
    *z0 = square(minZ, mOrigin.z, mInvSquareZ, mNz);
    *z1 = square(maxZ, mOrigin.z, mInvSquareZ, mNz);
    return true;
}
