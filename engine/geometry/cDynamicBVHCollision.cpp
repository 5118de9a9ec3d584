#include "engine/geometry/cDynamicBVHCollision.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

#include <cmath>
#include <cstddef>
#include <new>

ZR_DTI_DEFINE(cDynamicBVHCollision, ZrObject, 0)
ZR_DTI_DEFINE(cDynamicBVHCollision::Node, nCollision::cAllocaterIntermediate, 0)

namespace {

using Node = cDynamicBVHCollision::Node;
using P = ZrProperty;

constexpr float kBig = 3.4028235e38f;

ZrAABB unite(const ZrAABB& a, const ZrAABB& b) {
    ZrAABB r;
    r.minpos = ZrVector3(std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y),
                         std::fmin(a.minpos.z, b.minpos.z));
    r.maxpos = ZrVector3(std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y),
                         std::fmax(a.maxpos.z, b.maxpos.z));
    return r;
}

// All eight words, as the four-lane compare does.
bool sameBox(const ZrAABB& a, const ZrAABB& b) {
    return a.minpos.x == b.minpos.x && a.minpos.y == b.minpos.y && a.minpos.z == b.minpos.z &&
           a.minpos.w == b.minpos.w && a.maxpos.x == b.maxpos.x && a.maxpos.y == b.maxpos.y &&
           a.maxpos.z == b.maxpos.z && a.maxpos.w == b.maxpos.w;
}

bool contains(const ZrAABB& outer, const ZrAABB& inner) {
    return inner.minpos.x >= outer.minpos.x && inner.minpos.y >= outer.minpos.y &&
           inner.minpos.z >= outer.minpos.z && inner.maxpos.x <= outer.maxpos.x &&
           inner.maxpos.y <= outer.maxpos.y && inner.maxpos.z <= outer.maxpos.z;
}

// Manhattan distance between corner sums: twice the distance of the centres.
float distance(const ZrVector3& s, const ZrAABB& b) {
    return std::fabs(s.x - (b.minpos.x + b.maxpos.x)) + std::fabs(s.y - (b.minpos.y + b.maxpos.y)) +
           std::fabs(s.z - (b.minpos.z + b.maxpos.z));
}

// Visits every node of the subtree below `root`, children before their parent, without
// recursion (the tree is not balanced, so its depth is bounded only by its leaf count).
// `visit` may unlink or delete the node it is given: the walk has left it by then.
template <class F> void forEachChildFirst(Node* root, F visit) {
    if (!root) return;
    Node* cur = root;
    const Node* from = root->mpParent;
    while (cur) {
        if (from == cur->mpParent && !cur->isLeaf()) {
            from = cur;
            cur = cur->mpChild[0];
            continue;
        }
        if (!cur->isLeaf() && from == cur->mpChild[0]) {
            from = cur;
            cur = cur->mpChild[1];
            continue;
        }
        // A leaf reached from above, or an internal node back from child 1.
        Node* up = cur == root ? nullptr : cur->mpParent;
        from = cur;
        visit(cur);
        cur = up;
    }
}

// A heap node: the node class's allocator, 16-byte aligned.
Node* newHeapNode() {
    return new Node(); // the class allocator answers null when it refuses
}

} // namespace

// ---- node -----------------------------------------------------------------------------

cDynamicBVHCollision::Node::Node() : mAABB{ZrVector3(kBig, kBig, kBig), ZrVector3(-kBig, -kBig, -kBig)} {}

void cDynamicBVHCollision::Node::createProperty(ZrPropertyList* list) {
    nCollision::cAllocaterIntermediate::createProperty(list);
    list->addField("mpParent", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpParent);
    list->addField("mpChild", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpChild[0]);
    list->addField("mpChild", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpChild[1]);
    list->addField("mAABB", P::TYPE_AABB, 0, this, &mAABB);
}

void cDynamicBVHCollision::Node::setLeaf(const ZrAABB& box, void* user) {
    mAABB = box;
    mAABB.minpos.w = 0;
    mAABB.maxpos.w = 0;
    mpParent = nullptr;
    mpChild[0] = reinterpret_cast<Node*>(user);
    mpChild[1] = nullptr;
}

void cDynamicBVHCollision::Node::setBranch(Node* parent, Node* child0, Node* child1) {
    mAABB = unite(child0->mAABB, child1->mAABB);
    mpParent = parent;
    mpChild[0] = child0;
    mpChild[1] = child1;
}

// ---- tree -----------------------------------------------------------------------------

cDynamicBVHCollision::~cDynamicBVHCollision() {
    clear();
    deleteNoUseNode();
    freeReserved();
}

void cDynamicBVHCollision::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mpRoot", P::TYPE_CLASSREF, P::ATTR_REFERENCE | P::ATTR_NOSTORE, this, &mpRoot);
    list->addField("mLeafNum", P::TYPE_U32, P::ATTR_READONLY, this, &mLeafNum);
    list->addField("mUpdateBackNum", P::TYPE_S32, 0, this, &mUpdateBackNum);
    list->addField("mNoUseNodeArray", P::TYPE_CLASS, P::ATTR_NOSTORE, this, &mNoUseNodeArray);
    list->addField("mReservedNodeNoUseNum", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                   &mReservedNodeNoUseNum);
    list->addField("mReservedNodeNoUseMax", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                   &mReservedNodeNoUseMax);
}

