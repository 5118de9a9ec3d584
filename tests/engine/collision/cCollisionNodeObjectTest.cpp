#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cGeometryExpansion.h"
#include "tests/engine/collision/cCollisionTestUtil.h"

#include <gtest/gtest.h>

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
