#pragma once
// The packet memory and a recorder's packet list inside it.
//
// `cPrimTagManager` holds one array of 40-byte packets and one of 8-byte sort
// entries, `count` of each (48 bytes of the given size per packet); every
// frame `distribute` hands each active recorder an equal slice of both. The
// slices are disjoint, so recorders on different job threads never share
// packet memory.
//
// A recorder's `cPrimTagList` appends packets and sort entries to its slice in
// nested tags: the root tag (opened by `reset`) and up to five more. Closing a
// tag moves both cursors back to where it began, so its memory is used again.

#include "engine/render/prim/cPrimObj.h"
#include "engine/render/prim/nPrim.h"

#include <cstdint>

class cPrim;

class cPrimTagManager : public cPrimObj {
    ZR_DTI_DECLARE(cPrimTagManager)

    /// Bytes of packet memory per packet: the packet and its sort entry.
    static constexpr uint32_t BYTES_PER_PACKET = 48;

    /// Packet memory of `bytes` (no packets for 0, or when an allocation fails).
    explicit cPrimTagManager(uint32_t bytes = 0);
    ~cPrimTagManager() override;

    /// Gives each of the first `n` recorders count / n packets and resets their lists;
    /// nothing for n = 0.
    void distribute(cPrim* const* recorders, uint32_t n);

    nPrim::Packet* mpPackets = nullptr;
    nPrim::SortEntry* mpEntries = nullptr;
    uint32_t mBytes = 0;
    uint32_t mCount = 0;
};

class cPrimTagList : public cPrimObj {
    ZR_DTI_DECLARE(cPrimTagList)

    /// Tags open at once, the root included.
    static constexpr uint32_t TAG_NUM = 6;

    /// An open tag: the cursors when it was opened and the packets appended inside it.
    struct Tag {
        nPrim::Packet* mpPacket = nullptr;
        nPrim::SortEntry* mpEntry = nullptr;
        uint32_t mCount = 0;
        uint8_t mFlag = 0;
    };

    cPrimTagList() = default;
    ~cPrimTagList() override = default;

    /// "mTagSize", read only.
    void createProperty(ZrPropertyList* list) override;

    /// Binds the list to `size` packets at `packets` and sort entries at `entries`;
    /// `origin` is the start of the packet memory that sort entries count offsets from.
    void bind(nPrim::Packet* packets, nPrim::SortEntry* entries, uint32_t size, const nPrim::Packet* origin);
    /// Cursors to the bases, nothing held, and the root tag open.
    void reset();
    /// Opens a tag: 0, or 9 when six are open (nothing changes).
    [[nodiscard]] uint32_t push();
    /// Closes the innermost tag and gives its packets back: 0, or 10 when none is open.
    [[nodiscard]] uint32_t pop();
    /// Appends `count` packets (header bits 30-31 cleared) with their sort entries to the
    /// innermost tag: 0; 10 with no tag open; 12 when they do not all fit or one holds more
    /// than 65,534 vertices (nothing is added).
    [[nodiscard]] uint32_t add(const nPrim::Packet* packets, uint32_t count, uint32_t* oversized);

    /// The innermost open tag, or null.
    [[nodiscard]] Tag* getInnermost() { return mDepth ? &mTags[mDepth - 1] : nullptr; }
    [[nodiscard]] const Tag* getInnermost() const { return mDepth ? &mTags[mDepth - 1] : nullptr; }
    /// The packet at `offset` in the packet memory this list belongs to.
    [[nodiscard]] const nPrim::Packet* getOrigin() const { return mpOrigin; }

    Tag mTags[TAG_NUM];
    uint32_t mDepth = 0;
    nPrim::Packet* mpPacketBase = nullptr;
    nPrim::SortEntry* mpEntryBase = nullptr;
    nPrim::Packet* mpPacketCursor = nullptr;
    nPrim::SortEntry* mpEntryCursor = nullptr;
    uint32_t mTagSize = 0;
    uint32_t mTotal = 0;

private:
    const nPrim::Packet* mpOrigin = nullptr;
};