bool cDynamicBVHCollision::isReserved(const Node* node) const {
    if (!mpReservedNodeArray || mReservedNodeNoUseMax == 0) return false;
    const auto p = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(mpReservedNodeArray);
    const auto last = reinterpret_cast<uintptr_t>(mpReservedNodeArray + (mReservedNodeNoUseMax - 1));
    return p >= first && p <= last;
}

Node* cDynamicBVHCollision::allocNode() {
    if (mReservedNodeNoUseNum > 0) return mpReservedNodeNoUseArray[--mReservedNodeNoUseNum];
    if (mNoUseNodeArray.mLength > 0) {
        Node* n = static_cast<Node*>(mNoUseNodeArray.mpArray[--mNoUseNodeArray.mLength]);
        mNoUseNodeArray.mpArray[mNoUseNodeArray.mLength] = nullptr;
        return n;
    }
    return newHeapNode();
}

void cDynamicBVHCollision::freeNode(Node* node) {
    if (!node) return;
    node->mpParent = nullptr;
    node->mpChild[0] = nullptr;
    node->mpChild[1] = nullptr;
    if (isReserved(node)) {
        mpReservedNodeNoUseArray[mReservedNodeNoUseNum++] = node;
        return;
    }
    // The pool grows by 16; a pool that cannot grow lets the node go.
    if (!mNoUseNodeArray.append(node)) delete node;
}

Node* cDynamicBVHCollision::insert(const ZrAABB& box, void* user) {
    Node* leaf = allocNode();
    if (!leaf) {
        ZrLog::print("cDynamicBVHCollision: no node for a new leaf\n");
        return nullptr;
    }
    leaf->setLeaf(box, user);
    if (!insertLeaf(mpRoot, leaf)) {
        freeNode(leaf);
        return nullptr;
    }
    return leaf;
}

bool cDynamicBVHCollision::insertLeaf(Node* start, Node* leaf) {
    if (!leaf) return false;
    if (!mpRoot) {
        mpRoot = leaf;
        leaf->mpParent = nullptr;
        ++mLeafNum;
        return true;
    }
    if (!start) start = mpRoot;
    const ZrVector3 s(leaf->mAABB.minpos.x + leaf->mAABB.maxpos.x, leaf->mAABB.minpos.y + leaf->mAABB.maxpos.y,
                      leaf->mAABB.minpos.z + leaf->mAABB.maxpos.z);
    Node* sibling = start;
    uint32_t taken = 0;
    if (Node* p = start->mpParent) taken = p->mpChild[0] == start ? 0 : 1;
    while (!sibling->isLeaf()) {
        // Ties go to child 0.
        taken = distance(s, sibling->mpChild[0]->mAABB) <= distance(s, sibling->mpChild[1]->mAABB) ? 0 : 1;
        sibling = sibling->mpChild[taken];
    }
    Node* branch = allocNode();
    if (!branch) {
        ZrLog::print("cDynamicBVHCollision: no node to take a leaf in\n");
        return false;
    }
    Node* parent = sibling->mpParent;
    branch->setBranch(parent, sibling, leaf);
    sibling->mpParent = branch;
    leaf->mpParent = branch;
    ++mLeafNum;
    if (!parent) {
        mpRoot = branch;
        return true;
    }
    parent->mpChild[taken] = branch;
    refit(parent);
    return true;
}

void cDynamicBVHCollision::refit(Node* node) {
    for (; node; node = node->mpParent) {
        const ZrAABB box = unite(node->mpChild[0]->mAABB, node->mpChild[1]->mAABB);
        if (sameBox(box, node->mAABB)) return;
        node->mAABB = box;
    }
}

void cDynamicBVHCollision::remove(Node* leaf) {
    removeLeaf(leaf, true);
}

void cDynamicBVHCollision::removeLeaf(Node* leaf, bool free) {
    if (!leaf || !mpRoot) return;
    if (mLeafNum) --mLeafNum;
    if (leaf == mpRoot) {
        mpRoot = nullptr;
        if (free) freeNode(leaf);
        return;
    }
    Node* parent = leaf->mpParent;
    Node* grand = parent->mpParent;
    Node* sibling = parent->mpChild[parent->mpChild[0] == leaf ? 1 : 0];
    if (!grand) {
        mpRoot = sibling;
        sibling->mpParent = nullptr;
    } else {
        grand->mpChild[grand->mpChild[0] == parent ? 0 : 1] = sibling;
        sibling->mpParent = grand;
    }
    freeNode(parent);
    if (grand) refit(grand);
    leaf->mpParent = nullptr;
    if (free) freeNode(leaf);
}

