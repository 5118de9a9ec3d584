#include "engine/core/ZrArray.h"
#include "engine/core/ZrMap.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrTree.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own deletion by name.
std::vector<std::string> sContainerDeleted;

class cNamed : public ZrObject {
public:
    explicit cNamed(std::string name, int value = 0) : mName(std::move(name)), mValue(value) {}
    ~cNamed() override { sContainerDeleted.push_back(mName); }
    std::string mName;
    int mValue;
};

class ZrContainerTest : public ::testing::Test {
protected:
    void SetUp() override { sContainerDeleted.clear(); }
    // `count` named elements "e0", "e1", ...
    void fill(ZrArray& a, int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(a.append(new cNamed("e" + std::to_string(i), i)));
    }
};

} // namespace

TEST_F(ZrContainerTest, ArrayGrowsBySixteenSlots) {
    ZrArray a;
    a.mAutoDelete = true;
    EXPECT_EQ(a.getCapacity(), 0u);
    EXPECT_EQ(a.mpArray, nullptr);
    fill(a, 16);
    EXPECT_EQ(a.getCapacity(), 16u);
    fill(a, 1);
    EXPECT_EQ(a.getCapacity(), 32u);
    EXPECT_EQ(a.mLength, 17u);
}

TEST_F(ZrContainerTest, ArrayResize) {
    ZrArray owned;
    owned.mAutoDelete = true;
    fill(owned, 5);
    owned.resize(3);
    EXPECT_EQ(sContainerDeleted, (std::vector<std::string>{"e4", "e3"})) << "from the end, one at a time";
    EXPECT_EQ(owned.mLength, 3u);
    EXPECT_EQ(static_cast<cNamed*>(owned.mpArray[2])->mName, "e2");
    owned.resize(2);
    EXPECT_EQ(sContainerDeleted.back(), "e2");
    EXPECT_EQ(owned.mLength, 2u);

    sContainerDeleted.clear();
    ZrArray borrowed;
    std::vector<cNamed> items;
    items.reserve(5);
    for (int i = 0; i < 5; ++i) items.emplace_back("b" + std::to_string(i));
    for (cNamed& c : items) borrowed.append(&c);
    borrowed.resize(2);
    EXPECT_TRUE(sContainerDeleted.empty());

    borrowed.resize(5);
    EXPECT_EQ(borrowed.mLength, 5u);
    for (uint32_t i = 2; i < 5; ++i) EXPECT_EQ(borrowed.mpArray[i], nullptr);
    // Not owned: the array's end frees its storage only.
}

TEST_F(ZrContainerTest, ArrayRemove) {
    ZrArray a;
    a.mAutoDelete = true;
    cNamed* twice = new cNamed("twice");
    a.append(twice);
    fill(a, 2);
    a.append(twice);
    a.remove(twice);
    EXPECT_EQ(sContainerDeleted, std::vector<std::string>{"twice"});
    EXPECT_EQ(a.mLength, 3u);
    EXPECT_EQ(a.mpArray[2], twice) << "only the first slot goes";
    a.mpArray[2] = nullptr; // it was deleted through the first slot

    sContainerDeleted.clear();
    cNamed stranger("stranger");
    a.remove(&stranger);
    EXPECT_EQ(a.mLength, 3u);
    EXPECT_TRUE(sContainerDeleted.empty());
    a.remove(nullptr); // the null slot goes, nothing is deleted
    EXPECT_EQ(a.mLength, 2u);
    EXPECT_TRUE(sContainerDeleted.empty());
    ZrArray empty;
    empty.remove(&stranger);
}

TEST_F(ZrContainerTest, ArraySort) {
    ZrArray a;
    a.mAutoDelete = true;
    const int values[] = {5, 3, 9, 1, 7, 2, 8, 2};
    for (int v : values) a.append(new cNamed("v", v));
    int calls = 0;
    struct Ctx {
        int* calls;
    } ctx{&calls};
    auto byValue = [](ZrObject* x, ZrObject* y, void* user) {
        ++*static_cast<Ctx*>(user)->calls;
        return static_cast<cNamed*>(x)->mValue >= static_cast<cNamed*>(y)->mValue;
    };
    a.sort(byValue, &ctx);
    std::vector<int> sorted;
    for (uint32_t i = 0; i < a.mLength; ++i) sorted.push_back(static_cast<cNamed*>(a.mpArray[i])->mValue);
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 2, 3, 5, 7, 8, 9}));

    ZrArray empty;
    calls = 0;
    empty.sort(byValue, &ctx);
    EXPECT_EQ(calls, 0);
    ZrArray two;
    two.mAutoDelete = true;
    two.append(new cNamed("a", 2));
    two.append(new cNamed("b", 1));
    two.sort(byValue, &ctx);
    EXPECT_EQ(calls, 1) << "one pass with gap 1";
    EXPECT_EQ(static_cast<cNamed*>(two.mpArray[0])->mName, "b");
}

