#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cGeometryExpansion.h"
#include "tests/engine/collision/cCollisionTestUtil.h"

#include "engine/geometry/object/ZrGeomSphere.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstdint>
#include <iterator>
#include <string>

using namespace nCollision;
using P = ZrProperty;

namespace {

/// An owner with a method to register; counts its calls.
class cNodeOwner : public ZrObject {
public:
    void onPass() { ++mCalls; }
    int mCalls = 0;
};

cCollisionNodeObject::OwnerCallback passCallback() {
    return static_cast<cCollisionNodeObject::OwnerCallback>(&cNodeOwner::onPass);
}

/// A node kind that adds an entry of its own through the callback hook.
class cHookedNode : public cCollisionNodeObject {
public:
    void addCallbackProperty(ZrPropertyList* list) override {
        list->addField("HitCallback", P::TYPE_U32, 0, this, &mHook);
    }
    uint32_t mHook = 0;
};

/// The node object's own entries, after the node's; `addCallbackProperty` entries come right after
/// "setup".
const ZrPropertyRow kNodeObjectRows[] = {
    {"Owner", P::TYPE_CLASSREF, P::ATTR_REFERENCE},
    {"CallbackRegist", P::TYPE_GROUP, 0},
    {"setup", P::TYPE_BOOL, P::ATTR_ACCESSOR | P::ATTR_NOSTORE},
    {"FilterParam[Group]", P::TYPE_GROUP, 0},
    {"Group", P::TYPE_U32, 0},
    {"Group(Bit)", P::TYPE_U32, P::ATTR_NOSTORE},
    {"FilterParam[Attribute]", P::TYPE_GROUP, 0},
    {"Attribute", P::TYPE_U32, 0},
    {"Attribute(Bit)", P::TYPE_U32, P::ATTR_NOSTORE},
    {"UserData", P::TYPE_GROUP, 0},
    {"ZrObject* ", P::TYPE_U32, P::ATTR_ACCESSOR | P::ATTR_REFERENCE | P::ATTR_NOSTORE},
    {"mpUserDataPtr", P::TYPE_CLASSREF, 0},
    {"u32 ", P::TYPE_U32, 0},
    {"AutoDelete", P::TYPE_BOOL, 0},
    {"", P::TYPE_GROUPEND, P::ATTR_NOSTORE},
};

} // namespace

TEST(cCollisionNodeObjectTest, NewNodeObjectDefaults) {
    auto* node = static_cast<cCollisionNodeObject*>(cCollisionNodeObject::DTI.newInstance());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getElementDTI(), &cGeometryExpansion::DTI);
    EXPECT_EQ(node->mBoundingAABB.maxpos, ZrVector3(1, 1, 1)) << "the node's own defaults";
    EXPECT_EQ(node->Owner, nullptr);
    EXPECT_EQ(node->getOwnerCallback(), nullptr);
    EXPECT_FALSE(node->isSetup());
    EXPECT_EQ(node->Group, 0xFFFFFFFFu);
    EXPECT_EQ(node->Attribute, 0xFFFFFFFFu);
    EXPECT_EQ(node->mMove, ZrVector3(0, 0, 0));
    EXPECT_EQ(node->mMove.w, 0.0f);
    EXPECT_EQ(node->mUserValue, 0u);
    EXPECT_EQ(node->mpUserDataPtr, nullptr);
    EXPECT_FALSE(node->AutoDelete);
    delete node;
}

TEST(cCollisionNodeObjectTest, SetUpWhileACallbackIsRegistered) {
    cCollisionNodeObject node;
    cNodeOwner owner;

    // The callback alone decides: an owner without one is not set up ...
    node.setOwnerCallback(&owner, nullptr);
    EXPECT_FALSE(node.isSetup());
    EXPECT_EQ(node.getOwner(), &owner);

    node.setOwnerCallback(&owner, passCallback());
    EXPECT_TRUE(node.isSetup());
    // ... and the stored method reaches the owner's own.
    (node.getOwner()->*node.getOwnerCallback())();
    EXPECT_EQ(owner.mCalls, 1);

    node.setOwnerCallback(nullptr, passCallback());
    EXPECT_TRUE(node.isSetup()) << "a callback without an owner still counts";

    node.setOwnerCallback(nullptr, nullptr);
    EXPECT_FALSE(node.isSetup());
    EXPECT_EQ(node.getOwner(), nullptr);
}

