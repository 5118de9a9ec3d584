#pragma once
// A search index over the heap allocator's free-list classes, so that first fit
// and the address-ordered insertion do not walk the lists.
//
// Each indexed class is a treap ordered by the entries' references, which follow
// their addresses, as the class's list does. Every tree node keeps the largest
// free size under each of its children, so "the lowest entry with at least n
// free units" is one descent from the root.
//
// The 24-byte tree nodes live in the indexed free space itself (the caller says
// where; the heap puts them at the end of each free tail), so the index needs no
// memory of its own. Node references are byte offsets from the region start; 0 is
// none. Nodes are read and written through the allocator's peek and poke helpers,
// so the free space may stay poisoned for AddressSanitizer. Not thread-safe: the
// owner locks.
//
// Tree node (24 bytes): left, right, the largest free size under the left and
// under the right, own free size, the owner's reference to the entry (the key).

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
    enum Field : uint32_t { LEFT = 0, RIGHT = 4, LEFT_MAX = 8, RIGHT_MAX = 12, FREE = 16, ENTRY = 20 };

    char* at(uint32_t ref) const { return mpRegion + ref; }
    uint32_t refOf(const char* node) const { return static_cast<uint32_t>(node - mpRegion); }
    uint32_t get(uint32_t ref, uint32_t field) const;
    void set(uint32_t ref, uint32_t field, uint32_t v);
    uint32_t key(uint32_t ref) const { return get(ref, ENTRY); }
    /// Heap priority: a hash of the node's place, so that no priority needs storing.
    static uint32_t priority(uint32_t ref);
    /// The largest free size under and at `ref`.
    uint32_t subtreeMax(uint32_t ref) const;
    /// Sets a child link with the largest free size below it, read from the child itself,
    /// so that no sibling is touched on the way back up.
    void setLeft(uint32_t t, uint32_t c);
    void setRight(uint32_t t, uint32_t c);
    /// Splits the tree `t` into keys below `k` (`*lo`) and the rest (`*hi`).
    void split(uint32_t t, uint32_t k, uint32_t* lo, uint32_t* hi);
    uint32_t merge(uint32_t a, uint32_t b);
    uint32_t insertInto(uint32_t t, uint32_t n);
    uint32_t eraseFrom(uint32_t t, uint32_t k);

    char* mpRegion = nullptr;
    uint32_t mRoot[CLASS_NUM] = {};
};
