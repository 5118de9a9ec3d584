#include "engine/core/ZrAllocatorConfig.h"
#include "engine/core/ZrBlockAllocator.h"
#include "engine/core/ZrExHeapAllocator.h"
#include "engine/core/ZrHeapAllocator.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/core/ZrVirtualAllocator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Classes that a configuration text names.
class uCfgPlayer : public ZrObject {
    ZR_DTI_DECLARE(uCfgPlayer)
    class cSECtrl : public ZrObject {
        ZR_DTI_DECLARE(cSECtrl)
    };
};
class uCfgPlayerShadow : public uCfgPlayer {
    ZR_DTI_DECLARE(uCfgPlayerShadow)
};
ZR_DTI_DEFINE(uCfgPlayer, ZrObject, 0)
ZR_DTI_DEFINE(uCfgPlayer::cSECtrl, ZrObject, 0)
ZR_DTI_DEFINE(uCfgPlayerShadow, uCfgPlayer, 0)

namespace {

int32_t parseText(ZrAllocatorConfig& config, const std::string& text, const char* platform = nullptr,
                  const char* configuration = nullptr) {
    return config.parse(text.data(), static_cast<uint32_t>(text.size()), platform, configuration);
}

// Keeps the allocator table, the category names and the test classes' indices as they were.
class ZrAllocatorConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t i = 0; i < 64; ++i) mSavedTable[i] = gZrAllocatorTable[i];
        mSavedCount = ZrAllocator::getCategoryCount();
        ZrAllocator::setCategoryName(10, "UNIT");
        ZrAllocator::setCategoryCount(11);
        for (ZrDTI* r : {&uCfgPlayer::DTI, &uCfgPlayer::cSECtrl::DTI, &uCfgPlayerShadow::DTI}) r->setAllocatorIndex(0);
    }
    void TearDown() override {
        for (uint32_t i = 0; i < 64; ++i) {
            ZrAllocator* now = gZrAllocatorTable[i];
            gZrAllocatorTable[i] = mSavedTable[i];
            if (now != mSavedTable[i] && now != ZrAllocator::getDefault() && owned(now)) delete now;
        }
        ZrAllocator::setCategoryCount(mSavedCount);
        for (ZrDTI* r : {&uCfgPlayer::DTI, &uCfgPlayer::cSECtrl::DTI, &uCfgPlayerShadow::DTI}) r->setAllocatorIndex(0);
    }
    // An allocator created by the text (not one of the saved ones), deleted once.
    bool owned(ZrAllocator* a) {
        for (ZrAllocator* s : mSavedTable)
            if (s == a) return false;
        for (ZrAllocator* d : mDeleted)
            if (d == a) return false;
        mDeleted.push_back(a);
        return true;
    }
    ZrAllocator* mSavedTable[64];
    std::vector<ZrAllocator*> mDeleted;
    uint32_t mSavedCount = 0;
    ZrLogCapture mLog;
};

} // namespace

TEST(ZrAllocatorConfigLookup, Sizes) {
    ZrLogCapture log;
    struct Case {
        const char* text;
        bool ok;
        uint32_t size;
    };
    const Case cases[] = {
        {"48MB", true, 50331648}, {"16kb", true, 16384}, {"100", true, 100},   {"7b", true, 7},
        {"3Gb", true, 3221225472u}, {"4gb", false, 0},   {"12kbx", false, 0},  {"0", false, 0},
        {"", false, 0},           {"mb", false, 0},      {"5tb", false, 0},    {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t size = 0;
        EXPECT_EQ(ZrAllocatorConfig::lookupSize(c.text, &size), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(size, c.size) << c.text;
        }
    }
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 7u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR)[0], "Invalid size!\n");
}

TEST(ZrAllocatorConfigLookup, NamesAndAttributes) {
    ZrLogCapture log;
    EXPECT_EQ(ZrAllocatorConfig::lookupMemoryType("TYPE_CACHE"), 6);
    EXPECT_EQ(ZrAllocatorConfig::lookupMemoryType("TYPE_cache"), -1);
    EXPECT_EQ(ZrAllocatorConfig::lookupPageSize("TYPE_PHYSICAL16MB"), 16777216u);
    EXPECT_EQ(ZrAllocatorConfig::lookupPageSize("TYPE_DEVELOP"), 1024u);
    EXPECT_EQ(ZrAllocatorConfig::lookupPoolType("ALLOC_POOL_96KB"), 7);
    uint32_t attr = 0;
    EXPECT_TRUE(ZrAllocatorConfig::lookupAttributes("ATTR_THREADSAFE|ATTR_ZEROCLEAR", &attr));
    EXPECT_EQ(attr, 0x82u);
    EXPECT_FALSE(ZrAllocatorConfig::lookupAttributes("ATTR_DEFAULT", &attr)) << "a scalable name only";
    EXPECT_TRUE(ZrAllocatorConfig::lookupScalableAttributes("ATTR_DEFAULT|ATTR_DEV_ENABLE_TERM", &attr));
    EXPECT_EQ(attr, 0x406u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              (std::vector<std::string>{"Unknown type: TYPE_cache.\n", "Unknown attribute: ATTR_DEFAULT.\n"}));
}

