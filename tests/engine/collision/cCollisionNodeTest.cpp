#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometryExpansion.h"
#include "engine/core/ZrString.h"
#include "tests/engine/collision/cCollisionTestUtil.h"

#include "engine/collision/cCollisionNodeGroup.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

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

namespace {

ZrGeomSphere sphereAt(float x, float r) {
    ZrGeomSphere s;
    s.mSphere = ZrSphere(ZrVector3(x, 0, 0), r);
    return s;
}

} // namespace

TEST(cCollisionNodeTest, UpdateUnitesEntryBoxesOrInvertsAnEmptyBox) {
    cCollisionNode node;
    node.update();
    EXPECT_EQ(node.mBoundingAABB.minpos, ZrVector3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(node.mBoundingAABB.maxpos, ZrVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));

    ZrGeomSphere a = sphereAt(0, 1), b = sphereAt(10, 2);
    node.addGeometry(&a, true);
    node.addGeometry(&b, true);
    node.getEntry(1)->update();
    node.getEntry(1)->setEnable(false);
    static_cast<ZrGeomSphere*>(node.getGeometry(1))->mSphere.x = 100; // not refreshed: disabled
    node.update();
    EXPECT_EQ(node.mBoundingAABB.minpos, ZrVector3(-1, -2, -2));
    EXPECT_EQ(node.mBoundingAABB.maxpos, ZrVector3(12, 2, 2)) << "the stale box of the disabled entry";
    node.recomputeAABB();
    EXPECT_EQ(node.mBoundingAABB.maxpos, ZrVector3(102, 2, 2)) << "recompute refreshes every entry";
    node.setEnable(false);
    node.getEntry(0)->setEnable(true);
    static_cast<ZrGeomSphere*>(node.getGeometry(0))->mSphere.x = -5;
    node.update();
    EXPECT_EQ(node.mBoundingAABB.minpos, ZrVector3(-1, -2, -2)) << "a disabled node keeps its box";
}

TEST(cCollisionNodeTest, SlotsAreRefilledInsertedAndRemoved) {
    cCollisionNode node;
    ZrGeomSphere s = sphereAt(0, 1);
    EXPECT_EQ(node.addGeometry(&s, true), 0);
    EXPECT_EQ(node.addGeometry(&s, false), 1);
    EXPECT_EQ(node.getGeometry(1), &s) << "borrowed";
    EXPECT_EQ(node.addGeometry(&s, true), 2);
    EXPECT_TRUE(node.removeGeometry(1, false));
    EXPECT_EQ(node.getEntryNum(), 3u);
    EXPECT_FALSE(node.removeGeometry(1, false)) << "already empty";
    EXPECT_EQ(node.addGeometry(&s, true), 1) << "the emptied slot is refilled";
    EXPECT_EQ(node.setGeometry(&s, 7, true), 3) << "past the end: appended";
    EXPECT_EQ(node.setGeometry(nullptr, 0, false), 0);
    EXPECT_EQ(node.getGeometry(0), nullptr);
    cGeometry* last = node.getEntry(3);
    EXPECT_EQ(node.insertGeometry(&s, 1, true), 1);
    EXPECT_EQ(node.getEntryNum(), 5u);
    EXPECT_EQ(node.getEntry(4), last) << "later slots move up";
    EXPECT_TRUE(node.removeGeometry(1, true));
    EXPECT_EQ(node.getEntry(3), last) << "and down again";
    EXPECT_FALSE(node.removeGeometry(4, true));
    EXPECT_EQ(node.getGeometry(99), nullptr);
    node.clearGeometry();
    EXPECT_EQ(node.getEntryNum(), 0u);
    EXPECT_EQ(node.mGeometryArray.getCapacity(), 0u);

    cCollisionNode none(&ZrObject::DTI);
    EXPECT_EQ(none.addGeometry(&s, true), -1);
    EXPECT_EQ(none.setGeometry(&s, 0, true), -1);
    EXPECT_EQ(none.insertGeometry(&s, 0, true), -1);
    bool ok = true;
    EXPECT_EQ(storeObject(none, &ok).size(), 1u) << "the enable byte only";
    EXPECT_FALSE(ok);
}

