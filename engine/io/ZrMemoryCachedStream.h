#pragma once
// A stream over a file of its own that keeps one block of it in memory. The
// file is created (anew) at the stored path on first need, and every transfer
// with it moves a whole block, so the file grows in block steps; closing cuts
// it back to the size written.
//
//   ZrMemoryCachedStream cache;
//   cache.open("tmp\\scratch.bin", 64 * 1024);
//   cache.write(data, n);  cache.seek(0, ZrStream::ORIGIN_BEGIN);  cache.read(out, n);
//   cache.close();

#include "engine/core/ZrString.h"
#include "engine/io/ZrStream.h"

class ZrFile;

class ZrMemoryCachedStream : public ZrStream {
    ZR_DTI_DECLARE(ZrMemoryCachedStream)

    ZrMemoryCachedStream() = default;
    ~ZrMemoryCachedStream() override { close(); }

    /// Forgets any earlier file and sets the path of the file to create and the size of
    /// the block held in memory (at least 1). No file is touched yet.
    void open(const char* path, uint32_t blockSize);

    /// True before the file exists, then the file's answer.
    bool isReadable() override;
    bool isWritable() override;
    bool isSeekable() override { return isReadable(); }
    uint32_t tell() override { return mPosition; }
    /// Flushes, frees the block, cuts the file to the size and closes it (it stays on disk).
    void close() override;
    /// Writes the block back to the file.
    void flush() override;
    uint32_t read(void* dst, uint32_t count) override;
    uint32_t write(const void* src, uint32_t count) override;
    /// Limits the size to `count`.
    void reserve(uint32_t count) override;
    uint32_t getSize() override { return mSize; }
    /// Moves within the size; a target beyond it leaves the position where it is.
    uint32_t seek(uint32_t offset, uint32_t origin) override;

    const char* getPath() const { return mPath.getText(); }

private:
    /// Creates the file when there is none; false when that fails.
    bool ensureFile();
    /// Writes the whole block back at the block start.
    void writeBlock();

    char* mpBlock = nullptr;
    uint32_t mPosition = 0;
    uint32_t mBlockSize = 0;
    uint32_t mBlockStart = 0;
    uint32_t mSize = 0;
    ZrString mPath;
    ZrFile* mpFile = nullptr; ///< owned
};
