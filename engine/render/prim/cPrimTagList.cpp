#include "engine/render/prim/cPrimTagList.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/render/prim/cPrim.h"

ZR_DTI_DEFINE(cPrimTagManager, cPrimObj, 0)
ZR_DTI_DEFINE(cPrimTagList, cPrimObj, 0)

using namespace nPrim;

cPrimTagManager::cPrimTagManager(uint32_t bytes) : mBytes(bytes) {
    const uint32_t count = bytes / BYTES_PER_PACKET;
    mpPackets = static_cast<Packet*>(allocArray(DTI, size_t(count) * sizeof(Packet)));
    mpEntries = static_cast<SortEntry*>(allocArray(DTI, size_t(count) * sizeof(SortEntry)));
    if (!mpPackets || !mpEntries) {
        freeArray(DTI, mpPackets);
        freeArray(DTI, mpEntries);
        mpPackets = nullptr;
        mpEntries = nullptr;
        return;
    }
    mCount = count;
}

cPrimTagManager::~cPrimTagManager() {
    freeArray(DTI, mpPackets);
    freeArray(DTI, mpEntries);
}

void cPrimTagManager::distribute(cPrim* const* recorders, uint32_t n) {
    if (n == 0 || !recorders) return;
    const uint32_t share = mCount / n;
    for (uint32_t i = 0; i < n; ++i) {
        cPrimTagList* list = recorders[i] ? recorders[i]->mpTagList : nullptr;
        if (!list) continue;
        if (mpPackets) {
            list->bind(mpPackets + size_t(i) * share, mpEntries + size_t(i) * share, share, mpPackets);
        } else {
            list->bind(nullptr, nullptr, 0, nullptr);
        }
        list->reset();
    }
}

void cPrimTagList::createProperty(ZrPropertyList* list) {
    cPrimObj::createProperty(list);
    list->addField("mTagSize", ZrProperty::TYPE_U32, ZrProperty::ATTR_READONLY | ZrProperty::ATTR_NOSTORE, this,
                   &mTagSize);
}

void cPrimTagList::bind(Packet* packets, SortEntry* entries, uint32_t size, const Packet* origin) {
    mpPacketBase = packets;
    mpEntryBase = entries;
    mTagSize = packets && entries ? size : 0;
    mpOrigin = origin;
}

void cPrimTagList::reset() {
    mpPacketCursor = mpPacketBase;
    mpEntryCursor = mpEntryBase;
    mDepth = 0;
    mTotal = 0;
    mTags[0] = Tag{mpPacketBase, mpEntryBase, 0, 0};
    mDepth = 1;
}

uint32_t cPrimTagList::push() {
    if (mDepth >= TAG_NUM) return 9;
    mTags[mDepth++] = Tag{mpPacketCursor, mpEntryCursor, 0, 0};
    return 0;
}

uint32_t cPrimTagList::pop() {
    if (mDepth == 0) return 10;
    const Tag& t = mTags[--mDepth];
    mpPacketCursor = t.mpPacket;
    mpEntryCursor = t.mpEntry;
    mTotal -= t.mCount;
    return 0;
}

uint32_t cPrimTagList::add(const Packet* packets, uint32_t count, uint32_t* oversized) {
    Tag* tag = getInnermost();
    if (!tag) return 10;
    if (count == 0) return 0;
    if (!packets || uint64_t(mTotal) + count > mTagSize || !mpPacketCursor || !mpOrigin) return 12;
    for (uint32_t i = 0; i < count; ++i) {
        // A packet the renderer could not index with 16 bits is refused with the others.
        if (packets[i].mVertexNum > PACKET_VERTEX_MAX) {
            if (oversized) ++*oversized;
            return 12;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        Packet* p = mpPacketCursor++;
        *p = packets[i];
        p->mHeader &= ~HEADER_CLEARED;
        *mpEntryCursor++ = SortEntry{static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(p) -
                                                           reinterpret_cast<const uint8_t*>(mpOrigin)),
                                     p->mKey};
    }
    tag->mCount += count;
    mTotal += count;
    return 0;
}
