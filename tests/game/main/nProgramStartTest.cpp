// The program's start-up that needs no window: start modes, the remote-session text,
// the category table and the heaps.

#include "game/main/nProgram.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrAllocatorCategoryTable.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrScalableAllocator.h"
#include "game/main/services/sKaldoPad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(nProgramStartTest, TheCommandLineGivesTheStartMode) {
    struct Case {
        const char* line;
        int32_t mode;
    };
    const Case cases[] = {
        {"", nProgram::START_NORMAL},
        {"-noconsole", nProgram::START_NORMAL},
        {"-mce", nProgram::START_MEDIA_CENTER},
        {"-mce -noconsole", nProgram::START_NORMAL}, // trailing text: not the media centre
        {"-mce ", nProgram::START_NORMAL},
        {"-MCE", nProgram::START_NORMAL},
        {"/home/me/SavedGame03.Kaldosave", nProgram::START_SAVE_FILE},
        {"-noconsole \"/a b/x.Kaldo\" -mce", nProgram::START_SAVE_FILE},
        {"x.kaldo", nProgram::START_NORMAL}, // the test is case-sensitive
    };
    for (const Case& c : cases) EXPECT_EQ(nProgram::getStartMode(c.line), c.mode) << '"' << c.line << '"';
    EXPECT_EQ(nProgram::getStartMode(nullptr), nProgram::START_NORMAL);
}

TEST(nProgramStartTest, TheRemoteSessionTextFollowsThePrimaryLanguage) {
    const std::string english = "This game cannot be played from another PC using Remote Desktop.";
    struct Case {
        uint32_t language;
        const char* start;
    };
    const Case cases[] = {
        {0x0407, "Dieses Spiel"}, {0x0409, "This game"}, {0x0809, "This game"},   {0x0C0A, "Este juego"},
        {0x040C, "Ce jeu"},       {0x0410, "Questo gioco"}, {0x0411, "リモート"},
        {0x0416, "This game"}, // Portuguese: English
        {0x0000, "This game"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(nProgram::getRemoteSessionMessage(c.language)).rfind(c.start, 0), 0u) << c.language;
    EXPECT_EQ(nProgram::getRemoteSessionMessage(0x0416), english);
    // No remote session on this platform, and no media centre to relaunch.
    EXPECT_FALSE(nProgram::checkRemoteSession());
    EXPECT_FALSE(nProgram::relaunchMediaCenter());
}

TEST(nProgramStartTest, TheCategoryTableHoldsEveryEntryAndTheFirstOfANameWins) {
    uint32_t count = 0;
    const nProgram::CategoryEntry* entries = nProgram::getCategoryTable(&count);
    EXPECT_EQ(count, 229u);
    ZrAllocatorCategoryTable table(nProgram::CATEGORY_TABLE_CAPACITY);
    std::set<uint32_t> categories;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(table.add(entries[i].name, entries[i].category), static_cast<int32_t>(i));
        categories.insert(entries[i].category);
    }
    // cUUID is listed under DEVELOP and again under RESOURCE.
    EXPECT_EQ(table.find("cUUID"), 6);
    EXPECT_EQ(table.find("sKaldoPad::cPadInfo"), 11);
    EXPECT_EQ(table.find("cArea"), 13);
    EXPECT_EQ(table.find("ZrAllocator"), 0);
    EXPECT_EQ(table.find("carea"), -1);
    EXPECT_EQ(categories, (std::set<uint32_t>{0, 1, 3, 4, 6, 7, 10, 11, 12, 13, 15, 16, 17, 18, 19}));
}

TEST(nProgramStartTest, AFullCategoryTableRefusesMore) {
    ZrAllocatorCategoryTable table(2);
    EXPECT_EQ(table.add("a", 1), 0);
    EXPECT_EQ(table.add("b", 2), 1);
    EXPECT_EQ(table.add("c", 3), -1);
    EXPECT_EQ(table.getCount(), 2u);
    EXPECT_EQ(table.find("c"), -1);
}

