#include "engine/collision/sCollisionCollider.h"

#include "engine/app/sMain.h"
#include "engine/collision/cGeometryExpansion.h"
#include "engine/core/ZrLog.h"
#include "engine/geometry/cDynamicBVHCollision.h"

#include <algorithm>
#include <atomic>
#include <mutex>

ZR_DTI_DEFINE(sCollision::Node, nCollision::cCollisionNodeObject, 0)
ZR_DTI_DEFINE(sCollision::ActiveNodeInfo, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::ColliderActiveNodeInfo, sCollision::ActiveNodeInfo, 0)
ZR_DTI_DEFINE(sCollision::ColliderPassiveNodeInfo, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::NodeList, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::Collider, ZrObject, 0)

namespace {

using Node = sCollision::Node;
using NodeList = sCollision::NodeList;
using ActiveNodeInfo = sCollision::ActiveNodeInfo;
using nCollision::cCollisionNodeGroup;
using nCollision::cCollisionNodeObject;

std::atomic<uint64_t> gNodeSerial{1};

// Threads of slot 40 share its rows: they append one at a time.
ZrCriticalSection gSharedSlotLock;

constexpr uint32_t kJobPrepare = sMain::JOB_CALL_ARG;   // kind 2
constexpr uint32_t kJobTest = sMain::JOB_CALL_ARG_ALT;  // kind 4

sMain* jobSystem() {
    sMain* m = sMain::getInstance();
    return m && m->getJobThreadNum() > 1 ? m : nullptr;
}

// Queues a job; a full table runs it at once (it belongs to the same wave either way).
template <auto Method> void addJob(sMain* m, NodeList* list, uintptr_t arg) {
    if (m->addJob(list, sMain::method<Method>(), arg) < 0) (list->*Method)(arg);
}

uint64_t passCounter() {
    sCollision* sys = sCollision::getInstance();
    return sys ? sys->getPassCounter() : 0;
}

template <class T> void growRow(std::vector<T>& row) {
    if (row.size() == row.capacity()) row.reserve(row.size() + 16);
}

// checkHit's hooks: the context is the active record.
bool nodeFilterHook(void* context, cCollisionNodeObject* self, cCollisionNodeObject* other, void*) {
    auto* r = static_cast<ActiveNodeInfo*>(context);
    return r->mNodeFilter(r->mpOwner, static_cast<Node*>(self), static_cast<Node*>(other), r->mUserValue);
}
bool geometryFilterHook(void* context, cCollisionNodeObject* self, cCollisionNodeObject* other, uint32_t i,
                        uint32_t j, void*) {
    auto* r = static_cast<ActiveNodeInfo*>(context);
    return r->mGeometryFilter(r->mpOwner, static_cast<Node*>(self), static_cast<Node*>(other), i, j,
                                             r->mUserValue);
}
void hitHook(void* context, cCollisionNodeObject* self, cCollisionNodeObject* other, uint32_t i, uint32_t j,
             ZrCollision::Contact* contact, void*) {
    auto* r = static_cast<ActiveNodeInfo*>(context);
    auto* active = static_cast<Node*>(self);
    auto* passive = static_cast<Node*>(other);
    // A penetration reads as a positive distance to both receivers.
    contact->dist = -contact->dist;
    if (r->mpOwner && r->mCallback)
        r->mCallback(r->mpOwner, Node::KIND_HIT, active, passive, contact, r->mUserValue, 0, i, j, 0);
    passive->notifyHit(Node::KIND_HIT_PASSIVE, active, r->mUserValue, contact, 0, j, i, 0);
}

} // namespace

// ---- node -------------------------------------------------------------------------------

sCollision::Node::Node(ZrGeometry* geometry, uint32_t userA, uint32_t userB, ZrObject* owned)
    : mSerial(gNodeSerial.fetch_add(1, std::memory_order_relaxed)) {
    if (sCollision* sys = sCollision::getInstance())
        if (Collider* c = sys->getCollider()) c->revive(this);
    if (geometry) registGeometry(geometry, userA, userB, owned, true, owned != nullptr);
    Group = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
}

sCollision::Node::~Node() {
    sCollision* sys = sCollision::getInstance();
    if (!sys) return;
    const uint64_t now = sys->getPassCounter();
    const uint64_t a = mActiveStamp.load(std::memory_order_relaxed);
    const uint64_t p = mPassiveStamp.load(std::memory_order_relaxed);
    const bool active = a != NO_STAMP && a == now;
    const bool passive = p != NO_STAMP && p == now;
    if (active || passive) {
        ZrLog::print("Colliderに登録されたNodeクラスがCollider開始前に削除されました。\nこの現象はゲームのストップを併発します。\n"
                     "Colliderに登録したNodeをオブジェクト当たり実行前に削除しないでください。\n"
                     "Nodeクラスアドレス：0x%08x\n衝突Obj登録       ：%s\n被衝突Obj登録     ：%s\n",
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), active ? "true" : "false",
                     passive ? "true" : "false");
    }
    // Registered this frame: the rows may still name the node.
    if ((a != NO_STAMP || p != NO_STAMP) && sys->getCollider()) sys->getCollider()->withdraw(this);
}

