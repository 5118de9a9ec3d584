#pragma once
// A bounding-volume tree over the parts of a background mesh or the polygons of
// one part. The trees of "sbc" files are read into place inside the mesh's
// memory block: a 64-byte block header ("BVHC", version 2008120100, node kind,
// bounds, node count) followed by the node array, two-wide nodes of 80 bytes or
// four-wide nodes of 112 bytes.
//
// The reader checks the header and that the node array fits the placement
// block; `validate` then checks every child and leaf index against the node
// count and the number of leaves the owner has.

#include "engine/collision/cBlockPlacement.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class ZrDataReader;

class cBVHCollision : public ZrObject {
    ZR_DTI_DECLARE(cBVHCollision)

    static constexpr uint32_t MAGIC = 0x43485642;  ///< "BVHC"
    static constexpr uint32_t VERSION = 2008120100;
    static constexpr uint32_t HEADER_SIZE = 64;
    static constexpr uint32_t KIND_LINKED = 0;
    static constexpr uint32_t KIND_WIDE = 1;
    static constexpr uint32_t KIND_PAIR = 2;

    /// Two-wide node: two child boxes, two indices, the flag byte (bit 0/1 child 0/1
    /// is an inner node, bit 2/3 child 0/1 is a leaf).
    struct PairNode {
        ZrVector4 mMin0, mMax0, mMin1, mMax1;
        uint16_t mChild[2];
        uint8_t mFlags;
        uint8_t mPad[11];
    };
    static_assert(sizeof(PairNode) == 80);

    /// Four-wide node: the flag byte repeated in four bytes (bit i inner node, bit 4 + i
    /// leaf, read from byte i), four indices, the four child boxes lane by lane.
    struct alignas(16) WideNode {
        uint8_t mFlags[4];
        uint16_t mChild[4];
        uint32_t mPad;
        float mBox[6][4];  ///< min x, min y, min z, max x, max y, max z of children 0-3
    };
    static_assert(sizeof(WideNode) == 112);

    /// Where a reader places its tables.
    using Placement = cBlockPlacement;

    cBVHCollision() = default;
    ~cBVHCollision() override;

    /// Reads a tree block; the node array goes into `block`, or (without one) into storage
    /// of the tree's own. False, with the header cleared, on a wrong magic or version (with
    /// their messages), a node array that does not fit, or data that runs short.
    bool read(ZrDataReader* reader, Placement* block);
    /// True when every inner-node index is below the node count, every leaf index below
    /// `leafCount`, and a walk from the root is no deeper than `depthLimit`.
    bool validate(uint32_t leafCount, uint32_t depthLimit) const;

    uint32_t mMagic = 0;
    uint32_t mVersion = 0;
    uint32_t mKind = 0;
    uint32_t mWord = 0;
    ZrVector4 mMin{};
    ZrVector4 mMax{};
    uint32_t mNodeNum = 0;
    PairNode* mpPairNodes = nullptr;
    WideNode* mpWideNodes = nullptr;

private:
    void clearHeader();
    void freeOwn();
    bool mbOwnNodes = false;
};
