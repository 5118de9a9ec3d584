#pragma once
// Buffered binary reading: a read-ahead buffer in front of a `ZrStream`, so
// that a file is read as a sequence of small typed values with a stream call
// only when the buffer runs dry. Values come in the machine's little-endian
// order with no padding.
//
// The bytes are outside input: a value that is not there in full reads as 0
// (or a zero record) and consumes nothing, `read` returns a short count,
// `readString` and `skip` stop at the end of the data. No message is printed;
// a loader checks counts and offsets it reads before using them.
//
//   ZrDataReader in(&stream, 4096);
//   if (in.readU32() != magic) return false;
//   const uint32_t count = in.readU32();
//   // the destructor leaves the stream just behind the last byte consumed
//
// A short-lived object of one thread; the buffer comes from the temporary heap
// (slot 5), aligned to 128 bytes.

#include "engine/core/ZrVector.h"
#include "engine/io/ZrStream.h"

#include <cstddef>
#include <cstdint>

class ZrAllocator;

class ZrDataReader {
public:
    /// Smallest buffer the reader uses, so that every typed value fits.
    static constexpr uint32_t MIN_BUFFER_SIZE = 16;

    /// `bufferSize` bytes of read-ahead (4096 in the engine's loaders). The stream is not owned.
    ZrDataReader(ZrStream* stream, uint32_t bufferSize);
    /// `close`.
    virtual ~ZrDataReader();
    ZrDataReader(const ZrDataReader&) = delete;
    ZrDataReader& operator=(const ZrDataReader&) = delete;

    // Each typed read gives 0 (consuming nothing) when fewer bytes than it needs remain.
    virtual uint16_t readU16();
    virtual uint32_t readU32();
    virtual uint64_t readU64();
    /// 4 bytes, as the files store a long.
    virtual uint32_t readULong();
    virtual int16_t readS16();
    virtual int32_t readS32();
    virtual int64_t readS64();
    virtual int32_t readLong();
    virtual float readF32();
    virtual double readF64();
    /// 8, 12 and 16 bytes of floats into the caller's record; all zero at the end.
    virtual void readFloat2(ZrFloat2* out);
    virtual void readFloat3(ZrFloat3* out);
    virtual void readFloat4(ZrVector4* out);
    /// Copies up to `size` bytes; fewer at the end of the data. Large reads go straight
    /// from the stream into `dst`.
    virtual uint32_t read(void* dst, uint32_t size);

    uint8_t readU8() { return mPosition < mValid || fill() ? mpBuffer[mPosition++] : 0; }
    /// Moves the unread bytes to the front and reads behind them. True when the buffer
    /// then holds a byte.
    bool fill();
    /// Copies a zero-terminated text, at most `size` - 1 characters of it, always
    /// terminating `buffer`; consumes the whole text and its zero. Returns the characters
    /// stored.
    uint32_t readString(char* buffer, uint32_t size);
    /// Consumes `count` bytes, stopping quietly at the end of the data.
    void skip(uint32_t count);
    /// Skips until the logical position is a multiple of `alignment`.
    void skipToAlignment(uint32_t alignment);
    /// The logical position: the stream position of the next unread byte.
    uint32_t tell();
    /// Origin 1 (current) seeks the stream to the logical position plus `offset`; other
    /// origins go to the stream as they are. Empties the buffer; the stream's result.
    uint32_t seek(uint32_t offset, uint32_t origin);
    /// Frees the buffer and moves the stream back over the bytes read ahead and not
    /// consumed, so that it stands just behind the last byte consumed. Reads after it
    /// find no data.
    void close();

    ZrStream* getStream() const { return mpStream; }

    // Readers are made by the function reading one file; on the heap they come from the
    // global allocator (slot 1).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;

private:
    /// Takes `size` bytes into `out`, or nothing when fewer remain.
    bool take(void* out, uint32_t size);
    template <typename T> T readValue() {
        T v{};
        take(&v, sizeof(T));
        return v;
    }

    ZrStream* mpStream = nullptr;
    ZrAllocator* mpHeap = nullptr; ///< the temporary heap the buffers came from
    uint8_t* mpBuffer = nullptr;
    uint32_t mPosition = 0; ///< next unread byte of the buffer
    uint32_t mValid = 0;    ///< valid bytes in the buffer
    uint32_t mCapacity = 0;
};

class ZrDTI;

/// Reads a type record stored as its id (one 32-bit value): 0 gives null, any other id
/// its record, or null when no class has it.
[[nodiscard]] ZrDTI* readTypeRecord(ZrDataReader* reader);