void sCollision::Node::copy(const ZrObject* other) {
    if (!other || other == this || !other->getDTI()->isKindOf(&Node::DTI)) return;
    cCollisionNodeObject::copy(other);
    mpHitCallback = static_cast<const Node*>(other)->mpHitCallback;
}

void sCollision::Node::notifyHit(uint32_t kind, Node* other, uint32_t userValue, ZrCollision::Contact* contact,
                                 uint32_t reserved, uint32_t index, uint32_t otherIndex, uint32_t reserved2) {
    if (Owner && mpHitCallback)
        mpHitCallback(Owner, kind, this, other, contact, userValue, reserved, index, otherIndex, reserved2);
}

// ---- node list --------------------------------------------------------------------------

sCollision::NodeList::~NodeList() {
    releaseWork();
}

void sCollision::NodeList::addPassive(Node* node) {
    const uint32_t slot = sCollision::getThreadIndex();
    std::unique_lock<ZrCriticalSection> shared;
    if (slot == SHARED_SLOT) shared = std::unique_lock<ZrCriticalSection>(gSharedSlotLock);
    auto& row = mPassive[slot];
    growRow(row);
    row.push_back({node, node->mSerial});
    node->clearMark();
    node->mPassiveStamp.store(passCounter(), std::memory_order_relaxed);
}

void sCollision::NodeList::addActive(Node* node, ZrObject* owner, ColliderCallback callback,
                                     ColliderNodeFilter nodeFilter, ColliderGeometryFilter geometryFilter,
                                     uint32_t userValue, uint32_t testKind) {
    const uint32_t slot = sCollision::getThreadIndex();
    std::unique_lock<ZrCriticalSection> shared;
    if (slot == SHARED_SLOT) shared = std::unique_lock<ZrCriticalSection>(gSharedSlotLock);
    ActiveNodeInfo* r = nullptr;
    if (!mFree[slot].empty()) {
        r = mFree[slot].back();
        mFree[slot].pop_back();
    } else {
        r = new ActiveNodeInfo();
        if (!r) return; // the registration is not recorded
    }
    r->mpNode = node;
    r->mpOwner = owner;
    r->mCallback = callback;
    r->mNodeFilter = nodeFilter;
    r->mGeometryFilter = geometryFilter;
    r->mUserValue = userValue;
    r->mTestKind = testKind;
    r->mSerial = node->mSerial;
    growRow(mActive[slot]);
    mActive[slot].push_back(r);
    node->clearMark();
    node->mActiveStamp.store(passCounter(), std::memory_order_relaxed);
}

void sCollision::NodeList::reserve(uint32_t passiveCapacity, uint32_t activeCapacity) {
    for (uint32_t s = 0; s < THREAD_MAX; ++s) {
        if (mPassive[s].capacity() < passiveCapacity) mPassive[s].reserve(passiveCapacity);
        if (mActive[s].capacity() < activeCapacity) mActive[s].reserve(activeCapacity);
    }
}

void sCollision::NodeList::reset() {
    for (uint32_t s = 0; s < THREAD_MAX; ++s) {
        mPassive[s].clear();
        mFree[s].insert(mFree[s].end(), mActive[s].begin(), mActive[s].end());
        mActive[s].clear();
    }
}

