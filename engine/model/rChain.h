#pragma once
// A chain resource ("chn"): the chains of joints that a chain unit swings.
//
// File (little-endian): a 16-byte header -- magic "CHN\0", version 0x80618, the
// size of the data block, the chain count -- and then the data block. The block
// begins with one 32-byte chain record per chain:
//   0 u8 node count, 1 u8 kind (1 spring network, 2 animation follow),
//   4 s32 offset of the chain's first node record from the start of this record,
//   16 f32 gravity scale, 20 f32 time scale, 24 f32 damping scale.
// Node records are 92 bytes each, one after another:
//   0 u8 flags (bit 0 anchored, bit 2 keep the animated rotation), 4 u16 joint
//   number, 6 u8 link count (0-4), 16/20/24 f32 lower angle limits, 28 f32 link
//   stiffness or translation inertia, 32/36/40 f32 upper angle limits, 44 f32 link
//   damping, 48 f32 mass, 52 u8 angle limit on, 53 u8 collision mode (2 segments),
//   56 f32 collision radius, 60 f32 velocity damping, 64 u8 x4 linked joint
//   numbers, 68 f32 friction, 72 f32 follow weakness, 76 f32 bend stiffness.
//
// `load` checks the header, every chain's node run against the block, the link
// counts, the joint numbers (0-255, the joint-number map's range) and that every
// link names a joint another node of the same chain carries, and unpacks the
// records into native arrays. A bad file prints why and loads nothing.
// `rChain::write` is the one writer of the layout (tests, tools, fuzz seeds).
//
// Threads: loaded on the loading thread, then only read.

#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

class rChain : public cResource {
    ZR_DTI_DECLARE(rChain)

    static constexpr uint32_t MAGIC = 0x4E4843; // "CHN\0"
    static constexpr uint32_t VERSION = 0x80618;
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t CHAIN_INFO_SIZE = 32;
    static constexpr uint32_t NODE_INFO_SIZE = 92;
    static constexpr uint32_t LINK_MAX = 4;
    static constexpr uint32_t CHAIN_MAX = 255;

    enum ChainKind : uint8_t { KIND_SPRING = 1, KIND_FOLLOW = 2 };
    /// Node flag bits.
    static constexpr uint8_t NODE_ANCHORED = 0x1;
    static constexpr uint8_t NODE_KEEP_ROTATION = 0x4;

    /// One node record, unpacked.
    struct NodeInfo {
        uint8_t mFlags = 0;
        uint16_t mJointNo = 0;
        uint8_t mLinkNum = 0;
        float mAngleMin[3] = {};
        float mStiffness = 0; ///< link stiffness (kind 1) or translation inertia (kind 2)
        float mAngleMax[3] = {};
        float mLinkDamping = 0;
        float mMass = 1;
        uint8_t mAngleLimit = 0;
        uint8_t mCollisionMode = 0; ///< 2: the links collide as capsules
        float mRadius = 0;
        float mSpeedDamping = 0; ///< per frame
        uint8_t mLinkJointNo[LINK_MAX] = {};
        float mFriction = 0;
        float mFollowWeakness = 0;
        float mBendStiffness = 0;
    };
    /// One chain record, unpacked; its nodes are `mNodeNum` entries from `mFirstNode`.
    struct ChainInfo {
        uint8_t mNodeNum = 0;
        uint8_t mKind = 0;
        float mGravityScale = 1;
        float mTimeScale = 1;
        float mDampScale = 1;
        uint32_t mFirstNode = 0;
    };
    /// What `write` lays out: each chain with its nodes (`mInfo.mNodeNum` and
    /// `mFirstNode` are taken from the node list and the layout).
    struct ChainImage {
        ChainInfo mInfo;
        std::vector<NodeInfo> mNode;
    };

    rChain();
    ~rChain() override;

    const char* getExtension() override { return "chn"; }
    /// Reads a whole file; false (with a line saying why) leaves the resource empty.
    bool load(ZrStream* stream) override;
    void clear() override;

    [[nodiscard]] uint32_t getChainNum() const { return static_cast<uint32_t>(mChain.size()); }
    /// Chain `i`, or null past the count.
    [[nodiscard]] const ChainInfo* getChainInfo(uint32_t i) const {
        return i < mChain.size() ? &mChain[i] : nullptr;
    }
    /// Node `n` of chain `c`, or null past either count.
    [[nodiscard]] const NodeInfo* getNodeInfo(uint32_t c, uint32_t n) const;
    /// Creation stamp: a counter taken when the object was made (a new object, a new stamp).
    [[nodiscard]] uint32_t getStamp() const { return mStamp; }
    /// The next value of the creation counter shared by the chain resources.
    static uint32_t takeCreationStamp();

    /// The file of `chains`: header, chain records, then every chain's node records in order.
    [[nodiscard]] static std::vector<uint8_t> write(const std::vector<ChainImage>& chains);

private:
    bool fail(const char* why);

    std::vector<ChainInfo> mChain;
    std::vector<NodeInfo> mNode;
    uint32_t mStamp = 0;
};
