#include "engine/io/ZrMemoryCachedStream.h"

#include "engine/io/ZrBlockCopy.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(ZrMemoryCachedStream, ZrStream, 0)

void ZrMemoryCachedStream::open(const char* path, uint32_t blockSize) {
    close();
    mPath = ZrString(path);
    mBlockSize = std::max<uint32_t>(blockSize, 1);
}

bool ZrMemoryCachedStream::isReadable() { return !mpFile || mpFile->isReadable(); }
bool ZrMemoryCachedStream::isWritable() { return !mpFile || mpFile->isWritable(); }

bool ZrMemoryCachedStream::ensureFile() {
    if (mpFile) return mpFile->isWritable();
    if (mPath.isEmpty()) return false;
    mpFile = static_cast<ZrFile*>(ZrFile::DTI.newInstance());
    if (!mpFile) return false;
    if (!mpFile->open(mPath.getText(), ZrFile::MODE_READWRITE)) {
        ZrLog::print("ZrMemoryCachedStream : cannot create %s\n", mPath.getText());
        delete mpFile;
        mpFile = nullptr;
        return false;
    }
    return true;
}

void ZrMemoryCachedStream::writeBlock() {
    mpFile->seek(mBlockStart, ZrFile::ORIGIN_BEGIN);
    mpFile->write(mpBlock, mBlockSize);
}

uint32_t ZrMemoryCachedStream::seek(uint32_t offset, uint32_t origin) {
    int64_t target;
    if (!seekTarget(offset, origin, mPosition, mSize, &target)) return 0;
    // Below 0 or beyond the size: the position stays.
    if (target < 0 || target > int64_t(mSize)) return mPosition;
    const uint32_t at = static_cast<uint32_t>(target);
    if (mpBlock && mBlockSize && (at < mBlockStart || at - mBlockStart >= mBlockSize)) {
        if (!ensureFile()) return 0;
        writeBlock();
        mBlockStart = at - at % mBlockSize;
        // Read what the file holds of the block (at most up to its end); the rest starts zeroed.
        const uint32_t fileSize = mpFile->getSize();
        uint32_t got = 0;
        if (mBlockStart < fileSize) {
            mpFile->seek(mBlockStart, ZrFile::ORIGIN_BEGIN);
            got = mpFile->read(mpBlock, std::min(mBlockSize, fileSize - mBlockStart));
        }
        std::memset(mpBlock + got, 0, mBlockSize - got);
    }
    mPosition = at;
    return mPosition;
}

uint32_t ZrMemoryCachedStream::read(void* dst, uint32_t count) {
    if (!isReadable() || !mpBlock || mPosition >= mSize) return 0;
    count = std::min(count, mSize - mPosition);
    // At the end of the block the seek by nothing loads the next one.
    return zrCopyThroughBlock<ZrBlockCopyDirection::TO_CALLER>(mpBlock, mBlockSize, mPosition, mBlockStart,
                                                                static_cast<char*>(dst), count, nullptr, [this] {
                                                                    seek(0, ORIGIN_CURRENT);
                                                                    return true;
                                                                });
}

uint32_t ZrMemoryCachedStream::write(const void* src, uint32_t count) {
    if (!isWritable() || mBlockSize == 0) return 0;
    if (!mpBlock) {
        mpBlock = static_cast<char*>(allocateBuffer(mBlockSize));
        if (!mpBlock) return 0;
        std::memset(mpBlock, 0, mBlockSize);
        seek(0, ORIGIN_CURRENT);
    }
    return zrCopyThroughBlock<ZrBlockCopyDirection::TO_BLOCK>(
        mpBlock, mBlockSize, mPosition, mBlockStart, const_cast<char*>(static_cast<const char*>(src)), count, &mSize,
        [this] {
            const uint32_t at = mPosition;
            return seek(0, ORIGIN_CURRENT) == at;
        });
}

void ZrMemoryCachedStream::flush() {
    if (!isWritable() || !mpBlock) return;
    if (!ensureFile()) return;
    writeBlock();
}

void ZrMemoryCachedStream::reserve(uint32_t count) { mSize = std::min(mSize, count); }

void ZrMemoryCachedStream::close() {
    flush();
    freeBuffer(mpBlock);
    mpBlock = nullptr;
    if (mpFile) {
        // Whole-block write-back leaves the file on a block boundary; cut it to what was written.
        if (mpFile->isWritable()) mpFile->setLength(mSize);
        delete mpFile;
        mpFile = nullptr;
    }
    mPosition = mBlockStart = mSize = 0;
}
