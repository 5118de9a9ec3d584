#include "engine/io/ZrCipherStream.h"

#include "engine/io/ZrBlockCopy.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(ZrCipherStream, ZrStream, 0)

ZrCipherStream::~ZrCipherStream() { dropBlock(); }

bool ZrCipherStream::open(ZrStream* under, uint32_t mode, uint32_t size, uint32_t blockSize, const char* key) {
    dropBlock();
    mpUnder = under;
    mMode = mode;
    mSize = size;
    mBlockSize = std::max<uint32_t>(blockSize & ~7u, 8);
    mPosition = 0;
    mBlockStart = 0;
    if (key) mCipher.setKey(key);
    return mCipher.schedule();
}

void ZrCipherStream::dropBlock() {
    freeBuffer(mpBlock);
    mpBlock = nullptr;
    mBlockRead = 0;
}

uint32_t ZrCipherStream::loadBlock() {
    const uint32_t n = mpUnder->read(mpBlock, mBlockSize);
    mCipher.decrypt(mpBlock, mpBlock, n);
    mBlockRead = n;
    return n;
}

void ZrCipherStream::preload() {
    std::memset(mpBlock, 0, mBlockSize);
    mBlockRead = 0;
    if (mBlockStart < mSize && mpUnder->isReadable() && mpUnder->isSeekable()) {
        const uint32_t n = loadBlock();
        mpUnder->seek(static_cast<uint32_t>(-static_cast<int32_t>(n)), ORIGIN_CURRENT);
        mBlockRead = 0;
    }
}

uint32_t ZrCipherStream::read(void* dst, uint32_t count) {
    if (!(mMode & MODE_READ) || !mpUnder) return 0;
    if (!mpBlock) {
        mpBlock = static_cast<unsigned char*>(allocateBuffer(mBlockSize));
        if (!mpBlock) return 0;
        loadBlock();
    }
    if (mPosition >= mSize) return 0;
    count = std::min(count, mSize - mPosition);
    return zrCopyThroughBlock<ZrBlockCopyDirection::TO_CALLER>(
        reinterpret_cast<char*>(mpBlock), mBlockSize, mPosition, mBlockStart, static_cast<char*>(dst), count,
        nullptr, [this] {
            mBlockStart += mBlockSize;
            loadBlock();
            return true;
        });
}

uint32_t ZrCipherStream::write(const void* src, uint32_t count) {
    if (!(mMode & MODE_WRITE) || !mpUnder) return 0;
    if (!mpBlock) {
        mpBlock = static_cast<unsigned char*>(allocateBuffer(mBlockSize));
        if (!mpBlock) return 0;
        preload();
    }
    return zrCopyThroughBlock<ZrBlockCopyDirection::TO_BLOCK>(
        reinterpret_cast<char*>(mpBlock), mBlockSize, mPosition, mBlockStart,
        const_cast<char*>(static_cast<const char*>(src)), count, &mSize, [this] {
            mCipher.encrypt(mpBlock, mpBlock, mBlockSize);
            mpUnder->write(mpBlock, mBlockSize);
            mBlockStart += mBlockSize;
            preload();
            return true;
        });
}

void ZrCipherStream::flush() {
    if (!(mMode & MODE_WRITE) || !mpUnder) return;
    if (mpBlock && mBlockStart < mSize) {
        const uint32_t pending = std::min(mSize - mBlockStart, mBlockSize);
        const uint32_t padded = (pending + 7) & ~7u;
        // The bytes after the pending part are zero (the block was zeroed before it was filled)
        // unless a preload brought data back; padding must be zero either way.
        std::memset(mpBlock + pending, 0, padded - pending);
        mCipher.encrypt(mpBlock, mpBlock, padded);
        mpUnder->write(mpBlock, padded);
    }
    dropBlock();
    mpUnder->flush();
    mPosition = mBlockStart = mpUnder->tell();
    (void)mCipher.schedule();
}

void ZrCipherStream::close() {
    flush();
    if (mpUnder) mpUnder->close();
    dropBlock();
}

void ZrCipherStream::reserve(uint32_t count) {
    mSize = std::min(mSize, count);
    if (mpUnder) mpUnder->reserve(mSize);
}

void ZrCipherStream::moveToBlockOf(uint32_t target, bool seekUnder) {
    const bool inBlock = target >= mBlockStart && target - mBlockStart < mBlockSize;
    if (!inBlock) {
        if (mMode & MODE_WRITE)
            flush();
        else
            dropBlock();
        const uint32_t start = target - target % mBlockSize;
        if (seekUnder) {
            mpUnder->seek(start, ORIGIN_BEGIN);
        } else {
            // Forward from where the stream under it stands: the block start, or the end of
            // the block read from there.
            const uint32_t underAt = mBlockStart + mBlockRead;
            if (start > underAt) mpUnder->skip(start - underAt);
        }
        mBlockStart = start;
        mBlockRead = 0;
    }
    mPosition = target;
}

uint32_t ZrCipherStream::seek(uint32_t offset, uint32_t origin) {
    if (!mpUnder || !mpUnder->isSeekable() || mBlockSize == 0) return 0;
    int64_t target;
    if (!seekTarget(offset, origin, mPosition, mSize, &target)) return 0;
    // Below the beginning becomes 0; beyond the size is allowed.
    target = std::clamp<int64_t>(target, 0, 0xFFFFFFFFll);
    moveToBlockOf(static_cast<uint32_t>(target), true);
    return mPosition;
}

void ZrCipherStream::skip(uint32_t count) {
    if (static_cast<int32_t>(count) <= 0 || !mpUnder || mBlockSize == 0) return;
    const uint64_t target = std::min<uint64_t>(uint64_t(mPosition) + count, 0xFFFFFFFFu);
    moveToBlockOf(static_cast<uint32_t>(target), false);
}