TEST(cCollisionNodeTest, EmptySlotsReadBackAsDefaultEntries) {
    cCollisionNode node;
    ZrGeomSphere a = sphereAt(0, 1), b = sphereAt(5, 1);
    node.addGeometry(&a, true);
    node.addGeometry(&a, true);
    node.addGeometry(&b, true);
    node.removeGeometry(1, false);
    const std::vector<uint8_t> bytes = storeObject(node);

    cCollisionNode back;
    ASSERT_TRUE(loadObject(back, bytes));
    ASSERT_EQ(back.getEntryNum(), 3u);
    ASSERT_NE(back.getEntry(1), nullptr) << "the empty slot comes back as a default entry";
    EXPECT_EQ(back.getGeometry(1), nullptr);
    EXPECT_EQ(back.getGeometry(0)->mType, ZrGeometry::KIND_SPHERE);
    EXPECT_EQ(static_cast<ZrGeomSphere*>(back.getGeometry(2))->mSphere.x, 5.0f);
    EXPECT_EQ(back.mBoundingAABB.minpos, ZrVector3(-1, -1, -1));
    EXPECT_EQ(back.mBoundingAABB.maxpos, ZrVector3(6, 1, 1));

    // A short record, and a count the data cannot hold, fail the read.
    for (size_t n = 0; n < bytes.size(); ++n) {
        cCollisionNode cut;
        EXPECT_FALSE(loadObject(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
    }
    std::vector<uint8_t> huge = bytes;
    huge[1] = huge[2] = huge[3] = huge[4] = 0xFF;
    cCollisionNode big;
    EXPECT_FALSE(loadObject(big, huge));
    EXPECT_LE(big.getEntryNum(), bytes.size());
}

TEST(cCollisionNodeTest, CopyFromMatchesSlotsAndEntries) {
    cCollisionNode src;
    ZrGeomSphere a = sphereAt(0, 1);
    src.addGeometry(&a, true);
    src.addGeometry(&a, true);
    src.removeGeometry(0, false);
    src.mColor = 7;
    src.setEnable(false);
    cCollisionNode dst(&cTrackedEntry::DTI);
    ZrGeomSphere b = sphereAt(3, 1);
    for (int i = 0; i < 4; ++i) dst.addGeometry(&b, true);
    EXPECT_TRUE(dst.copyFrom(&src, true, true));
    EXPECT_EQ(dst.getEntryNum(), 2u);
    EXPECT_FALSE(dst.isEnable());
    EXPECT_EQ(dst.mColor, 7u);
    EXPECT_EQ(dst.getElementDTI(), &cTrackedEntry::DTI) << "kept";
    ASSERT_NE(dst.getGeometry(1), nullptr);
    EXPECT_EQ(dst.getEntry(1)->getDTI(), &cTrackedEntry::DTI)
        << "a source entry of another class is replaced by a new element";
    EXPECT_EQ(static_cast<ZrGeomSphere*>(dst.getGeometry(1))->mSphere.x, 0.0f);
    EXPECT_FALSE(dst.copyFrom(&dst, false, true));
    ZrObject other;
    EXPECT_FALSE(dst.copyFrom(&other, false, true));
}

TEST(cCollisionNodeTest, NodeGroupsTakeOverlappingBoxes) {
    cCollisionNodeGroup group;
    cCollisionNode a, b, c;
    a.mBoundingAABB = ZrAABB{ZrVector3(0, 0, 0), ZrVector3(1, 1, 1)};
    b.mBoundingAABB = ZrAABB{ZrVector3(1, 0, 0), ZrVector3(2, 1, 1)}; // touches a
    c.mBoundingAABB = ZrAABB{ZrVector3(2.5f, 0, 0), ZrVector3(3, 1, 1)};
    EXPECT_TRUE(group.addNode(&a));
    EXPECT_TRUE(group.addNode(&b));
    EXPECT_FALSE(group.addNode(&c));
    EXPECT_EQ(group.getNodeNum(), 2u);
    EXPECT_EQ(group.mAreaAABB.maxpos, ZrVector3(2, 1, 1));
    EXPECT_EQ(group.getNode(1), &b);
    EXPECT_EQ(group.getNode(2), nullptr) << "past the end";
    group.reset();
    EXPECT_EQ(group.getNodeNum(), 0u);
    EXPECT_TRUE(group.addNode(&c));
    EXPECT_EQ(group.mAreaAABB.minpos, ZrVector3(2.5f, 0, 0));
}
