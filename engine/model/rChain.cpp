#include "engine/model/rChain.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/model/nModelBytes.h"
#include "platform/core/ZrLittleEndian.h"

#include <atomic>
#include <cstring>

ZR_DTI_DEFINE(rChain, cResource, 0)

namespace {

using ZrLittleEndian::get16;
using ZrLittleEndian::get32;
using ZrLittleEndian::put16;
using ZrLittleEndian::put32;

std::atomic<uint32_t> sChainStamp{0};

} // namespace

uint32_t rChain::takeCreationStamp() { return sChainStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

rChain::rChain() : mStamp(takeCreationStamp()) { mAttr = ATTR_NATIVE; }

rChain::~rChain() { clear(); }

void rChain::clear() {
    mChain.clear();
    mNode.clear();
}

const rChain::NodeInfo* rChain::getNodeInfo(uint32_t c, uint32_t n) const {
    const ChainInfo* chain = getChainInfo(c);
    if (!chain || n >= chain->mNodeNum) return nullptr;
    return &mNode[chain->mFirstNode + n];
}

bool rChain::fail(const char* why) {
    ZrLog::print("%s : %s %s.%s\n", getDTI()->getName(), why, mPath, getExtension());
    clear();
    return false;
}

bool rChain::load(ZrStream* stream) {
    clear();
    std::vector<uint8_t> file;
    if (const char* why = nModelBytes::readWholeStream(stream, HEADER_SIZE, file)) return fail(why);
    if (file.empty()) return false;
    const uint32_t size = static_cast<uint32_t>(file.size());
    const uint8_t* p = file.data();
    if (get32(p) != MAGIC) {
        printMagicError();
        return false;
    }
    if (get32(p + 4) != VERSION) {
        printVersionError();
        return false;
    }
    const uint32_t dataSize = get32(p + 8);
    const uint32_t count = get32(p + 12);
    if (dataSize > size - HEADER_SIZE) return fail("the data block runs past the end of the file");
    if (count > CHAIN_MAX) return fail("more than 255 chains");
    if (uint64_t{count} * CHAIN_INFO_SIZE > dataSize) return fail("the chain records run past the data block");
    const uint8_t* block = p + HEADER_SIZE;

    std::vector<ChainInfo> chains(count);
    std::vector<NodeInfo> nodes;
    for (uint32_t c = 0; c < count; ++c) {
        const uint8_t* r = block + c * CHAIN_INFO_SIZE;
        ChainInfo& chain = chains[c];
        chain.mNodeNum = r[0];
        chain.mKind = r[1];
        chain.mGravityScale = nModelBytes::getF32(r + 16);
        chain.mTimeScale = nModelBytes::getF32(r + 20);
        chain.mDampScale = nModelBytes::getF32(r + 24);
        chain.mFirstNode = static_cast<uint32_t>(nodes.size());
        // The node run is counted from this record; it must lie wholly inside the block.
        const int64_t start = int64_t{c} * CHAIN_INFO_SIZE + static_cast<int32_t>(get32(r + 4));
        if (chain.mNodeNum != 0 &&
            (start < 0 || uint64_t(start) + uint64_t{chain.mNodeNum} * NODE_INFO_SIZE > dataSize))
            return fail("a chain's node records lie outside the data block");
        for (uint32_t n = 0; n < chain.mNodeNum; ++n) {
            const uint8_t* q = block + start + uint64_t{n} * NODE_INFO_SIZE;
            NodeInfo node;
            node.mFlags = q[0];
            node.mJointNo = get16(q + 4);
            node.mLinkNum = q[6];
            for (int a = 0; a < 3; ++a) {
                node.mAngleMin[a] = nModelBytes::getF32(q + 16 + 4 * a);
                node.mAngleMax[a] = nModelBytes::getF32(q + 32 + 4 * a);
            }
            node.mStiffness = nModelBytes::getF32(q + 28);
            node.mLinkDamping = nModelBytes::getF32(q + 44);
            node.mMass = nModelBytes::getF32(q + 48);
            node.mAngleLimit = q[52];
            node.mCollisionMode = q[53];
            node.mRadius = nModelBytes::getF32(q + 56);
            node.mSpeedDamping = nModelBytes::getF32(q + 60);
            std::memcpy(node.mLinkJointNo, q + 64, LINK_MAX);
            node.mFriction = nModelBytes::getF32(q + 68);
            node.mFollowWeakness = nModelBytes::getF32(q + 72);
            node.mBendStiffness = nModelBytes::getF32(q + 76);
            if (node.mLinkNum > LINK_MAX) return fail("a node has more than four links");
            if (node.mJointNo > 0xFF) return fail("a node's joint number is past 255");
            nodes.push_back(node);
        }
    }
    // Every link must name a joint that another node of the same chain carries.
    for (const ChainInfo& chain : chains) {
        for (uint32_t n = 0; n < chain.mNodeNum; ++n) {
            const NodeInfo& node = nodes[chain.mFirstNode + n];
            for (uint32_t k = 0; k < node.mLinkNum; ++k) {
                bool found = false;
                for (uint32_t o = 0; o < chain.mNodeNum && !found; ++o)
                    found = o != n && nodes[chain.mFirstNode + o].mJointNo == node.mLinkJointNo[k];
                if (!found) return fail("a link names a joint that no other node of its chain carries");
            }
        }
    }
    mChain = std::move(chains);
    mNode = std::move(nodes);
    return true;
}

std::vector<uint8_t> rChain::write(const std::vector<ChainImage>& chains) {
    const uint32_t count = static_cast<uint32_t>(chains.size());
    size_t nodeTotal = 0;
    for (const ChainImage& c : chains) nodeTotal += c.mNode.size();
    const uint32_t dataSize = static_cast<uint32_t>(count * CHAIN_INFO_SIZE + nodeTotal * NODE_INFO_SIZE);
    std::vector<uint8_t> out(HEADER_SIZE + dataSize, 0);
    put32(out.data(), MAGIC);
    put32(out.data() + 4, VERSION);
    put32(out.data() + 8, dataSize);
    put32(out.data() + 12, count);
    uint8_t* block = out.data() + HEADER_SIZE;
    uint32_t nodeAt = count * CHAIN_INFO_SIZE;
    for (uint32_t c = 0; c < count; ++c) {
        const ChainImage& chain = chains[c];
        uint8_t* r = block + c * CHAIN_INFO_SIZE;
        r[0] = static_cast<uint8_t>(chain.mNode.size());
        r[1] = chain.mInfo.mKind;
        put32(r + 4, nodeAt - c * CHAIN_INFO_SIZE);
        nModelBytes::putF32(r + 16, chain.mInfo.mGravityScale);
        nModelBytes::putF32(r + 20, chain.mInfo.mTimeScale);
        nModelBytes::putF32(r + 24, chain.mInfo.mDampScale);
        for (const NodeInfo& node : chain.mNode) {
            uint8_t* q = block + nodeAt;
            q[0] = node.mFlags;
            put16(q + 4, node.mJointNo);
            q[6] = node.mLinkNum;
            for (int a = 0; a < 3; ++a) {
                nModelBytes::putF32(q + 16 + 4 * a, node.mAngleMin[a]);
                nModelBytes::putF32(q + 32 + 4 * a, node.mAngleMax[a]);
            }
            nModelBytes::putF32(q + 28, node.mStiffness);
            nModelBytes::putF32(q + 44, node.mLinkDamping);
            nModelBytes::putF32(q + 48, node.mMass);
            q[52] = node.mAngleLimit;
            q[53] = node.mCollisionMode;
            nModelBytes::putF32(q + 56, node.mRadius);
            nModelBytes::putF32(q + 60, node.mSpeedDamping);
            std::memcpy(q + 64, node.mLinkJointNo, LINK_MAX);
            nModelBytes::putF32(q + 68, node.mFriction);
            nModelBytes::putF32(q + 72, node.mFollowWeakness);
            nModelBytes::putF32(q + 76, node.mBendStiffness);
            nodeAt += NODE_INFO_SIZE;
        }
    }
    return out;
}
