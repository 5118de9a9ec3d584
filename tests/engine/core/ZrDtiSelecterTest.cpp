#include "engine/core/ZrCollisionUtil.h"
#include "engine/core/ZrDtiSelecter.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "tests/support/ZrTestPropertyList.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using P = ZrProperty;

// An element class the array can create; each object knows its serial number and
// records its deletion.
std::vector<int> sDtiSelecterDeleted;
int sCreated = 0;

class cSelecterTestElement : public ZrObject {
    ZR_DTI_DECLARE(cSelecterTestElement)
    cSelecterTestElement() : mSerial(sCreated++) {}
    ~cSelecterTestElement() override { sDtiSelecterDeleted.push_back(mSerial); }
    int mSerial;
};

ZR_DTI_DEFINE(cSelecterTestElement, ZrObject, 0)

class ZrArrayExTest : public ::testing::Test {
protected:
    void SetUp() override {
        sDtiSelecterDeleted.clear();
        sCreated = 0;
    }
    static int serialAt(const ZrCollisionUtil::ZrArrayEx& a, uint32_t i) {
        const ZrObject* o = a.mpArray[i];
        return o ? static_cast<const cSelecterTestElement*>(o)->mSerial : -1;
    }
};

}  // namespace

TEST(ZrDtiSelecterTest, SelectsByNameAndId) {
    ZrDtiSelecter s;
    EXPECT_EQ(s.getSelected(), nullptr);
    EXPECT_STREQ(s.getDtiName(), "-");
    EXPECT_EQ(s.getDtiID(), 0u);

    const ZrString name("ZrArray");
    s.setDtiName(&name);
    EXPECT_EQ(s.getSelected(), &ZrArray::DTI);
    EXPECT_STREQ(s.getDtiName(), "ZrArray");
    EXPECT_EQ(s.getDtiID(), ZrDTI::makeId("ZrArray"));

    const ZrString unknown("cNoSuchClassAnywhere");
    s.setDtiName(&unknown);
    EXPECT_EQ(s.getSelected(), nullptr) << "an unknown name selects nothing";
    EXPECT_STREQ(s.getDtiName(), "-");

    s.setDtiID(ZrDtiSelecter::DTI.getId());
    EXPECT_EQ(s.getSelected(), &ZrDtiSelecter::DTI);
    s.setDtiName(nullptr);
    EXPECT_EQ(s.getSelected(), nullptr) << "a null string is the empty name, which no class has";

    s.setDTI(&ZrObject::DTI);
    s.setDtiID(0);
    EXPECT_EQ(s.getSelected(), nullptr) << "no record has id 0 (the root is not in the id hash)";
    s.setDtiID(0x7FFFFFFFu);
    EXPECT_EQ(s.getSelected(), nullptr);
}

TEST(ZrDtiSelecterTest, CreatedThroughItsRecordWithNothingSelected) {
    ZrObject* o = ZrDtiSelecter::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % 16, 0u);
    EXPECT_EQ(o->getDTI(), &ZrDtiSelecter::DTI);
    EXPECT_EQ(static_cast<ZrDtiSelecter*>(o)->getSelected(), nullptr);
    delete o;
}

TEST(ZrDtiSelecterTest, PropertyListOrderAndAttributes) {
    ZrDtiSelecter s;
    ZrPropertyList list;
    s.createProperty(&list);
    const ZrPropertyRow rows[] = {
        {"DtiDropDownList", P::TYPE_U32, P::ATTR_ACCESSOR | P::ATTR_NOSTORE},
        {"EditDTIInfo", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE},
        {"EditDtiName", P::TYPE_STRING, P::ATTR_ACCESSOR | P::ATTR_READONLY},
        {"EditDtiID", P::TYPE_U32, P::ATTR_ACCESSOR | P::ATTR_NOSTORE | P::ATTR_READONLY},
        {"", P::TYPE_GROUPEND, P::ATTR_NOSTORE},
    };
    expectPropertyEntries(list, rows);
}

