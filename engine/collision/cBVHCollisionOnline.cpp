// The online form of the hierarchy: a node array built at run time over the
// boxes of a moving mesh's primitives, in primitive order, level by level, and
// refitted in place while the topology stays.
//
// The array is one allocation: a 16-byte header holding its node count, then
// the nodes. Node 0 is a copy of the top node, where the searches start;
// levels follow from node 1 (leaves first), each level pairing consecutive
// nodes of the one below until a level has one node.

#include "engine/collision/cBVHCollision.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t ARRAY_HEADER = 16;

ZrAllocator* nodeAllocator() { return ZrDTI::getAllocator(&cBVHCollision::DTI); }

void setEmpty(cBVHCollision::LinkedNode& n) {
    n.mMin = ZrVector4{FLT_MAX, FLT_MAX, FLT_MAX, 0};
    n.mMax = ZrVector4{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0};
    n.mLeaf[0] = n.mLeaf[1] = 0;
    n.mFlags = 0;
    n.mSpare = 0;
    n.mShared[0] = n.mShared[1] = 1;
    n.mpChild[0] = n.mpChild[1] = nullptr;
}

void setBox(cBVHCollision::LinkedNode& n, const ZrAABB& box) {
    n.mMin = ZrVector4{box.minpos.x, box.minpos.y, box.minpos.z, 0};
    n.mMax = ZrVector4{box.maxpos.x, box.maxpos.y, box.maxpos.z, 0};
}

void setUnion(cBVHCollision::LinkedNode& n, const ZrVector4& min0, const ZrVector4& max0, const ZrVector4& min1,
              const ZrVector4& max1) {
    n.mMin = ZrVector4{std::min(min0.x, min1.x), std::min(min0.y, min1.y), std::min(min0.z, min1.z), 0};
    n.mMax = ZrVector4{std::max(max0.x, max1.x), std::max(max0.y, max1.y), std::max(max0.z, max1.z), 0};
}

void setLeafBox(cBVHCollision::LinkedNode& n, const ZrAABB* boxes) {
    const ZrAABB& a = boxes[n.mLeaf[0]];
    if (n.mFlags & 0x08) {
        const ZrAABB& b = boxes[n.mLeaf[1]];
        setUnion(n, ZrVector4{a.minpos.x, a.minpos.y, a.minpos.z, 0}, ZrVector4{a.maxpos.x, a.maxpos.y, a.maxpos.z, 0},
                 ZrVector4{b.minpos.x, b.minpos.y, b.minpos.z, 0}, ZrVector4{b.maxpos.x, b.maxpos.y, b.maxpos.z, 0});
    } else {
        setBox(n, a);
    }
}

void setParentBox(cBVHCollision::LinkedNode& n) {
    const cBVHCollision::LinkedNode& c0 = *n.mpChild[0];
    if ((n.mFlags & 0x02) && n.mpChild[1]) {
        setUnion(n, c0.mMin, c0.mMax, n.mpChild[1]->mMin, n.mpChild[1]->mMax);
    } else {
        n.mMin = c0.mMin;
        n.mMax = c0.mMax;
    }
}

} // namespace

cBVHCollision::cWorkBuildOnlineFast::~cWorkBuildOnlineFast() {
    if (mbOwnPrimitiveBoxes && mpPrimitiveBoxes) nodeAllocator()->free(const_cast<ZrAABB*>(mpPrimitiveBoxes));
    if (mpOwnedBuffer) nodeAllocator()->free(mpOwnedBuffer);
}

uint32_t cBVHCollision::getOnlineNodeCount(uint32_t primitives) {
    uint32_t total = 1;
    uint32_t level = (primitives + 1) / 2;
    total += level;
    while (level > 1) {
        level = (level + 1) / 2;
        total += level;
    }
    return total;
}

uint32_t cBVHCollision::getOnlineCapacity() const {
    if (!mpOnlineNodes) return 0;
    uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const uint8_t*>(mpOnlineNodes) - ARRAY_HEADER, sizeof(count));
    return count;
}