int cDynamicBVHCollision::update(const ZrAABB& box, Node* leaf, uint32_t mode) {
    if (!leaf) return 0;
    ZrAABB b = box;
    b.minpos.w = 0;
    b.maxpos.w = 0;
    if (sameBox(b, leaf->mAABB)) return 1;
    leaf->mAABB = b;
    switch (mode) {
    case UPDATE_REFIT:
        refit(leaf->mpParent);
        return 0;
    case UPDATE_LOCAL: {
        // Climb to the first ancestor whose box still holds its children.
        Node* below = leaf;
        Node* at = leaf->mpParent;
        while (at && !contains(at->mAABB, unite(at->mpChild[0]->mAABB, at->mpChild[1]->mAABB))) {
            below = at;
            at = at->mpParent;
        }
        if (at == leaf->mpParent) return 0;
        Node* start = at ? below->mpParent : nullptr;
        // The removal frees the leaf's parent: a start that is that parent moves to its own.
        if (start == leaf->mpParent) start = start->mpParent;
        removeLeaf(leaf, false);
        insertLeaf(start, leaf); // the node freed by the removal is taken back: cannot fail
        return 0;
    }
    case UPDATE_REINSERT:
        removeLeaf(leaf, false);
        insertLeaf(mpRoot, leaf);
        return 1;
    default:
        return 0;
    }
}

bool cDynamicBVHCollision::reserveNode(uint32_t count) {
    if (mReservedNodeNoUseNum != mReservedNodeNoUseMax) return false;
    // Every node of the earlier block is free: the block goes.
    freeReserved();
    if (count == 0) return true;
    const uint64_t bytes = uint64_t(count) * sizeof(Node);
    if (bytes > 0xFFFFFFFFu) {
        ZrLog::print("cDynamicBVHCollision: %u reserved nodes do not fit a block\n", count);
        return false;
    }
    void* block = ZrDTI::allocateClass(Node::DTI, static_cast<size_t>(bytes), alignof(Node));
    void* stack = ZrDTI::allocateClass(cDynamicBVHCollision::DTI, sizeof(Node*) * size_t(count));
    if (!block || !stack) {
        if (block) ZrDTI::freeClass(Node::DTI, block);
        if (stack) ZrDTI::freeClass(cDynamicBVHCollision::DTI, stack);
        ZrLog::print("cDynamicBVHCollision: no block of %u reserved nodes\n", count);
        return false;
    }
    mpReservedNodeArray = static_cast<Node*>(block);
    mpReservedNodeNoUseArray = static_cast<Node**>(stack);
    for (uint32_t i = 0; i < count; ++i) {
        ::new (static_cast<void*>(mpReservedNodeArray + i)) Node();
        mpReservedNodeNoUseArray[i] = mpReservedNodeArray + i;
    }
    mReservedNodeNoUseNum = mReservedNodeNoUseMax = count;
    return true;
}

void cDynamicBVHCollision::freeReserved() {
    if (mpReservedNodeArray) {
        for (uint32_t i = 0; i < mReservedNodeNoUseMax; ++i) mpReservedNodeArray[i].~Node();
        ZrDTI::freeClass(Node::DTI, mpReservedNodeArray);
    }
    if (mpReservedNodeNoUseArray) ZrDTI::freeClass(cDynamicBVHCollision::DTI, mpReservedNodeNoUseArray);
    mpReservedNodeArray = nullptr;
    mpReservedNodeNoUseArray = nullptr;
    mReservedNodeNoUseNum = mReservedNodeNoUseMax = 0;
}

void cDynamicBVHCollision::deleteSubTree(Node* node) {
    forEachChildFirst(node, [this](Node* n) {
        n->mpParent = nullptr;
        n->mpChild[0] = n->mpChild[1] = nullptr;
        // Reserved nodes go back to their stack, so the block can be reserved again.
        if (isReserved(n))
            mpReservedNodeNoUseArray[mReservedNodeNoUseNum++] = n;
        else
            delete n;
    });
}

void cDynamicBVHCollision::freeSubTree(Node* node) {
    forEachChildFirst(node, [this](Node* n) { freeNode(n); });
}

void cDynamicBVHCollision::clear() {
    deleteSubTree(mpRoot);
    mpRoot = nullptr;
    deleteNoUseNode();
    mLeafNum = 0;
}

void cDynamicBVHCollision::releaseAll() {
    freeSubTree(mpRoot);
    mpRoot = nullptr;
    mLeafNum = 0;
}

void cDynamicBVHCollision::deleteNoUseNode() {
    for (uint32_t i = 0; i < mNoUseNodeArray.mLength; ++i) {
        delete mNoUseNodeArray.mpArray[i];
        mNoUseNodeArray.mpArray[i] = nullptr;
    }
    mNoUseNodeArray.mLength = 0;
    mNoUseNodeArray.mAutoDelete = false;
    mNoUseNodeArray.clear(true);
}

void cDynamicBVHCollision::translate(const ZrVector3& offset) {
    forEachChildFirst(mpRoot, [&offset](Node* n) {
        ZrAABB& b = n->mAABB;
        b.minpos = ZrVector3(b.minpos.x + offset.x, b.minpos.y + offset.y, b.minpos.z + offset.z);
        b.maxpos = ZrVector3(b.maxpos.x + offset.x, b.maxpos.y + offset.y, b.maxpos.z + offset.z);
    });
}