TEST(cCollisionNodeObjectTest, PropertyListInOrderWithItsAttributes) {
    cCollisionNodeObject node;
    ZrPropertyList list;
    node.createProperty(&list);
    ASSERT_EQ(list.getCount(), std::size(kCollisionNodeRows) + std::size(kNodeObjectRows));
    expectPropertyRun(list, 0, kCollisionNodeRows);
    expectPropertyRun(list, std::size(kCollisionNodeRows), kNodeObjectRows);
    EXPECT_STREQ(list.find("EditDTI")->getString(), "nCollision::cGeometryExpansion");
}

TEST(cCollisionNodeObjectTest, SetupEntryShowsTheGetterAndIgnoresWrites) {
    cCollisionNodeObject node;
    cNodeOwner owner;
    ZrPropertyList list;
    node.createProperty(&list);
    ZrProperty* setup = list.findTyped(P::TYPE_BOOL, "setup");
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(setup->mpSetter, nullptr) << "paired with a setter, not left without one";

    EXPECT_EQ(setup->getU8(), 0u);
    setup->setU8(1);
    setup->setInteger(1);
    EXPECT_FALSE(node.isSetup()) << "writing the entry registers nothing";
    EXPECT_EQ(setup->getU8(), 0u);

    node.setOwnerCallback(&owner, passCallback());
    EXPECT_EQ(setup->getU8(), 1u) << "read through the getter, so it follows the node";
    setup->setU8(0);
    EXPECT_TRUE(node.isSetup()) << "writing the entry clears nothing";
    EXPECT_EQ(node.getOwner(), &owner);
    EXPECT_EQ(setup->getU8(), 1u);
}

TEST(cCollisionNodeObjectTest, FieldEntriesReachTheirMembers) {
    cCollisionNodeObject node;
    cNodeOwner owner;
    cTrackedUserObject user;
    node.Owner = &owner;
    node.mpUserDataPtr = &user;
    ZrPropertyList list;
    node.createProperty(&list);

    EXPECT_EQ(list.find("Owner")->getObject(), &owner);
    EXPECT_EQ(list.find("mpUserDataPtr")->getObject(), &user);
    EXPECT_EQ(list.find("ZrObject* ")->getU32(),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&user)));

    // The bit views are second entries on the same words.
    list.find("Group(Bit)")->setU32(0x5);
    EXPECT_EQ(node.Group, 0x5u);
    EXPECT_EQ(list.find("Group")->getU32(), 0x5u);
    list.find("Attribute")->setU32(0x30);
    EXPECT_EQ(list.find("Attribute(Bit)")->getU32(), 0x30u);
    list.find("u32 ")->setU32(77);
    EXPECT_EQ(node.mUserValue, 77u);
    list.find("AutoDelete")->setU8(1);
    EXPECT_TRUE(node.AutoDelete);
    node.AutoDelete = false; // `user` lives on the stack
}

TEST(cCollisionNodeObjectTest, CallbackHookEntriesFollowSetup) {
    cHookedNode node;
    ZrPropertyList list;
    node.createProperty(&list);
    ASSERT_EQ(list.getCount(), std::size(kCollisionNodeRows) + std::size(kNodeObjectRows) + 1);
    uint32_t setupAt = 0;
    while (setupAt < list.getCount() && std::string(list.getAt(setupAt)->mName) != "setup")
        ++setupAt;
    ASSERT_EQ(setupAt, 12u);
    EXPECT_STREQ(list.getAt(setupAt + 1)->mName, "HitCallback");
    EXPECT_STREQ(list.getAt(setupAt + 2)->mName, "FilterParam[Group]");
}

TEST(cCollisionNodeObjectTest, DeletesTheUserObjectOnlyWhenItOwnsIt) {
    for (const bool own : {false, true}) {
        cTrackedUserObject::sDeleted = 0;
        auto* user = new cTrackedUserObject;
        auto* node = new cCollisionNodeObject;
        node->mpUserDataPtr = user;
        node->AutoDelete = own;
        delete node;
        EXPECT_EQ(cTrackedUserObject::sDeleted, own ? 1 : 0);
        if (!own)
            delete user;
    }
}

