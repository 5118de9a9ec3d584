#pragma once
// Buffered binary writing: a memory buffer in front of a `ZrStream`, so that a
// file is written as a sequence of small typed values with a stream call only
// when the buffer is full. Values go out in the machine's little-endian order
// with no padding.
//
// The writer also keeps a table of object positions in nested blocks, which
// lets a file hold 32-bit references to objects written before or after the
// reference: `writeReference` writes the object's position when it is known
// and otherwise a placeholder, which `markBlock` fills in once the object's
// data begins. Positions count from the base of the block they were recorded
// in (`pushBlock`); in the outermost block they are file positions.
//
//   ZrDataWriter out(&stream, 4096, 4096);
//   out.writeU32(magic);
//   out.writeReference(&node);   // placeholder 0 for now
//   ...
//   out.markBlock(&node);        // patches the placeholder
//   out.writeU32(node.mValue);
//   // the destructor hands the last bytes to the stream
//
// The writer reports no stream errors. A short-lived object of one thread; the
// buffer and the table come from the temporary heap (slot 5) and are freed by
// the destructor, which must run (or `flush`) before the stream is closed.

#include "engine/io/ZrStream.h"

#include <cstddef>
#include <cstdint>

class ZrAllocator;

class ZrDataWriter {
public:
    /// Blocks on the block stack: the outermost and at most 63 nested ones.
    static constexpr int32_t BLOCK_MAX = 64;
    /// Smallest buffer the writer uses, so that every typed value fits.
    static constexpr uint32_t MIN_BUFFER_SIZE = 16;

    /// `bufferSize` bytes of buffer and `referenceCapacity` table entries (the serializer
    /// uses 4096 and 4096). Neither the stream nor anything else is owned.
    ZrDataWriter(ZrStream* stream, uint32_t bufferSize, int32_t referenceCapacity);
    /// Hands the pending bytes to the stream and frees the buffer and the table.
    virtual ~ZrDataWriter();
    ZrDataWriter(const ZrDataWriter&) = delete;
    ZrDataWriter& operator=(const ZrDataWriter&) = delete;

    virtual void writeU16(uint16_t v);
    virtual void writeU32(uint32_t v);
    virtual void writeU64(uint64_t v);
    virtual void writeS16(int16_t v);
    virtual void writeS32(int32_t v);
    virtual void writeS64(int64_t v);
    virtual void writeF32(float v);
    virtual void writeF64(double v);
    /// 4 bytes, as the files store a long.
    virtual void writeULong(uint32_t v);
    virtual void writeLong(int32_t v);
    /// Buffers the bytes, or hands them straight to the stream when they are at least the
    /// buffer's size (returning the stream's count then).
    virtual uint32_t write(const void* data, uint32_t size);
    /// Writes `count` records described by `format` from one packed record area:
    /// B u8, W u16, D u32, Q u64, L a reference to the object a pointer in the record
    /// points at (pointer-sized), "{...}" a u32 (the text up to '}' is skipped); any
    /// other character is ignored. Letters may be lower case.
    virtual void writeFormat(const void* data, const char* format, uint32_t count);
    /// Hands the pending bytes to the stream.
    virtual void flush();
    /// The logical position: the stream's position plus the pending bytes.
    virtual uint32_t tell();
    /// Flushes, then seeks the stream; returns the stream's result.
    virtual uint32_t seek(uint32_t offset, uint32_t origin);
    /// The object's data begins here: every placeholder of the object in the current
    /// block is filled in. False for a null object, for one already defined in the block,
    /// or when the table is full.
    virtual bool markBlock(const void* object);
    /// Writes the object's position when defined in the current block, otherwise a
    /// placeholder of 0 for `markBlock` to fill. A null object, or a full table, gives a 0
    /// that stays 0.
    virtual void writeReference(const void* object);
    /// The stream's size; pending bytes are not counted.
    virtual uint32_t getSize();
    /// Stores a value over pending bytes at a buffer index; refused outside them.
    virtual void putU32(uint32_t index, uint32_t v);
    virtual void putU32Pair(uint32_t index, uint32_t a, uint32_t b);

    void writeU8(uint8_t v);
    /// The text and its terminating zero.
    void writeString(const char* text);
    /// Zero bytes up to the next multiple of `alignment` of the logical position.
    void pad(uint32_t alignment);
    /// Opens a nested block whose positions count from here; returns that base. Beyond
    /// 63 open blocks the push is refused with a message (the matching pop then only
    /// undoes the refusal).
    uint32_t pushBlock();
    /// Closes the current block; its table entries are given up.
    void popBlock();

    ZrStream* getStream() const { return mpStream; }
    uint32_t getPending() const { return mPending; }
    int32_t getBlockDepth() const { return mDepth; }

    // Writers are made by the function writing one file; on the heap they come from the
    // global allocator (slot 1).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;

private:
    struct Block {
        uint32_t mFirst; ///< first table index of the block
        uint32_t mEnd;   ///< one past its last entry
        uint32_t mBase;  ///< logical position its positions count from
    };
    /// An object's position in its block, or, while pending, where its placeholder lies.
    struct Reference {
        const void* mpObject;
        uint32_t mPosition;
        uint32_t mbPending;
    };

    template <typename T> void writeValue(T v);
    /// Stores `value` into the placeholder at logical position `at`.
    void patch(uint32_t at, uint32_t value);

    ZrStream* mpStream = nullptr;
    ZrAllocator* mpHeap = nullptr; ///< the temporary heap the buffers came from
    uint8_t* mpBuffer = nullptr;
    uint32_t mPending = 0;
    uint32_t mCapacity = 0;
    Block mBlocks[BLOCK_MAX] = {};
    int32_t mDepth = 0;
    uint32_t mRefusedBlocks = 0; ///< pushes refused beyond the stack, still to be popped
    Reference* mpReferences = nullptr;
    uint32_t mReferenceCapacity = 0;
};

class ZrDTI;

/// Writes a type record as its id (one 32-bit value, 0 for null). Always true.
bool writeTypeRecord(ZrDataWriter* writer, const ZrDTI* record);
