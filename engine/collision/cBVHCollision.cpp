#include "engine/collision/cBVHCollision.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrDataReader.h"

#include <cstring>

ZR_DTI_DEFINE(cBVHCollision, ZrObject, 0)
ZR_DTI_DEFINE(cBVHCollision::cWorkBuildOnlineFast, ZrObject, 0)

namespace {

/// Node arrays a tree reads into storage of its own; larger ones need a block.
constexpr uint64_t OWN_NODES_MAX = 64ull << 20;

struct HeaderBytes {
    uint32_t mMagic;
    uint32_t mVersion;
    uint32_t mKind;
    uint32_t mWord;
    float mMin[4];
    float mMax[4];
    uint32_t mNodeNum;
    uint32_t mUnread[3];
};
static_assert(sizeof(HeaderBytes) == cBVHCollision::HEADER_SIZE);

}  // namespace

cBVHCollision::~cBVHCollision() {
    releaseAll();
}

void cBVHCollision::freeOwn() {
    if (mbOwnNodes) {
        void* nodes = mpPairNodes ? static_cast<void*>(mpPairNodes) : static_cast<void*>(mpWideNodes);
        if (nodes) ZrDTI::getAllocator(&cBVHCollision::DTI)->free(nodes);
    }
    mbOwnNodes = false;
    mpPairNodes = nullptr;
    mpWideNodes = nullptr;
}

void cBVHCollision::clearHeader() {
    freeOwn();
    mMagic = mVersion = mKind = mWord = mNodeNum = mPrimitiveNum = 0;
    mbExternal = 0;
    mMin = ZrVector4{};
    mMax = ZrVector4{};
}

bool cBVHCollision::read(ZrDataReader* reader, Placement* block) {
    releaseAll();
    HeaderBytes h;
    if (reader->read(&h, sizeof(h)) != sizeof(h)) {
        ZrLog::print("[cBVHCollision]The tree block is cut short\n");
        return false;
    }
    if (h.mMagic != MAGIC) {
        ZrLog::print("[cBVHCollision]Not match magic\n");
        return false;
    }
    if (h.mVersion != VERSION) {
        ZrLog::print("[cBVHCollision]Not match cBVHCollision version!\n");
        return false;
    }
    mMagic = h.mMagic;
    mVersion = h.mVersion;
    mKind = h.mKind;
    mWord = h.mWord;
    mMin = ZrVector4{h.mMin[0], h.mMin[1], h.mMin[2], 0};
    mMax = ZrVector4{h.mMax[0], h.mMax[1], h.mMax[2], 0};
    mNodeNum = h.mNodeNum;
    mPrimitiveNum = h.mUnread[0];
    mbExternal = block ? 1 : 0;
    uint64_t nodeSize = 0;
    if (mKind == KIND_WIDE)
        nodeSize = sizeof(WideNode);
    else if (mKind == KIND_PAIR)
        nodeSize = sizeof(PairNode);
    else
        return true;
    const uint64_t bytes = nodeSize * mNodeNum;
    void* nodes = nullptr;
    if (block) {
        nodes = block->place(bytes);
    } else if (bytes <= OWN_NODES_MAX) {
        nodes = ZrDTI::getAllocator(&cBVHCollision::DTI)->allocate(static_cast<uint32_t>(bytes ? bytes : 16), 16);
        mbOwnNodes = nodes != nullptr;
    }
    if (!nodes) {
        ZrLog::print("[cBVHCollision]No room for %u nodes\n", mNodeNum);
        clearHeader();
        return false;
    }
    if (mKind == KIND_WIDE)
        mpWideNodes = static_cast<WideNode*>(nodes);
    else
        mpPairNodes = static_cast<PairNode*>(nodes);
    if (reader->read(nodes, static_cast<uint32_t>(bytes)) != bytes) {
        ZrLog::print("[cBVHCollision]The node array is cut short\n");
        clearHeader();
        return false;
    }
    return true;
}

bool cBVHCollision::validate(uint32_t leafCount, uint32_t depthLimit) const {
    if (mKind != KIND_WIDE && mKind != KIND_PAIR) return true;
    if (mNodeNum == 0) return true;
    // Walks the tree as the searches do: an entry taken off, its inner children pushed.
    // Every node may be reached once (a tree), and the stack must stay within the limit.
    constexpr uint32_t STACK_MAX = 256;
    uint32_t stack[STACK_MAX];
    uint32_t top = 0;
    uint32_t visits = 0;
    stack[top++] = 0;
    while (top) {
        const uint32_t n = stack[--top];
        if (++visits > mNodeNum) return false;
        const uint32_t width = mKind == KIND_WIDE ? 4 : 2;
        for (uint32_t c = 0; c < width; ++c) {
            bool inner = false, leaf = false;
            uint32_t index = 0;
            if (mKind == KIND_WIDE) {
                const uint8_t f = mpWideNodes[n].mFlags[c];
                inner = (f >> c) & 1;
                leaf = (f >> (4 + c)) & 1;
                index = mpWideNodes[n].mChild[c];
            } else {
                const uint8_t f = mpPairNodes[n].mFlags;
                inner = (f >> c) & 1;
                leaf = (f >> (2 + c)) & 1;
                index = mpPairNodes[n].mChild[c];
            }
            if (inner) {
                if (index >= mNodeNum || top >= depthLimit || top >= STACK_MAX) return false;
                stack[top++] = index;
            } else if (leaf && index >= leafCount) {
                return false;
            }
        }
    }
    return true;
}
