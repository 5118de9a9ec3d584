#include "engine/io/ZrFileStream.h"

#include "engine/io/ZrFile.h"

ZR_DTI_DEFINE(ZrFileStream, ZrStream, 0)

bool ZrFileStream::isReadable() { return mpFile && mpFile->isReadable(); }
bool ZrFileStream::isWritable() { return mpFile && mpFile->isWritable(); }
bool ZrFileStream::isSeekable() { return mpFile && (mpFile->isReadable() || mpFile->isWritable()); }
bool ZrFileStream::isAsync() { return mpFile && mpFile->isAsync(); }
uint32_t ZrFileStream::tell() { return mpFile ? mpFile->tell() : 0; }

void ZrFileStream::close() {
    if (!mpFile) return;
    mpFile->close();
    mpFile = nullptr;
}

uint32_t ZrFileStream::read(void* dst, uint32_t count) { return isReadable() ? mpFile->read(dst, count) : 0; }
uint32_t ZrFileStream::readAsync(void* dst, uint32_t count) { return mpFile ? mpFile->readAsync(dst, count) : 0; }

void ZrFileStream::wait() {
    if (mpFile) mpFile->wait();
}

bool ZrFileStream::isBusy() { return mpFile && mpFile->isBusy(); }
uint32_t ZrFileStream::write(const void* src, uint32_t count) { return isWritable() ? mpFile->write(src, count) : 0; }
uint32_t ZrFileStream::getSize() { return mpFile ? mpFile->getSize() : 0; }

uint32_t ZrFileStream::seek(uint32_t offset, uint32_t origin) {
    if (!mpFile) return 0;
    // The file counts its origins from 1.
    switch (origin) {
    case ORIGIN_BEGIN:
        return mpFile->seek(offset, ZrFile::ORIGIN_BEGIN);
    case ORIGIN_CURRENT:
        return mpFile->seek(offset, ZrFile::ORIGIN_CURRENT);
    case ORIGIN_END:
        return mpFile->seek(offset, ZrFile::ORIGIN_END);
    default:
        return 0;
    }
}
