#include "engine/core/ZrCollisionUtil.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "tests/support/ZrTestPropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using P = ZrProperty;

// A held object that records its deletion.
std::set<int> sListFreed;

class cListTestItem : public ZrObject {
    ZR_DTI_DECLARE(cListTestItem)
    cListTestItem() = default;
    explicit cListTestItem(int serial) : mSerial(serial) {}
    ~cListTestItem() override { sListFreed.insert(mSerial); }
    int mSerial = 0;
};

// Counts the element destructors run (the elements' serials are negative).
class cCountedElement : public ZrCollisionUtil::ZrListElement {
public:
    explicit cCountedElement(int serial) : mSerial(serial) {}
    ~cCountedElement() override { sListFreed.insert(mSerial); }
    int mSerial;
};

} // namespace

ZR_DTI_DEFINE(cListTestItem, ZrObject, 0)

TEST(ZrDtiObjectTest, NameAndIdEntries) {
    ZrCollisionUtil::ZrDtiObject holder;
    ZrPropertyList list;
    holder.createProperty(&list);
    const ZrPropertyRow rows[] = {{"DtiName", P::TYPE_STRING, 0x0581}, {"DtiID", P::TYPE_U32, 0x0083}};
    expectPropertyEntries(list, rows);

    // Without a record: empty name, id 0.
    EXPECT_STREQ(list.find("DtiName")->getString(), "");
    EXPECT_EQ(list.find("DtiID")->getU32(), 0u);

    list.find("DtiName")->setString(ZrString("ZrArray"));
    EXPECT_EQ(holder.getRecord(), &ZrArray::DTI);
    EXPECT_EQ(list.find("DtiID")->getU32(), ZrDTI::makeId("ZrArray"));

    list.find("DtiID")->setU32(ZrCollisionUtil::ZrList::DTI.getId());
    EXPECT_STREQ(list.find("DtiName")->getString(), "ZrCollisionUtil::ZrList");

    // Unknown names and ids leave no record, silently.
    list.find("DtiName")->setString(ZrString("cNoClassOfThisName"));
    EXPECT_EQ(holder.getRecord(), nullptr);
    holder.setRecord(&ZrArray::DTI);
    list.find("DtiID")->setU32(0x12345);
    EXPECT_EQ(holder.getRecord(), nullptr);
}

TEST(ZrFuncBaseTest, NameIsAPrivateCopy) {
    ZrCollisionUtil::ZrFunc32X2 func;
    EXPECT_EQ(func.getName(), nullptr);
    char text[] = "onHit";
    func.setName(text);
    text[0] = 'X';
    EXPECT_STREQ(func.getName(), "onHit");

    ZrPropertyList list;
    func.createProperty(&list);
    const ZrPropertyRow rows[] = {{"name", P::TYPE_STRING, P::ATTR_ACCESSOR}, {"mpOwner", P::TYPE_CLASSREF, P::ATTR_REFERENCE}};
    expectPropertyEntries(list, rows);
    list.find("name")->setString(ZrString("other"));
    EXPECT_STREQ(func.getName(), "other");
    // The empty text frees the copy and the getter gives null.
    func.setName("");
    EXPECT_EQ(func.getName(), nullptr);
    EXPECT_EQ(list.find("name")->getString(), nullptr);

    // The kinds hang under the root record, not under the base.
    EXPECT_EQ(ZrCollisionUtil::ZrFunc::DTI.getParent(), &ZrObject::DTI);
    EXPECT_FALSE(func.isKindOf(&ZrCollisionUtil::ZrFuncBase::DTI));
    EXPECT_TRUE(ZrCollisionUtil::ZrArrayElement::DTI.isAbstract());
}

TEST(ZrDataBufferTest, OwnsItsBlock) {
    ZrObject* made = ZrCollisionUtil::ZrDataBuffer::DTI.newInstance();
    ASSERT_NE(made, nullptr);
    auto* buffer = static_cast<ZrCollisionUtil::ZrDataBuffer*>(made);
    EXPECT_EQ(buffer->mpBuffer, nullptr);
    buffer->mpBuffer = ZrDTI::allocateClass(ZrCollisionUtil::ZrDataBuffer::DTI, 64);
    buffer->mSize = 64;
    delete made; // the sanitizer sees a leak if the block stays
}

