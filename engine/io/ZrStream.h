#pragma once
// The byte-stream interface of the engine. The binary reader and writer, the
// object serialisers, XML, the resource system and the archives all work on a
// `ZrStream`; the kinds beside it are the file stream (ZrFileStream.h), the
// memory stream (ZrMemoryStream.h), the memory-cached file stream, the
// clipboard stream and the cipher stream.
//
// Counts and positions are 32-bit unsigned; a seek offset is a 32-bit signed
// value passed in the same word, with origin 0 the beginning, 1 the current
// position and 2 the end. An operation a stream cannot do returns 0 or false
// and changes nothing: the base class answers every operation that way.
//
// Threads: a stream is used by one thread at a time; nothing inside locks.
// Buffers a stream allocates for itself come from the temporary heap
// (allocator slot 5), 16-byte aligned.

#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrStream : public ZrObject {
    ZR_DTI_DECLARE(ZrStream)

    /// Seek origins.
    enum Origin : uint32_t { ORIGIN_BEGIN = 0, ORIGIN_CURRENT = 1, ORIGIN_END = 2 };

    ZrStream() = default;
    ~ZrStream() override = default;
    ZrStream(const ZrStream&) = delete;
    ZrStream& operator=(const ZrStream&) = delete;

    virtual bool isReadable() { return false; }
    virtual bool isWritable() { return false; }
    virtual bool isSeekable() { return false; }
    virtual bool isAsync() { return false; }
    virtual uint32_t tell() { return 0; }
    virtual void close() {}
    virtual void flush() {}
    /// Bytes copied into `dst`.
    virtual uint32_t read(void*, uint32_t) { return 0; }
    /// A read that may finish in the background; `wait` before using the data.
    virtual uint32_t readAsync(void*, uint32_t) { return 0; }
    virtual void wait() {}
    virtual bool isBusy() { return false; }
    /// Bytes taken from `src`.
    virtual uint32_t write(const void*, uint32_t) { return 0; }
    /// Prepares room for (or limits the stream to) `count` bytes, as each kind defines.
    virtual void reserve(uint32_t) {}
    virtual uint32_t getSize() { return 0; }
    /// `offset` is a signed 32-bit distance; returns the new position.
    virtual uint32_t seek(uint32_t, uint32_t) { return 0; }
    /// Moves forward by `count` bytes: by seeking when the stream can, otherwise by
    /// reading and discarding pieces of at most 1,024 bytes. A negative count
    /// (a signed value in the same word) or 0 does nothing.
    virtual void skip(uint32_t count);
    virtual bool isValid() { return true; }

    /// The target of a seek from `position` in a stream of `size` bytes, counting back from
    /// the end for ORIGIN_END, as a signed 64-bit value the caller limits. False for an
    /// unknown origin.
    static bool seekTarget(uint32_t offset, uint32_t origin, uint32_t position, uint32_t size, int64_t* target);

    /// The temporary heap every stream buffer comes from.
    static void* allocateBuffer(uint32_t size);
    static void freeBuffer(void* p);
};
