#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometryExpansion.h"
#include "engine/core/ZrString.h"
#include "tests/engine/collision/cCollisionTestUtil.h"

#include <gtest/gtest.h>

using namespace nCollision;

TEST(cCollisionNodeTest, NewNodeDefaults) {
    const uint32_t savedColor = cCollisionNode::sDefaultColor;
    EXPECT_EQ(savedColor, 0x00FF00FFu);
    cCollisionNode::sDefaultColor = 0x12345678;
    auto* node = static_cast<cCollisionNode*>(cCollisionNode::DTI.newInstance());
    cCollisionNode::sDefaultColor = savedColor;
    ASSERT_NE(node, nullptr);

    EXPECT_TRUE(node->isEnable());
    EXPECT_EQ(node->getElementDTI(), &cGeometry::DTI);
    EXPECT_EQ(node->mGeometryArray.mLength, 0u);
    EXPECT_TRUE(node->mGeometryArray.mAutoDelete) << "the node owns its entries";
    EXPECT_EQ(node->getEntry(0), nullptr);
    EXPECT_EQ(node->mBoundingAABB.minpos, ZrVector3(0, 0, 0));
    EXPECT_EQ(node->mBoundingAABB.maxpos, ZrVector3(1, 1, 1));
    EXPECT_EQ(node->mBoundingAABB.maxpos.w, 0.0f);
    EXPECT_EQ(node->mColor, 0x12345678u) << "taken from the shared default at construction";
    EXPECT_FALSE(node->mbMark);
    delete node;
}

TEST(cCollisionNodeTest, ElementClassMustBeAnEntryClass) {
    struct Case {
        ZrDTI* given;
        ZrDTI* kept;
    };
    const Case cases[] = {
        {&cGeometry::DTI, &cGeometry::DTI},
        {&cGeometryExpansion::DTI, &cGeometryExpansion::DTI},
        {&cTrackedEntry::DTI, &cTrackedEntry::DTI},
        {&cObjectBase::DTI, nullptr}, // the entry's parent is no entry
        {&cCollisionNode::DTI, nullptr},
        {&ZrObject::DTI, nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        cCollisionNode node(c.given);
        EXPECT_EQ(node.getElementDTI(), c.kept) << (c.given ? c.given->getName() : "null");
    }
}

TEST(cCollisionNodeTest, DeletingTheNodeDeletesItsEntries) {
    cTrackedEntry::sDeleted = 0;
    auto* node = new cCollisionNode(&cTrackedEntry::DTI);
    node->mGeometryArray.append(cTrackedEntry::DTI.newInstance());
    node->mGeometryArray.append(nullptr);
    node->mGeometryArray.append(cTrackedEntry::DTI.newInstance());
    EXPECT_NE(node->getEntry(0), nullptr);
    EXPECT_EQ(node->getEntry(1), nullptr) << "an empty slot";
    EXPECT_EQ(node->getEntry(3), nullptr) << "past the end";
    delete node;
    EXPECT_EQ(cTrackedEntry::sDeleted, 2);
}

TEST(cCollisionNodeTest, PropertyListShowsElementClassArrayAndBox) {
    cCollisionNode node;
    ZrPropertyList list;
    node.createProperty(&list);
    expectPropertyEntries(list, kCollisionNodeRows);

    ZrProperty* editDti = list.find("EditDTI");
    EXPECT_STREQ(editDti->getString(), "nCollision::cGeometry");
    editDti->setString(ZrString("ZrObject"));
    EXPECT_EQ(node.getElementDTI(), &cGeometry::DTI) << "read-only";
    EXPECT_EQ(list.find("GeometryArray")->getObject(), &node.mGeometryArray);

    ZrAABB box;
    ASSERT_TRUE(list.find("BoundingAABB")->getValue(&box));
    EXPECT_EQ(box.maxpos, ZrVector3(1, 1, 1));

    cCollisionNode orphan(&ZrObject::DTI);
    ZrPropertyList orphanList;
    orphan.createProperty(&orphanList);
    EXPECT_STREQ(orphanList.find("EditDTI")->getString(), "NoRegist");
}
