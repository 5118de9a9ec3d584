#pragma once
// zlib's inflater takes two blocks per stream, its state and its window, and
// gives both back at inflateEnd. A decode thread keeps the blocks of its
// finished streams in one of these for the next stream, so a stream started on
// a thread that has decoded before allocates nothing:
//
//   void* block = cache.take(7160);   // from the cache when one of that size is kept
//   cache.give(block);                // kept for the next take of that size
//
// A few blocks are kept: enough for a stream read while another is open on the
// same thread. Blocks beyond that are freed. Not shared between threads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class cInflateBlockCache {
  public:
    cInflateBlockCache() = default;
    cInflateBlockCache(const cInflateBlockCache&) = delete;
    cInflateBlockCache& operator=(const cInflateBlockCache&) = delete;
    ~cInflateBlockCache() {
        for (uint32_t i = 0; i < mCount; ++i) std::free(mBlocks[i].mpData);
    }

    /// A 16-byte aligned block of `size` bytes, kept or new; null when memory runs out.
    void* take(size_t size) {
        for (uint32_t i = 0; i < mCount; ++i) {
            if (mBlocks[i].mSize != size) continue;
            char* data = static_cast<char*>(mBlocks[i].mpData);
            mBlocks[i] = mBlocks[--mCount];
            return data + HEADER;
        }
        if (size > SIZE_MAX - HEADER) return nullptr;
        void* data = std::malloc(size + HEADER);
        if (!data) return nullptr;
        *static_cast<size_t*>(data) = size;
        return static_cast<char*>(data) + HEADER;
    }

    /// Takes back a block `take` gave; kept while there is room, freed otherwise.
    void give(void* block) {
        if (!block) return;
        void* data = static_cast<char*>(block) - HEADER;
        const size_t size = *static_cast<size_t*>(data);
        if (mCount == BLOCK_NUM) {
            std::free(data);
            return;
        }
        mBlocks[mCount++] = {data, size};
    }

    /// Number of blocks kept.
    uint32_t getCount() const { return mCount; }

    static constexpr uint32_t BLOCK_NUM = 8;

  private:
    static constexpr size_t HEADER = 16; // the block's size, keeping the data 16-byte aligned
    struct Block {
        void* mpData;
        size_t mSize;
    };
    Block mBlocks[BLOCK_NUM] = {};
    uint32_t mCount = 0;
};
