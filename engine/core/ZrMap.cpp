#include "engine/core/ZrMap.h"

#include "engine/core/ZrArray.h"
#include "engine/core/ZrCrc32.h"

#include <cstring>

ZR_DTI_DEFINE(ZrMap, ZrObject, 0)

uint32_t ZrMap::hashKey(uint32_t key) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
                                    static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    return calcCrc32Buffer(bytes, 4, 0xFFFFFFFFu);
}

uint32_t ZrMap::hashName(const ZrString& key) {
    return calcCrc32Buffer(key.getText(), key.getLength(), key.getLength());
}

ZrMap::Node* ZrMap::findNode(uint32_t hash) const {
    for (Node* n = mpBuckets[hash & 0xFF]; n; n = n->mpNext)
        if (n->mKey == hash) return n;
    return nullptr;
}

bool ZrMap::insertHash(uint32_t hash, ZrObject* value) {
    // A full key list refuses the entry rather than writing past its end.
    if (findNode(hash) || mKeyCount >= KEY_MAX) return false;
    Node* node = static_cast<Node*>(ZrDTI::allocateClass(ZrArray::DTI, sizeof(Node)));
    if (!node) return false;
    *node = Node{hash, value, nullptr};
    Node** link = &mpBuckets[hash & 0xFF];
    while (*link) link = &(*link)->mpNext;
    *link = node;
    ++mNodeCount;
    mKeys[mKeyCount++] = hash;
    if (mSorted && mKeyCount > 1) {
        // A full bubble sort, ascending as unsigned numbers.
        for (uint32_t pass = 0; pass + 1 < mKeyCount; ++pass)
            for (uint32_t i = 0; i + 1 < mKeyCount - pass; ++i)
                if (mKeys[i] > mKeys[i + 1]) std::swap(mKeys[i], mKeys[i + 1]);
    }
    return true;
}

bool ZrMap::insert(uint32_t key, ZrObject* value) { return insertHash(hashKey(key), value); }
bool ZrMap::insertByName(const ZrString& key, ZrObject* value) { return insertHash(hashName(key), value); }

ZrObject* ZrMap::find(uint32_t key) const {
    const Node* n = findNode(hashKey(key));
    return n ? n->mpValue : nullptr;
}

ZrObject* ZrMap::findByName(ZrString key) const {
    const Node* n = findNode(hashName(key));
    return n ? n->mpValue : nullptr;
}

void ZrMap::removeHash(uint32_t hash) {
    Node** link = &mpBuckets[hash & 0xFF];
    while (*link && (*link)->mKey != hash) link = &(*link)->mpNext;
    if (!*link) return;
    Node* gone = *link;
    *link = gone->mpNext;
    ZrDTI::freeClass(ZrArray::DTI, gone);
    --mNodeCount;
    for (uint32_t i = 0; i < mKeyCount; ++i)
        if (mKeys[i] == hash) {
            std::memmove(mKeys + i, mKeys + i + 1, (mKeyCount - i - 1) * sizeof(uint32_t));
            mKeys[--mKeyCount] = 0;
            break;
        }
}

void ZrMap::remove(uint32_t key) { removeHash(hashKey(key)); }
void ZrMap::removeByName(ZrString key) { removeHash(hashName(key)); }

ZrObject* ZrMap::getAt(uint32_t index) const {
    if (index >= mKeyCount) return nullptr;
    const Node* n = findNode(mKeys[index]);
    return n ? n->mpValue : nullptr;
}

void ZrMap::removeAt(uint32_t index) {
    if (index < mKeyCount) removeHash(mKeys[index]);
}

void ZrMap::clear() {
    for (Node*& head : mpBuckets) {
        while (head) {
            Node* next = head->mpNext;
            ZrDTI::freeClass(ZrArray::DTI, head);
            head = next;
        }
    }
    std::memset(mKeys, 0, sizeof(mKeys));
    mKeyCount = 0;
    mNodeCount = 0;
}
