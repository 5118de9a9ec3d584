#include "engine/io/cInflateBlockCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A stream's state and window come back to the next stream of the same sizes,
// two streams open at once get blocks of their own, and a full cache frees.
TEST(cInflateBlockCache, FinishedStreamsBlocksServeTheNextStream) {
    cInflateBlockCache cache;
    void* state = cache.take(7160);
    void* window = cache.take(32768);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(state) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(window) % 16, 0u);
    std::memset(window, 0xAB, 32768); // the whole block is usable
    cache.give(window);
    cache.give(state);
    EXPECT_EQ(cache.getCount(), 2u);

    // The next stream: each size gets the block that size left.
    EXPECT_EQ(cache.take(32768), window);
    EXPECT_EQ(cache.take(7160), state);
    EXPECT_EQ(cache.getCount(), 0u);

    // A second stream open at the same time gets new blocks.
    void* other = cache.take(7160);
    EXPECT_NE(other, state);
    cache.give(other);
    cache.give(state);
    cache.give(window);
    // Another size is never served from a kept block.
    void* small = cache.take(100);
    EXPECT_NE(small, state);
    EXPECT_NE(small, window);
    EXPECT_NE(small, other);
    cache.give(small);
    cache.give(nullptr);
    EXPECT_EQ(cache.getCount(), 4u);
}

TEST(cInflateBlockCache, BlocksBeyondTheKeptNumberAreFreed) {
    cInflateBlockCache cache;
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < cInflateBlockCache::BLOCK_NUM + 3; ++i) blocks.push_back(cache.take(64));
    for (void* block : blocks) cache.give(block); // AddressSanitizer reports any block neither kept nor freed
    EXPECT_EQ(cache.getCount(), cInflateBlockCache::BLOCK_NUM);
    EXPECT_EQ(cache.take(SIZE_MAX - 8), nullptr);
}
