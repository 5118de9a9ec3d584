#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/cGeometryExpansion.h"
#include "engine/collision/cObjectBase.h"
#include "tests/support/ZrTestPropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace nCollision;

TEST(cObjectBaseTest, TypeRecordsHangUnderTheirParentsAndCreateTheirClass) {
    struct Case {
        ZrDTI* record;
        const char* name;
        ZrDTI* parent;
    };
    const Case cases[] = {
        {&cObjectBase::DTI, "nCollision::cObjectBase", &ZrObject::DTI},
        {&cGeometry::DTI, "nCollision::cGeometry", &cObjectBase::DTI},
        {&cGeometryExpansion::DTI, "nCollision::cGeometryExpansion", &cGeometry::DTI},
        {&cCollisionNode::DTI, "nCollision::cCollisionNode", &cObjectBase::DTI},
        {&cCollisionNodeObject::DTI, "nCollision::cCollisionNodeObject", &cCollisionNode::DTI},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.record->getName(), c.name);
        EXPECT_EQ(c.record->getParent(), c.parent) << c.name;
        // Files name the classes by id, so each must be found again from it.
        EXPECT_EQ(ZrDTI::from(c.record->getId()), c.record) << c.name;
        EXPECT_EQ(ZrDTI::findByName(c.name), c.record);
        ZrObject* o = c.record->newInstance();
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->getDTI(), c.record);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % 16, 0u) << c.name;
        EXPECT_TRUE(o->isKindOf(&cObjectBase::DTI));
        EXPECT_TRUE(static_cast<cObjectBase*>(o)->isEnable()) << c.name << " starts enabled";
        delete o;
    }
    EXPECT_FALSE(cCollisionNode::DTI.isKindOf(&cGeometry::DTI)) << "a node is no entry";
}

TEST(cObjectBaseTest, EnableFlagAndItsEntry) {
    cObjectBase o;
    ZrPropertyList list;
    o.createProperty(&list);
    const ZrPropertyRow rows[] = {{"Active", ZrProperty::TYPE_BOOL, 0}};
    expectPropertyEntries(list, rows);

    o.setEnable(false);
    EXPECT_FALSE(o.isEnable());
    EXPECT_EQ(list.find("Active")->getU8(), 0u);
    list.find("Active")->setU8(1);
    EXPECT_TRUE(o.isEnable());
    EXPECT_TRUE(o.mActive);
}
