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
//
// Candidate search (cBVHCollisionSearch.cpp): `query` reports every leaf whose
// box a query shape touches (two-wide arrays: box 7, segment 2; linked trees:
// box, segment, vertical ray 21; four-wide arrays: box, segment, ray 3,
// vertical ray), `queryFirst` stops at the first candidate whose callback answers non-zero. Both return the
// OR of the callback results. Leaves are reported when their parent's entry is
// taken off the stack, in child order; inner children are pushed in
// index order, so the last pushed is walked next.
//
// Threads: the tree is only read. Each search runs on the caller's thread slot
// (0 to 40) and takes that slot's shared stack of its nesting level: a callback
// may start one more search on the same slot. Deeper nesting, and slots outside
// 0 to 40, walk on a stack of the search's own.

#include "engine/collision/cBlockPlacement.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class ZrDataReader;
class ZrGeometry;
class sCollision;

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

    /// Node of a tree built at run time: the node's box, the leaf index of each child,
    /// the flag byte (bit 0/1 child 0/1 is an inner node, bit 2/3 child 0/1 is a leaf)
    /// and the inner children's nodes.
    struct LinkedNode {
        ZrVector4 mMin, mMax;
        uint16_t mLeaf[2];
        uint8_t mFlags;
        uint8_t mSpare = 0;
        /// 1: the child lies in an online node array and is not freed on its own.
        uint8_t mShared[2] = {0, 0};
        LinkedNode* mpChild[2];
    };
    /// What a run-time tree was built from: one box per primitive (by leaf index), or
    /// null when the leaves carry no boxes.
    struct LinkedSource {
        const ZrAABB* mpPrimitiveBoxes = nullptr;
    };

    /// Online build work: the primitive boxes of the last build and the level table of the
    /// node array (first node of each level counted from node 1, and a closing entry).
    class cWorkBuildOnlineFast : public ZrObject {
        ZR_DTI_DECLARE(cWorkBuildOnlineFast)

        static constexpr uint32_t LEVEL_MAX = 25;

        cWorkBuildOnlineFast() = default;
        /// Frees the primitive boxes when it owns them, and the owned buffer.
        ~cWorkBuildOnlineFast() override;
        cWorkBuildOnlineFast(const cWorkBuildOnlineFast&) = delete;
        cWorkBuildOnlineFast& operator=(const cWorkBuildOnlineFast&) = delete;

        uint8_t mbOwnPrimitiveBoxes = 0;
        const ZrAABB* mpPrimitiveBoxes = nullptr;
        uint32_t mBuildWord = 0;
        uint32_t mNodeCapacity = 0;
        uint8_t mbBuilt = 0;
        void* mpOwnedBuffer = nullptr;
        uint32_t mWork[41] = {};
        uint32_t mLevel[LEVEL_MAX] = {};
        uint32_t mLevelNum = 0;
    };
    /// Primitive indices fit u16: a build over more primitives is refused.
    static constexpr uint32_t ONLINE_PRIMITIVE_MAX = 65536;
    /// Nodes of an online array for `primitives` primitives, node 0 (the root copy) included.
    static uint32_t getOnlineNodeCount(uint32_t primitives);

    /// Candidate callback: (system, user record, candidate index, visit key) gives
    /// non-zero when it recorded a hit. Trees pass a null visit key.
    using CandidateFunc = int32_t (*)(sCollision* system, void* user, uint32_t index, void* key);

    /// One entry of a traversal stack: the node and, for each of its children (two or
    /// four by the layout), whether it is an inner node, a leaf, and whether the shape
    /// hit its box.
    struct StackEntry {
        const void* mpNode;
        uint8_t mInner[4];
        uint8_t mLeaf[4];
        uint8_t mHit[4];
    };
    static constexpr uint32_t SLOT_NUM = 41;
    static constexpr uint32_t LEVEL_NUM = 2;
    static constexpr uint32_t STACK_SIZE = 255;
    /// The shared stacks: one per (thread slot, nesting level).
    static StackEntry sTraversalStack[SLOT_NUM][LEVEL_NUM][STACK_SIZE];
    /// Searches running on each slot.
    static uint32_t sTraversalDepth[SLOT_NUM];
    /// Zeroes the per-slot counters; the collision system calls it at start-up.
    static void initTraversalStacks();

    /// Where a reader places its tables.
    using Placement = cBlockPlacement;

    cBVHCollision() = default;
    ~cBVHCollision() override;

    /// Reads a tree block; the node array goes into `block`, or (without one) into storage
    /// of the tree's own. False, with the header cleared, on a wrong magic or version (with
    /// their messages), a node array that does not fit, or data that runs short.
    bool read(ZrDataReader* reader, Placement* block);
    /// The primitive count of an online hierarchy: with `renewWork` a missing work object, or
    /// one for more primitives, is replaced (a new one when `createWork`; the next build is
    /// then full). A smaller count with `createWork` keeps the index array and gives the
    /// previous count; any other change makes a new index array 0, 1, 2 ... Counts above
    /// `ONLINE_PRIMITIVE_MAX`, or an index array that cannot be had, are refused with a
    /// message (the count stays). The stored count is returned.
    uint32_t setPrimitiveCount(uint32_t count, bool renewWork, bool createWork);
    /// Builds the online hierarchy over `primitiveBoxes` (one per primitive, kept by the
    /// caller) inside `bounds`: a full build the first time or with `rebuild` 1, else a refit
    /// of the boxes in place. False, with a message, without a work object, over more than
    /// `ONLINE_PRIMITIVE_MAX` primitives, without boxes for a non-zero count, or when the
    /// node array cannot be had.
    bool buildOnline(const ZrAABB& bounds, const ZrAABB* primitiveBoxes, uint32_t rebuild);
    /// Frees everything the hierarchy holds (records read into a block stay where they
    /// are) and clears the header.
    void releaseAll();

    /// True when every inner-node index is below the node count, every leaf index below
    /// `leafCount`, and a walk from the root is no deeper than `depthLimit`.
    bool validate(uint32_t leafCount, uint32_t depthLimit) const;

    /// All-candidates search: 0 when the shape misses the tree bounds, when the node
    /// kind does not take the shape, or when nothing was reported.
    int32_t query(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user, uint32_t slot) const;
    /// First-hit search: stops at the first non-zero callback result.
    int32_t queryFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                       uint32_t slot) const;

    int32_t queryLinkedAABB(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                            uint32_t slot) const;
    int32_t queryLinkedAABBFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                 uint32_t slot) const;
    int32_t queryLinkedSegment(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                               uint32_t slot) const;
    int32_t queryLinkedSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                    uint32_t slot) const;
    int32_t queryLinkedRayY(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                            uint32_t slot) const;
    int32_t queryLinkedRayYFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                 uint32_t slot) const;
    int32_t queryPairAABB(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                          uint32_t slot) const;
    int32_t queryPairAABBFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                               uint32_t slot) const;
    int32_t queryPairSegment(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                             uint32_t slot) const;
    int32_t queryPairSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                  uint32_t slot) const;
    /// Four-wide searches; a box comes as a `ZrGeomAABB4` with the query box in all lanes.
    int32_t queryWideAABB4(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                           uint32_t slot) const;
    int32_t queryWideAABB4First(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                uint32_t slot) const;
    int32_t queryWideSegment(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                             uint32_t slot) const;
    int32_t queryWideSegmentFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                                  uint32_t slot) const;
    int32_t queryWideRay(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                         uint32_t slot) const;
    int32_t queryWideRayFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                              uint32_t slot) const;
    int32_t queryWideRayY(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                          uint32_t slot) const;
    int32_t queryWideRayYFirst(const ZrGeometry* shape, sCollision* system, CandidateFunc func, void* user,
                               uint32_t slot) const;
    /// The vertical-ray box test: x and z inside the box (bounds included), and the
    /// origin at or above the bottom for a downward ray (dy < 0), at or below the top
    /// otherwise.
    static bool isHitAABBRayY(const ZrRayY& ray, const ZrAABB& box);

    uint32_t mMagic = 0;
    uint32_t mVersion = 0;
    uint32_t mKind = 0;
    uint32_t mWord = 0;
    ZrVector4 mMin{};
    ZrVector4 mMax{};
    uint32_t mNodeNum = 0;
    PairNode* mpPairNodes = nullptr;
    WideNode* mpWideNodes = nullptr;
    /// Root and build source of a tree built at run time (kind 0); not owned.
    LinkedNode* mpLinkedRoot = nullptr;
    const LinkedSource* mpLinkedSource = nullptr;

    uint32_t mPrimitiveNum = 0;
    uint8_t mbOnline = 0;
    uint8_t mbExternal = 0; ///< the records lie in a block of the loader
    LinkedNode* mpOnlineNodes = nullptr;
    uint16_t* mpPrimitiveIndex = nullptr;
    cWorkBuildOnlineFast* mpWork = nullptr;
    [[nodiscard]] uint32_t getOnlineCapacity() const;

private:
    void clearHeader();
    void freeOwn();
    void releaseOnlineNodes();
    /// Makes the online node array hold what the primitive count needs.
    bool prepareOnline();
    void buildFull(const ZrAABB* boxes);
    void refit(const ZrAABB* boxes);
    bool mbOwnNodes = false;
    LinkedSource mOnlineSource;
    uint32_t mBuiltPrimitiveNum = 0; ///< primitives the online topology was built over
};
