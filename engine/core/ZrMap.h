#pragma once
// A map from 32-bit hash keys to object pointers: 256 chained buckets and a
// list of at most 4,096 keys in insertion order (or ascending when `mSorted`
// is set), so entries can also be walked by index.
//
// Only the hash of a key is stored: two keys with the same hash are one entry.
// Values are not owned. Nodes come from the allocator of the `ZrArray` type
// record. No lock: one thread at a time, or under the owner's.
//
//   ZrMap map;
//   map.insert(id, object);
//   ZrObject* o = map.find(id);
//   ZrObject* p = map.findByName(ZrString("player"));

#include "engine/core/ZrObject.h"
#include "engine/core/ZrString.h"

#include <cstdint>

class ZrMap : public ZrObject {
    ZR_DTI_DECLARE(ZrMap)

    static constexpr uint32_t BUCKET_NUM = 256;
    static constexpr uint32_t KEY_MAX = 4096;

    struct Node {
        uint32_t mKey;
        ZrObject* mpValue;
        Node* mpNext;
    };

    ZrMap() = default;
    ~ZrMap() override { clear(); }
    ZrMap(const ZrMap&) = delete;
    ZrMap& operator=(const ZrMap&) = delete;

    /// False when the key's hash is already present, the key list is full or the
    /// allocator refuses a node; nothing changes then.
    bool insert(uint32_t key, ZrObject* value);
    /// False as `insert`; the key is a string.
    bool insertByName(const ZrString& key, ZrObject* value);
    [[nodiscard]] ZrObject* find(uint32_t key) const;
    [[nodiscard]] ZrObject* findByName(ZrString key) const;
    void remove(uint32_t key);
    void removeByName(ZrString key);
    /// The value of the entry at `index` of the key list, or null past its end.
    [[nodiscard]] ZrObject* getAt(uint32_t index) const;
    void removeAt(uint32_t index);
    /// Frees every node; the values are left alone.
    void clear();

    uint32_t getKeyCount() const { return mKeyCount; }
    uint32_t getNodeCount() const { return mNodeCount; }
    uint32_t getKeyAt(uint32_t index) const { return index < mKeyCount ? mKeys[index] : 0; }
    void setSorted(bool sorted) { mSorted = sorted; }

    /// The hash of a 32-bit key: the checksum table over its four bytes, low byte first.
    static uint32_t hashKey(uint32_t key);
    /// The hash of a string key: the checksum table over its characters from its length.
    static uint32_t hashName(const ZrString& key);

private:
    bool insertHash(uint32_t hash, ZrObject* value);
    void removeHash(uint32_t hash);
    Node* findNode(uint32_t hash) const;

    Node* mpBuckets[BUCKET_NUM] = {};
    uint32_t mKeys[KEY_MAX] = {};
    uint32_t mKeyCount = 0;
    uint32_t mNodeCount = 0;
    bool mSorted = false;
};