TEST(ZrDtiSelecterTest, EditorEntriesReadAndWriteTheSelection) {
    ZrDtiSelecter s;
    ZrPropertyList list;
    s.createProperty(&list);
    ZrProperty* dropDown = list.find("DtiDropDownList");
    ZrProperty* name = list.find("EditDtiName");
    ZrProperty* id = list.find("EditDtiID");
    ASSERT_TRUE(dropDown && name && id);

    EXPECT_EQ(dropDown->getU32(), 0u);
    EXPECT_STREQ(name->getString(), "-");

    name->setString(ZrString("ZrDtiSelecter"));
    EXPECT_EQ(s.getSelected(), &ZrDtiSelecter::DTI);
    EXPECT_EQ(dropDown->getU32(), ZrDtiSelecter::DTI.getId());
    EXPECT_EQ(id->getU32(), ZrDtiSelecter::DTI.getId());

    dropDown->setU32(ZrArray::DTI.getId());
    EXPECT_STREQ(name->getString(), "ZrArray");
    id->setU32(ZrObject::DTI.getId());
    EXPECT_STREQ(name->getString(), "ZrObject");
    id->setU32(1);
    EXPECT_STREQ(name->getString(), "-");
}

TEST_F(ZrArrayExTest, GrowingCreatesElementsOfTheElementClass) {
    ZrCollisionUtil::ZrArrayEx a;
    a.mAutoDelete = true;
    a.mbCreateElements = true;
    a.mElementClass.setRecord(&cSelecterTestElement::DTI);
    a.setLength(3);
    ASSERT_EQ(a.mLength, 3u);
    EXPECT_EQ(a.getCapacity(), 16u);
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(a.mpArray[i], nullptr);
        EXPECT_EQ(a.mpArray[i]->getDTI(), &cSelecterTestElement::DTI);
        EXPECT_EQ(serialAt(a, i), static_cast<int>(i));
    }
    // Past a full storage the capacity grows by 16 at a time.
    a.setLength(20);
    EXPECT_EQ(a.mLength, 20u);
    EXPECT_EQ(a.getCapacity(), 32u);
    EXPECT_EQ(serialAt(a, 19), 19);
    EXPECT_EQ(serialAt(a, 2), 2) << "existing elements stay";
    EXPECT_TRUE(sDtiSelecterDeleted.empty());
}

