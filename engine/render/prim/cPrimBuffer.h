#pragma once
// The frame's primitive vertex pool and a recorder's vertex block over it.
//
// The pool (`cPrimBufferManager`) is one block handed out front to back during
// a frame by `sPrimitive::allocVertex` (under the system's lock: recorders on
// several job threads share it) and rewound by `sPrimitive::beginFrame`. A
// recorder's `cPrimBuffer` takes 131,072-byte blocks of it and hands out
// vertex space by `lock` and `commit`:
//
//   nPrim::Vertex* v = static_cast<nPrim::Vertex*>(buffer->lock(4 * 32));
//   if (!v) return;           // the pool is exhausted: skip the primitive
//   ... write four vertices ...
//   buffer->commit();

#include "engine/render/prim/cPrimObj.h"

#include <cstdint>

class cPrimBufferManager : public cPrimObj {
    ZR_DTI_DECLARE(cPrimBufferManager)

    /// A pool of `bytes` (none for 0, or when the allocation fails: it then grants nothing).
    explicit cPrimBufferManager(uint32_t bytes = 0);
    ~cPrimBufferManager() override;

    /// "mTotalSize", read only.
    void createProperty(ZrPropertyList* list) override;
    /// Back to the base with nothing used.
    void rewind() {
        mpCursor = mpBase;
        mUsed = 0;
    }

    uint8_t* mpBase = nullptr;
    uint8_t* mpCursor = nullptr;
    uint32_t mTotalSize = 0;
    uint32_t mUsed = 0;
};

class cPrimBuffer : public cPrimObj {
    ZR_DTI_DECLARE(cPrimBuffer)

    /// Blocks taken from the pool when the current one is too small.
    static constexpr uint32_t BLOCK_SIZE = 0x20000;

    cPrimBuffer() = default;
    ~cPrimBuffer() override = default;

    /// No block.
    void reset();
    /// A new block of up to `bytes` from the primitive system's pool (what is left when less);
    /// its start, or null when nothing was granted.
    uint8_t* alloc(uint32_t bytes);
    /// A write pointer for `bytes`, or null when the pool cannot give a block that large.
    /// When the current block is too small a new 131,072-byte block replaces it (the rest of
    /// the old one is abandoned).
    [[nodiscard]] void* lock(uint32_t bytes);
    /// Keeps what the last `lock` handed out.
    void commit();

    uint32_t mLocked = 0;
    uint32_t mSize = 0;
    uint32_t mUsed = 0;
    uint8_t* mpBegin = nullptr;
    uint8_t* mpCursor = nullptr;
};
