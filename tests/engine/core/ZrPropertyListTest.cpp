#include "engine/core/ZrPropertyList.h"

#include "engine/core/ZrAllocator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
ZrProperty propertyListMakeEntry(const char* name, uint16_t type = 6) {
    ZrProperty e;
    e.mName = name;
    e.mType = type;
    return e;
}

// Names from the oldest to the newest; also checks that both link directions agree.
std::vector<std::string> propertyListNamesOf(const ZrPropertyList& list) {
    std::vector<std::string> names;
    const ZrProperty* last = nullptr;
    for (const ZrProperty* e = list.getTail(); e; e = e->mpNewer) {
        EXPECT_EQ(e->mpOlder, last) << "broken older link at " << e->mName;
        names.push_back(e->mName);
        last = e;
    }
    EXPECT_EQ(last, list.getHead());
    EXPECT_EQ(list.getCount(), names.size());
    return names;
}

using Names = std::vector<std::string>;

ZrPropertyList& fill(ZrPropertyList& list, std::initializer_list<const char*> names) {
    for (const char* n : names) list.addCopy(propertyListMakeEntry(n));
    return list;
}
} // namespace

TEST(ZrPropertyList, EmptyList) {
    ZrPropertyList list;
    EXPECT_EQ(list.getTail(), nullptr);
    EXPECT_EQ(list.getHead(), nullptr);
    EXPECT_EQ(list.find("a"), nullptr);
    EXPECT_EQ(list.getAt(0), nullptr);
    EXPECT_EQ(list.getCount(), 0u);
    list.clear();
    EXPECT_EQ(list.getCount(), 0u);
}

TEST(ZrPropertyList, AddCopyKeepsTheOrderOfAdding) {
    ZrPropertyList list;
    int owner = 0, value = 0;
    ZrProperty tmpl = propertyListMakeEntry("mValue", 10);
    tmpl.mAttr = ZrProperty::ATTR_ARRAY;
    tmpl.mpOwner = &owner;
    tmpl.mpLocation = &value;
    tmpl.mCount = 3;
    tmpl.mIndex = 2;
    tmpl.mpNewer = &tmpl; // the template's links never reach the list
    tmpl.mpOlder = &tmpl;
    ZrProperty* copy = list.addCopy(tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &tmpl);
    EXPECT_STREQ(copy->mName, "mValue");
    EXPECT_EQ(copy->mType, 10);
    EXPECT_EQ(copy->mAttr, ZrProperty::ATTR_ARRAY);
    EXPECT_EQ(copy->mpOwner, &owner);
    EXPECT_EQ(copy->mpLocation, &value);
    EXPECT_EQ(copy->mCount, 3u);
    EXPECT_EQ(copy->mIndex, 2u);
    EXPECT_EQ(copy->mpNewer, nullptr);
    EXPECT_EQ(copy->mpOlder, nullptr);

    fill(list, {"b", "c"});
    EXPECT_EQ(propertyListNamesOf(list), (Names{"mValue", "b", "c"}));
    EXPECT_EQ(list.getAt(0), copy);
    EXPECT_STREQ(list.getAt(2)->mName, "c");
    EXPECT_EQ(list.getAt(3), nullptr); // index equal to the count
    EXPECT_EQ(list.getAt(~0u), nullptr);
}