TEST_F(ZrContainerTest, ArrayPropertyEntries) {
    ZrArray a;
    a.mAutoDelete = true;
    fill(a, 3);
    ZrPropertyList list;
    a.createProperty(&list);
    ASSERT_EQ(list.getCount(), 3u);
    EXPECT_STREQ(list.getAt(0)->mName, "mAutoDelete");
    EXPECT_EQ(list.getAt(1)->mAttr, 0x0003);
    const ZrProperty* p = list.find("mpArray");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mAttr, ZrProperty::ATTR_ARRAY | ZrProperty::ATTR_ACCESSOR);

    // Through the generic accessors of the property entry.
    ZrProperty entry = *p;
    EXPECT_EQ(entry.getCount(), 3u);
    entry.mIndex = 1;
    EXPECT_EQ(entry.getObject(), a.mpArray[1]);
    entry.mIndex = 3;
    EXPECT_EQ(entry.getObject(), nullptr) << "at the length";
    entry.setObject(&a); // ignored
    EXPECT_EQ(a.mLength, 3u);
    entry.setCount(2); // owned: cleared first, then grown with nulls
    EXPECT_EQ(sContainerDeleted.size(), 3u);
    EXPECT_EQ(a.mLength, 2u);
    EXPECT_EQ(a.mpArray[0], nullptr);
}

TEST_F(ZrContainerTest, HeapArrayComesFromItsOwnRecordsAllocator) {
    ZrRecordingAllocator heap;
    const uint32_t saved = ZrHeapArray::DTI.getAllocatorIndex();
    ZrHeapArray::DTI.setAllocatorIndex(20);
    {
        ZrScopedAllocatorSlot slot(20, &heap);
        ZrObject* object = ZrHeapArray::DTI.newInstance();
        ASSERT_NE(object, nullptr);
        auto* array = static_cast<ZrHeapArray*>(object);
        array->append(nullptr); // storage from the ZrArray record's slot, not this one
        EXPECT_EQ(heap.mAllocations, 1);
        delete object;
        EXPECT_EQ(heap.mFrees, 1);
    }
    ZrHeapArray::DTI.setAllocatorIndex(saved);
}

// ---------------------------------------------------------------------------

