#pragma once
// A search index over the heap allocator's free-list classes, so that first fit
// and the address-ordered insertion do not walk the lists.
//
// Each indexed class is a ZrFitTree ordered by the entries' references, which
// follow their addresses, as the class's list does.
//
// The 24-byte tree nodes live in the indexed free space itself (the caller says
// where; the heap puts them at the end of each free tail), so the index needs no
// memory of its own. Node references are byte offsets from the region start; 0 is
// none. Nodes are read and written through the allocator's peek and poke helpers,
// so the free space may stay poisoned for AddressSanitizer. Not thread-safe: the
// owner locks.
//
// Tree node (24 bytes): the four links of ZrFitTree, the free size, the owner's
// reference to the entry (the key).

#include <cstdint>

class ZrFreeTailIndex {
public:
    static constexpr uint32_t CLASS_NUM = 17;
    static constexpr uint32_t NODE_SIZE = 24;

    /// Empties every class; nodes are then named by their offset from `region`.
    void reset(char* region);

    /// Adds the entry `entry` with `freeUnits` to class `k`, its tree node at `node`.
    void insert(uint32_t k, char* node, uint32_t entry, uint32_t freeUnits);
    /// Takes the entry whose tree node is at `node` out of class `k`.
    void erase(uint32_t k, const char* node);
    /// The lowest entry of class `k` with at least `units` free, or 0.
    uint32_t findFirst(uint32_t k, uint32_t units) const;
    /// The highest entry below `entry` in class `k`, or 0.
    uint32_t findBefore(uint32_t k, uint32_t entry) const;
    bool isEmpty(uint32_t k) const { return mRoot[k] == 0; }

private:
    char* mpRegion = nullptr;
    uint32_t mRoot[CLASS_NUM] = {};
};