TEST(ZrPropertyList, FindPrefersTheNewestEntry) {
    ZrPropertyList list;
    ZrProperty* base = list.addCopy(propertyListMakeEntry("mPos", 20));
    list.addCopy(propertyListMakeEntry("mSize", 6));
    ZrProperty* shadow = list.addCopy(propertyListMakeEntry("mPos", 12));
    EXPECT_EQ(list.find("mPos"), shadow);
    EXPECT_EQ(list.findTyped(20, "mPos"), base);
    EXPECT_EQ(list.findTyped(12, "mPos"), shadow);
    EXPECT_EQ(list.findTyped(6, "mPos"), nullptr);
    EXPECT_EQ(list.find("mpos"), nullptr); // case-sensitive
    EXPECT_EQ(list.find("mPo"), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
}

TEST(ZrPropertyList, InsertCopy) {
    // After the newest entry: the copy becomes the head.
    ZrPropertyList list;
    fill(list, {"a", "b"});
    ZrProperty* c = list.insertCopy(propertyListMakeEntry("c"), list.getHead());
    EXPECT_EQ(list.getHead(), c);
    EXPECT_EQ(list.find("c"), c);
    EXPECT_EQ(propertyListNamesOf(list), (Names{"a", "b", "c"}));

    // In the middle, and before everything.
    list.insertCopy(propertyListMakeEntry("a2"), list.find("a"));
    list.insertCopy(propertyListMakeEntry("first"), nullptr);
    EXPECT_EQ(propertyListNamesOf(list), (Names{"first", "a", "a2", "b", "c"}));
    EXPECT_EQ(list.getHead(), c);

    // Null on an empty list: the only entry.
    ZrPropertyList empty;
    ZrProperty* only = empty.insertCopy(propertyListMakeEntry("only"), nullptr);
    EXPECT_EQ(empty.getHead(), only);
    EXPECT_EQ(empty.getTail(), only);
    EXPECT_EQ(propertyListNamesOf(empty), (Names{"only"}));
}

TEST(ZrPropertyList, AddListCopy) {
    ZrPropertyList group;
    fill(group, {"x", "y"});

    ZrPropertyList list;
    fill(list, {"a", "b"});
    ZrProperty* last = list.addListCopy(group, list.find("a"));
    EXPECT_STREQ(last->mName, "y");
    EXPECT_EQ(propertyListNamesOf(list), (Names{"a", "x", "y", "b"}));

    last = list.addListCopy(group, nullptr);
    EXPECT_EQ(propertyListNamesOf(list), (Names{"x", "y", "a", "x", "y", "b"}));
    EXPECT_EQ(last, list.getAt(1));

    last = list.addListCopy(group, list.getHead());
    EXPECT_EQ(list.getHead(), last);
    EXPECT_EQ(propertyListNamesOf(group), (Names{"x", "y"})); // the source is left alone

    ZrPropertyList none;
    EXPECT_EQ(list.addListCopy(none, list.getAt(0)), list.getAt(0));
}

TEST(ZrPropertyList, ClearedEntriesAreReusedOldestFirst) {
    ZrProperty* before[3];
    {
        ZrPropertyList list;
        fill(list, {"old", "mid", "new"});
        for (uint32_t i = 0; i < 3; ++i) before[i] = list.getAt(i);
    }
    ZrPropertyList again;
    for (ZrProperty* expected : before) EXPECT_EQ(again.addCopy(propertyListMakeEntry("reuse")), expected);
}

namespace {
// The creation protocol: base entries first, a subclass may shadow and edit them.
class cBaseThing : public ZrObject {
public:
    void createProperty(ZrPropertyList* list) override {
        ZrObject::createProperty(list);
        ZrProperty e = propertyListMakeEntry("mPos", 20);
        e.mpOwner = this;
        e.mpLocation = &mPos;
        list->addCopy(e);
        list->addCopy(propertyListMakeEntry("mName", 14));
    }
    float mPos[4] = {};
};
class cDerivedThing : public cBaseThing {
public:
    void createProperty(ZrPropertyList* list) override {
        cBaseThing::createProperty(list);
        list->find("mName")->mAttr |= ZrProperty::ATTR_READONLY;
        list->addCopy(propertyListMakeEntry("mSpeed", 12));
    }
};
} // namespace

TEST(ZrPropertyList, CreationProtocol) {
    cDerivedThing thing;
    ZrPropertyList list;
    thing.createProperty(&list);
    EXPECT_EQ(propertyListNamesOf(list), (Names{"mPos", "mName", "mSpeed"}));
    EXPECT_EQ(list.find("mPos")->mpLocation, thing.mPos);
    EXPECT_EQ(list.find("mPos")->mpOwner, &thing);
    EXPECT_EQ(list.find("mName")->mAttr, ZrProperty::ATTR_READONLY);
}

TEST(ZrPropertyList, ListsOnManyThreadsNeverShareEntries) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            int marker = t;
            for (int round = 0; round < 200; ++round) {
                ZrPropertyList list;
                for (int i = 0; i < 40; ++i) {
                    ZrProperty e = propertyListMakeEntry("e");
                    e.mpOwner = &marker;
                    e.mIndex = static_cast<uint32_t>(i);
                    list.addCopy(e);
                }
                uint32_t i = 0;
                for (const ZrProperty* e = list.getTail(); e; e = e->mpNewer, ++i) {
                    ASSERT_EQ(e->mpOwner, &marker);
                    ASSERT_EQ(e->mIndex, i);
                }
                ASSERT_EQ(i, 40u);
            }
        });
    for (std::thread& t : threads) t.join();
}

