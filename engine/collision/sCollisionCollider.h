#pragma once
// The node collider of the collision system: contacts between collision
// nodes that game code registers anew every frame. A node registered as
// active looks for contacts and hears of each through its owner's callback; a
// passive node can be hit. A layer is a collision channel: an active node
// meets only the passive nodes of its layer and pass.
//
//   sCollision::Node body(&capsule, 0, 0, nullptr);
//   body.setCallback(unit, &onBodyHit);                    // told when hit
//   collider->registPassiveNode(&body, 1 << 2);            // layer 2
//   collider->registActiveNode(&sword, 1 << 2, unit, &onSwordContact, 0, 1);
//   // the collision system's move runs the pass: onContact (kind 0, 4, 2, 3), onHit (1)
//
// Frame: `beginFrame` (pass index 0, rows emptied) -> registrations -> `execute`
// (one pass; registrations made after it belong to the next pass). Each pass
// prepares every node list (owner notification once per node, boxes), builds
// node groups of consecutive overlapping passive nodes, tests every active
// record against the groups its box overlaps, then tells every active record
// that the pass ended. Preparation and testing run as jobs of the frame system
// when it has more than one job thread.
//
// Threads. Registration takes no lock: each thread appends to the rows of its
// own thread slot (slot 40, shared by every unregistered thread, appends under
// a lock of its own). Registrations must not overlap a pass. Callbacks of kinds
// 0, 1, 2 and 4 run on job workers; a passive node's owner can be told from
// several workers at once. A node deleted while registered for a pass that has
// not run is withdrawn from it (with the system's warning), so the pass never
// meets a deleted node.

#include "engine/collision/cCollisionNodeGroup.h"
#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/sCollision.h"
#include "engine/core/ZrCriticalSection.h"

#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

/// What the collider calls on an owner (passed first): (kind, node, other node, contact
/// or null, user value, 0, geometry index in node, geometry index in other, 0).
using ColliderCallback = void (*)(ZrObject* owner, uint32_t kind, sCollision::Node* node, sCollision::Node* other,
                                  ZrCollision::Contact* contact, uint32_t userValue, uint32_t reserved,
                                  uint32_t index, uint32_t otherIndex, uint32_t reserved2);
/// Asked once per candidate passive node: false skips the pair.
using ColliderNodeFilter = bool (*)(ZrObject* owner, sCollision::Node* active, sCollision::Node* passive,
                                    uint32_t userValue);
/// Asked once per candidate geometry pair: false ends the tests of this passive node.
using ColliderGeometryFilter = bool (*)(ZrObject* owner, sCollision::Node* active, sCollision::Node* passive,
                                        uint32_t i, uint32_t j, uint32_t userValue);

/// The node kind the collider's users register.
class sCollision::Node : public nCollision::cCollisionNodeObject {
    ZR_DTI_DECLARE(Node)

    /// Callback kinds.
    enum Kind : uint32_t {
        KIND_HIT = 0,        ///< to the active record's owner, per hit geometry pair
        KIND_HIT_PASSIVE = 1, ///< to the passive node's owner, right after each kind 0
        KIND_ACTIVE_HIT = 2, ///< after an active record's tests found a hit
        KIND_PASS_END = 3,   ///< at the end of every pass, to every active record
        KIND_NODE_HIT = 4,   ///< after each passive node the active record hit
    };
    static constexpr uint64_t NO_STAMP = ~uint64_t(0);

    /// With a geometry: entry 0 holds the node's own copy of it, with the two user values
    /// (attribute word and id) and the owned user object. `Group` is the node's address.
    explicit Node(ZrGeometry* geometry = nullptr, uint32_t userA = 0xFFFFFFFF, uint32_t userB = 0xFFFFFFFF,
                  ZrObject* owned = nullptr);
    /// Warns when the node is registered for a pass that has not run, and withdraws it.
    ~Node() override;

    /// From another `sCollision::Node`: the node object's copy, then the hit callback.
    void copy(const ZrObject* other) override;
    /// Sets `Owner` and the method called when an active node hits this node.
    void setCallback(ZrObject* owner, ColliderCallback hitCallback) {
        Owner = owner;
        mpHitCallback = hitCallback;
    }
    /// Calls the hit callback on the owner (when both are set).
    void notifyHit(uint32_t kind, Node* other, uint32_t userValue, ZrCollision::Contact* contact, uint32_t reserved,
                   uint32_t index, uint32_t otherIndex, uint32_t reserved2);

