// The queries of the dynamic tree: the recursive walk and the stack walk with
// the program-wide pool of node stacks (one per thread slot and nesting level).
#include "engine/core/ZrLog.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/cDynamicBVHCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

using Node = cDynamicBVHCollision::Node;
using Stack = cDynamicBVHCollision::cNodeStack;
constexpr uint32_t kSlots = cDynamicBVHCollision::THREAD_SLOT_NUM;
constexpr uint32_t kLevels = cDynamicBVHCollision::NEST_LEVEL_NUM;

// The query value and the node test of one geometry kind.
struct Probe {
    uint32_t mKind = 0;
    const ZrGeometry* mpGeometry = nullptr; ///< what the callback receives
    ZrLineSegment mSegment;
    ZrRay mRay;
    ZrSphere mSphere;
    ZrCapsule mCapsule;
    ZrOBB mOBB;
    ZrRayY mRayY;
    ZrGeomAABB mBox; ///< the box query's copy, fourth words 0

    bool test(const ZrAABB& b) const {
        switch (mKind) {
        case ZrGeometry::KIND_SEGMENT:
            return ZrCollision::isHitAABBSegment(b, mSegment);
        case ZrGeometry::KIND_RAY:
            return ZrCollision::isHitAABBRay(b, mRay);
        case ZrGeometry::KIND_SPHERE:
            return ZrCollision::isHitAABBSphere(b, mSphere);
        case ZrGeometry::KIND_CAPSULE:
            return ZrCollision::isHitCapsuleAABB(mCapsule, b);
        case ZrGeometry::KIND_AABB: {
            const ZrAABB& q = mBox.mAABB;
            return !(q.maxpos.x < b.minpos.x || q.maxpos.y < b.minpos.y || q.maxpos.z < b.minpos.z ||
                     b.maxpos.x < q.minpos.x || b.maxpos.y < q.minpos.y || b.maxpos.z < q.minpos.z);
        }
        case ZrGeometry::KIND_OBB:
            return ZrCollision::isHitOBBAABB(mOBB, b);
        case ZrGeometry::KIND_RAY_Y: {
            const ZrRayY& r = mRayY;
            if (!(b.minpos.x <= r.x && r.x <= b.maxpos.x && b.minpos.z <= r.z && r.z <= b.maxpos.z)) return false;
            // Unbounded along its direction; a length of 0 points up.
            return r.dy < 0 ? b.minpos.y <= r.y : r.y <= b.maxpos.y;
        }
        default:
            return false;
        }
    }
};

// The geometry as its class, when the object is of it (a kind word alone is not trusted).
template <class T> const T* as(const ZrGeometry* g) {
    return g->getDTI()->isKindOf(&T::DTI) ? static_cast<const T*>(g) : nullptr;
}

// False for the kinds no query answers.
bool makeProbe(const ZrGeometry* g, Probe* p) {
    if (!g) return false;
    p->mKind = g->mType;
    p->mpGeometry = g;
    switch (g->mType) {
    case ZrGeometry::KIND_SEGMENT:
        if (const auto* v = as<ZrGeomLineSegment>(g)) return p->mSegment = v->mLineSegment, true;
        return false;
    case ZrGeometry::KIND_RAY:
        if (const auto* v = as<ZrGeomRay>(g)) return p->mRay = v->mRay, true;
        return false;
    case ZrGeometry::KIND_SPHERE:
        if (const auto* v = as<ZrGeomSphere>(g)) return p->mSphere = v->mSphere, true;
        return false;
    case ZrGeometry::KIND_CAPSULE:
        if (const auto* v = as<ZrGeomCapsule>(g)) return p->mCapsule = v->mCapsule, true;
        return false;
    case ZrGeometry::KIND_AABB:
        if (const auto* v = as<ZrGeomAABB>(g)) {
            p->mBox.mAABB = v->mAABB;
            p->mBox.mAABB.minpos.w = 0;
            p->mBox.mAABB.maxpos.w = 0;
            p->mpGeometry = &p->mBox;
            return true;
        }
        return false;
    case ZrGeometry::KIND_OBB:
        if (const auto* v = as<ZrGeomOBB>(g)) return p->mOBB = v->mOBB, true;
        return false;
    case ZrGeometry::KIND_RAY_Y:
        if (const auto* v = as<ZrGeomRayY>(g)) return p->mRayY = v->mRayY, true;
        return false;
    default:
        return false;
    }
}