namespace {

struct HitLog {
    struct Hit {
        uint32_t i, j;
        float dist;
    };
    std::vector<Hit> mHits;
    int mPairCalls = 0;
    int mStopAfter = -1;
    bool mNodePass = true;
};

void logHit(void* context, cCollisionNodeObject*, cCollisionNodeObject*, uint32_t i, uint32_t j,
            ZrCollision::Contact* contact, void*) {
    static_cast<HitLog*>(context)->mHits.push_back({i, j, contact->dist});
}
bool nodeFilter(void* context, cCollisionNodeObject*, cCollisionNodeObject*, void*) {
    return static_cast<HitLog*>(context)->mNodePass;
}
bool pairFilter(void* context, cCollisionNodeObject*, cCollisionNodeObject*, uint32_t, uint32_t, void*) {
    auto* log = static_cast<HitLog*>(context);
    return log->mStopAfter < 0 || log->mPairCalls++ < log->mStopAfter;
}

/// Two node objects of spheres along x, boxes refreshed.
struct NodePair {
    cCollisionNodeObject a, b;
    NodePair(std::initializer_list<float> ax, std::initializer_list<float> bx) {
        for (float x : ax) add(a, x);
        for (float x : bx) add(b, x);
        a.Group = 1;
        b.Group = 2;
        a.recomputeAABB();
        b.recomputeAABB();
    }
    static void add(cCollisionNodeObject& n, float x) {
        ZrGeomSphere s;
        s.mSphere = ZrSphere(ZrVector3(x, 0, 0), 1);
        n.addGeometry(&s, true);
    }
};

} // namespace

TEST(cCollisionNodeObjectTest, CheckHitFiltersByGroupAttributeAndBoxes) {
    struct Case {
        const char* what;
        uint32_t groupB, attributeB;
        float bx;
        uint8_t group, attribute, box;
    };
    const Case cases[] = {
        {"same group", 1, 0xFF, 0.5f, 0, 0, 0},
        {"disjoint attributes", 2, 0x100, 0.5f, 1, 0, 0},
        {"apart boxes", 2, 0xFF, 50.0f, 1, 1, 0},
        {"all passed", 2, 0xFF, 0.5f, 1, 1, 1},
    };
    for (const Case& c : cases) {
        NodePair p({0.0f}, {c.bx});
        p.a.Attribute = 0xFF;
        p.b.Attribute = c.attributeB;
        p.b.Group = c.groupB;
        HitLog log;
        cCollisionNodeObject::CheckResult r;
        p.a.checkHit(&r, &p.b, cCollisionNodeObject::TEST_OVERLAP, &log, &logHit, nullptr, nullptr, nullptr);
        EXPECT_EQ(r.mGroup, c.group) << c.what;
        EXPECT_EQ(r.mAttribute, c.attribute) << c.what;
        EXPECT_EQ(r.mBox, c.box) << c.what;
        EXPECT_EQ(r.mHit, c.box) << c.what;
        EXPECT_EQ(log.mHits.size(), c.box) << c.what;
    }
}

TEST(cCollisionNodeObjectTest, CheckHitWalksEnabledPairsByKind) {
    NodePair p({0.0f, 10.0f}, {1.5f, 30.0f, 11.0f});
    p.b.getEntry(2)->setEnable(false);
    for (uint32_t kind : {0u, 1u}) {
        HitLog log;
        cCollisionNodeObject::CheckResult r;
        p.a.checkHit(&r, &p.b, kind, &log, &logHit, nullptr, nullptr, nullptr);
        EXPECT_EQ(r.mTested, 1u) << "only (0, 0) has overlapping boxes; kind " << kind;
        ASSERT_EQ(r.mHit, 1u) << kind;
        EXPECT_EQ(log.mHits[0].i, 0u);
        EXPECT_EQ(log.mHits[0].j, 0u);
        if (kind == 1) {
            EXPECT_NEAR(log.mHits[0].dist, -0.5f, 1e-4f) << "the contact of the test";
        }
    }
    // Kind 7 counts the pair but never hits.
    HitLog log;
    cCollisionNodeObject::CheckResult r;
    p.a.checkHit(&r, &p.b, 7, &log, &logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mTested, 1u);
    EXPECT_EQ(r.mHit, 0u);

    // A sweep of the first node along +x meets the far sphere too.
    p.a.mMove = ZrVector3(30, 0, 0);
    p.a.getEntry(0)->mGeometryAABB.maxpos.x = 40; // the box covers the sweep
    p.a.checkHit(&r, &p.b, cCollisionNodeObject::TEST_SWEEP, &log, &logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mHit, 2u);

    // Without a context or callback nothing is tested; the node filter can refuse.
    p.a.checkHit(&r, &p.b, 0, nullptr, &logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mGroup, 0u);
    log.mNodePass = false;
    p.a.checkHit(&r, &p.b, 0, &log, &logHit, &nodeFilter, nullptr, nullptr);
    EXPECT_EQ(r.mAttribute, 1u);
    EXPECT_EQ(r.mBox, 0u);
    // The pair filter ends the walk at once.
    log.mNodePass = true;
    log.mStopAfter = 0;
    p.a.checkHit(&r, &p.b, 0, &log, &logHit, &nodeFilter, &pairFilter, nullptr);
    EXPECT_EQ(r.mTested, 0u);
    p.a.checkHit(&r, &p.a, 0, &log, &logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mGroup, 0u) << "never against itself";
}