TEST_F(ZrAllocatorConfigTest, ChoosesTheMostSpecificSection) {
    const std::string text = "[Indices]\n{ uCfgPlayer = COLLISION; }\n"
                             "[Indices:Win32]\n{ uCfgPlayer = UI; }\n"
                             "[Indices:Win32_ROMRelease]\n{ uCfgPlayer = DEVELOP; }\n";
    struct Case {
        const char* platform;
        const char* configuration;
        int32_t category;
    };
    const Case cases[] = {
        {nullptr, nullptr, ZrAllocator::CATEGORY_DEVELOP},
        {"Win32", "Debug", ZrAllocator::CATEGORY_UI},
        {"Xbox", "ROMRelease", ZrAllocator::CATEGORY_COLLISION},
    };
    for (const Case& c : cases) {
        ZrAllocatorConfig config;
        ASSERT_EQ(parseText(config, text, c.platform, c.configuration), 0);
        EXPECT_EQ(config.findClass("uCfgPlayer"), c.category) << (c.platform ? c.platform : "default");
    }
}

TEST_F(ZrAllocatorConfigTest, AllocatorsAreInstalledInTheirSlots) {
    const std::string text = "\xEF\xBB\xBF# heaps\r\n"
                             "[Indices:Win32]\r\n{\r\n}\r\n"
                             "[Allocators:Win32]\r\n{\r\n"
                             // (slot 1 serves this test's own global new and delete, so the
                             // definition the global heap would get goes to another slot)
                             "  COLLISION = ZrScalableAllocator(Global, TYPE_VIRTUAL, 48MB, ATTR_DEFAULT, ALLOC_POOL_64KB, 8);\r\n"
                             "  ARRAY = STRING;  # whatever slot 2 holds\r\n"
                             "  UI = ZrScalableAllocator(\"My UI\", TYPE_VIRTUAL, 1MB);\r\n"
                             "}\r\n";
    ZrAllocator* stringSlot = gZrAllocatorTable[ZrAllocator::CATEGORY_STRING];
    ZrAllocatorConfig config;
    ASSERT_EQ(parseText(config, text), 0) << mLog.text(ZrLog::CHANNEL_ERROR);
    auto* global = dynamic_cast<ZrScalableAllocator*>(gZrAllocatorTable[ZrAllocator::CATEGORY_COLLISION]);
    ASSERT_NE(global, nullptr);
    EXPECT_STREQ(global->getName(), "Global");
    EXPECT_EQ(global->mAttr, 0x6);
    EXPECT_EQ(global->getPoolType(), ZrScalableAllocator::ALLOC_POOL_64KB);
    EXPECT_EQ(global->getManagerCount(), 8u);
    EXPECT_EQ(gZrAllocatorTable[ZrAllocator::CATEGORY_ARRAY], stringSlot);
    auto* ui = dynamic_cast<ZrScalableAllocator*>(gZrAllocatorTable[ZrAllocator::CATEGORY_UI]);
    ASSERT_NE(ui, nullptr);
    EXPECT_STREQ(ui->getName(), "My UI") << "quoted text keeps its blanks";
    EXPECT_EQ(ui->getManagerCount(), 8u) << "absent arguments take their defaults";
}

