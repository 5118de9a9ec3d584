// The property lists of the allocator kinds: entries in order with their types and attributes,
// and the figures they show read live from the allocator.

#include "engine/core/ZrBlockAllocator.h"
#include "engine/core/ZrDefaultAllocator.h"
#include "engine/core/ZrExHeapAllocator.h"
#include "engine/core/ZrHeapAllocator.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/core/ZrVirtualAllocator.h"

#include "tests/support/ZrTestPropertyList.h"
#include "tests/support/ZrTestSupport.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using P = ZrProperty;
constexpr uint32_t kAllocPropMB = 1024 * 1024;

struct AllocPropDeleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
template <class T>
using AllocPropPtr = std::unique_ptr<T, AllocPropDeleter>;

// Attributes as the allocators' tables give them in the upper half of the type word.
constexpr uint16_t kRO = P::ATTR_READONLY;
constexpr uint16_t kGetter = P::ATTR_READONLY | P::ATTR_ACCESSOR;

// The list every allocator starts with.
const ZrPropertyRow kAllocPropBaseRows[] = {
    {"mName", P::TYPE_CSTRING, P::ATTR_READONLY | P::ATTR_NOSTORE},
    {"mType", P::TYPE_U16, kRO},
    {"mAttr", P::TYPE_U16, 0},
    {"mTotalSize", P::TYPE_U32, kRO},
    {"mUsedSize", P::TYPE_U32, kRO},
    {"mMaxUsedSize", P::TYPE_U32, kRO},
    {"Total", P::TYPE_U64, kGetter},
    {"Used", P::TYPE_U64, kGetter},
    {"Avail", P::TYPE_U64, kGetter},
    {"Map", P::TYPE_U32, P::ATTR_ACCESSOR},
};

// The entry named `name` of type `type`; a failed test when there is none.
const ZrProperty& allocPropEntry(const ZrPropertyList& list, uint16_t type, const char* name) {
    const ZrProperty* e = list.findTyped(type, name);
    EXPECT_NE(e, nullptr) << name;
    static const ZrProperty kNone{};
    return e ? *e : kNone;
}

// Every figure of the base list, read by name and type, against the allocator's accessors.
void expectBaseFigures(const ZrPropertyList& list, const ZrAllocator& a) {
    EXPECT_STREQ(allocPropEntry(list, P::TYPE_CSTRING, "mName").getString(), a.getName());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U16, "mType").getU16(), a.mType);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U16, "mAttr").getU16(), a.mAttr);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mTotalSize").getU32(), a.getTotalSize());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mUsedSize").getU32(), a.getUsedSize());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mMaxUsedSize").getU32(), a.getMaxUsedSize());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U64, "Total").getU64(), a.getTotalSize());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U64, "Used").getU64(), a.getUsedSize());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U64, "Avail").getU64(), a.getAvailSize());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "Map").getU32(), a.getUsedSize());
}

// The base list, then exactly `added`.
template <size_t N>
void expectBaseListThen(const ZrPropertyList& list, const ZrPropertyRow (&added)[N]) {
    expectPropertyRun(list, 0, kAllocPropBaseRows);
    expectPropertyRun(list, std::size(kAllocPropBaseRows), added);
    EXPECT_EQ(list.getCount(), std::size(kAllocPropBaseRows) + N);
}

// One list built before the allocations must show the figures after them, and the figures must
// have moved, so that a snapshot taken when the list was built would fail.
template <class A, class Allocate>
void expectLiveBaseFigures(A& a, Allocate allocateSome) {
    ZrPropertyList list;
    a.createProperty(&list);
    const uint32_t usedBefore = a.getUsedSize();
    expectBaseFigures(list, a);
    allocateSome();
    EXPECT_NE(a.getUsedSize(), usedBefore);
    expectBaseFigures(list, a);
}

// A kind that adds nothing: the base list alone, its figures live over a few allocations and a free.
void expectOnlyBaseList(ZrAllocator& a) {
    ZrPropertyList list;
    a.createProperty(&list);
    expectPropertyEntries(list, kAllocPropBaseRows);
    std::vector<void*> blocks;
    expectLiveBaseFigures(a, [&] {
        for (uint32_t size : {100u, 3000u, 70000u}) blocks.push_back(a.allocate(size, 16));
        a.free(blocks[1]);
    });
    a.free(blocks[0]);
    a.free(blocks[2]);
}

} // namespace

