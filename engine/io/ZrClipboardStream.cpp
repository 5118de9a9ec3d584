#include "engine/io/ZrClipboardStream.h"

#include "platform/clipboard/ZrPlatformClipboard.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(ZrClipboardStream, ZrStream, 0)

bool ZrClipboardStream::openRead(uint32_t format) {
    close();
    if (!ZrPlatformClipboard::open()) return false;
    uint32_t size = 0;
    const char* data = ZrPlatformClipboard::getData(format, &size);
    if (!data) {
        ZrPlatformClipboard::close();
        return false;
    }
    // Read mode reads straight from the clipboard's memory.
    mpClipboardData = data;
    mpBuffer = const_cast<char*>(data);
    mSize = size;
    mFormat = format;
    mPosition = 0;
    mMode = MODE_READ;
    return true;
}

bool ZrClipboardStream::openWrite(uint32_t format, uint32_t capacity) {
    close();
    mpBuffer = static_cast<char*>(allocateBuffer(std::max<uint32_t>(capacity, 1)));
    if (!mpBuffer) return false;
    mSize = std::max<uint32_t>(capacity, 1);
    mFormat = format;
    mPosition = 0;
    mMode = MODE_WRITE;
    return true;
}

void ZrClipboardStream::close() {
    if (mMode == MODE_WRITE && mpBuffer) {
        if (ZrPlatformClipboard::open()) {
            ZrPlatformClipboard::empty();
            // The written bytes and a terminating zero.
            mpBuffer[mPosition] = 0;
            ZrPlatformClipboard::setData(mFormat, mpBuffer, mPosition + 1);
            ZrPlatformClipboard::close();
        }
        freeBuffer(mpBuffer);
    } else if (mMode == MODE_READ && mpClipboardData) {
        ZrPlatformClipboard::close();
    }
    mpBuffer = nullptr;
    mpClipboardData = nullptr;
    mPosition = mSize = 0;
    mMode = 0;
}

uint32_t ZrClipboardStream::read(void* dst, uint32_t count) {
    if (!isReadable() || mPosition >= mSize) return 0;
    count = std::min(count, mSize - mPosition);
    std::memcpy(dst, mpBuffer + mPosition, count);
    mPosition += count;
    return count;
}

bool ZrClipboardStream::growTo(uint32_t capacity) {
    char* fresh = static_cast<char*>(allocateBuffer(capacity));
    if (!fresh) return false;
    std::memcpy(fresh, mpBuffer, std::min(mPosition, capacity));
    freeBuffer(mpBuffer);
    mpBuffer = fresh;
    mSize = capacity;
    return true;
}

uint32_t ZrClipboardStream::write(const void* src, uint32_t count) {
    if (!isWritable()) return 0;
    // One byte always stays free after the text for the terminator.
    const uint64_t need = uint64_t(mPosition) + count;
    while (need >= mSize) {
        if (mSize > 0x7FFFFFFFu || !growTo(mSize * 2)) return 0;
    }
    std::memcpy(mpBuffer + mPosition, src, count);
    mPosition += count;
    return count;
}

void ZrClipboardStream::reserve(uint32_t count) {
    if (isWritable() && count > mSize && count > mPosition) growTo(count);
}

uint32_t ZrClipboardStream::seek(uint32_t offset, uint32_t origin) {
    const int32_t delta = static_cast<int32_t>(offset);
    switch (origin) {
    case ORIGIN_BEGIN:
        mPosition = std::min(offset, mSize);
        break;
    case ORIGIN_CURRENT:
        mPosition += offset;
        break;
    case ORIGIN_END:
        mPosition = delta < 0 ? mSize : (offset > mSize ? 0 : mSize - offset);
        break;
    default:
        return 0;
    }
    // Never past the buffer: in write mode a later write would start outside it.
    mPosition = std::min(mPosition, mSize);
    return mPosition;
}
