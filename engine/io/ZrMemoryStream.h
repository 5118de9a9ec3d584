#pragma once
// A stream over a memory buffer: the stream's own (growing by doubling when
// `MODE_EXPAND` is set) or the caller's (fixed). The size is the buffer's
// capacity, not what was written: a writer learns its length from `tell`.
//
//   ZrMemoryStream out;                 // owned 4 KiB buffer, write and expand
//   out.write(data, n);
//   uint32_t length = out.tell();
//
//   ZrMemoryStream in(fileImage, size, ZrMemoryStream::MODE_READ);  // the caller's memory

#include "engine/io/ZrStream.h"

class ZrAllocator;

class ZrMemoryStream : public ZrStream {
    ZR_DTI_DECLARE(ZrMemoryStream)

    enum Mode : uint32_t {
        MODE_READ = 1,
        MODE_WRITE = 2,
        MODE_EXPAND = 4, ///< the stream owns its buffer and grows it
    };
    /// Status bit set when a write did not fit.
    static constexpr uint32_t STATUS_OVERFLOW = 1;
    static constexpr uint32_t DEFAULT_CAPACITY = 4096;

    /// An owned 4,096-byte buffer in write-and-expand mode, from the temporary heap.
    ZrMemoryStream();
    /// An owned buffer of `capacity` bytes from `allocator` (null: the temporary heap).
    /// The stream frees it whatever the mode; only `MODE_EXPAND` lets it grow.
    ZrMemoryStream(uint32_t capacity, uint32_t mode, ZrAllocator* allocator);
    /// The caller's memory; never grown or freed. `MODE_EXPAND` is refused with a message.
    ZrMemoryStream(void* buffer, uint32_t capacity, uint32_t mode);
    /// Frees an owned buffer.
    ~ZrMemoryStream() override;

    bool isReadable() override { return (mMode & MODE_READ) && mpBuffer && mCapacity; }
    bool isWritable() override { return (mMode & (MODE_WRITE | MODE_EXPAND)) && mpBuffer; }
    bool isSeekable() override { return true; }
    uint32_t tell() override { return mPosition; }
    /// Frees an owned buffer; position and capacity become 0.
    void close() override;
    uint32_t read(void* dst, uint32_t count) override;
    uint32_t readAsync(void* dst, uint32_t count) override { return read(dst, count); }
    /// Copies at the position, growing an expandable buffer; 0 and the overflow status
    /// when the bytes do not fit.
    uint32_t write(const void* src, uint32_t count) override;
    /// Grows an expandable buffer to exactly `count` bytes when it is smaller.
    void reserve(uint32_t count) override;
    uint32_t getSize() override { return mCapacity; }
    /// Clamped to the capacity (see the implementation for each origin).
    uint32_t seek(uint32_t offset, uint32_t origin) override;

    char* getBuffer() const { return mpBuffer; }
    uint32_t getStatus() const { return mStatus; }
    uint32_t getMode() const { return mMode; }

private:
    /// Replaces the buffer by one of `capacity` bytes keeping the bytes before the position.
    bool resizeBuffer(uint32_t capacity);

    char* mpBuffer = nullptr;
    uint32_t mPosition = 0;
    uint32_t mCapacity = 0;
    uint32_t mMode = 0;
    uint32_t mStatus = 0;
    ZrAllocator* mpAllocator = nullptr;
    bool mbOwnsBuffer = false;
};
