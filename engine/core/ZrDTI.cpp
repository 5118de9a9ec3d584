#include "engine/core/ZrDTI.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"

#include <cstring>

namespace {
// Id hash: 256 bucket heads, bucket = id & 0xFF, chains in registration order.
constinit ZrDTI* sHash[256] = {};

// Byte-wise comparison as unsigned bytes (strcmp compares as unsigned char).
int compareNames(const char* a, const char* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return std::strcmp(a, b);
}
} // namespace

constinit ZrDTI ZrDTI::sRoot{nullptr, nullptr, 0, 0, 0, 0, nullptr};

void ZrDTI::registerRecord() {
    if (this == &sRoot) return;
    if (!mpParent) mpParent = &sRoot;

    // Append at the end of the parent's child list. This record's own child
    // list is left alone: children registered before it stay attached.
    mpNext = nullptr;
    ZrDTI** link = &mpParent->mpChild;
    while (*link) {
        if (*link == this) return; // registered twice: keep the first link
        link = &(*link)->mpNext;
    }
    *link = this;

    mpHashNext = nullptr;
    ZrDTI** slot = &sHash[mId & 0xFF];
    for (; *slot; slot = &(*slot)->mpHashNext) {
        const ZrDTI* other = *slot;
        if (other->mId == mId && compareNames(other->mName, mName) != 0)
            ZrLog::print("DTI Hash conflict. %s & %s @id:0x%8x", mName ? mName : "", other->mName ? other->mName : "",
                         mId);
    }
    *slot = this;
}

ZrDTI* ZrDTI::from(uint32_t id) {
    for (ZrDTI* r = sHash[id & 0xFF]; r; r = r->mpHashNext)
        if (r->mId == id) return r;
    return nullptr;
}

ZrDTI* ZrDTI::findByName(const char* name, const ZrDTI* root) {
    if (!name || !root) return nullptr;
    if (root->mName && std::strcmp(root->mName, name) == 0) return const_cast<ZrDTI*>(root);
    // Depth first without recursion: a child, then its subtree, then its next sibling.
    const ZrDTI* r = root->mpChild;
    while (r) {
        if (r->mName && std::strcmp(r->mName, name) == 0) return const_cast<ZrDTI*>(r);
        if (r->mpChild) {
            r = r->mpChild;
            continue;
        }
        while (r && r != root && !r->mpNext) r = r->mpParent;
        if (!r || r == root) break;
        r = r->mpNext;
    }
    return nullptr;
}

bool ZrDTI::isKindOf(const ZrDTI* base) const {
    for (const ZrDTI* r = this; r; r = r->mpParent)
        if (r == base) return true;
    return false;
}

bool ZrDTI::isCreatableFromFiles() const {
    if (isAbstract()) return false;
    for (const ZrDTI* r = this; r; r = r->mpParent)
        if (r->getFlags() & FLAG_NOT_FROM_FILES) return false;
    return true;
}

void ZrDTI::setAllocatorRecursive() {
    const uint32_t index = getAllocatorIndex();
    for (ZrDTI* c = mpChild; c; c = c->mpNext) {
        c->setAllocatorIndex(index);
        c->setAllocatorRecursive();
    }
}

void ZrDTI::sortChildren() {
    // Repeatedly take the smallest name (the first met among equals) and append it:
    // the order is stable and compares names as unsigned bytes.
    ZrDTI* sorted = nullptr;
    ZrDTI** tail = &sorted;
    while (mpChild) {
        ZrDTI** best = &mpChild;
        for (ZrDTI** link = &mpChild->mpNext; *link; link = &(*link)->mpNext)
            if (compareNames((*link)->mName, (*best)->mName) < 0) best = link;
        ZrDTI* pick = *best;
        *best = pick->mpNext;
        pick->mpNext = nullptr;
        *tail = pick;
        tail = &pick->mpNext;
    }
    mpChild = sorted;
    for (ZrDTI* c = mpChild; c; c = c->mpNext) c->sortChildren();
}

void ZrDTI::sortAll() { sRoot.sortChildren(); }

void* ZrDTI::allocateClass(const ZrDTI& dti, size_t size, size_t alignment) noexcept {
    if (size > 0xFFFFFFFFu || alignment > 0xFFFFFFFFu) return nullptr;
    return dti.getAllocator()->allocateTyped(static_cast<uint32_t>(size), static_cast<uint32_t>(alignment),
                                             dti.getId());
}

void ZrDTI::freeClass(const ZrDTI& dti, void* p) noexcept { dti.getAllocator()->free(p); }

bool cutToOuterScope(char* name) {
    if (!name) return false;
    const size_t len = std::strlen(name);
    if (len < 2) return false;
    int depth = 0;
    // From the last character towards the second; '>' opens a bracket when read backwards.
    for (size_t i = len - 1; i >= 1; --i) {
        const char c = name[i];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ':' && depth == 0) {
            name[i - 1] = 0; // end the text at the character before this ':'
            return true;
        }
    }
    return false;
}