TEST_F(ZrAllocatorConfigTest, EveryKindCanBeDefined) {
    const std::string text = "[Indices]\n{}\n[Allocators]\n{\n"
                             "COLLISION = ZrHeapAllocator(Heap, TYPE_VIRTUAL, 1MB);\n"
                             "TEMPORARY = ZrVirtualAllocator(Virtual, TYPE_VIRTUAL, 1MB, 4MB);\n"
                             "DEVELOP = ZrBlockAllocator(Blocks, TYPE_VIRTUAL, 1MB, ATTR_THREADSAFE);\n"
                             "UI = ZrExHeapAllocator(ExHeap, TYPE_VIRTUAL, 1MB, 4);\n"
                             "COLLADA = ZrVirtualAllocator(Virtual2, TYPE_VIRTUAL, 1MB, ATTR_THREADSAFE);\n"
                             "}\n";
    ZrAllocatorConfig config;
    ASSERT_EQ(parseText(config, text), 0) << mLog.text(ZrLog::CHANNEL_ERROR);
    auto* heap = dynamic_cast<ZrHeapAllocator*>(gZrAllocatorTable[ZrAllocator::CATEGORY_COLLISION]);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->mAttr, ZrAllocator::ATTR_JOBSAFE) << "absent attributes";
    ASSERT_NE(dynamic_cast<ZrVirtualAllocator*>(gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]), nullptr);
    auto* blocks = dynamic_cast<ZrBlockAllocator*>(gZrAllocatorTable[ZrAllocator::CATEGORY_DEVELOP]);
    ASSERT_NE(blocks, nullptr);
    EXPECT_STREQ(blocks->getName(), "Blocks");
    auto* exHeap = dynamic_cast<ZrExHeapAllocator*>(gZrAllocatorTable[ZrAllocator::CATEGORY_UI]);
    ASSERT_NE(exHeap, nullptr);
    EXPECT_STREQ(exHeap->getName(), "ExHeap");
    auto* virtual2 = dynamic_cast<ZrVirtualAllocator*>(gZrAllocatorTable[ZrAllocator::CATEGORY_COLLADA]);
    ASSERT_NE(virtual2, nullptr);
    EXPECT_TRUE(virtual2->mAttr & ZrAllocator::ATTR_THREADSAFE);
    // Each one serves.
    for (uint32_t slot : {4u, 5u, 6u, 7u, 8u}) {
        void* p = gZrAllocatorTable[slot]->allocate(100, 16);
        ASSERT_NE(p, nullptr) << slot;
        gZrAllocatorTable[slot]->free(p);
    }
}

TEST_F(ZrAllocatorConfigTest, EntryFailures) {
    struct Case {
        const char* entry;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"DEFAULT = STRING;", {"Unrecognized Allocator Type: DEFAULT\n", "Error at line-5.\n"}},
        {"NOSUCH = STRING;", {"Unrecognized Allocator Type: NOSUCH\n", "Error at line-5.\n"}},
        {"UI = ZrScalableAllocator(x, TYPE_NONE, 1MB);",
         {"Unknown type: TYPE_NONE.\n", "Invalid allocator: UI=ZrScalableAllocator(x,TYPE_NONE,1MB);\n"
                                        ,
          "Error at line-5.\n"}},
        {"UI = ZrScalableAllocator(x, TYPE_VIRTUAL, 4gb);",
         {"Invalid size!\n", "Invalid allocator: UI=ZrScalableAllocator(x,TYPE_VIRTUAL,4gb);\n", "Error at line-5.\n"}},
        {"UI = ZrNoSuchAllocator(x, TYPE_VIRTUAL, 1MB);",
         {"Invalid allocator: UI=ZrNoSuchAllocator(x,TYPE_VIRTUAL,1MB);\n", "Error at line-5.\n"}},
        {"UI = \"unclosed;", {"Error at line-5.\n"}},
    };
    for (const Case& c : cases) {
        mLog.clear();
        const std::string text = std::string("[Indices]\n{}\n[Allocators]\n{\n") + c.entry + "\n}\n";
        ZrAllocatorConfig config;
        EXPECT_EQ(parseText(config, text), ZrAllocatorConfig::RESULT_BAD_BLOCK) << c.entry;
        std::vector<std::string> lines = mLog.lines(ZrLog::CHANNEL_ERROR);
        // Invalid-allocator lines carry the entry without its ';'.
        EXPECT_EQ(lines.size(), c.lines.size()) << c.entry;
        for (size_t i = 0; i < lines.size() && i < c.lines.size(); ++i) {
            std::string want = c.lines[i];
            const size_t semi = want.find(";\n");
            if (semi != std::string::npos) want.erase(semi, 1);
            EXPECT_EQ(lines[i], want) << c.entry;
        }
    }
}

