#include "engine/geometry/cDynamicBVHCollision.h"

#include "engine/geometry/object/ZrGeomConvex.h"
#include "engine/geometry/object/ZrGeometry.h"

#include <algorithm>
#include <new>

ZR_DTI_DEFINE(cDynamicBVHCollision, ZrObject, 0)

namespace {

ZrAABB unite(const ZrAABB& a, const ZrAABB& b) {
    ZrAABB r;
    r.minpos = ZrVector3(std::min(a.minpos.x, b.minpos.x), std::min(a.minpos.y, b.minpos.y),
                         std::min(a.minpos.z, b.minpos.z));
    r.maxpos = ZrVector3(std::max(a.maxpos.x, b.maxpos.x), std::max(a.maxpos.y, b.maxpos.y),
                         std::max(a.maxpos.z, b.maxpos.z));
    return r;
}

// Half the surface area: the cost the insertion descent minimises.
float halfArea(const ZrAABB& b) {
    const float x = b.maxpos.x - b.minpos.x, y = b.maxpos.y - b.minpos.y, z = b.maxpos.z - b.minpos.z;
    return x * y + y * z + z * x;
}

bool sameCorners(const ZrAABB& a, const ZrAABB& b) {
    return a.minpos.x == b.minpos.x && a.minpos.y == b.minpos.y && a.minpos.z == b.minpos.z &&
           a.maxpos.x == b.maxpos.x && a.maxpos.y == b.maxpos.y && a.maxpos.z == b.maxpos.z;
}

cDynamicBVHCollision::Node* newNode() {
    void* p = ZrDTI::allocateClass(cDynamicBVHCollision::DTI, sizeof(cDynamicBVHCollision::Node),
                                   alignof(cDynamicBVHCollision::Node));
    return p ? new (p) cDynamicBVHCollision::Node() : nullptr;
}

void freeNode(cDynamicBVHCollision::Node* n) {
    n->~Node();
    ZrDTI::freeClass(cDynamicBVHCollision::DTI, n);
}

} // namespace

cDynamicBVHCollision::~cDynamicBVHCollision() { clear(); }

cDynamicBVHCollision::Node* cDynamicBVHCollision::insert(const ZrAABB& box, void* user) {
    Node* leaf = newNode();
    if (!leaf) return nullptr;
    leaf->mBox = box;
    leaf->mpUser = user;
    insertLeaf(leaf);
    if (leaf->mpParent == nullptr && mpRoot != leaf) {
        // No inner node could be allocated: the leaf never entered the tree.
        freeNode(leaf);
        return nullptr;
    }
    ++mLeafNum;
    return leaf;
}

void cDynamicBVHCollision::insertLeaf(Node* leaf) {
    if (!mpRoot) {
        mpRoot = leaf;
        leaf->mpParent = nullptr;
        return;
    }
    // Walk down to the sibling whose box grows least by taking the leaf in.
    Node* sibling = mpRoot;
    while (!sibling->isLeaf()) {
        Node* a = sibling->mpChild[0];
        Node* b = sibling->mpChild[1];
        const float ca = halfArea(unite(a->mBox, leaf->mBox)) - halfArea(a->mBox);
        const float cb = halfArea(unite(b->mBox, leaf->mBox)) - halfArea(b->mBox);
        sibling = ca <= cb ? a : b;
    }
    Node* parent = newNode();
    if (!parent) return;
    Node* old = sibling->mpParent;
    parent->mpParent = old;
    parent->mpChild[0] = sibling;
    parent->mpChild[1] = leaf;
    parent->mBox = unite(sibling->mBox, leaf->mBox);
    sibling->mpParent = parent;
    leaf->mpParent = parent;
    if (!old) {
        mpRoot = parent;
    } else {
        old->mpChild[old->mpChild[0] == sibling ? 0 : 1] = parent;
        refit(old);
    }
}

void cDynamicBVHCollision::detachLeaf(Node* leaf) {
    if (leaf == mpRoot) {
        mpRoot = nullptr;
        return;
    }
    Node* parent = leaf->mpParent;
    Node* sibling = parent->mpChild[parent->mpChild[0] == leaf ? 1 : 0];
    Node* grand = parent->mpParent;
    sibling->mpParent = grand;
    if (!grand) {
        mpRoot = sibling;
    } else {
        grand->mpChild[grand->mpChild[0] == parent ? 0 : 1] = sibling;
        refit(grand);
    }
    freeNode(parent);
    leaf->mpParent = nullptr;
}