uint32_t cBVHCollision::setPrimitiveCount(uint32_t count, bool renewWork, bool createWork) {
    if (count > ONLINE_PRIMITIVE_MAX) {
        ZrLog::print("[cBVHCollision]%u primitives are more than the %u a hierarchy indexes\n", count,
                     ONLINE_PRIMITIVE_MAX);
        return mPrimitiveNum;
    }
    if (renewWork && (count < mPrimitiveNum || !mpWork)) {
        delete mpWork;
        mpWork = nullptr;
        if (createWork) mpWork = static_cast<cWorkBuildOnlineFast*>(cWorkBuildOnlineFast::DTI.newInstance());
    }
    if (count == mPrimitiveNum) return count;
    if (createWork && count < mPrimitiveNum) {
        const uint32_t previous = mPrimitiveNum;
        mPrimitiveNum = count;
        return previous;
    }
    auto* index = count ? static_cast<uint16_t*>(nodeAllocator()->allocate(count * sizeof(uint16_t), 16)) : nullptr;
    if (count && !index) {
        ZrLog::print("[cBVHCollision]No room for the index of %u primitives\n", count);
        return mPrimitiveNum;
    }
    if (mpPrimitiveIndex) nodeAllocator()->free(mpPrimitiveIndex);
    mpPrimitiveIndex = index;
    for (uint32_t i = 0; i < count; ++i) mpPrimitiveIndex[i] = static_cast<uint16_t>(i);
    mPrimitiveNum = count;
    return count;
}

void cBVHCollision::releaseOnlineNodes() {
    if (!mpOnlineNodes) return;
    const uint32_t count = getOnlineCapacity();
    for (uint32_t i = 1; i < count; ++i) mpOnlineNodes[i].mpChild[0] = mpOnlineNodes[i].mpChild[1] = nullptr;
    nodeAllocator()->free(reinterpret_cast<uint8_t*>(mpOnlineNodes) - ARRAY_HEADER);
    mpOnlineNodes = nullptr;
    mpLinkedRoot = nullptr;
    mpLinkedSource = nullptr;
}

void cBVHCollision::releaseAll() {
    releaseOnlineNodes();
    if (mbExternal) {
        // Records in the loader's block are the loader's.
        mpPairNodes = nullptr;
        mpWideNodes = nullptr;
    }
    freeOwn();
    if (mpPrimitiveIndex) nodeAllocator()->free(mpPrimitiveIndex);
    mpPrimitiveIndex = nullptr;
    delete mpWork;
    mpWork = nullptr;
    mbOnline = 0;
    clearHeader();
}

bool cBVHCollision::prepareOnline() {
    const uint32_t need = getOnlineNodeCount(mPrimitiveNum);
    if (mbOnline && mpOnlineNodes && getOnlineCapacity() >= need) return true;
    releaseOnlineNodes();
    if (!mbExternal) freeOwn();
    mpPairNodes = nullptr;
    mpWideNodes = nullptr;
    auto* block = static_cast<uint8_t*>(nodeAllocator()->allocate(ARRAY_HEADER + need * sizeof(LinkedNode), 16));
    if (!block) {
        ZrLog::print("[cBVHCollision]No room for %u online nodes\n", need);
        mbOnline = 0;
        return false;
    }
    std::memset(block, 0, ARRAY_HEADER);
    std::memcpy(block, &need, sizeof(need));
    mpOnlineNodes = reinterpret_cast<LinkedNode*>(block + ARRAY_HEADER);
    for (uint32_t i = 0; i < need; ++i) setEmpty(*::new (&mpOnlineNodes[i]) LinkedNode);
    mbOnline = 1;
    mKind = KIND_LINKED;
    mpWork->mNodeCapacity = need;
    mpWork->mbBuilt = 0; // a new array holds no topology
    return true;
}