void sCollision::NodeList::purge(const std::unordered_set<const void*>& dead) {
    // A dead address is never read; a live one may hold a newer node than the registered one.
    auto gone = [&dead](const Node* n, uint64_t serial) { return dead.count(n) != 0 || n->mSerial != serial; };
    for (uint32_t s = 0; s < THREAD_MAX; ++s) {
        auto& passive = mPassive[s];
        passive.erase(std::remove_if(passive.begin(), passive.end(),
                                     [&](const PassiveEntry& e) { return gone(e.mpNode, e.mSerial); }),
                      passive.end());
        auto& active = mActive[s];
        for (size_t i = 0; i < active.size();) {
            if (gone(active[i]->mpNode, active[i]->mSerial)) {
                mFree[s].push_back(active[i]);
                active.erase(active.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
}

void sCollision::NodeList::preparePassiveRow(uint32_t slot) {
    for (const PassiveEntry& e : mPassive[slot]) {
        e.mpNode->notifyOwner();
        if (e.mpNode->claimPrepare()) e.mpNode->recomputeAABB();
    }
}

void sCollision::NodeList::prepareActiveRow(uint32_t slot) {
    for (ActiveNodeInfo* r : mActive[slot]) {
        const bool unmarked = r->mpNode->tryMark(false);
        r->mpNode->notifyOwner();
        if (unmarked && r->mpNode->claimPrepare()) r->mpNode->recomputeAABB();
    }
}

void sCollision::NodeList::countTotals() {
    uint32_t passive = 0, active = 0;
    for (uint32_t s = 0; s < THREAD_MAX; ++s) {
        passive += static_cast<uint32_t>(mPassive[s].size());
        active += static_cast<uint32_t>(mActive[s].size());
    }
    mPassiveTotal = passive;
    mActiveTotal = active;
}

void sCollision::NodeList::buildGroups() {
    mFreeGroups.insert(mFreeGroups.end(), mGroups.begin(), mGroups.end());
    mGroups.clear();
    cCollisionNodeGroup* current = nullptr;
    auto take = [this]() -> cCollisionNodeGroup* {
        cCollisionNodeGroup* g = nullptr;
        if (!mFreeGroups.empty()) {
            g = mFreeGroups.back();
            mFreeGroups.pop_back();
            g->reset();
        } else {
            g = new cCollisionNodeGroup();
            if (!g) return nullptr;
        }
        mGroups.push_back(g);
        return g;
    };
    for (uint32_t s = 0; s < THREAD_MAX; ++s) {
        for (const PassiveEntry& e : mPassive[s]) {
            if (!current && !(current = take())) return; // no group: the rest stays unrecorded
            if (current->addNode(e.mpNode)) continue;
            if (!(current = take()) || !current->addNode(e.mpNode)) return;
        }
    }
}

void sCollision::NodeList::prepare() {
    for (uint32_t s = 0; s < THREAD_MAX; ++s) preparePassiveRow(s);
    countTotals();
    buildGroups();
    for (uint32_t s = 0; s < THREAD_MAX; ++s) prepareActiveRow(s);
}

bool sCollision::NodeList::checkPair(ActiveNodeInfo* r, Node* passive) {
    if (passive->getEntryNum() == 0 || !passive->isEnable() || passive == r->mpNode) return false;
    cCollisionNodeObject::CheckResult result;
    r->mpNode->checkHit(&result, passive, r->mTestKind, r, &hitHook,
                        r->mpOwner && r->mNodeFilter ? &nodeFilterHook : nullptr,
                        r->mpOwner && r->mGeometryFilter ? &geometryFilterHook : nullptr, nullptr);
    return result.mHit != 0;
}

void sCollision::NodeList::checkActive(ActiveNodeInfo* r) {
    Node* node = r->mpNode;
    if (node->getEntryNum() == 0) return;
    bool any = false;
    for (cCollisionNodeGroup* g : mGroups) {
        if (!nCollision::isOverlap(g->mAreaAABB, node->mBoundingAABB)) continue;
        for (uint32_t i = 0; i < g->getNodeNum(); ++i) {
            auto* passive = static_cast<Node*>(g->getNode(i));
            if (!checkPair(r, passive)) continue;
            any = true;
            if (r->mpOwner && r->mCallback)
                r->mCallback(r->mpOwner, Node::KIND_NODE_HIT, node, passive, nullptr, r->mUserValue, 0, 0, 0, 0);
        }
    }
    if (any && r->mpOwner && r->mCallback)
        r->mCallback(r->mpOwner, Node::KIND_ACTIVE_HIT, node, nullptr, nullptr, r->mUserValue, 0, 0, 0, 0);
}

void sCollision::NodeList::notifyEnd(bool) {
    // Jobs would gain nothing here: each record is one call.
    for (uint32_t s = 0; s < THREAD_MAX; ++s)
        for (ActiveNodeInfo* r : mActive[s])
            if (r->mpOwner && r->mCallback)
                r->mCallback(r->mpOwner, Node::KIND_PASS_END, r->mpNode, nullptr, nullptr, r->mUserValue, 0, 0, 0,
                                            0);
}

void sCollision::NodeList::releaseWork() {
    for (uint32_t s = 0; s < THREAD_MAX; ++s) {
        for (ActiveNodeInfo* r : mActive[s]) delete r;
        for (ActiveNodeInfo* r : mFree[s]) delete r;
        std::vector<PassiveEntry>().swap(mPassive[s]);
        std::vector<ActiveNodeInfo*>().swap(mActive[s]);
        std::vector<ActiveNodeInfo*>().swap(mFree[s]);
    }
    for (cCollisionNodeGroup* g : mGroups) delete g;
    for (cCollisionNodeGroup* g : mFreeGroups) delete g;
    std::vector<cCollisionNodeGroup*>().swap(mGroups);
    std::vector<cCollisionNodeGroup*>().swap(mFreeGroups);
    mPassiveTotal = mActiveTotal = 0;
}

// ---- collider ---------------------------------------------------------------------------

sCollision::Collider::~Collider() {
    for (auto& layer : mLayers)
        for (NodeList* list : layer) delete list;
}

void sCollision::Collider::setup(uint32_t count) {
    for (auto& layer : mLayers)
        for (NodeList* list : layer) delete list;
    mLayers.clear();
    mLayers.resize(std::min(count, LAYER_MAX));
    setNodeListNum(mNodeListNum);
    const bool parallel = jobSystem() != nullptr;
    mbParallelPrepare = parallel ? 1 : 0;
    mbParallelTest = parallel ? 1 : 0;
    mbParallelEnd = 0;
}

void sCollision::Collider::setNodeListNum(uint32_t count) {
    mNodeListNum = count;
    for (auto& layer : mLayers) {
        while (layer.size() > count) {
            delete layer.back();
            layer.pop_back();
        }
        while (layer.size() < count) {
            NodeList* list = new NodeList();
            if (!list) break;
            list->mIndex = static_cast<uint32_t>(layer.size());
            list->mPassiveCapacity = mPassiveCapacity;
            list->mActiveCapacity = mActiveCapacity;
            list->reserve(mPassiveCapacity, mActiveCapacity);
            layer.push_back(list);
        }
    }
}

void sCollision::Collider::reserveNodeLists(uint32_t layerMask, uint32_t passiveCapacity, uint32_t activeCapacity) {
    for (uint32_t i = 0; i < mLayers.size(); ++i)
        if (layerMask & (1u << i))
            for (NodeList* list : mLayers[i]) list->reserve(passiveCapacity, activeCapacity);
}

sCollision::NodeList* sCollision::Collider::getNodeList(uint32_t layer, uint32_t passSlot) const {
    if (layer >= mLayers.size() || passSlot >= mLayers[layer].size()) return nullptr;
    return mLayers[layer][passSlot];
}

void sCollision::Collider::registPassiveNode(Node* node, uint32_t layerMask) {
    if (mbDisabled || !node) return;
    // The node lists exist from `beginFrame` on; a pass slot beyond them is dropped.
    for (uint32_t i = 0; i < mLayers.size(); ++i)
        if (layerMask & (1u << (i % 32)))
            if (NodeList* list = getNodeList(i, mPassIndex)) list->addPassive(node);
}

void sCollision::Collider::registActiveNode(Node* node, uint32_t layerMask, ZrObject* owner,
                                            ColliderCallback callback, ColliderNodeFilter nodeFilter,
                                            ColliderGeometryFilter geometryFilter, uint32_t userValue,
                                            uint32_t testKind) {
    if (mbDisabled || !node) return;
    for (uint32_t i = 0; i < mLayers.size(); ++i)
        if (layerMask & (1u << (i % 32)))
            if (NodeList* list = getNodeList(i, mPassIndex))
                list->addActive(node, owner, callback, nodeFilter, geometryFilter, userValue, testKind);
}

void sCollision::Collider::checkNode(Node* node, uint32_t layerMask, uint32_t passSlot, ZrObject* owner,
                                     ColliderCallback callback, ColliderNodeFilter nodeFilter,
                                     ColliderGeometryFilter geometryFilter, uint32_t userValue, uint32_t testKind) {
    if (mbDisabled || !node || passSlot >= mPassIndex) return;
    for (uint32_t i = 0; i < mLayers.size(); ++i) {
        if (!(layerMask & (1u << (i % 32)))) continue;
        NodeList* list = getNodeList(i, passSlot);
        if (!list) continue;
        ActiveNodeInfo record;
        record.mpNode = node;
        record.mpOwner = owner;
        record.mCallback = callback;
        record.mNodeFilter = nodeFilter;
        record.mGeometryFilter = geometryFilter;
        record.mUserValue = userValue;
        record.mTestKind = testKind;
        node->clearMark();
        node->notifyOwner();
        node->recomputeAABB();
        list->checkActive(&record);
    }
}

void sCollision::Collider::beginFrame() {
    mNodeListNum = std::max(mPassIndex, mNodeListNum);
    setNodeListNum(mNodeListNum);
    mPassIndex = 0;
    for (auto& layer : mLayers)
        for (NodeList* list : layer) list->reset();
    // The rows are empty: no registration names a withdrawn node any more.
    std::lock_guard<ZrCriticalSection> hold(mDeadLock);
    mDead.clear();
    mDeadNum.store(0, std::memory_order_relaxed);
}

void sCollision::Collider::withdraw(const Node* node) {
    std::lock_guard<ZrCriticalSection> hold(mDeadLock);
    mDead.insert(node);
    mDeadNum.store(static_cast<uint32_t>(mDead.size()), std::memory_order_relaxed);
}

void sCollision::Collider::revive(const Node* node) {
    if (mDeadNum.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<ZrCriticalSection> hold(mDeadLock);
    mDead.erase(node);
    mDeadNum.store(static_cast<uint32_t>(mDead.size()), std::memory_order_relaxed);
}

void sCollision::Collider::execute() {
    std::vector<NodeList*> lists;
    for (auto& layer : mLayers)
        if (mPassIndex < layer.size()) lists.push_back(layer[mPassIndex]);
    {
        std::lock_guard<ZrCriticalSection> hold(mDeadLock);
        if (!mDead.empty())
            for (NodeList* list : lists) list->purge(mDead);
    }
    sMain* m = jobSystem();
    // 1. Preparation, in three waves when parallel.
    if (m && mbParallelPrepare) {
        for (NodeList* list : lists)
            for (uint32_t s = 0; s < THREAD_MAX; ++s)
                if (!list->mPassive[s].empty()) addJob<&NodeList::preparePassiveJob>(m, list, s);
        m->executeJob(kJobPrepare);
        for (NodeList* list : lists) {
            addJob<&NodeList::buildGroupsJob>(m, list, 0);
            addJob<&NodeList::countTotalsJob>(m, list, 0);
        }
        m->executeJob(kJobPrepare);
        for (NodeList* list : lists)
            for (uint32_t s = 0; s < THREAD_MAX; ++s)
                if (!list->mActive[s].empty()) addJob<&NodeList::prepareActiveJob>(m, list, s);
        m->executeJob(kJobPrepare);
    } else {
        for (NodeList* list : lists) list->prepare();
    }
    // 2. Testing, one node list after another.
    for (uint32_t layer = 0; layer < mLayers.size(); ++layer) {
        if (mPassIndex >= mLayers[layer].size()) continue;
        NodeList* list = mLayers[layer][mPassIndex];
        mCurrentLayerBit = 1u << (layer % 32);
        if (m && mbParallelTest) {
            for (uint32_t s = 0; s < THREAD_MAX; ++s)
                for (ActiveNodeInfo* r : list->mActive[s])
                    addJob<&NodeList::checkActiveJob>(m, list, reinterpret_cast<uintptr_t>(r));
            m->executeJob(kJobTest);
        } else {
            for (uint32_t s = 0; s < THREAD_MAX; ++s)
                for (ActiveNodeInfo* r : list->mActive[s]) list->checkActive(r);
        }
    }
    // 3. End notification.
    for (uint32_t layer = 0; layer < mLayers.size(); ++layer) {
        if (mPassIndex >= mLayers[layer].size()) continue;
        NodeList* list = mLayers[layer][mPassIndex];
        mCurrentLayerBit = 1u << (layer % 32);
        if (list->mActiveTotal != 0) list->notifyEnd(mbParallelEnd != 0);
    }
    mCurrentLayerBit = 0;
    ++mPassIndex;
}

void sCollision::Collider::releaseWork() {
    for (auto& layer : mLayers)
        for (NodeList* list : layer) list->releaseWork();
}

// ---- the collision system's side ----------------------------------------------------------

void sCollision::createCollider(uint32_t layerCount) {
    cDynamicBVHCollision::createNodeStackPool();
    cDynamicBVHCollision::setThreadSlotFunc(&sCollision::getThreadIndex);
    mpCollider = new Collider();
    if (mpCollider) mpCollider->setup(layerCount);
}

void sCollision::destroyCollider() {
    delete mpCollider;
    mpCollider = nullptr;
    cDynamicBVHCollision::setThreadSlotFunc(nullptr);
    cDynamicBVHCollision::destroyNodeStackPool();
}

void sCollision::beginColliderFrame() {
    if (mpCollider) mpCollider->beginFrame();
}

void sCollision::runCollider() {
    if (mpCollider && mbColliderSwitch) mpCollider->execute();
}

void sCollision::clearCollider() {
    if (!mpCollider) return;
    mpCollider->releaseWork();
    mpCollider->disable();
    cDynamicBVHCollision::releaseNodeStackPool();
}