TEST(nProgramStartTest, TheHeapsServeTheirSlotsWithTheirSettings) {
    ZrAllocator* slots[64] = {};
    ASSERT_EQ(nProgram::buildHeaps(slots), nProgram::HEAP_NUM);
    struct Expect {
        const char* name;
        uint32_t size;
        std::set<uint32_t> slots;
    };
    const Expect expect[] = {
        {"Global", 48u << 20, {1}},
        {"Temp", 160u << 20, {5}},
        {"Resource", 128u << 20, {10, 8, 14}},
        {"System", 96u << 20, {11, 16}},
        {"Unit", 64u << 20, {12, 17, 18, 19, 15}},
        {"Area", 1u << 20, {13}},
        {"Array/String", 32u << 20, {3, 2}},
        {"Collision", 4u << 20, {4}},
    };
    std::set<ZrAllocator*> heaps;
    uint64_t total = 0;
    for (const Expect& e : expect) {
        std::set<uint32_t> served;
        ZrAllocator* heap = nullptr;
        for (uint32_t i = 0; i < 64; ++i)
            if (slots[i] && std::strcmp(slots[i]->mName, e.name) == 0) {
                served.insert(i);
                heap = slots[i];
            }
        EXPECT_EQ(served, e.slots) << e.name;
        ASSERT_NE(heap, nullptr) << e.name;
        EXPECT_EQ(heap->mType, 3u) << e.name;   // TYPE_PHYSICAL64KB
        EXPECT_EQ(heap->mAttr, 0x0006u) << e.name; // thread- and job-safe
        EXPECT_GE(heap->mTotalSize, e.size - (64u << 10)) << e.name;
        total += e.size;
        heaps.insert(heap);
    }
    EXPECT_EQ(total, 533ull << 20);
    // The slots no heap serves are left alone.
    for (uint32_t i : {0u, 6u, 7u, 9u, 20u, 21u, 22u, 63u}) EXPECT_EQ(slots[i], nullptr) << i;

    // The heaps allocate and take back; "System" has no pool and one manager.
    auto* system = static_cast<ZrScalableAllocator*>(slots[11]);
    void* p = system->allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(system->getSize(p), 100u);
    system->free(p);
    for (ZrAllocator* heap : heaps) delete heap;
}

// The whole set-up changes the process's allocator table for good, so it runs in a
// child process of its own.
TEST(nProgramStartDeathTest, AfterTheSetUpEachClassAllocatesFromItsHeap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            nProgram::setupAllocatorCategories();
            bool ok = ZrAllocator::getCategoryCount() == 22 &&
                      std::strcmp(ZrAllocator::getCategoryName(13), "AREA") == 0 &&
                      std::strcmp(ZrAllocator::getCategoryName(21), "TEST_UNIT") == 0;
            // A nested class with its own entry, and the root of the areas.
            ok = ok && std::strcmp(sKaldoPad::cPadInfo::DTI.getAllocator()->mName, "System") == 0;
            ok = ok && std::strcmp(ZrDTI::findByName("cArea")->getAllocator()->mName, "Area") == 0;
            // Every area class takes the AREA category through its base.
            for (const char* area : {"aKaldo", "aInit", "aTitle", "aGame", "aAdvertise"})
                ok = ok && std::strcmp(ZrDTI::findByName(area)->getAllocator()->mName, "Area") == 0;
            // cUUID's category DEVELOP keeps the default allocator.
            ok = ok && gZrAllocatorTable[6] == ZrAllocator::getDefault();
            ok = ok && std::strcmp(gZrAllocatorTable[2]->mName, "Array/String") == 0;
            // An object made through its record comes from its heap and goes back there.
            ZrAllocator* system = gZrAllocatorTable[11];
            const uint32_t before = system->mUsedSize;
            auto* info = static_cast<sKaldoPad::cPadInfo*>(sKaldoPad::cPadInfo::DTI.newInstance());
            ok = ok && info && system->mUsedSize > before;
            delete info;
            ok = ok && system->mUsedSize == before;
            std::_Exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
