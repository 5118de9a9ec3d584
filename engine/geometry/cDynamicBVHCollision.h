#pragma once
// A dynamic bounding-volume tree of boxes: leaves hold one box and a user
// pointer each, inner nodes the box around their two children. Boxes are
// inserted, moved and removed one at a time while the tree is in use; a query
// with a geometry object calls back for every leaf whose box the object
// touches.
//
// Insertion walks down from the root towards the child whose box grows least
// in surface area, so nearby boxes end up under one parent; removal joins the
// leaf's sibling to its grandparent. Every change refits the boxes of the
// ancestors. Nodes are allocated one by one from the class allocator.
//
//   cDynamicBVHCollision tree;
//   cDynamicBVHCollision::Node* n = tree.insert(box, light);
//   tree.update(n, newBox, cDynamicBVHCollision::UPDATE_IF_MOVED);
//   tree.query(&sphere, ctx, &onHit, user, 0, -1);
//   tree.remove(n);
//
// Threads: no lock of its own; callers that change a tree from several
// threads serialise the changes. A query only reads.

#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrGeometry;

class cDynamicBVHCollision : public ZrObject {
    ZR_DTI_DECLARE(cDynamicBVHCollision)

    /// Update modes.
    enum UpdateMode : uint32_t {
        UPDATE_ALWAYS = 0,    ///< reinsert whatever the box
        UPDATE_IF_MOVED = 2,  ///< reinsert only when the box changed (x, y, z of both corners)
    };

    /// A node. Leaves have no children and carry the user pointer.
    struct Node {
        ZrAABB mBox;
        Node* mpParent = nullptr;
        Node* mpChild[2] = {nullptr, nullptr};
        void* mpUser = nullptr;
        [[nodiscard]] bool isLeaf() const { return mpChild[0] == nullptr; }
    };

    /// Called for each leaf a query touches with (query context, leaf's user pointer, user
    /// context); the query goes on while it answers 0.
    using Callback = uint32_t (*)(void* context, void* user, void* userContext);

    cDynamicBVHCollision() = default;
    ~cDynamicBVHCollision() override;
    cDynamicBVHCollision(const cDynamicBVHCollision&) = delete;
    cDynamicBVHCollision& operator=(const cDynamicBVHCollision&) = delete;

    /// A new leaf of `box` carrying `user`; null when no node could be allocated.
    [[nodiscard]] Node* insert(const ZrAABB& box, void* user);
    /// Moves leaf `node` to `box` (see `UpdateMode`); true when the tree changed.
    bool update(Node* node, const ZrAABB& box, uint32_t mode);
    /// Takes leaf `node` out of the tree and frees it. Null is ignored.
    void remove(Node* node);
    /// True when the tree holds a leaf.
    [[nodiscard]] bool hasRoot() const { return mpRoot != nullptr; }
    /// Frees every node.
    void clear();
    /// Calls `callback` for each leaf whose box `shape` touches (the box widened by the
    /// shape's convex margin), in tree order, until it answers non-zero. `mask` and
    /// `depthLimit` are kept for the callers' form: 0 and -1 visit every leaf. Returns the
    /// number of leaves reported.
    uint32_t query(const ZrGeometry* shape, void* context, Callback callback, void* userContext, uint32_t mask = 0,
                   int32_t depthLimit = -1) const;
    /// Adds `offset` (x, y, z) to both corners of every node's box.
    void translate(const ZrVector3& offset);

    [[nodiscard]] const Node* getRoot() const { return mpRoot; }
    [[nodiscard]] uint32_t getLeafNum() const { return mLeafNum; }

private:
    void insertLeaf(Node* leaf);
    void detachLeaf(Node* leaf);
    void refit(Node* node);
    static void freeSubtree(Node* node);

    Node* mpRoot = nullptr;
    uint32_t mLeafNum = 0;
};