struct Visit {
    const Probe* mpProbe;
    void* mpOwner;
    cDynamicBVHCollision::Callback mCallback;
    void* mpUserData;
    bool mbFirstHit;
};

int visitRecursive(const Visit& v, const Node* node) {
    if (!node || !v.mpProbe->test(node->mAABB)) return 0;
    if (node->isLeaf()) return v.mCallback(v.mpOwner, v.mpProbe->mpGeometry, node->getUser(), v.mpUserData);
    const int a = visitRecursive(v, node->mpChild[0]);
    if (v.mbFirstHit && a != 0) return a;
    const int b = visitRecursive(v, node->mpChild[1]);
    return v.mbFirstHit ? b : (a | b);
}

// The walk on an explicit stack; the caller has tested the root.
int walk(const Visit& v, const Node* root, Stack* stack) {
    int answer = 0;
    stack->mCount = 0;
    if (!stack->push(root)) return visitRecursive(v, root);
    while (stack->mCount) {
        const Node* n = stack->pop();
        if (n->isLeaf()) {
            const int r = v.mCallback(v.mpOwner, v.mpProbe->mpGeometry, n->getUser(), v.mpUserData);
            answer |= r;
            if (v.mbFirstHit && r != 0) break;
            continue;
        }
        // Child 0 is pushed first, so child 1 is visited first.
        for (const Node* c : {n->mpChild[0], n->mpChild[1]}) {
            if (!c || !v.mpProbe->test(c->mAABB)) continue;
            if (!stack->push(c)) {
                // A stack that cannot grow: the subtree is walked without it.
                const int r = visitRecursive(v, c);
                answer |= r;
                if (v.mbFirstHit && r != 0) {
                    stack->mCount = 0;
                    return answer;
                }
            }
        }
    }
    stack->mCount = 0;
    return answer;
}

// ---- the pool -------------------------------------------------------------------------

struct Pool {
    Stack mStacks[kLevels * kSlots];
    std::atomic<uint32_t> mNest[kSlots];
};

std::atomic<Pool*> gPool{nullptr};
std::atomic<cDynamicBVHCollision::ThreadSlotFunc> gSlotFunc{nullptr};

// Slot 40 is shared by every unregistered thread: each of them walks on stacks of its own.
thread_local Stack tSharedStacks[kLevels + 1];
thread_local uint32_t tSharedNest = 0;

uint32_t currentSlot(int32_t threadSlot) {
    if (threadSlot >= 0) return static_cast<uint32_t>(threadSlot) < kSlots ? static_cast<uint32_t>(threadSlot)
                                                                            : cDynamicBVHCollision::SHARED_SLOT;
    const cDynamicBVHCollision::ThreadSlotFunc f = gSlotFunc.load(std::memory_order_acquire);
    const uint32_t slot = f ? f() : cDynamicBVHCollision::SHARED_SLOT;
    return slot < kSlots ? slot : cDynamicBVHCollision::SHARED_SLOT;
}