// Kinds that add nothing show the base list alone.
TEST(ZrAllocatorProperty, DefaultAllocatorShowsTheBaseList) {
    ZrLogCapture log;
    ZrDefaultAllocator a;
    ASSERT_TRUE(a.init("PropDefault", ZrAllocator::TYPE_CACHE, 0, 0x46));
    expectOnlyBaseList(a);

    // It manages no region: its total follows its use, and nothing is ever available.
    ZrPropertyList list;
    a.createProperty(&list);
    void* p = a.allocate(100, 16);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U64, "Used").getU64(), 100u);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U64, "Total").getU64(), 100u);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U64, "Avail").getU64(), 0u);
    EXPECT_EQ(uint32_t(allocPropEntry(list, P::TYPE_U16, "mType").getU16()), uint32_t(ZrAllocator::TYPE_CACHE));
    EXPECT_EQ(uint32_t(allocPropEntry(list, P::TYPE_U16, "mAttr").getU16()), 0x46u);
    a.free(p);
}

TEST(ZrAllocatorProperty, VirtualAndExtendedHeapsShowTheBaseList) {
    ZrLogCapture log;
    AllocPropPtr<ZrVirtualAllocator> v(new ZrVirtualAllocator);
    ASSERT_TRUE(v->initReserve("PropVirtual", ZrAllocator::TYPE_VIRTUAL, kAllocPropMB, 4 * kAllocPropMB));
    expectOnlyBaseList(*v);
    AllocPropPtr<ZrExHeapAllocator> x(
        new ZrExHeapAllocator("PropExHeap", ZrAllocator::TYPE_VIRTUAL, kAllocPropMB, 4, ZrAllocator::ATTR_JOBSAFE));
    expectOnlyBaseList(*x);
}

// The heap adds its two carried counters (the break number editable) and the call number of
// the region's first header, read from the header itself.
TEST(ZrAllocatorProperty, HeapAddsItsCountersAndTheFirstHeadersCallNumber) {
    ZrLogCapture log;
    AllocPropPtr<ZrHeapAllocator> a(new ZrHeapAllocator);
    ASSERT_TRUE(a->init("PropHeap", ZrAllocator::TYPE_VIRTUAL, kAllocPropMB, ZrAllocator::ATTR_THREADSAFE));
    ZrPropertyList list;
    a->createProperty(&list);
    const ZrPropertyRow added[] = {
        {"mRealSize", P::TYPE_U32, kRO},
        {"mBreakNo", P::TYPE_U32, 0},
        {"CalledNo", P::TYPE_U32, kRO},
    };
    expectBaseListThen(list, added);

    std::vector<void*> blocks;
    expectLiveBaseFigures(*a, [&] {
        for (uint32_t size : {100u, 20u, 5000u, 64u}) blocks.push_back(a->allocate(size, 16));
        a->free(blocks[1]);
    });
    // 100 bytes take 10 units, 5000 take 316 and 64 take 7: (10 + 316 + 7) * 16.
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mUsedSize").getU32(), 333u * 16u);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mRealSize").getU32(), a->mRealSize);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "CalledNo").getU32(), a->getCalledNo());
    // The break number is the one figure the editor may change.
    ZrProperty* breakNo = list.findTyped(P::TYPE_U32, "mBreakNo");
    ASSERT_NE(breakNo, nullptr);
    breakNo->setU32(12);
    EXPECT_EQ(a->mBreakNo, 12u);
    for (void* p : {blocks[0], blocks[2], blocks[3]}) a->free(p);

    // Without a region there is no header to read: the call number shows 0.
    AllocPropPtr<ZrHeapAllocator> empty(new ZrHeapAllocator);
    ZrPropertyList none;
    empty->createProperty(&none);
    EXPECT_EQ(allocPropEntry(none, P::TYPE_U32, "CalledNo").getU32(), 0u);
}