TEST_F(ZrAllocatorConfigTest, SyntaxErrorsGiveCodeAndLine) {
    struct Case {
        const char* text;
        int32_t code;
        int line;
    };
    const Case cases[] = {
        {"x", 255, 1},
        {"\n\n[Oops]\n{}\n", 2, 2}, // "\n\n" is one line end
        {"[]\n{}\n", 3, 1},
        {"[Indices\n{}\n", 255, 1},
        {"[Indices] {\n}\n", 255, 1},
        {"[Indices]\nx{\n}\n", 5, 2},
        {"[Indices]\n{ a = UI;\n", 5, 3},
        {"# only a comment", 4, 1},
        {"[Indices", 4, 1},
        {"[Indices]", 4, 1},
        {"[Indices]\n", 5, 2},
    };
    for (const Case& c : cases) {
        mLog.clear();
        ZrAllocatorConfig config;
        EXPECT_EQ(parseText(config, c.text), c.code) << c.text;
        EXPECT_EQ(mLog.lines(ZrLog::CHANNEL_ERROR),
                  std::vector<std::string>{"Error at line-" + std::to_string(c.line) + ".\n"})
            << c.text;
    }
    // A 33rd section of one kind.
    std::string many;
    for (int i = 0; i < 33; ++i) many += "[Indices:P" + std::to_string(i) + "]\n{}\n";
    ZrAllocatorConfig config;
    EXPECT_EQ(parseText(config, many), ZrAllocatorConfig::RESULT_TOO_MANY);
}

TEST_F(ZrAllocatorConfigTest, OtherPlatformsLeaveEverythingAlone) {
    ZrAllocator* before[64];
    std::memcpy(before, gZrAllocatorTable, sizeof(before));
    ZrAllocatorConfig config;
    EXPECT_EQ(parseText(config, "[Indices:PS3]\n{ uCfgPlayer = UI; }\n"
                                "[Allocators:PS3]\n{ UI = ZrScalableAllocator(x, TYPE_VIRTUAL, 1MB); }\n"),
              0);
    EXPECT_EQ(std::memcmp(before, gZrAllocatorTable, sizeof(before)), 0);
    config.applyClassMap();
    EXPECT_EQ(uCfgPlayer::DTI.getAllocatorIndex(), 0u);
}

TEST_F(ZrAllocatorConfigTest, ClassMapReachesSubclassesAndNestedClasses) {
    {
        ZrAllocatorConfig config;
        ASSERT_EQ(parseText(config, "[Indices]\n{\n uCfgPlayer = UNIT;\n uCfgPlayer = UI; # later entries lose\n"
                                    " broken = UI # no ';': dropped\n}\n"),
                  0);
        EXPECT_EQ(config.getClassMapCount(), 2u);
        config.applyClassMap();
        EXPECT_EQ(uCfgPlayer::DTI.getAllocatorIndex(), 10u);
        EXPECT_EQ(uCfgPlayerShadow::DTI.getAllocatorIndex(), 10u) << "through its ancestor";
        EXPECT_EQ(uCfgPlayer::cSECtrl::DTI.getAllocatorIndex(), 10u) << "through its enclosing scope";
    }
    SetUp();
    {
        ZrAllocatorConfig config;
        ASSERT_EQ(parseText(config, "[Indices]\n{ uCfgPlayer::cSECtrl = UI; uCfgPlayer = UNIT; }\n"), 0);
        config.applyClassMap();
        EXPECT_EQ(uCfgPlayer::cSECtrl::DTI.getAllocatorIndex(), static_cast<uint32_t>(ZrAllocator::CATEGORY_UI));
        EXPECT_EQ(uCfgPlayer::DTI.getAllocatorIndex(), 10u);
    }
    SetUp();
    {
        // A category name missing from the table gives the category count.
        ZrAllocatorConfig config;
        ASSERT_EQ(parseText(config, "[Indices]\n{ uCfgPlayer = NOWHERE; }\n"), 0);
        EXPECT_EQ(config.findClass("uCfgPlayer"), 11);
    }
}

TEST_F(ZrAllocatorConfigTest, ClassMapHasALimit) {
    std::string text = "[Indices]\n{\n";
    for (int i = 0; i < 257; ++i) text += "c" + std::to_string(i) + "=UI;\n";
    text += "}\n";
    ZrAllocatorConfig config;
    EXPECT_EQ(parseText(config, text), ZrAllocatorConfig::RESULT_BAD_BLOCK);
    EXPECT_EQ(mLog.lines(ZrLog::CHANNEL_ERROR),
              (std::vector<std::string>{"Cannot create allocator info!\n", "Error at line-259.\n"}));
}
