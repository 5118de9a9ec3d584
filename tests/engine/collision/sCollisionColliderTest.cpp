// The node collider: registrations per layer and pass, the calls of a pass in
// their order, the filters a pair goes through, nodes deleted while
// registered, and passes prepared and tested on the job workers.

#include "engine/app/sMain.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/geometry/cDynamicBVHCollision.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

/// An owner that notes every call it receives.
class cRecorder : public ZrObject {
public:
    struct Call {
        uint32_t kind;
        const sCollision::Node* node;
        const sCollision::Node* other;
        float dist;
        uint32_t user, index, otherIndex;
        /// The nodes by their user values (taken at the call), which the job test numbers them with.
        int64_t nodeIdAtCall, otherIdAtCall;
        int64_t nodeId() const { return nodeIdAtCall; }
        int64_t otherId() const { return otherIdAtCall; }
        bool operator<(const Call& o) const {
            return std::make_tuple(kind, nodeId(), otherId(), user, index, otherIndex) <
                   std::make_tuple(o.kind, o.nodeId(), o.otherId(), o.user, o.index, o.otherIndex);
        }
        bool operator==(const Call& o) const {
            return !(*this < o) && !(o < *this) && dist == o.dist;
        }
    };
    static void onCall(ZrObject* owner, uint32_t kind, sCollision::Node* node, sCollision::Node* other,
                       ZrCollision::Contact* contact, uint32_t user, uint32_t, uint32_t index, uint32_t otherIndex,
                       uint32_t) {
        auto* self = static_cast<cRecorder*>(owner);
        std::lock_guard<std::mutex> hold(self->mLock);
        self->mCalls.push_back({kind, node, other, contact ? contact->dist : -1.0f, user, index, otherIndex,
                                node ? int64_t(node->mUserValue) : -1, other ? int64_t(other->mUserValue) : -1});
    }
    std::vector<uint32_t> kinds() const {
        std::vector<uint32_t> k;
        for (const Call& c : mCalls) k.push_back(c.kind);
        return k;
    }
    std::mutex mLock;
    std::vector<Call> mCalls;
};

/// A node holding one sphere of radius 1 at x.
std::unique_ptr<sCollision::Node> sphereNode(float x) {
    ZrGeomSphere s;
    s.mSphere = ZrSphere(ZrVector3(x, 0, 0), 1);
    return std::make_unique<sCollision::Node>(&s);
}

struct Collider : ::testing::Test {
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Collider* collider = sys->getCollider();
    cRecorder activeOwner, passiveOwner;

    void SetUp() override {
        ASSERT_NE(collider, nullptr);
        EXPECT_EQ(collider->getLayerNum(), 8u);
        collider->mbParallelPrepare = collider->mbParallelTest = 0;
        sys->beginFrame();
    }
    void registActive(sCollision::Node* n, uint32_t mask, uint32_t user = 7, cRecorder* owner = nullptr) {
        collider->registActiveNode(n, mask, owner ? owner : &activeOwner, &cRecorder::onCall, user, 0);
    }
};

} // namespace