int stackQuery(const Visit& v, const Node* root, uint32_t slot) {
    Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool || slot == cDynamicBVHCollision::SHARED_SLOT) {
        // A nesting deeper than the thread's own stacks walks recursively.
        if (tSharedNest >= kLevels + 1) return visitRecursive(v, root);
        Stack* s = &tSharedStacks[tSharedNest++];
        const int answer = walk(v, root, s);
        --tSharedNest;
        return answer;
    }
    const uint32_t level = pool->mNest[slot].load(std::memory_order_relaxed);
    if (level >= kLevels) return visitRecursive(v, root); // a fourth nested query
    pool->mNest[slot].store(level + 1, std::memory_order_relaxed);
    const int answer = walk(v, root, &pool->mStacks[level * kSlots + slot]);
    pool->mNest[slot].store(level, std::memory_order_relaxed);
    return answer;
}

} // namespace

void cDynamicBVHCollision::cNodeStack::release() {
    if (mpItems) ZrDTI::freeClass(Node::DTI, mpItems);
    mpItems = nullptr;
    mCount = mCapacity = 0;
}

bool cDynamicBVHCollision::cNodeStack::push(const Node* node) {
    if (mCount == mCapacity) {
        if (mCapacity > 0x3FFFFFFFu) return false;
        const uint32_t capacity = mCapacity * 2 + 2;
        auto* items = static_cast<const Node**>(ZrDTI::allocateClass(Node::DTI, sizeof(Node*) * size_t(capacity)));
        if (!items) return false;
        if (mCount) std::memcpy(items, mpItems, sizeof(Node*) * size_t(mCount));
        if (mpItems) ZrDTI::freeClass(Node::DTI, mpItems);
        mpItems = items;
        mCapacity = capacity;
    }
    mpItems[mCount++] = node;
    return true;
}

int cDynamicBVHCollision::queryRecursive(const ZrGeometry* geometry, void* owner, Callback callback,
                                         void* userData, bool firstHit) const {
    Probe probe;
    if (!callback || !mpRoot || !makeProbe(geometry, &probe)) return 0;
    return visitRecursive(Visit{&probe, owner, callback, userData, firstHit}, mpRoot);
}

int cDynamicBVHCollision::query(const ZrGeometry* geometry, void* owner, Callback callback, void* userData,
                                bool firstHit, int32_t threadSlot) const {
    Probe probe;
    if (!callback || !mpRoot || !makeProbe(geometry, &probe) || !probe.test(mpRoot->mAABB)) return 0;
    return stackQuery(Visit{&probe, owner, callback, userData, firstHit}, mpRoot, currentSlot(threadSlot));
}

int cDynamicBVHCollision::queryJob(const ZrGeometry* geometry, void* owner, Callback callback, void* userData,
                                   bool firstHit, int32_t threadSlot) const {
    Probe probe;
    if (!callback || !mpRoot || !makeProbe(geometry, &probe) || !probe.test(mpRoot->mAABB)) return 0;
    const Visit v{&probe, owner, callback, userData, firstHit};
    const uint32_t slot = currentSlot(threadSlot);
    if (slot >= 16) return visitRecursive(v, mpRoot);
    return stackQuery(v, mpRoot, slot);
}

void cDynamicBVHCollision::createNodeStackPool() {
    if (gPool.load(std::memory_order_acquire)) return;
    Pool* pool = new (std::nothrow) Pool();
    if (!pool) {
        ZrLog::print("cDynamicBVHCollision: no node-stack pool; queries walk recursively\n");
        return;
    }
    for (auto& n : pool->mNest) n.store(0, std::memory_order_relaxed);
    Pool* expected = nullptr;
    if (!gPool.compare_exchange_strong(expected, pool)) delete pool;
}

void cDynamicBVHCollision::releaseNodeStackPool() {
    if (Pool* pool = gPool.load(std::memory_order_acquire))
        for (Stack& s : pool->mStacks) s.release();
}

void cDynamicBVHCollision::destroyNodeStackPool() {
    delete gPool.exchange(nullptr);
}

bool cDynamicBVHCollision::hasNodeStackPool() {
    return gPool.load(std::memory_order_acquire) != nullptr;
}

void cDynamicBVHCollision::setThreadSlotFunc(ThreadSlotFunc func) {
    gSlotFunc.store(func, std::memory_order_release);
}
