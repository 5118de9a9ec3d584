#pragma once
// First fit over a free list without walking it.
//
// A treap over the entries of one list, ordered by a key that follows the list
// order. Every tree node keeps the largest size under each of its children, so
// "the first entry in list order with at least n units" is one descent from the
// root, and so is "the last entry with a key below k" (where an address-ordered
// list inserts). The tree owns no memory: its links live in the entries
// themselves, reached through `Access`, which names entries by 32-bit
// references (0 is none) and provides
//
//   uint32_t get(uint32_t ref, uint32_t field) const;  void set(uint32_t ref, uint32_t field, uint32_t v) const;
//   uint32_t size(uint32_t ref) const;           uint64_t key(uint32_t ref) const;
//
// Heap priorities are a hash of the reference, so nothing else is stored. Not
// thread-safe: the owner of the list locks.

#include <cstdint>

/// The link fields every entry carries for the tree.
struct ZrFitTreeLinks {
    enum Field : uint32_t { LEFT, RIGHT, LEFT_MAX, RIGHT_MAX };
};

template <class Access>
class ZrFitTree : public ZrFitTreeLinks {
public:

    explicit ZrFitTree(const Access& access) : mAccess(access) {}

    /// Adds entry `n` (its size and key already readable) to the tree at `root`; the new root.
    uint32_t insert(uint32_t root, uint32_t n) const {
        set(n, LEFT, 0);
        set(n, RIGHT, 0);
        set(n, LEFT_MAX, 0);
        set(n, RIGHT_MAX, 0);
        return insertInto(root, n);
    }
    /// Takes entry `n` out of the tree at `root`; the new root.
    uint32_t erase(uint32_t root, uint32_t n) const { return eraseFrom(root, key(n)); }

    /// The entry of the smallest key with a size of at least `units`, or 0.
    uint32_t findFirst(uint32_t root, uint32_t units) const {
        uint32_t t = root;
        if (!t || subtreeMax(t) < units) return 0;
        // The subtree under `t` holds a fit: the first one is on the left when the left holds
        // any, else here, else on the right.
        for (;;) {
            if (get(t, LEFT_MAX) >= units)
                t = get(t, LEFT);
            else if (mAccess.size(t) >= units)
                return t;
            else
                t = get(t, RIGHT);
        }
    }
    /// The entry with the largest key below `k`, or 0.
    uint32_t findBefore(uint32_t root, uint64_t k) const {
        uint32_t best = 0;
        for (uint32_t t = root; t;) {
            if (key(t) < k) {
                best = t;
                t = get(t, RIGHT);
            } else {
                t = get(t, LEFT);
            }
        }
        return best;
    }

private:
    uint32_t get(uint32_t r, Field f) const { return mAccess.get(r, f); }
    void set(uint32_t r, Field f, uint32_t v) const { mAccess.set(r, f, v); }
    uint64_t key(uint32_t r) const { return mAccess.key(r); }

    static uint32_t priority(uint32_t r) {
        // The finaliser of MurmurHash3: references differ in a few middle bits only.
        r ^= r >> 16;
        r *= 0x85EBCA6Bu;
        r ^= r >> 13;
        r *= 0xC2B2AE35u;
        r ^= r >> 16;
        return r;
    }
    uint32_t subtreeMax(uint32_t r) const {
        uint32_t best = mAccess.size(r);
        if (get(r, LEFT_MAX) > best) best = get(r, LEFT_MAX);
        if (get(r, RIGHT_MAX) > best) best = get(r, RIGHT_MAX);
        return best;
    }
    // A child link is set together with the largest size under it, read from the child
    // itself, so that no sibling is touched on the way back up.
    void setLeft(uint32_t t, uint32_t c) const {
        set(t, LEFT, c);
        set(t, LEFT_MAX, c ? subtreeMax(c) : 0);
    }
    void setRight(uint32_t t, uint32_t c) const {
        set(t, RIGHT, c);
        set(t, RIGHT_MAX, c ? subtreeMax(c) : 0);
    }
    /// Splits the tree `t` into keys below `k` (`*lo`) and the rest (`*hi`).
    void split(uint32_t t, uint64_t k, uint32_t* lo, uint32_t* hi) const {
        if (!t) {
            *lo = *hi = 0;
            return;
        }
        uint32_t a, b;
        if (key(t) < k) {
            split(get(t, RIGHT), k, &a, &b);
            setRight(t, a);
            *lo = t;
            *hi = b;
        } else {
            split(get(t, LEFT), k, &a, &b);
            setLeft(t, b);
            *lo = a;
            *hi = t;
        }
    }
    /// Joins two trees; every key of `a` is below every key of `b`.
    uint32_t merge(uint32_t a, uint32_t b) const {
        if (!a || !b) return a ? a : b;
        if (priority(a) > priority(b)) {
            setRight(a, merge(get(a, RIGHT), b));
            return a;
        }
        setLeft(b, merge(a, get(b, LEFT)));
        return b;
    }
    uint32_t insertInto(uint32_t t, uint32_t n) const {
        if (!t) return n;
        if (priority(n) > priority(t)) {
            uint32_t lo, hi;
            split(t, key(n), &lo, &hi);
            setLeft(n, lo);
            setRight(n, hi);
            return n;
        }
        if (key(n) < key(t))
            setLeft(t, insertInto(get(t, LEFT), n));
        else
            setRight(t, insertInto(get(t, RIGHT), n));
        return t;
    }
    uint32_t eraseFrom(uint32_t t, uint64_t k) const {
        if (!t) return 0;
        const uint64_t tk = key(t);
        if (tk == k) return merge(get(t, LEFT), get(t, RIGHT));
        if (k < tk)
            setLeft(t, eraseFrom(get(t, LEFT), k));
        else
            setRight(t, eraseFrom(get(t, RIGHT), k));
        return t;
    }

    Access mAccess;
};
