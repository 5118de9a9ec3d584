#include "engine/core/ZrFreeTailIndex.h"

#include "engine/core/ZrAllocator.h"

void ZrFreeTailIndex::reset(char* region) {
    mpRegion = region;
    for (uint32_t& r : mRoot) r = 0;
}

uint32_t ZrFreeTailIndex::get(uint32_t ref, uint32_t field) const { return ZrAllocator::peek32(at(ref) + field); }

void ZrFreeTailIndex::set(uint32_t ref, uint32_t field, uint32_t v) { ZrAllocator::poke32(at(ref) + field, v); }

uint32_t ZrFreeTailIndex::priority(uint32_t ref) {
    // The finaliser of MurmurHash3: node offsets differ in a few middle bits only.
    uint32_t h = ref;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t ZrFreeTailIndex::subtreeMax(uint32_t ref) const {
    uint32_t best = get(ref, FREE);
    if (get(ref, LEFT_MAX) > best) best = get(ref, LEFT_MAX);
    if (get(ref, RIGHT_MAX) > best) best = get(ref, RIGHT_MAX);
    return best;
}

void ZrFreeTailIndex::setLeft(uint32_t t, uint32_t c) {
    set(t, LEFT, c);
    set(t, LEFT_MAX, c ? subtreeMax(c) : 0);
}

void ZrFreeTailIndex::setRight(uint32_t t, uint32_t c) {
    set(t, RIGHT, c);
    set(t, RIGHT_MAX, c ? subtreeMax(c) : 0);
}

void ZrFreeTailIndex::split(uint32_t t, uint32_t k, uint32_t* lo, uint32_t* hi) {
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

uint32_t ZrFreeTailIndex::merge(uint32_t a, uint32_t b) {
    // Every key of `a` is below every key of `b`.
    if (!a || !b) return a ? a : b;
    if (priority(a) > priority(b)) {
        setRight(a, merge(get(a, RIGHT), b));
        return a;
    }
    setLeft(b, merge(a, get(b, LEFT)));
    return b;
}

uint32_t ZrFreeTailIndex::insertInto(uint32_t t, uint32_t n) {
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

uint32_t ZrFreeTailIndex::eraseFrom(uint32_t t, uint32_t k) {
    if (!t) return 0;
    const uint32_t tk = key(t);
    if (tk == k) return merge(get(t, LEFT), get(t, RIGHT));
    if (k < tk)
        setLeft(t, eraseFrom(get(t, LEFT), k));
    else
        setRight(t, eraseFrom(get(t, RIGHT), k));
    return t;
}

void ZrFreeTailIndex::insert(uint32_t k, char* node, uint32_t entry, uint32_t freeUnits) {
    const uint32_t n = refOf(node);
    set(n, LEFT, 0);
    set(n, RIGHT, 0);
    set(n, LEFT_MAX, 0);
    set(n, RIGHT_MAX, 0);
    set(n, FREE, freeUnits);
    set(n, ENTRY, entry);
    mRoot[k] = insertInto(mRoot[k], n);
}

void ZrFreeTailIndex::erase(uint32_t k, const char* node) { mRoot[k] = eraseFrom(mRoot[k], key(refOf(node))); }

uint32_t ZrFreeTailIndex::findFirst(uint32_t k, uint32_t units) const {
    uint32_t t = mRoot[k];
    if (!t || subtreeMax(t) < units) return 0;
    // The subtree under `t` holds a fit: the leftmost one is on the left when the left
    // holds any, else here, else on the right.
    for (;;) {
        if (get(t, LEFT_MAX) >= units)
            t = get(t, LEFT);
        else if (get(t, FREE) >= units)
            return get(t, ENTRY);
        else
            t = get(t, RIGHT);
    }
}

uint32_t ZrFreeTailIndex::findBefore(uint32_t k, uint32_t entry) const {
    uint32_t best = 0;
    for (uint32_t t = mRoot[k]; t;) {
        if (key(t) < entry) {
            best = t;
            t = get(t, RIGHT);
        } else {
            t = get(t, LEFT);
        }
    }
    return best ? get(best, ENTRY) : 0;
}