TEST_F(ZrContainerTest, MapKeysAndHashes) {
    EXPECT_EQ(ZrMap::hashName(ZrString("")), 0u);
    EXPECT_EQ(ZrMap::hashName(ZrString("abc")), calcCrc32String("abc", 3));
    const unsigned char le[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(ZrMap::hashKey(0x12345678), calcCrc32Buffer(le, 4, 0xFFFFFFFFu));

    ZrMap map;
    cNamed a("a"), b("b");
    EXPECT_TRUE(map.insert(7, &a));
    EXPECT_FALSE(map.insert(7, &b));
    EXPECT_EQ(map.getKeyCount(), 1u);
    EXPECT_EQ(map.find(7), &a);
    EXPECT_EQ(map.find(8), nullptr);
    EXPECT_TRUE(map.insertByName(ZrString("player"), &b));
    EXPECT_EQ(map.findByName(ZrString("player")), &b);
    map.removeByName(ZrString("player"));
    EXPECT_EQ(map.findByName(ZrString("player")), nullptr);
    map.removeByName(ZrString("player")); // absent: nothing
    EXPECT_EQ(map.getNodeCount(), 1u);
    EXPECT_TRUE(sContainerDeleted.empty()) << "values are not owned";
}

TEST_F(ZrContainerTest, MapBucketNeighbours) {
    // Find two keys whose hashes share a bucket.
    uint32_t first = 1, second = 2;
    while ((ZrMap::hashKey(second) & 0xFF) != (ZrMap::hashKey(first) & 0xFF)) ++second;
    ZrMap map;
    cNamed x("x"), y("y");
    ASSERT_TRUE(map.insert(first, &x));
    ASSERT_TRUE(map.insert(second, &y));
    EXPECT_EQ(map.find(first), &x);
    EXPECT_EQ(map.find(second), &y);
    map.remove(first);
    EXPECT_EQ(map.find(first), nullptr);
    EXPECT_EQ(map.find(second), &y);
    EXPECT_EQ(map.getKeyCount(), 1u);
    EXPECT_EQ(map.getAt(0), &y);
    map.removeAt(5); // out of range: nothing
    map.removeAt(0);
    EXPECT_EQ(map.getKeyCount(), 0u);
    EXPECT_EQ(map.getNodeCount(), 0u);
}

TEST_F(ZrContainerTest, SortedMapKeepsKeysAscending) {
    // Keys whose hashes are in a known order: pick three and insert the largest first.
    std::vector<std::pair<uint32_t, uint32_t>> keys; // (hash, key)
    for (uint32_t k = 1; k <= 3; ++k) keys.push_back({ZrMap::hashKey(k), k});
    std::sort(keys.begin(), keys.end());
    ZrMap map;
    map.setSorted(true);
    cNamed lo("lo"), mid("mid"), hi("hi");
    map.insert(keys[2].second, &hi);
    map.insert(keys[0].second, &lo);
    map.insert(keys[1].second, &mid);
    EXPECT_EQ(map.getKeyAt(0), keys[0].first);
    EXPECT_EQ(map.getKeyAt(1), keys[1].first);
    EXPECT_EQ(map.getKeyAt(2), keys[2].first);
    EXPECT_EQ(map.getAt(0), &lo);
    EXPECT_EQ(map.getAt(3), nullptr);
}

TEST_F(ZrContainerTest, MapRefusesAKeyBeyondItsList) {
    ZrMap map;
    cNamed v("v");
    uint32_t added = 0;
    for (uint32_t k = 0; k < ZrMap::KEY_MAX + 10; ++k) added += map.insert(k, &v) ? 1 : 0;
    EXPECT_EQ(added, ZrMap::KEY_MAX);
    EXPECT_EQ(map.getKeyCount(), ZrMap::KEY_MAX);
    EXPECT_EQ(map.getNodeCount(), ZrMap::KEY_MAX);
    map.clear();
    EXPECT_EQ(map.getKeyCount(), 0u);
    EXPECT_EQ(map.find(3), nullptr);
}

// ---------------------------------------------------------------------------

TEST_F(ZrContainerTest, TreeOwnsWhatHangsBelowAndAfter) {
    {
        ZrTree tree;
        auto* root = new ZrTree::Node;
        root->mpObject = new cNamed("root");
        auto* child = new ZrTree::Node;
        child->mpObject = new cNamed("child");
        child->mpParent = root;
        root->mpChild = child;
        auto* sibling = new ZrTree::Node;
        sibling->mpObject = new cNamed("sibling");
        sibling->mpBack = root;
        root->mpNext = sibling;
        tree.mpRoot = root;
    }
    EXPECT_EQ(sContainerDeleted, (std::vector<std::string>{"root", "child", "sibling"}));

    sContainerDeleted.clear();
    cNamed kept("kept");
    auto* lone = new ZrTree::Node;
    lone->mpObject = &kept;
    lone->mbOwnsObject = lone->mbOwnsChild = lone->mbOwnsNext = false;
    ZrTree::Node other;
    lone->mpNext = &other;
    delete lone;
    EXPECT_TRUE(sContainerDeleted.empty()) << "a node without ownership deletes nothing but itself";
}

TEST_F(ZrContainerTest, LongSiblingChainsAreDeletedWithoutDeepRecursion) {
    ZrTree tree;
    ZrTree::Node* last = nullptr;
    for (int i = 0; i < 200000; ++i) {
        auto* n = new ZrTree::Node;
        n->mpNext = last;
        last = n;
    }
    tree.mpRoot = last;
}

TEST_F(ZrContainerTest, TreeNodePropertyList) {
    ZrTree::Node node;
    ZrPropertyList list;
    node.createProperty(&list);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < list.getCount(); ++i) names.push_back(list.getAt(i)->mName);
    EXPECT_EQ(names, (std::vector<std::string>{"mpObject", "Tree Link", "Parent_Child", "mpParent", "mpChild", "",
                                               "Slibing", "mpBack", "mpNext", "", ""}));
    EXPECT_EQ(list.find("mpParent")->mAttr, ZrProperty::ATTR_REFERENCE);
    EXPECT_EQ(list.find("mpNext")->mpLocation, &node.mpNext);
    EXPECT_EQ(ZrDTI::findByName("ZrTree::Node"), &ZrTree::Node::DTI);
}