void cDynamicBVHCollision::refit(Node* node) {
    for (; node; node = node->mpParent) node->mBox = unite(node->mpChild[0]->mBox, node->mpChild[1]->mBox);
}

bool cDynamicBVHCollision::update(Node* node, const ZrAABB& box, uint32_t mode) {
    if (!node || !node->isLeaf()) return false;
    if (mode == UPDATE_IF_MOVED && sameCorners(node->mBox, box)) return false;
    detachLeaf(node);
    node->mBox = box;
    insertLeaf(node);
    if (node->mpParent == nullptr && mpRoot != node) {
        // The tree could not take it back (no inner node): the leaf is gone from it.
        freeNode(node);
        --mLeafNum;
    }
    return true;
}

void cDynamicBVHCollision::remove(Node* node) {
    if (!node || !node->isLeaf()) return;
    detachLeaf(node);
    freeNode(node);
    if (mLeafNum) --mLeafNum;
}

void cDynamicBVHCollision::freeSubtree(Node* node) {
    if (!node) return;
    freeSubtree(node->mpChild[0]);
    freeSubtree(node->mpChild[1]);
    freeNode(node);
}

void cDynamicBVHCollision::clear() {
    freeSubtree(mpRoot);
    mpRoot = nullptr;
    mLeafNum = 0;
}

uint32_t cDynamicBVHCollision::query(const ZrGeometry* shape, void* context, Callback callback, void* userContext,
                                     uint32_t mask, int32_t depthLimit) const {
    (void)mask;
    if (!shape || !callback || !mpRoot) return 0;
    const auto* convex = dynamic_cast<const ZrGeomConvex*>(shape);
    const float margin = convex ? convex->getMargin() : 0.0f;
    // An explicit stack: the tree is not balanced, so its depth is bounded only by the
    // number of leaves.
    struct Entry {
        const Node* mpNode;
        int32_t mDepth;
    };
    Entry stackLocal[64];
    Entry* stack = stackLocal;
    uint32_t capacity = 64;
    Entry* heap = nullptr;
    uint32_t top = 0, reported = 0;
    stack[top++] = {mpRoot, 0};
    while (top) {
        const Entry e = stack[--top];
        ZrAABB box = e.mpNode->mBox;
        box.minpos = ZrVector3(box.minpos.x - margin, box.minpos.y - margin, box.minpos.z - margin);
        box.maxpos = ZrVector3(box.maxpos.x + margin, box.maxpos.y + margin, box.maxpos.z + margin);
        if (!shape->isHit(box)) continue;
        if (e.mpNode->isLeaf()) {
            ++reported;
            if (callback(context, e.mpNode->mpUser, userContext) != 0) break;
            continue;
        }
        if (depthLimit >= 0 && e.mDepth >= depthLimit) continue;
        if (top + 2 > capacity) {
            auto* grown = new (std::nothrow) Entry[capacity * 2];
            if (!grown) break;
            std::copy(stack, stack + top, grown);
            delete[] heap;
            heap = grown;
            stack = grown;
            capacity *= 2;
        }
        // Child 1 pushed first so child 0 is visited first.
        stack[top++] = {e.mpNode->mpChild[1], e.mDepth + 1};
        stack[top++] = {e.mpNode->mpChild[0], e.mDepth + 1};
    }
    delete[] heap;
    return reported;
}

void cDynamicBVHCollision::translate(const ZrVector3& offset) {
    // The right child by recursion, the left one by the loop.
    struct Walk {
        static void run(Node* n, const ZrVector3& o) {
            while (n) {
                n->mBox.minpos = ZrVector3(n->mBox.minpos.x + o.x, n->mBox.minpos.y + o.y, n->mBox.minpos.z + o.z);
                n->mBox.maxpos = ZrVector3(n->mBox.maxpos.x + o.x, n->mBox.maxpos.y + o.y, n->mBox.maxpos.z + o.z);
                if (n->isLeaf()) return;
                run(n->mpChild[1], o);
                n = n->mpChild[0];
            }
        }
    };
    Walk::run(mpRoot, offset);
}