void cBVHCollision::buildFull(const ZrAABB* boxes) {
    cWorkBuildOnlineFast& work = *mpWork;
    LinkedNode* nodes = mpOnlineNodes;
    uint32_t next = 1;
    work.mLevelNum = 0;
    if (mPrimitiveNum > 0) {
        work.mLevel[work.mLevelNum++] = next;
        for (uint32_t p = 0; p < mPrimitiveNum; p += 2) {
            LinkedNode& n = nodes[next++];
            n.mLeaf[0] = static_cast<uint16_t>(p);
            n.mFlags = 0x04;
            if (p + 1 < mPrimitiveNum) {
                n.mLeaf[1] = static_cast<uint16_t>(p + 1);
                n.mFlags |= 0x08;
            }
            setLeafBox(n, boxes);
        }
        uint32_t first = work.mLevel[0];
        while (next - first > 1) {
            const uint32_t end = next;
            work.mLevel[work.mLevelNum++] = next;
            for (uint32_t c = first; c < end; c += 2) {
                LinkedNode& n = nodes[next++];
                n.mpChild[0] = &nodes[c];
                n.mFlags = 0x01;
                if (c + 1 < end) {
                    n.mpChild[1] = &nodes[c + 1];
                    n.mFlags |= 0x02;
                }
                setParentBox(n);
            }
            first = end;
        }
        work.mLevel[work.mLevelNum++] = next; // closing entry
    }
    mNodeNum = next;
    mBuiltPrimitiveNum = mPrimitiveNum;
    work.mbBuilt = 1;
}

void cBVHCollision::refit(const ZrAABB* boxes) {
    const cWorkBuildOnlineFast& work = *mpWork;
    LinkedNode* nodes = mpOnlineNodes;
    if (work.mLevelNum < 2) return;
    for (uint32_t i = work.mLevel[0]; i < work.mLevel[1]; ++i) {
        if (nodes[i].mFlags & 0x04) setLeafBox(nodes[i], boxes);
    }
    for (uint32_t level = 1; level + 1 < work.mLevelNum; ++level) {
        for (uint32_t i = work.mLevel[level]; i < work.mLevel[level + 1]; ++i) {
            if (nodes[i].mFlags & 0x01) setParentBox(nodes[i]);
        }
    }
}

bool cBVHCollision::buildOnline(const ZrAABB& bounds, const ZrAABB* primitiveBoxes, uint32_t rebuild) {
    if (!mpWork) {
        ZrLog::print("[cBVHCollision]An online build needs a work object (setPrimitiveCount)\n");
        return false;
    }
    if (mPrimitiveNum > ONLINE_PRIMITIVE_MAX) {
        ZrLog::print("[cBVHCollision]%u primitives are more than the %u a hierarchy indexes\n", mPrimitiveNum,
                     ONLINE_PRIMITIVE_MAX);
        return false;
    }
    if (mPrimitiveNum > 0 && !primitiveBoxes) {
        ZrLog::print("[cBVHCollision]An online build over %u primitives without their boxes\n", mPrimitiveNum);
        return false;
    }
    if (!prepareOnline()) return false;
    cWorkBuildOnlineFast& work = *mpWork;
    work.mbOwnPrimitiveBoxes = 0;
    work.mBuildWord = 0;
    work.mpPrimitiveBoxes = primitiveBoxes;
    mMin = ZrVector4{bounds.minpos.x, bounds.minpos.y, bounds.minpos.z, 0};
    mMax = ZrVector4{bounds.maxpos.x, bounds.maxpos.y, bounds.maxpos.z, 0};
    work.mNodeCapacity = getOnlineCapacity();
    // A topology over another primitive count would index boxes the caller no longer has.
    if (work.mbBuilt && rebuild != 1 && mBuiltPrimitiveNum == mPrimitiveNum) {
        refit(primitiveBoxes);
    } else {
        for (uint32_t i = 0; i < getOnlineCapacity(); ++i) setEmpty(mpOnlineNodes[i]);
        buildFull(primitiveBoxes);
    }
    // Node 0 copies the top node (the last one written), children and all.
    if (mNodeNum > 1) {
        mpOnlineNodes[0] = mpOnlineNodes[mNodeNum - 1];
    } else {
        setEmpty(mpOnlineNodes[0]);
    }
    mpOnlineNodes[0].mShared[0] = mpOnlineNodes[0].mShared[1] = 1;
    mOnlineSource.mpPrimitiveBoxes = primitiveBoxes;
    mpLinkedSource = &mOnlineSource;
    mpLinkedRoot = mNodeNum > 1 ? &mpOnlineNodes[0] : nullptr;
    return true;
}
