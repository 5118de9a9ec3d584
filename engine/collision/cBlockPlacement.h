#pragma once
// Placement inside one memory block while a file is read into it: the base, the
// bytes used so far and the block's size. Each placement follows the previous
// one; a placement that does not fit is refused, never written past the end.

#include <cstdint>

struct cBlockPlacement {
    uint8_t* mpBase = nullptr;
    uint32_t mUsed = 0;
    uint32_t mSize = 0;

    /// `bytes` more of the block, starting at a multiple of `alignment` (a power of two;
    /// the base is 16-aligned), or null when they do not fit.
    void* place(uint64_t bytes, uint32_t alignment = 1) {
        const uint64_t at = (uint64_t(mUsed) + alignment - 1) & ~uint64_t(alignment - 1);
        if (!mpBase || at > mSize || bytes > mSize - at) return nullptr;
        void* p = mpBase + at;
        mUsed = static_cast<uint32_t>(at + bytes);
        return p;
    }
};
