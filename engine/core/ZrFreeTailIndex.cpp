#include "engine/core/ZrFreeTailIndex.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrFitTree.h"

namespace {

// Tree nodes at their offsets from the region: the four tree links first, then the free size and
// the entry, which is the key.
struct TailAccess {
    char* region;
    uint32_t get(uint32_t ref, uint32_t field) const { return ZrAllocator::peek32(region + ref + field * 4); }
    void set(uint32_t ref, uint32_t field, uint32_t v) const { ZrAllocator::poke32(region + ref + field * 4, v); }
    uint32_t size(uint32_t ref) const { return ZrAllocator::peek32(region + ref + 16); }
    uint64_t key(uint32_t ref) const { return ZrAllocator::peek32(region + ref + 20); }
};

} // namespace

void ZrFreeTailIndex::reset(char* region) {
    mpRegion = region;
    for (uint32_t& r : mRoot) r = 0;
}

void ZrFreeTailIndex::insert(uint32_t k, char* node, uint32_t entry, uint32_t freeUnits) {
    ZrAllocator::poke32(node + 16, freeUnits);
    ZrAllocator::poke32(node + 20, entry);
    mRoot[k] = ZrFitTree<TailAccess>({mpRegion}).insert(mRoot[k], static_cast<uint32_t>(node - mpRegion));
}

void ZrFreeTailIndex::erase(uint32_t k, const char* node) {
    mRoot[k] = ZrFitTree<TailAccess>({mpRegion}).erase(mRoot[k], static_cast<uint32_t>(node - mpRegion));
}

uint32_t ZrFreeTailIndex::findFirst(uint32_t k, uint32_t units) const {
    const uint32_t n = ZrFitTree<TailAccess>({mpRegion}).findFirst(mRoot[k], units);
    return n ? ZrAllocator::peek32(mpRegion + n + 20) : 0;
}

uint32_t ZrFreeTailIndex::findBefore(uint32_t k, uint32_t entry) const {
    const uint32_t n = ZrFitTree<TailAccess>({mpRegion}).findBefore(mRoot[k], entry);
    return n ? ZrAllocator::peek32(mpRegion + n + 20) : 0;
}