class ZrListTest : public ::testing::Test {
protected:
    void SetUp() override { sListFreed.clear(); }

    /// A list of `n` elements holding items 1..n (elements -1..-n), linked both ways.
    static ZrCollisionUtil::ZrList* makeList(int n) {
        auto* list = new ZrCollisionUtil::ZrList;
        ZrCollisionUtil::ZrListElement* back = nullptr;
        for (int i = 1; i <= n; ++i) {
            auto* e = new cCountedElement(-i);
            e->mpObject = new cListTestItem(i);
            e->mpBack = back;
            (back ? back->mpNext : list->mpRoot) = e;
            back = e;
        }
        list->mpTail = back;
        return list;
    }
};

TEST_F(ZrListTest, AutoDeletingListFreesEveryElementAndObject) {
    ZrCollisionUtil::ZrList* list = makeList(4);
    list->mFlgAutoDelete = true;
    delete list;
    EXPECT_EQ(sListFreed, (std::set<int>{-4, -3, -2, -1, 1, 2, 3, 4}));
}

TEST_F(ZrListTest, DefaultListFreesOnlyItself) {
    ZrCollisionUtil::ZrList* list = makeList(3);
    ZrCollisionUtil::ZrListElement* root = list->mpRoot;
    delete list;
    EXPECT_TRUE(sListFreed.empty());
    delete root; // the chain auto-deletes from its first element
    EXPECT_EQ(sListFreed.size(), 6u);
}

TEST_F(ZrListTest, ElementWithoutAutoDeleteStopsTheWalk) {
    ZrCollisionUtil::ZrList* list = makeList(4);
    ZrCollisionUtil::ZrListElement* third = list->mpRoot->mpNext->mpNext;
    third->mFlgAutoDelete = false;
    ZrObject* thirdItem = third->mpObject;
    ZrCollisionUtil::ZrListElement* fourth = third->mpNext;
    list->mFlgAutoDelete = true;
    delete list;
    // The third element goes, but keeps its object and the fourth element.
    EXPECT_EQ(sListFreed, (std::set<int>{-1, -2, -3, 1, 2}));
    delete thirdItem;
    delete fourth;
    EXPECT_EQ(sListFreed.size(), 8u);
}

TEST_F(ZrListTest, LoopingAndLongChainsAreFreedOnce) {
    // A chain that comes back to its second element.
    ZrCollisionUtil::ZrList* list = makeList(3);
    list->mpTail->mpNext = list->mpRoot->mpNext;
    list->mFlgAutoDelete = true;
    delete list;
    EXPECT_EQ(sListFreed.size(), 6u);

    // One element that holds itself and is its own next.
    auto* self = new ZrCollisionUtil::ZrListElement;
    self->mpNext = self;
    self->mpObject = self;
    delete self;

    // A chain too long for a recursive walk on the test's stack.
    ZrCollisionUtil::ZrListElement* head = nullptr;
    for (int i = 0; i < 200000; ++i) {
        auto* e = new ZrCollisionUtil::ZrListElement;
        e->mpNext = head;
        head = e;
    }
    delete head;
}

TEST_F(ZrListTest, EntriesAndRecords) {
    ZrCollisionUtil::ZrList list;
    ZrPropertyList entries;
    list.createProperty(&entries);
    const ZrPropertyRow rows[] = {{"mpRoot", P::TYPE_CLASSREF, 0},
                                  {"mpTail", P::TYPE_CLASSREF, P::ATTR_REFERENCE},
                                  {"mFlgAutoDelete", P::TYPE_BOOL, 0}};
    expectPropertyEntries(entries, rows);

    ZrCollisionUtil::ZrListElement element;
    EXPECT_TRUE(element.mFlgAutoDelete);
    ZrPropertyList elementEntries;
    element.createProperty(&elementEntries);
    const ZrPropertyRow elementRows[] = {{"mpObject", P::TYPE_CLASSREF, 0},
                                         {"mFlgAutoDelete", P::TYPE_BOOL, 0},
                                         {"mpNext", P::TYPE_CLASSREF, 0},
                                         {"mpBack", P::TYPE_CLASSREF, P::ATTR_REFERENCE}};
    expectPropertyEntries(elementEntries, elementRows);

    ZrObject* tree = ZrCollisionUtil::ZrTreeDTI::DTI.newInstance();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isKindOf(&ZrTree::DTI));
    delete tree;
}
