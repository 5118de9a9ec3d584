#pragma once
// A dynamic bounding-volume tree of boxes: leaves hold one box and a user
// pointer each, internal nodes the box around their two children. Boxes are
// inserted, moved and removed one at a time while the tree is in use; a query
// with a geometry object calls back for every leaf whose box the object
// touches.
//
// Insertion walks down from a start node towards the child whose box centre
// is nearer (Manhattan distance of the corner sums; ties go to child 0) and
// pairs the leaf with the node it reaches under a new internal node; removal
// puts the leaf's sibling in its parent's place. Refits climb the ancestors
// and stop at the first box that does not change.
//
//   cDynamicBVHCollision tree;
//   cDynamicBVHCollision::Node* n = tree.insert(box, light);   // null: no node
//   tree.update(newBox, n, cDynamicBVHCollision::UPDATE_REINSERT);
//   tree.query(&sphere, owner, &onLeaf, user, false, -1);
//   tree.remove(n);
//
// Nodes come from a reserved block (`reserveNode`), then from the pooled
// heap nodes given back earlier, then from the node class's allocator; a
// node given back returns to the block's free stack when it lies in the
// block, else to the pool. Once warmed, changes allocate nothing. A failed
// allocation leaves the tree as it was (`insert` answers null).
//
// Queries (cDynamicBVHCollisionQuery.cpp) take a geometry by its kind: segment
// 2, ray 3, sphere 5, capsule 6, box 7, oriented box 8, vertical ray 21; any
// other kind answers 0 without a callback. The stack form walks with node
// stacks from one program-wide pool, one per thread slot and nesting level (3
// levels of 41 slots), so queries on many threads allocate nothing and share
// no scratch memory; the recursive form needs none. Slot 40, which unregistered
// threads share, and nesting past the third level walk on a stack of the
// calling thread's own.
//
// Threads: no lock of its own. Changes must not overlap queries of the same
// tree (the owners serialise them); queries may run on any number of threads.

#include "engine/core/ZrCollisionUtil.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrObject.h"
#include "engine/geometry/cAllocaterIntermediate.h"

#include <cstdint>

class ZrGeometry;

class cDynamicBVHCollision : public ZrObject {
    ZR_DTI_DECLARE(cDynamicBVHCollision)

    /// Update modes.
    enum UpdateMode : uint32_t {
        UPDATE_REFIT = 0,    ///< refit the ancestors
        UPDATE_LOCAL = 1,    ///< reinsert below the first ancestor that still holds the box
        UPDATE_REINSERT = 2, ///< reinsert from the root (what every caller uses)
    };
    /// Thread slots: 0-15 job workers, 16-23 delayed-job workers, 24-39 registered threads,
    /// 40 every other thread.
    static constexpr uint32_t THREAD_SLOT_NUM = 41;
    static constexpr uint32_t SHARED_SLOT = 40;
    static constexpr uint32_t NEST_LEVEL_NUM = 3;

    /// A node. A leaf has a null second child; its first child link is the user pointer.
    class Node : public nCollision::cAllocaterIntermediate {
        ZR_DTI_DECLARE(Node)

        Node();
        /// Children are not deleted here: the tree deletes its nodes without recursion.
        ~Node() override = default;
        /// "mpParent", "mpChild" (two entries), "mAABB".
        void createProperty(ZrPropertyList* list) override;

        [[nodiscard]] bool isLeaf() const { return mpChild[1] == nullptr; }
        /// The user pointer of a leaf.
        [[nodiscard]] void* getUser() const { return reinterpret_cast<void*>(mpChild[0]); }
        /// Box (fourth words 0), no parent, the user pointer, no second child.
        void setLeaf(const ZrAABB& box, void* user);
        /// The union of both children's boxes; parent and children as given.
        void setBranch(Node* parent, Node* child0, Node* child1);

        ZrAABB mAABB;
        Node* mpParent = nullptr;
        Node* mpChild[2] = {nullptr, nullptr};
    };

    /// Called on `owner` for each leaf a query reaches: (geometry, the leaf's user pointer,
    /// user data). The query answers the OR of the results; in first-hit mode a non-zero
    /// result ends it.
    using Callback = int (*)(void* owner, const ZrGeometry* geometry, void* user, void* userData);

    /// A growable stack of node pointers; its buffer comes from the node class's allocator.
    class cNodeStack {
    public:
        cNodeStack() = default;
        virtual ~cNodeStack() { release(); }
        cNodeStack(const cNodeStack&) = delete;
        cNodeStack& operator=(const cNodeStack&) = delete;
        /// Frees the buffer; count and capacity 0.
        virtual void release();
        /// False when a full stack cannot grow (capacity 2c + 2).
        [[nodiscard]] bool push(const Node* node);
        const Node* pop() { return mpItems[--mCount]; }

        uint32_t mCount = 0;
        uint32_t mCapacity = 0;
        const Node** mpItems = nullptr;
    };

