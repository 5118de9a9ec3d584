#pragma once
// Placement inside one memory block while a file is read into it: the base, the
// bytes used so far and the block's size. Each placement follows the previous
// one; a placement that does not fit is refused, never written past the end.

#include <cstdint>

struct cBlockPlacement {
    uint8_t* mpBase = nullptr;
    uint32_t mUsed = 0;
    uint32_t mSize = 0;

    /// `bytes` more of the block, or null when they do not fit.
    void* place(uint64_t bytes) {
        if (!mpBase || bytes > uint64_t(mSize) - mUsed) return nullptr;
        void* p = mpBase + mUsed;
        mUsed += static_cast<uint32_t>(bytes);
        return p;
    }
};