// The block allocator adds its block count, block size and free stack height.
TEST(ZrAllocatorProperty, BlockAllocatorAddsItsBlocksAndFreeStack) {
    ZrLogCapture log;
    AllocPropPtr<ZrBlockAllocator> a(new ZrBlockAllocator);
    ASSERT_TRUE(a->initOver("PropBlock", ZrAllocator::TYPE_VIRTUAL, 65536, 256, nullptr, 0));
    ZrPropertyList list;
    a->createProperty(&list);
    const ZrPropertyRow added[] = {
        {"mBlockNum", P::TYPE_U32, kRO},
        {"mBlockSize", P::TYPE_U32, kRO},
        {"mEmptyPt", P::TYPE_U32, kRO},
    };
    expectBaseListThen(list, added);

    std::vector<void*> blocks;
    expectLiveBaseFigures(*a, [&] {
        for (int i = 0; i < 5; ++i) blocks.push_back(a->allocate(200, 16));
        a->free(blocks[4]);
    });
    // 65536 bytes in blocks of 256: 256 stack words take 1024 bytes, leaving 252 blocks.
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mBlockNum").getU32(), 252u);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mBlockSize").getU32(), a->mBlockSize);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mEmptyPt").getU32(), 248u);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mEmptyPt").getU32(), a->mEmptyPt);
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mUsedSize").getU32(), 4u * 256u);
    for (int i = 0; i < 4; ++i) a->free(blocks[i]);
}

namespace {

// The scalable allocator's whole list: the base list with the pool type after the attributes,
// then the global pool's group, the manager count and one group per manager before "Map".
std::vector<ZrPropertyRow> scalableRows() {
    const uint16_t group = P::ATTR_NOSTORE;
    std::vector<ZrPropertyRow> rows(std::begin(kAllocPropBaseRows), std::end(kAllocPropBaseRows) - 1);
    rows.insert(rows.begin() + 3, {"mPoolType", P::TYPE_U32, kRO});
    rows.push_back({"Global Pool", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER});
    rows.push_back({"Num. of nodes", P::TYPE_U32, kGetter});
    rows.push_back({"Available size", P::TYPE_U32, kGetter});
    rows.push_back({"", P::TYPE_GROUPEND, group});
    rows.push_back({"Manager#", P::TYPE_U32, kRO});
    static const char* const kManagers[] = {"Manager-1", "Manager-2", "Manager-3", "Manager-4",
                                            "Manager-5", "Manager-6", "Manager-7", "Manager-8"};
    for (const char* m : kManagers) {
        rows.push_back({m, P::TYPE_GROUP, group});
        rows.push_back({"Active", P::TYPE_U32, kGetter});
        rows.push_back({"Used size", P::TYPE_U32, kGetter});
        rows.push_back({"Inactive", P::TYPE_U32, kGetter});
        rows.push_back({"Unused size", P::TYPE_U32, kGetter});
        rows.push_back({"", P::TYPE_GROUPEND, group});
    }
    rows.push_back(kAllocPropBaseRows[std::size(kAllocPropBaseRows) - 1]);
    return rows;
}

// The entry named `name` of type `type` inside the group named `group`.
const ZrProperty* allocPropInGroup(const ZrPropertyList& list, const char* group, uint16_t type, const char* name) {
    const ZrProperty* e = list.getTail();
    while (e && !(e->mType == P::TYPE_GROUP && std::string(e->mName) == group)) e = e->mpNewer;
    for (e = e ? e->mpNewer : nullptr; e && e->mType != P::TYPE_GROUPEND; e = e->mpNewer)
        if (e->mType == type && std::string(e->mName) == name) return e;
    return nullptr;
}

} // namespace

