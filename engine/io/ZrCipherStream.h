#pragma once
// A block-ciphered view of another stream. Data passes through one block of B
// bytes (a multiple of 8): reading deciphers a block at a time, writing fills
// the block and enciphers it whole. Each 8-byte cipher block stands alone, so
// the stream can seek to any block boundary of the stream under it.
//
//   ZrCipherStream out;
//   out.open(&file, ZrCipherStream::MODE_WRITE, 0, 4096);
//   out.write(data, n);
//   out.flush();        // the last, partial block goes out padded to 8 bytes
//
// The stream does not own the stream under it.

#include "engine/io/ZrCipher.h"
#include "engine/io/ZrStream.h"

class ZrCipherStream : public ZrStream {
    ZR_DTI_DECLARE(ZrCipherStream)

    enum Mode : uint32_t { MODE_READ = 1, MODE_WRITE = 2 };

    /// No stream under it; the cipher holds the default key.
    ZrCipherStream() = default;
    ~ZrCipherStream() override;

    /// Starts on `under` at its current position. `size` is the plain size of the data
    /// (what reading may deliver; 0 for a new write). `blockSize` is rounded down to a
    /// multiple of 8 (at least 8). `key` replaces the default key when given; it must
    /// outlive the stream. False when the cipher has no schedule for the key.
    [[nodiscard]] bool open(ZrStream* under, uint32_t mode, uint32_t size, uint32_t blockSize,
                            const char* key = nullptr);

    bool isReadable() override { return (mMode & MODE_READ) && mpUnder && mpUnder->isReadable(); }
    bool isWritable() override { return (mMode & MODE_WRITE) && mpUnder && mpUnder->isWritable(); }
    bool isSeekable() override { return mpUnder && mpUnder->isSeekable(); }
    uint32_t tell() override { return mPosition; }
    /// Flushes, closes the stream under it and frees the block.
    void close() override;
    /// Enciphers and writes the pending part of the block, padded to 8 bytes.
    void flush() override;
    uint32_t read(void* dst, uint32_t count) override;
    uint32_t readAsync(void* dst, uint32_t count) override { return read(dst, count); }
    uint32_t write(const void* src, uint32_t count) override;
    /// Limits the size to `count` and passes it on to the stream under it.
    void reserve(uint32_t count) override;
    uint32_t getSize() override { return mSize; }
    uint32_t seek(uint32_t offset, uint32_t origin) override;
    void skip(uint32_t count) override;

    ZrCipher& getCipher() { return mCipher; }
    uint32_t getBlockSize() const { return mBlockSize; }

private:
    /// Reads the block at the block start and deciphers it; returns the bytes read.
    uint32_t loadBlock();
    /// Write mode: reads back and deciphers the block at the block start when it holds data.
    void preload();
    /// Gives up the block without writing it.
    void dropBlock();
    /// Moves to the block holding `target` (the stream under it already agrees on the
    /// block start unless `seekUnder` asks to move it there from its beginning).
    void moveToBlockOf(uint32_t target, bool seekUnder);

    uint32_t mMode = 0;
    ZrCipher mCipher;
    ZrStream* mpUnder = nullptr;
    uint32_t mPosition = 0;
    uint32_t mSize = 0;
    unsigned char* mpBlock = nullptr;
    uint32_t mBlockStart = 0;
    uint32_t mBlockSize = 0;
    uint32_t mBlockRead = 0; ///< bytes of the held block read from the stream under it
};