TEST(cCollisionNodeObjectTest, NotifyOwnerCallsOncePerMark) {
    cNodeOwner owner;
    cCollisionNodeObject node;
    node.setOwnerCallback(&owner, passCallback());
    node.notifyOwner();
    node.notifyOwner();
    EXPECT_EQ(owner.mCalls, 1);
    EXPECT_FALSE(node.tryMark(false));
    node.clearMark();
    EXPECT_TRUE(node.tryMark(false));
    EXPECT_FALSE(node.mbMark) << "a try without set leaves the mark";
    node.notifyOwner();
    EXPECT_EQ(owner.mCalls, 2);
}

TEST(cCollisionNodeObjectTest, RegisteredEntriesCarryTheirFields) {
    cTrackedUserObject::sDeleted = 0;
    {
        cCollisionNodeObject node;
        ZrGeomSphere s;
        auto* user = new cTrackedUserObject;
        EXPECT_EQ(node.registGeometry(&s, 0x4, 11, user, true, true), 0);
        EXPECT_EQ(node.getAttribute(0), 0x4u);
        EXPECT_EQ(node.getUserID(0), 11u);
        EXPECT_EQ(node.getUserPtr(0), user);
        EXPECT_TRUE(node.getAutoDelete(0));
        EXPECT_EQ(node.registGeometryAt(&s, 0, 0x8, 12, new cTrackedUserObject, true, true), 0);
        EXPECT_EQ(cTrackedUserObject::sDeleted, 1) << "the owned user object is replaced";
        EXPECT_EQ(node.registGeometryAt(&s, 5, 0x8, 13, nullptr, true, false), 1) << "appended";
        EXPECT_EQ(node.getAttribute(9), 0u);
        EXPECT_EQ(node.getUserPtr(9), nullptr);

        // A copy borrows what the source owns: each object is deleted once.
        node.setUserData(new cTrackedUserObject);
        node.AutoDelete = true;
        cCollisionNodeObject copy;
        copy.AutoDelete = true;
        copy.copy(&node);
        EXPECT_EQ(copy.getEntryNum(), 2u);
        EXPECT_EQ(copy.getUserPtr(0), node.getUserPtr(0));
        EXPECT_FALSE(copy.getAutoDelete(0));
        EXPECT_EQ(copy.mpUserDataPtr, node.mpUserDataPtr);
        EXPECT_FALSE(copy.AutoDelete);
        EXPECT_EQ(copy.Group, node.Group);
    }
    EXPECT_EQ(cTrackedUserObject::sDeleted, 3);
}

TEST(cCollisionNodeObjectTest, ReadsBackItsFieldsAndUserData) {
    cCollisionNodeObject node;
    ZrGeomSphere s;
    s.mSphere = ZrSphere(ZrVector3(1, 2, 3), 1);
    node.registGeometry(&s, 0x5, 6, nullptr, true, false);
    node.Attribute = 0x30;
    node.mUserValue = 99;
    node.setUserData(new cTrackedUserObject);
    node.AutoDelete = true;
    const std::vector<uint8_t> bytes = storeObject(node);
    cCollisionNodeObject back;
    ASSERT_TRUE(loadObject(back, bytes));
    EXPECT_EQ(back.Attribute, 0x30u);
    EXPECT_EQ(back.mUserValue, 99u);
    EXPECT_TRUE(back.AutoDelete);
    ASSERT_NE(back.mpUserDataPtr, nullptr);
    EXPECT_EQ(back.getAttribute(0), 0x5u);
    EXPECT_EQ(back.getUserID(0), 6u);
    for (size_t n = 0; n < bytes.size(); n += 3) {
        cCollisionNodeObject cut;
        EXPECT_FALSE(loadObject(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
    }
}