    ColliderCallback mpHitCallback = nullptr;
    std::atomic<uint64_t> mActiveStamp{NO_STAMP};  ///< pass counter at the last active registration
    std::atomic<uint64_t> mPassiveStamp{NO_STAMP}; ///< pass counter at the last passive registration
    uint64_t mSerial;                              ///< unique per node made
};

/// One active registration; recycled through the node lists' free rows.
class sCollision::ActiveNodeInfo : public ZrObject {
    ZR_DTI_DECLARE(ActiveNodeInfo)

    Node* mpNode = nullptr;
    ZrObject* mpOwner = nullptr;
    ColliderCallback mCallback = nullptr;
    ColliderNodeFilter mNodeFilter = nullptr;
    ColliderGeometryFilter mGeometryFilter = nullptr;
    uint32_t mUserValue = 0;
    uint32_t mTestKind = 1;
    uint64_t mSerial = 0; ///< the node's serial at registration
};

/// Registered records the collider's passes do not use.
class sCollision::ColliderActiveNodeInfo : public sCollision::ActiveNodeInfo {
    ZR_DTI_DECLARE(ColliderActiveNodeInfo)
    int32_t mGroup = -1;
    uint8_t mbUpdate = 1;
};
class sCollision::ColliderPassiveNodeInfo : public ZrObject {
    ZR_DTI_DECLARE(ColliderPassiveNodeInfo)
    int32_t mGroup = -1;
    Node* mpNode = nullptr;
    uint8_t mbUpdate = 1;
    void* mpLeaf = nullptr;
};

/// One pass of one layer: rows of registrations per thread slot, and the node groups.
class sCollision::NodeList : public ZrObject {
    ZR_DTI_DECLARE(NodeList)

    NodeList() = default;
    ~NodeList() override;

    void addPassive(Node* node);
    void addActive(Node* node, ZrObject* owner, ColliderCallback callback, ColliderNodeFilter nodeFilter,
                   ColliderGeometryFilter geometryFilter, uint32_t userValue, uint32_t testKind);
    /// Grows every row to at least these capacities.
    void reserve(uint32_t passiveCapacity, uint32_t activeCapacity);
    /// Empties the rows; active records go to the free rows.
    void reset();
    /// Drops the registrations of withdrawn nodes (pass start, game thread).
    void purge(const std::unordered_set<const void*>& dead);
    /// The preparation steps (owner notification and boxes, totals, groups).
    void preparePassiveRow(uint32_t slot);
    void prepareActiveRow(uint32_t slot);
    void countTotals();
    void buildGroups();
    void prepare();
    /// Tests one active record against the node groups; sends kinds 0, 1, 4 and 2.
    void checkActive(ActiveNodeInfo* record);
    /// One active record against one passive node; true on a hit.
    bool checkPair(ActiveNodeInfo* record, Node* passive);
    /// Kind 3 to every active record with an owner and a callback.
    void notifyEnd(bool parallel);
    /// Deletes the pooled records and groups and frees the rows.
    void releaseWork();

    // Job entries (one word: the thread slot, or the record).
    void preparePassiveJob(uintptr_t slot) { preparePassiveRow(static_cast<uint32_t>(slot)); }
    void prepareActiveJob(uintptr_t slot) { prepareActiveRow(static_cast<uint32_t>(slot)); }
    void buildGroupsJob(uintptr_t) { buildGroups(); }
    void countTotalsJob(uintptr_t) { countTotals(); }
    void checkActiveJob(uintptr_t record) { checkActive(reinterpret_cast<ActiveNodeInfo*>(record)); }

    struct PassiveEntry {
        Node* mpNode;
        uint64_t mSerial; ///< the node's serial at registration
    };

