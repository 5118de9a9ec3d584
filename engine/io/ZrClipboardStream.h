#pragma once
// A stream over the system clipboard: reading copies out of the clipboard's
// data for one format; writing collects bytes in a buffer of its own, and
// closing hands them to the clipboard followed by a zero byte.
//
//   ZrClipboardStream out;
//   if (out.openWrite(ZrPlatformClipboard::FORMAT_TEXT)) { out.write(text, n); out.close(); }

#include "engine/io/ZrStream.h"

class ZrClipboardStream : public ZrStream {
    ZR_DTI_DECLARE(ZrClipboardStream)

    enum Mode : uint32_t { MODE_READ = 1, MODE_WRITE = 2 };
    /// Capacity of the write buffer before its first doubling.
    static constexpr uint32_t FIRST_CAPACITY = 256;

    ZrClipboardStream() = default;
    ~ZrClipboardStream() override { close(); }

    /// Opens the clipboard and takes its data of `format` for reading. False when the
    /// clipboard is busy or holds nothing in that format.
    [[nodiscard]] bool openRead(uint32_t format);
    /// Prepares a buffer for text to be handed to the clipboard under `format` on close.
    [[nodiscard]] bool openWrite(uint32_t format, uint32_t capacity = FIRST_CAPACITY);

    bool isReadable() override { return mMode == MODE_READ && mpBuffer; }
    bool isWritable() override { return mMode == MODE_WRITE && mpBuffer; }
    bool isSeekable() override { return true; }
    uint32_t tell() override { return mPosition; }
    /// Write mode: replaces the clipboard's contents with what was written; read mode:
    /// lets the clipboard go.
    void close() override;
    uint32_t read(void* dst, uint32_t count) override;
    uint32_t write(const void* src, uint32_t count) override;
    /// Write mode: grows the buffer to exactly `count` bytes when it is smaller.
    void reserve(uint32_t count) override;
    /// The data size when reading, the buffer capacity when writing.
    uint32_t getSize() override { return mSize; }
    uint32_t seek(uint32_t offset, uint32_t origin) override;

private:
    bool growTo(uint32_t capacity);

    char* mpBuffer = nullptr;
    uint32_t mPosition = 0;
    uint32_t mFormat = 0;
    uint32_t mSize = 0;
    const char* mpClipboardData = nullptr; ///< read mode: the clipboard's bytes
    uint32_t mMode = 0;
};