    cDynamicBVHCollision() = default;
    /// Deletes every node it owns; the user pointers stay.
    ~cDynamicBVHCollision() override;
    cDynamicBVHCollision(const cDynamicBVHCollision&) = delete;
    cDynamicBVHCollision& operator=(const cDynamicBVHCollision&) = delete;

    /// "mpRoot", "mLeafNum", "mUpdateBackNum", "mNoUseNodeArray", "mReservedNodeNoUseNum",
    /// "mReservedNodeNoUseMax".
    void createProperty(ZrPropertyList* list) override;

    /// A new leaf of `box` carrying `user`; null (tree unchanged) when no node could be had.
    [[nodiscard]] Node* insert(const ZrAABB& box, void* user);
    /// Inserts `leaf` below `start` (the root when null). False, tree unchanged, when the
    /// internal node it needs could not be had.
    bool insertLeaf(Node* start, Node* leaf);
    /// `removeLeaf (leaf, true)`.
    void remove(Node* leaf);
    /// Takes the leaf out; gives it back to the pools when `free`. Null or an empty tree:
    /// nothing.
    void removeLeaf(Node* leaf, bool free);
    /// A new box for `leaf` by `mode`. Non-zero after an unchanged box and after a mode-2
    /// update; no further meaning.
    int update(const ZrAABB& box, Node* leaf, uint32_t mode);
    /// A block of `count` nodes used first. Refused (false) while any node of the current
    /// block is in use; the earlier block is freed. 0 drops the block.
    bool reserveNode(uint32_t count);
    /// Empties the tree: reserved nodes go back to their free stack, heap nodes and the
    /// pooled nodes are deleted. The reserved block stays usable.
    void clear();
    /// Gives every node of the tree back to the pools; the tree is empty. Leaf handles held
    /// by callers become invalid.
    void releaseAll();
    /// Deletes the pooled heap nodes and frees the pool's storage.
    void deleteNoUseNode();
    /// Adds `offset` (x, y, z) to both corners of every node's box.
    void translate(const ZrVector3& offset);
    /// True when the tree holds a leaf.
    [[nodiscard]] bool hasLeaf() const { return mpRoot != nullptr; }
    [[nodiscard]] bool hasRoot() const { return hasLeaf(); }

    /// The leaves whose boxes the geometry touches, on a node stack of the thread slot
    /// (-1: the calling thread's). See Callback for the answer.
    int query(const ZrGeometry* geometry, void* owner, Callback callback, void* userData, bool firstHit,
              int32_t threadSlot) const;
    /// As `query` on the job workers' slots (0-15); on every other slot the recursive form.
    int queryJob(const ZrGeometry* geometry, void* owner, Callback callback, void* userData, bool firstHit,
                 int32_t threadSlot) const;
    /// The recursive walk: child 0 before child 1.
    int queryRecursive(const ZrGeometry* geometry, void* owner, Callback callback, void* userData,
                       bool firstHit) const;

    /// The program-wide node-stack pool: made once (nothing when it exists), buffers freed,
    /// destroyed. Without a pool every thread walks on stacks of its own.
    static void createNodeStackPool();
    static void releaseNodeStackPool();
    static void destroyNodeStackPool();
    [[nodiscard]] static bool hasNodeStackPool();
    /// Where the stack forms learn the calling thread's slot; without one every thread is
    /// in slot 40. The collision system installs its own.
    using ThreadSlotFunc = uint32_t (*)();
    static void setThreadSlotFunc(ThreadSlotFunc func);

    [[nodiscard]] const Node* getRoot() const { return mpRoot; }
    [[nodiscard]] uint32_t getLeafNum() const { return mLeafNum; }
    [[nodiscard]] uint32_t getReservedFreeNum() const { return mReservedNodeNoUseNum; }
    [[nodiscard]] uint32_t getReservedNum() const { return mReservedNodeNoUseMax; }
    [[nodiscard]] uint32_t getPooledNum() const { return mNoUseNodeArray.mLength; }

private:
    Node* allocNode();
    void freeNode(Node* node);
    /// True when `node` lies in the reserved block.
    bool isReserved(const Node* node) const;
    /// Refits from `node` upward; stops at the first unchanged box.
    static void refit(Node* node);
    /// Unlinks every node of the subtree; reserved ones go back to their stack, heap ones
    /// are deleted.
    void deleteSubTree(Node* node);
    void freeSubTree(Node* node);
    void freeReserved();

    Node* mpRoot = nullptr;
    int32_t mUpdateBackNum = -1;
    uint32_t mLeafNum = 0;
    Node* mpReservedNodeArray = nullptr;
    Node** mpReservedNodeNoUseArray = nullptr;
    uint32_t mReservedNodeNoUseNum = 0;
    uint32_t mReservedNodeNoUseMax = 0;
    ZrCollisionUtil::ZrArrayEx mNoUseNodeArray; ///< pooled heap nodes (not owning while the tree lives)
};