// A pool of its own, so that block boundaries fall at known takes. Extra blocks come
// from the `ZrPropertyList` record's allocator, pointed at a recording allocator here.
class ZrPropertyPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedIndex = ZrPropertyList::DTI.getAllocatorIndex();
        ZrPropertyList::DTI.setAllocatorIndex(SLOT);
    }
    void TearDown() override {
        mPool->release();
        EXPECT_EQ(mRecorder.mAllocations - (mRecorder.mRefuse ? 1 : 0), mRecorder.mFrees);
        ZrPropertyList::DTI.setAllocatorIndex(mSavedIndex);
    }
    // Links entries oldest first into a chain as a list holds it; returns the newest.
    static ZrProperty* chain(std::initializer_list<ZrProperty*> entries) {
        ZrProperty* older = nullptr;
        for (ZrProperty* e : entries) {
            e->mpOlder = older;
            e->mpNewer = nullptr;
            if (older) older->mpNewer = e;
            older = e;
        }
        return older;
    }
    void takeMany(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) ASSERT_NE(mPool->take(), nullptr) << i;
    }

    static constexpr uint32_t SLOT = 62;
    ZrRecordingAllocator mRecorder;
    ZrScopedAllocatorSlot mSlot{SLOT, &mRecorder};
    std::unique_ptr<ZrPropertyList::Pool> mPool = std::make_unique<ZrPropertyList::Pool>();
    uint32_t mSavedIndex = 0;
};

TEST_F(ZrPropertyPoolTest, ExtraBlocksAfterTheStaticOne) {
    ZrProperty* first = mPool->take();
    EXPECT_STREQ(first->mName, ""); // fresh static entries are blank
    EXPECT_EQ(first->mType, 0);
    takeMany(8191);
    EXPECT_EQ(mRecorder.mAllocations, 0);
    EXPECT_EQ(mPool->getExtraBlockCount(), 0u);

    // The 8,193rd take opens the first extra block.
    takeMany(1);
    EXPECT_EQ(mRecorder.mAllocations, 1);
    EXPECT_EQ(mRecorder.mLastSize, ZrPropertyList::Pool::EXTRA_BLOCK_SIZE);
    EXPECT_EQ(mRecorder.mLastAlignment, 16u);
    EXPECT_EQ(mPool->getExtraBlockCount(), 1u);

    takeMany(1023);
    EXPECT_EQ(mRecorder.mAllocations, 1);
    takeMany(1); // the 9,217th
    EXPECT_EQ(mRecorder.mAllocations, 2);
    EXPECT_EQ(mPool->getExtraBlockCount(), 2u);
    EXPECT_EQ(mPool->getTakenCount(), 9217u);

    mPool->release();
    EXPECT_EQ(mRecorder.mFrees, 2);
    EXPECT_EQ(mPool->getExtraBlockCount(), 0u);
}

TEST_F(ZrPropertyPoolTest, ReturnedEntriesComeBackFirst) {
    ZrProperty* a = mPool->take();
    ZrProperty* b = mPool->take();
    ZrProperty* c = mPool->take();
    mPool->giveBack(chain({a, b, c}));
    EXPECT_EQ(mPool->take(), a);
    EXPECT_EQ(mPool->take(), b);
    EXPECT_EQ(mPool->take(), c);
    EXPECT_EQ(mPool->take(), c + 1); // fresh space again
    EXPECT_EQ(mPool->getTakenCount(), 7u);
}

TEST_F(ZrPropertyPoolTest, RefusedBlockIsReported) {
    takeMany(8192);
    ZrLogCapture log;
    mRecorder.mRefuse = true;
    EXPECT_EQ(mPool->take(), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"Element pool allocation failed. # of consumed element : 8192\n"});
}

TEST_F(ZrPropertyPoolTest, ReleaseKeepsOnlyStaticEntriesOnTheFreeList) {
    std::vector<ZrProperty*> taken;
    for (uint32_t i = 0; i < 8194; ++i) taken.push_back(mPool->take());
    // Return the last three: one static entry, then two of the extra block.
    ZrProperty* s = taken[8191];
    mPool->giveBack(chain({s, taken[8192], taken[8193]}));

    mPool->release();
    EXPECT_EQ(mRecorder.mFrees, 1);
    EXPECT_EQ(mPool->take(), s);
    // Then fresh space from a new extra block, never the freed one's entries.
    ZrProperty* next = mPool->take();
    EXPECT_EQ(mRecorder.mAllocations, 2);
    EXPECT_NE(next, nullptr);
}

// A list made through its record lives in the record's allocator; deleting it returns
// its entries to the global pool and then its own memory.
TEST_F(ZrPropertyPoolTest, HeapListGoesBackThroughItsRecord) {
    ZrObject* object = ZrPropertyList::DTI.newInstance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(mRecorder.mLastTag, ZrPropertyList::DTI.getId());
    ZrProperty* entry = fill(*static_cast<ZrPropertyList*>(object), {"a"}).getHead();
    delete object;
    EXPECT_EQ(mRecorder.mFrees, 1);
    ZrPropertyList next;
    EXPECT_EQ(next.addCopy(propertyListMakeEntry("b")), entry);
}