TEST_F(Collider, APassCallsInOrderAndNeverMeetsItself) {
    auto a = sphereNode(0), b = sphereNode(1.5f);
    b->setCallback(&passiveOwner, &cRecorder::onCall);
    registActive(a.get(), 1 << 2);
    collider->registPassiveNode(a.get(), 1 << 2); // both ways: never against itself
    collider->registPassiveNode(b.get(), 1 << 2);
    sys->move();
    EXPECT_EQ(collider->getPassIndex(), 1u);
    ASSERT_EQ(activeOwner.kinds(), (std::vector<uint32_t>{0, 4, 2, 3}));
    const cRecorder::Call& hit = activeOwner.mCalls[0];
    EXPECT_EQ(hit.node, a.get());
    EXPECT_EQ(hit.other, b.get());
    EXPECT_EQ(hit.user, 7u);
    ASSERT_EQ(passiveOwner.kinds(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(passiveOwner.mCalls[0].node, b.get());
    EXPECT_EQ(passiveOwner.mCalls[0].other, a.get());
    EXPECT_EQ(passiveOwner.mCalls[0].user, 7u) << "the active record's user value";
    EXPECT_EQ(activeOwner.mCalls[3].other, nullptr);
}

TEST_F(Collider, FiltersAndEmptyNodes) {
    struct Case {
        const char* what;
        bool sameGroup, disjoint, passiveEmpty, activeEmpty, otherLayer;
        std::vector<uint32_t> active;
    };
    const Case cases[] = {
        {"hit", false, false, false, false, false, {0, 4, 2, 3}},
        {"one group", true, false, false, false, false, {3}},
        {"disjoint attributes", false, true, false, false, false, {3}},
        {"passive without entries", false, false, true, false, false, {3}},
        {"active without entries: still told the pass ended", false, false, false, true, false, {3}},
        {"another layer", false, false, false, false, true, {3}},
    };
    for (const Case& c : cases) {
        activeOwner.mCalls.clear();
        sys->beginFrame();
        auto a = c.activeEmpty ? std::make_unique<sCollision::Node>() : sphereNode(0);
        auto b = c.passiveEmpty ? std::make_unique<sCollision::Node>() : sphereNode(1);
        if (c.sameGroup) b->Group = a->Group;
        if (c.disjoint) {
            a->Attribute = 1;
            b->Attribute = 2;
        }
        registActive(a.get(), 1);
        collider->registPassiveNode(b.get(), c.otherLayer ? 2 : 1);
        sys->move();
        EXPECT_EQ(activeOwner.kinds(), c.active) << c.what;
    }
}

TEST_F(Collider, WithoutAnOwnerTheTestsStillRun) {
    auto a = sphereNode(0), b = sphereNode(1);
    b->setCallback(&passiveOwner, &cRecorder::onCall);
    collider->registActiveNode(a.get(), 1, nullptr, nullptr, 3, 0);
    collider->registPassiveNode(b.get(), 1);
    collider->registPassiveNode(b.get(), 1u << 20); // a layer bit that names no layer
    sys->move();
    EXPECT_EQ(passiveOwner.kinds(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(collider->getNodeList(0, 0)->mPassiveTotal, 1u);
}

TEST_F(Collider, PenetrationReadsPositiveAndPairsAreFiltered) {
    auto a = sphereNode(0), b = sphereNode(1.5f);
    collider->mbParallelTest = 0;
    collider->registActiveNode(a.get(), 1, &activeOwner, &cRecorder::onCall, nullptr, nullptr, 0, 1);
    collider->registPassiveNode(b.get(), 1);
    sys->move();
    ASSERT_FALSE(activeOwner.mCalls.empty());
    EXPECT_NEAR(activeOwner.mCalls[0].dist, 0.5f, 1e-4f) << "the overlap of the contact test, negated";

    activeOwner.mCalls.clear();
    sys->beginFrame();
    auto refuse = [](ZrObject*, sCollision::Node*, sCollision::Node*, uint32_t) { return false; };
    collider->registActiveNode(a.get(), 1, &activeOwner, &cRecorder::onCall, refuse, nullptr, 0, 1);
    collider->registPassiveNode(b.get(), 1);
    sys->move();
    EXPECT_EQ(activeOwner.kinds(), (std::vector<uint32_t>{3}));
}

TEST_F(Collider, ImmediateChecksNeedAPassThatRan) {
    auto a = sphereNode(0), b = sphereNode(1);
    collider->registPassiveNode(b.get(), 1);
    collider->checkNode(a.get(), 1, 0, &activeOwner, &cRecorder::onCall, 0, 0);
    EXPECT_TRUE(activeOwner.mCalls.empty()) << "pass 0 has not run";
    sys->move();
    collider->checkNode(a.get(), 1, 0, &activeOwner, &cRecorder::onCall, 0, 3);
    EXPECT_EQ(activeOwner.kinds(), (std::vector<uint32_t>{0, 4, 2}));

    // Registered after the pass: the next node list, reset unrun by the next frame.
    activeOwner.mCalls.clear();
    registActive(a.get(), 1);
    EXPECT_EQ(collider->getNodeList(0, 1)->mActive[sCollision::getThreadIndex()].size(), 1u);
    sys->beginFrame();
    EXPECT_EQ(collider->getNodeList(0, 1)->mActive[sCollision::getThreadIndex()].size(), 0u);
    EXPECT_EQ(collider->getPassIndex(), 0u);
}

TEST_F(Collider, ANodeDeletedBeforeItsPassWarnsOnceAndIsWithdrawn) {
    auto a = sphereNode(0);
    auto b = sphereNode(1);
    registActive(a.get(), 1);
    collider->registPassiveNode(b.get(), 1);
    {
        ZrLogCapture log;
        const std::string address = [&] {
            char text[16];
            std::snprintf(text, sizeof(text), "0x%08x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b.get())));
            return std::string(text);
        }();
        b.reset();
        const std::vector<std::string> lines = log.lines(ZrLog::CHANNEL_ERROR);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(address), std::string::npos);
        EXPECT_NE(lines[0].find("衝突Obj登録       ：false"), std::string::npos);
        EXPECT_NE(lines[0].find("被衝突Obj登録     ：true"), std::string::npos);
    }
    // The pass runs without the deleted node (the sanitizer sees any read of it).
    sys->move();
    EXPECT_EQ(activeOwner.kinds(), (std::vector<uint32_t>{3}));
    // After its pass, deleting a node is quiet.
    ZrLogCapture log;
    a.reset();
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());
}

TEST_F(Collider, DisabledAndClearedCollidersIgnoreRegistrations) {
    auto a = sphereNode(0), b = sphereNode(1);
    sys->clear();
    registActive(a.get(), 1);
    collider->registPassiveNode(b.get(), 1);
    sys->move();
    EXPECT_TRUE(activeOwner.mCalls.empty());
    collider->enable();
    sys->beginFrame();
    registActive(a.get(), 1);
    collider->registPassiveNode(b.get(), 1);
    sys->move();
    EXPECT_EQ(activeOwner.kinds(), (std::vector<uint32_t>{0, 4, 2, 3}));
}

namespace {

/// Registers a row of nodes from whatever job worker runs it.
struct Registrar {
    sCollision::Collider* mpCollider;
    std::vector<std::unique_ptr<sCollision::Node>>* mpNodes;
    cRecorder* mpOwners;
    void run(sMain::Word i) {
        sCollision::Node* n = (*mpNodes)[i].get();
        if (i % 3 == 0)
            mpCollider->registActiveNode(n, 3, &mpOwners[i % 4], &cRecorder::onCall, static_cast<uint32_t>(i), 1);
        else
            mpCollider->registPassiveNode(n, i % 2 ? 1 : 3);
    }
};

} // namespace

TEST(ColliderJobs, RegistrationsAndPassesOnTheJobWorkersMatchOneThread) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);

    std::vector<std::vector<cRecorder::Call>> results;
    for (bool parallel : {false, true}) {
        std::unique_ptr<sCollision> sys(new sCollision());
        sCollision::Collider* collider = sys->getCollider();
        collider->mbParallelPrepare = collider->mbParallelTest = parallel ? 1 : 0;
        std::vector<std::unique_ptr<sCollision::Node>> nodes;
        for (int i = 0; i < 120; ++i) {
            ZrGeomSphere s;
            s.mSphere = ZrSphere(ZrVector3(float(i % 40), float(i / 40) * 1.5f, 0), 1);
            nodes.push_back(std::make_unique<sCollision::Node>(&s));
            nodes.back()->mUserValue = static_cast<uint32_t>(i);
        }
        cRecorder owners[4];
        Registrar reg{collider, &nodes, owners};
        sys->beginFrame();
        if (parallel) {
            for (uint32_t i = 0; i < nodes.size(); ++i) main.addJob(&reg, sMain::method<&Registrar::run>(), i);
            main.executeJob(sMain::JOB_CALL_ARG_ALT);
        } else {
            for (uint32_t i = 0; i < nodes.size(); ++i) reg.run(i);
        }
        sys->move();
        std::vector<cRecorder::Call> all;
        for (cRecorder& o : owners) all.insert(all.end(), o.mCalls.begin(), o.mCalls.end());
        std::sort(all.begin(), all.end());
        results.push_back(all);
    }
    EXPECT_GT(results[0].size(), 100u);
    EXPECT_TRUE(results[0] == results[1]) << results[0].size() << " calls on one thread, " << results[1].size()
                                          << " on the job workers";
}

namespace {

/// Runs tree queries from whatever job worker takes it.
struct TreeQueries {
    const cDynamicBVHCollision* mpTree;
    const std::vector<ZrGeomSphere>* mpShapes;
    const std::vector<std::vector<uintptr_t>>* mpWant;
    std::atomic<int> mMismatches{0};
    std::atomic<uint32_t> mSlots{0};
    static int collect(void* owner, const ZrGeometry*, void* user, void*) {
        static_cast<std::vector<uintptr_t>*>(owner)->push_back(reinterpret_cast<uintptr_t>(user));
        return 0;
    }
    void run(sMain::Word i) {
        mSlots.fetch_or(1u << sCollision::getThreadIndex());
        for (size_t k = 0; k < mpShapes->size(); ++k) {
            std::vector<uintptr_t> a, b;
            mpTree->query(&(*mpShapes)[k], &a, &collect, nullptr, false, -1);
            mpTree->queryJob(&(*mpShapes)[k], &b, &collect, nullptr, false, -1);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            if (a != (*mpWant)[k] || b != (*mpWant)[k]) ++mMismatches;
        }
        (void)i;
    }
};

} // namespace

TEST(ColliderJobs, TreeQueriesOnEveryJobWorkerMatchOneThread) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    std::unique_ptr<sCollision> sys(new sCollision()); // the node-stack pool and the thread slots
    ASSERT_TRUE(cDynamicBVHCollision::hasNodeStackPool());
    cDynamicBVHCollision tree;
    for (uintptr_t i = 0; i < 300; ++i) {
        const float x = float(i % 17) * 3, y = float(i % 5) * 2, z = float(i / 17) * 3;
        ASSERT_NE(tree.insert(ZrAABB{ZrVector3(x, y, z), ZrVector3(x + 2, y + 1, z + 2)}, reinterpret_cast<void*>(i + 1)),
                  nullptr);
    }
    std::vector<ZrGeomSphere> shapes(30);
    std::vector<std::vector<uintptr_t>> want;
    for (size_t k = 0; k < shapes.size(); ++k) {
        shapes[k].mSphere = ZrSphere(ZrVector3(float(k) * 2, 3, float(k % 7) * 5), 4);
        std::vector<uintptr_t> w;
        tree.queryRecursive(&shapes[k], &w, &TreeQueries::collect, nullptr, false);
        std::sort(w.begin(), w.end());
        want.push_back(w);
    }
    TreeQueries jobs;
    jobs.mpTree = &tree;
    jobs.mpShapes = &shapes;
    jobs.mpWant = &want;
    for (uint32_t i = 0; i < 64; ++i) main.addJob(&jobs, sMain::method<&TreeQueries::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    EXPECT_EQ(jobs.mMismatches.load(), 0);
    EXPECT_EQ(jobs.mSlots.load() & ~0xFFFFu, 0u) << "job workers query in their own slots";
}

TEST_F(Collider, NodesStartInAGroupOfTheirOwnAndCopyTheirHitCallback) {
    auto a = sphereNode(0);
    EXPECT_EQ(a->Group, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.get())));
    EXPECT_EQ(a->getEntryNum(), 1u);
    EXPECT_NE(a->getGeometry(0), nullptr) << "the node's own copy of the shape";
    EXPECT_EQ(a->mActiveStamp.load(), sCollision::Node::NO_STAMP);
    a->setCallback(&passiveOwner, &cRecorder::onCall);
    sCollision::Node b;
    b.copy(a.get());
    EXPECT_EQ(b.mpHitCallback, &cRecorder::onCall);
    EXPECT_EQ(b.getEntryNum(), 1u);
    b.notifyHit(1, a.get(), 9, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(passiveOwner.kinds(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(passiveOwner.mCalls[0].node, &b);
    EXPECT_EQ(passiveOwner.mCalls[0].user, 9u);
    nCollision::cCollisionNodeObject plain;
    sCollision::Node c;
    c.copy(&plain); // not a collider node: ignored
    EXPECT_EQ(c.mpHitCallback, nullptr);
}