TEST(ZrAllocatorProperty, ScalableAllocatorShowsItsPoolAndEveryManager) {
    ZrLogCapture log;
    AllocPropPtr<ZrScalableAllocator> a(new ZrScalableAllocator);
    ASSERT_TRUE(a->initPool("PropScalable", ZrAllocator::TYPE_VIRTUAL, 4 * kAllocPropMB, ZrScalableAllocator::ATTR_DEFAULT,
                            ZrScalableAllocator::ALLOC_POOL_4KB, 6));
    ZrPropertyList list;
    a->createProperty(&list);
    const std::vector<ZrPropertyRow> rows = scalableRows();
    ASSERT_EQ(list.getCount(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const ZrProperty* e = list.getAt(i);
        EXPECT_STREQ(e->mName, rows[i].name) << i;
        EXPECT_EQ(e->mType, rows[i].type) << i << " " << rows[i].name;
        EXPECT_EQ(e->mAttr, rows[i].attr) << i << " " << rows[i].name;
    }

    // Small blocks go to the last manager (6), larger ones spread over 1 to 5; freeing some
    // leaves free pieces beside the live blocks.
    std::vector<void*> blocks;
    expectLiveBaseFigures(*a, [&] {
        for (int i = 0; i < 3; ++i) blocks.push_back(a->allocate(24, 16));
        for (uint32_t size : {100u, 200u, 300u, 5000u, 7000u, 9000u, 640u, 128u}) blocks.push_back(a->allocate(size, 16));
        a->free(blocks[1]);
        a->free(blocks[4]);
        a->free(blocks[8]);
    });
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mPoolType").getU32(), a->getPoolType());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "mPoolType").getU32(), uint32_t(ZrScalableAllocator::ALLOC_POOL_4KB));
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "Manager#").getU32(), a->getManagerCount());
    EXPECT_EQ(allocPropEntry(list, P::TYPE_U32, "Manager#").getU32(), 6u);

    const ZrProperty* nodes = allocPropInGroup(list, "Global Pool", P::TYPE_U32, "Num. of nodes");
    const ZrProperty* avail = allocPropInGroup(list, "Global Pool", P::TYPE_U32, "Available size");
    ASSERT_TRUE(nodes && avail);
    EXPECT_EQ(nodes->getU32(), a->getGlobalPoolCount());
    EXPECT_EQ(avail->getU32(), a->getGlobalPoolSize());
    EXPECT_GT(avail->getU32(), 0u);
    EXPECT_LT(avail->getU32(), a->getTotalSize());

    // Each manager's group reads that manager: the figures differ between managers, so a group
    // wired to the wrong one shows.
    uint32_t activeSum = 0, inactiveSum = 0;
    for (uint32_t m = 1; m <= ZrScalableAllocator::MANAGER_MAX; ++m) {
        const std::string group = "Manager-" + std::to_string(m);
        const ZrProperty* active = allocPropInGroup(list, group.c_str(), P::TYPE_U32, "Active");
        const ZrProperty* used = allocPropInGroup(list, group.c_str(), P::TYPE_U32, "Used size");
        const ZrProperty* inactive = allocPropInGroup(list, group.c_str(), P::TYPE_U32, "Inactive");
        const ZrProperty* unused = allocPropInGroup(list, group.c_str(), P::TYPE_U32, "Unused size");
        ASSERT_TRUE(active && used && inactive && unused) << group;
        EXPECT_EQ(active->getU32(), a->getManagerActive(m)) << group;
        EXPECT_EQ(used->getU32(), a->getManagerUsedSize(m)) << group;
        EXPECT_EQ(inactive->getU32(), a->getManagerInactive(m)) << group;
        EXPECT_EQ(unused->getU32(), a->getManagerUnusedSize(m)) << group;
        activeSum += active->getU32();
        inactiveSum += inactive->getU32();
    }
    EXPECT_EQ(allocPropInGroup(list, "Manager-6", P::TYPE_U32, "Active")->getU32(), 2u);
    EXPECT_EQ(allocPropInGroup(list, "Manager-7", P::TYPE_U32, "Active")->getU32(), 0u);
    EXPECT_EQ(activeSum, 8u);
    EXPECT_GT(inactiveSum, 0u);

    for (size_t i = 0; i < blocks.size(); ++i)
        if (i != 1 && i != 4 && i != 8) a->free(blocks[i]);
    // Everything back: one global node spans the pool, and every manager shows nothing.
    EXPECT_EQ(nodes->getU32(), 1u);
    EXPECT_EQ(avail->getU32(), a->getTotalSize());
    EXPECT_EQ(allocPropInGroup(list, "Manager-6", P::TYPE_U32, "Used size")->getU32(), 0u);
}