TEST_F(ZrArrayExTest, ShrinkingAnOwningArrayDeletesFromTheEnd) {
    ZrCollisionUtil::ZrArrayEx a;
    a.mAutoDelete = true;
    a.mbCreateElements = true;
    a.mElementClass.setRecord(&cSelecterTestElement::DTI);
    a.setLength(5);
    a.setLength(2);
    EXPECT_EQ(sDtiSelecterDeleted, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(a.mLength, 2u);
    for (uint32_t i = 2; i < 5; ++i) EXPECT_EQ(a.mpArray[i], nullptr) << "slot " << i << " cleared";
    // Growing again makes new objects, never the deleted ones.
    a.setLength(3);
    EXPECT_EQ(serialAt(a, 2), 5);
}

TEST_F(ZrArrayExTest, ShrinkingWithoutOwnershipLeavesTheElements) {
    ZrCollisionUtil::ZrArrayEx a;
    a.mbCreateElements = true;
    a.mElementClass.setRecord(&cSelecterTestElement::DTI);
    a.setLength(4);
    ZrObject* kept[4];
    for (uint32_t i = 0; i < 4; ++i) kept[i] = a.mpArray[i];
    a.setLength(1);
    EXPECT_EQ(a.mLength, 1u);
    EXPECT_TRUE(sDtiSelecterDeleted.empty()) << "the array does not own them";
    for (ZrObject* o : kept) delete o;
    EXPECT_EQ(sDtiSelecterDeleted.size(), 4u);
}

TEST_F(ZrArrayExTest, GrowingWithoutClassOrPermissionGivesNullSlots) {
    struct Case {
        bool create;
        bool named;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        ZrCollisionUtil::ZrArrayEx a;
        a.mAutoDelete = true;
        a.mbCreateElements = c.create;
        a.mElementClass.setRecord(c.named ? &cSelecterTestElement::DTI : nullptr);
        a.setLength(17);
        EXPECT_EQ(a.mLength, 17u);
        for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(a.mpArray[i], nullptr) << c.create << c.named << i;
    }
    EXPECT_EQ(sCreated, 0);
}

TEST_F(ZrArrayExTest, AnAbstractElementClassCreatesNothing) {
    ZrCollisionUtil::ZrArrayEx a;
    a.mbCreateElements = true;
    a.mElementClass.setRecord(&ZrDTI::sRoot);
    a.setLength(2);
    EXPECT_EQ(a.mLength, 2u);
    EXPECT_EQ(a.mpArray[0], nullptr);
    EXPECT_EQ(a.mpArray[1], nullptr);
}

TEST_F(ZrArrayExTest, EditorEntriesDriveTheLengthAndShowTheElementClass) {
    ZrCollisionUtil::ZrArrayEx a;
    ZrPropertyList list;
    a.createProperty(&list);
    const ZrPropertyRow rows[] = {
        {"mAutoDelete", P::TYPE_BOOL, P::ATTR_ACCESSOR},
        {"mLength", P::TYPE_U32, P::ATTR_ACCESSOR | P::ATTR_NOSTORE | P::ATTR_READONLY},
        {"ArrayDTI", P::TYPE_STRING, P::ATTR_ACCESSOR | P::ATTR_NOSTORE | P::ATTR_READONLY},
        {"Array Element", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE},
        {"mpArray", P::TYPE_CLASSREF, P::ATTR_ACCESSOR | P::ATTR_ARRAY},
        {"", P::TYPE_GROUPEND, P::ATTR_NOSTORE},
    };
    expectPropertyEntries(list, rows); // the array's own entries replace the plain array's
    ZrProperty* autoDelete = list.find("mAutoDelete");
    ZrProperty* length = list.find("mLength");
    ZrProperty* elementClass = list.find("ArrayDTI");
    ZrProperty* elements = list.find("mpArray");
    ASSERT_TRUE(autoDelete && length && elementClass && elements);

    EXPECT_STREQ(elementClass->getString(), "") << "empty array";
    a.setLength(1);
    EXPECT_STREQ(elementClass->getString(), "") << "null first slot";

    // Setting the length through the editor creates and deletes elements.
    autoDelete->setU8(1);
    EXPECT_TRUE(a.mAutoDelete);
    a.mbCreateElements = true;
    a.mElementClass.setRecord(&cSelecterTestElement::DTI);
    length->setU32(4);
    EXPECT_EQ(a.mLength, 4u);
    EXPECT_EQ(length->getU32(), 4u);
    EXPECT_EQ(a.mpArray[0], nullptr) << "the slot that was there stays";
    EXPECT_EQ(serialAt(a, 3), 2);
    EXPECT_STREQ(elementClass->getString(), "") << "element 0 is still null";
    a.mpArray[0] = a.mpArray[3];
    a.mpArray[3] = nullptr;
    EXPECT_STREQ(elementClass->getString(), "cSelecterTestElement");
    elementClass->setString(ZrString("ZrArray"));
    EXPECT_EQ(serialAt(a, 0), 2) << "the class entry has no setter effect";

    length->setU32(2);
    EXPECT_EQ(sDtiSelecterDeleted, (std::vector<int>{1})) << "slot 3 was null; slot 2 held the element made second";
    EXPECT_EQ(elements->getCount(), 2u);

    // The element entry's resize grows through the same path.
    elements->setCount(3);
    EXPECT_EQ(a.mLength, 3u);
    EXPECT_EQ(serialAt(a, 2), 3);
    autoDelete->setU8(0);
    EXPECT_FALSE(a.mAutoDelete);
    autoDelete->setU8(1);
}

TEST(ZrDtiSelecterTest, CollisionPickersAreSelectersOfTheirOwnRecords) {
    using ZrCollisionUtil::ZrDtiSelecterIntermediate;
    for (ZrDTI* record : {&ZrDtiSelecterIntermediate::DTI, &ZrCollisionUtil::ZrDtiSelecter::DTI}) {
        ZrObject* o = record->newInstance();
        ASSERT_NE(o, nullptr) << record->getName();
        EXPECT_EQ(o->getDTI(), record);
        EXPECT_TRUE(o->isKindOf(&ZrDtiSelecter::DTI));
        auto* s = static_cast<ZrDtiSelecter*>(o);
        EXPECT_EQ(s->getSelected(), nullptr);
        s->setDtiID(ZrArray::DTI.getId());
        EXPECT_STREQ(s->getDtiName(), "ZrArray");
        delete o;
    }
    EXPECT_EQ(ZrCollisionUtil::ZrDtiSelecter::DTI.getParent(), &ZrDtiSelecterIntermediate::DTI);
    EXPECT_EQ(ZrDtiSelecterIntermediate::DTI.getParent(), &ZrDtiSelecter::DTI);
    EXPECT_NE(ZrCollisionUtil::ZrDtiSelecter::DTI.getId(), ZrDtiSelecter::DTI.getId());
}
