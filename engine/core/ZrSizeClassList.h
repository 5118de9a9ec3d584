#pragma once
// The free list of the heap and virtual allocators: one doubly linked list of
// 32-byte headers, divided into size classes by 18 sentinel headers R0 to R17
// that are chained in order and stay on the list for good. The class of an
// entry is decided by its owner; this list only links.
//
// Headers live in the allocator's region, the sentinels in the allocator
// object, and both are named by 32-bit references so that the 32-byte header
// layout holds on a 64-bit machine: 0 is none, 1 to 18 are the sentinels R0 to
// R17, and any other value is the header's byte offset from the region start
// plus 32. The free-list links sit at offsets 8 (toward R0) and 12 (toward the end).
//
// Headers are read through the allocator's peek and poke helpers, so they may
// stay poisoned for AddressSanitizer. Not thread-safe: the owner locks.

#include "engine/core/ZrAllocator.h"

#include <cstdint>

class ZrSizeClassList {
public:
    static constexpr uint32_t SENTINEL_NUM = 18;
    static constexpr uint32_t HEADER_SIZE = 32;
    static constexpr uint32_t LINK_PREV = 8;
    static constexpr uint32_t LINK_NEXT = 12;

    /// Clears and chains the sentinels; headers are then referred to from `region`.
    void reset(char* region) {
        mpRegion = region;
        for (uint32_t k = 0; k < SENTINEL_NUM; ++k) {
            for (uint32_t w = 0; w < 8; ++w) mSentinel[k][w] = 0;
            mSentinel[k][LINK_PREV / 4] = k > 0 ? k : 0;                    // R(k-1) has reference k
            mSentinel[k][LINK_NEXT / 4] = k + 1 < SENTINEL_NUM ? k + 2 : 0; // R(k+1) has reference k + 2
        }
    }

    char* at(uint32_t ref) const {
        if (ref == 0) return nullptr;
        if (ref <= SENTINEL_NUM) return reinterpret_cast<char*>(const_cast<uint32_t*>(mSentinel[ref - 1]));
        return mpRegion + (ref - HEADER_SIZE);
    }
    uint32_t refOf(const char* h) const {
        if (!h) return 0;
        const uintptr_t s = reinterpret_cast<uintptr_t>(mSentinel);
        const uintptr_t a = reinterpret_cast<uintptr_t>(h);
        if (a >= s && a < s + sizeof(mSentinel)) return static_cast<uint32_t>((a - s) / HEADER_SIZE) + 1;
        return static_cast<uint32_t>(h - mpRegion) + HEADER_SIZE;
    }
    char* sentinel(uint32_t k) const { return at(k + 1); }
    bool isSentinelRef(uint32_t ref) const { return ref >= 1 && ref <= SENTINEL_NUM; }

    static uint32_t get(const char* h, uint32_t field) { return ZrAllocator::peek32(h + field); }
    static void set(char* h, uint32_t field, uint32_t v) { ZrAllocator::poke32(h + field, v); }

    char* next(const char* h) const { return at(get(h, LINK_NEXT)); }
    /// True while `h` is on the list (every entry but R0 has a previous one).
    static bool isListed(const char* h) { return get(h, LINK_PREV) != 0; }

    /// The reference of a header in the region (never a sentinel).
    uint32_t headerRef(const char* h) const { return static_cast<uint32_t>(h - mpRegion) + HEADER_SIZE; }

    /// Links the header `h` right after `where`.
    void insertAfter(char* where, char* h) {
        const uint32_t after = get(where, LINK_NEXT);
        const uint32_t ref = headerRef(h);
        set(h, LINK_PREV, refOf(where));
        set(h, LINK_NEXT, after);
        if (after) set(at(after), LINK_PREV, ref);
        set(where, LINK_NEXT, ref);
    }
    /// Puts the header `h`, which is not on the list, where `old` is, and takes `old` off.
    void replace(char* old, char* h) {
        const uint32_t prev = get(old, LINK_PREV);
        const uint32_t next = get(old, LINK_NEXT);
        const uint32_t ref = headerRef(h);
        set(h, LINK_PREV, prev);
        set(h, LINK_NEXT, next);
        set(at(prev), LINK_NEXT, ref);
        if (next) set(at(next), LINK_PREV, ref);
        set(old, LINK_PREV, 0);
        set(old, LINK_NEXT, 0);
    }
    /// Takes `h` off the list and clears its links.
    void unlink(char* h) {
        const uint32_t prev = get(h, LINK_PREV);
        const uint32_t next = get(h, LINK_NEXT);
        set(at(prev), LINK_NEXT, next);
        if (next) set(at(next), LINK_PREV, prev);
        set(h, LINK_PREV, 0);
        set(h, LINK_NEXT, 0);
    }

private:
    char* mpRegion = nullptr;
    alignas(16) uint32_t mSentinel[SENTINEL_NUM][8] = {};
};