    uint32_t mIndex = 0;
    uint32_t mPassiveCapacity = 0;
    uint32_t mActiveCapacity = 0;
    std::vector<PassiveEntry> mPassive[THREAD_MAX];
    std::vector<ActiveNodeInfo*> mActive[THREAD_MAX];
    std::vector<ActiveNodeInfo*> mFree[THREAD_MAX]; ///< owned
    std::vector<nCollision::cCollisionNodeGroup*> mGroups;     ///< owned
    std::vector<nCollision::cCollisionNodeGroup*> mFreeGroups; ///< owned
    uint32_t mPassiveTotal = 0;
    uint32_t mActiveTotal = 0;
};

class sCollision::Collider : public ZrObject {
    ZR_DTI_DECLARE(Collider)

    static constexpr uint32_t LAYER_MAX = 32;

    Collider() = default;
    ~Collider() override;

    /// `count` empty layers (at most 32), each sized to the node lists per layer; parallel
    /// preparation and testing unless the frame system runs one job thread.
    void setup(uint32_t count);
    /// Node lists per layer: surplus lists go, new ones get their index and capacities.
    void setNodeListNum(uint32_t count);
    /// Grows the rows of every node list of the masked layers.
    void reserveNodeLists(uint32_t layerMask, uint32_t passiveCapacity, uint32_t activeCapacity);
    /// Registers `node` as passive in the masked layers for the coming pass.
    void registPassiveNode(Node* node, uint32_t layerMask);
    /// Registers `node` as active in the masked layers for the coming pass.
    void registActiveNode(Node* node, uint32_t layerMask, ZrObject* owner, ColliderCallback callback,
                          ColliderNodeFilter nodeFilter, ColliderGeometryFilter geometryFilter, uint32_t userValue,
                          uint32_t testKind);
    void registActiveNode(Node* node, uint32_t layerMask, ZrObject* owner, ColliderCallback callback,
                          uint32_t userValue, uint32_t testKind) {
        registActiveNode(node, layerMask, owner, callback, nullptr, nullptr, userValue, testKind);
    }
    /// Tests `node` at once, on the calling thread, against the passive nodes of a pass
    /// that has run (`passSlot` below the pass index); otherwise nothing.
    void checkNode(Node* node, uint32_t layerMask, uint32_t passSlot, ZrObject* owner, ColliderCallback callback,
                   ColliderNodeFilter nodeFilter, ColliderGeometryFilter geometryFilter, uint32_t userValue,
                   uint32_t testKind);
    void checkNode(Node* node, uint32_t layerMask, uint32_t passSlot, ZrObject* owner, ColliderCallback callback,
                   uint32_t userValue, uint32_t testKind) {
        checkNode(node, layerMask, passSlot, owner, callback, nullptr, nullptr, userValue, testKind);
    }
    /// Node lists per layer := max(pass index, lists per layer); pass index 0; rows reset.
    void beginFrame();
    /// One pass over the node list at the pass index of every layer; pass index + 1.
    void execute();
    /// Every node list deletes its pooled records and groups.
    void releaseWork();
    void enable() { mbDisabled = 0; }
    void disable() { mbDisabled = 1; }

    uint32_t getLayerNum() const { return static_cast<uint32_t>(mLayers.size()); }
    uint32_t getPassIndex() const { return mPassIndex; }
    uint32_t getNodeListNum() const { return mNodeListNum; }
    /// The node list of a layer and pass slot, or null.
    NodeList* getNodeList(uint32_t layer, uint32_t passSlot) const;

    /// Withdraws a deleted node from every pass that has not run (called by its destructor).
    void withdraw(const Node* node);
    /// A new node at an address that was withdrawn takes it back.
    void revive(const Node* node);

    uint32_t mPassIndex = 0;
    uint32_t mNodeListNum = 2;
    uint32_t mCurrentLayerBit = 0;
    uint32_t mPassiveCapacity = 0;
    uint32_t mActiveCapacity = 0;
    uint8_t mbParallelPrepare = 0;
    uint8_t mbParallelTest = 0;
    uint8_t mbParallelEnd = 0;
    uint8_t mbDisabled = 0;

private:
    std::vector<std::vector<NodeList*>> mLayers; ///< owned
    ZrCriticalSection mDeadLock;
    std::unordered_set<const void*> mDead; ///< nodes withdrawn this frame
    std::atomic<uint32_t> mDeadNum{0};
};
