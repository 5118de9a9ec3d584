#include "engine/app/sApp.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrRegistry.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using P = ZrProperty;

// The owner of the settings under test: one field per kind, and switches that the
// permission and availability callbacks read.
struct cSettingsOwner {
    uint8_t mSwitch = 0;
    uint32_t mChoice = 0;
    int32_t mInt = 5;
    float mReal = 1.0f;
    int32_t mRealAsInt = 0;
    bool mbPermit = true;
    uint32_t mAvailable = 0xFFFFFFFFu;
};

bool permit(void* owner) { return static_cast<cSettingsOwner*>(owner)->mbPermit; }
uint32_t available(void* owner) { return static_cast<cSettingsOwner*>(owner)->mAvailable; }

const sApp::Entry kAntiAlias[] = {{"NONE", 0}, {"FXAA", 1}, {"FXAA3", 2}, {"FXAA3HQ", 3}, {nullptr, 0}};

P field(const char* name, uint16_t type, void* owner, void* location) {
    P e;
    e.mName = name;
    e.mType = type;
    e.mpOwner = owner;
    e.mpLocation = location;
    return e;
}

class sAppSettingsTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        mConfig = (mDir / "config.ini").string();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, mConfig.c_str(), 0);
        sApp::setCommandLine("test -noconsole");
        mpApp = new sApp();
    }
    void TearDown() override {
        delete mpApp;
        sApp::setCommandLine(nullptr);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }
    void writeConfig(const std::string& text) { std::ofstream(mConfig, std::ios::binary) << text; }
    std::string readConfig() {
        std::ifstream in(mConfig, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Registers one item of each kind over `mOwner`.
    void registerAll() {
        ASSERT_TRUE(mpApp->addSwitchItem(sApp::CATEGORY_GRAPHICS, field("GodRay", P::TYPE_BOOL, &mOwner, &mOwner.mSwitch),
                                         &permit));
        ASSERT_TRUE(mpApp->addChoiceItem(sApp::CATEGORY_GRAPHICS,
                                         field("AltAntiAlias", P::TYPE_U32, &mOwner, &mOwner.mChoice), kAntiAlias,
                                         &available, &permit));
        ASSERT_TRUE(mpApp->addIntItem(sApp::CATEGORY_CPU, field("JobThread", P::TYPE_S32, &mOwner, &mOwner.mInt), 1, 8,
                                      &permit));
        ASSERT_TRUE(mpApp->addRealItem(sApp::CATEGORY_GAME,
                                       field("MouseBaseSpeed", P::TYPE_F32, &mOwner, &mOwner.mReal), 0.1f, 8.0f,
                                       &permit));
    }
    sApp::Item* item(const char* name) {
        const int32_t i = mpApp->findItem(name, sApp::CATEGORY_ALL);
        return i < 0 ? nullptr : mpApp->getItem(static_cast<uint32_t>(i));
    }

    std::string mConfig;
    sApp* mpApp = nullptr;
    cSettingsOwner mOwner;
};

TEST_F(sAppSettingsTest, ValuesLoadFromTheirTextAndBadTextKeepsTheValue) {
    registerAll();
    struct Case {
        const char* text;
        uint8_t expectSwitch;
    };
    // A switch: the words in any case, else a non-zero number; "abc" converts to 0.
    for (const Case& c : {Case{"FALSE", 0}, Case{"TRUE", 1}, Case{"2", 1}, Case{"abc", 0}, Case{"on", 1}, Case{"Off", 0}}) {
        mOwner.mSwitch = c.expectSwitch ? 0 : 1;
        writeConfig(std::string("[GRAPHICS]\r\nGodRay=") + c.text + "\r\n");
        mpApp->loadSettings(sApp::CATEGORY_GRAPHICS);
        EXPECT_EQ(mOwner.mSwitch, c.expectSwitch) << c.text;
    }

    // A choice by its entry's name in small letters; an unknown name leaves the value,
    // which the next save writes back.
    writeConfig("[GRAPHICS]\r\nAltAntiAlias=fxaa3\r\n");
    mpApp->loadSettings(sApp::CATEGORY_ALL);
    EXPECT_EQ(mOwner.mChoice, 2u);
    writeConfig("[GRAPHICS]\r\nAltAntiAlias=SMAA\r\n");
    mpApp->loadSettings(sApp::CATEGORY_ALL);
    EXPECT_EQ(mOwner.mChoice, 2u);
    mpApp->saveSettings();
    EXPECT_EQ(gZrRegistry.getString("GRAPHICS", "AltAntiAlias", "").getText(), std::string("FXAA3"));

    // Integers and reals outside their range are refused.
    writeConfig("[CPU]\r\nJobThread=9\r\n[GAME]\r\nMouseBaseSpeed=9.5\r\n");
    mpApp->loadSettings(sApp::CATEGORY_ALL);
    EXPECT_EQ(mOwner.mInt, 5);
    EXPECT_EQ(mOwner.mReal, 1.0f);
    writeConfig("[CPU]\r\nJobThread=8\r\n[GAME]\r\nMouseBaseSpeed=0.5\r\n");
    mpApp->loadSettings(sApp::CATEGORY_ALL);
    EXPECT_EQ(mOwner.mInt, 8);
    EXPECT_EQ(mOwner.mReal, 0.5f);

    // Only the categories asked for are read.
    writeConfig("[CPU]\r\nJobThread=2\r\n[GAME]\r\nMouseBaseSpeed=2\r\n");
    mpApp->loadSettings(sApp::CATEGORY_GAME);
    EXPECT_EQ(mOwner.mInt, 8);
    EXPECT_EQ(mOwner.mReal, 2.0f);
}

TEST_F(sAppSettingsTest, CallbacksGuardEveryChange) {
    registerAll();
    sApp::Item* choice = item("altantialias");
    ASSERT_NE(choice, nullptr);
    // The availability mask allows entries by their value's bit.
    mOwner.mAvailable = 0x5;
    choice->setValue(1);
    EXPECT_EQ(mOwner.mChoice, 0u);
    choice->setValue(2);
    EXPECT_EQ(mOwner.mChoice, 2u);
    choice->setValue(7); // no entry of that value
    EXPECT_EQ(mOwner.mChoice, 2u);
    EXPECT_STREQ(choice->getValueName(), "FXAA3");

    // A refusing permission callback stops every kind.
    mOwner.mbPermit = false;
    choice->setValue(0);
    item("GodRay")->setBool(true);
    item("JobThread")->setValue(3);
    item("MouseBaseSpeed")->setReal(3.0f);
    EXPECT_EQ(mOwner.mChoice, 2u);
    EXPECT_EQ(mOwner.mSwitch, 0);
    EXPECT_EQ(mOwner.mInt, 5);
    EXPECT_EQ(mOwner.mReal, 1.0f);

    // A real item takes no NaN, and integer items never a real through setReal.
    mOwner.mbPermit = true;
    item("MouseBaseSpeed")->setReal(std::nanf(""));
    EXPECT_EQ(mOwner.mReal, 1.0f);
    ASSERT_TRUE(mpApp->addRealItem(sApp::CATEGORY_GAME, field("Wrong", P::TYPE_S32, &mOwner, &mOwner.mRealAsInt), 0, 8,
                                   nullptr));
    item("Wrong")->setReal(3.0f);
    EXPECT_EQ(mOwner.mRealAsInt, 0);
}

TEST_F(sAppSettingsTest, SaveWritesEveryItemUnderItsSectionsInTableOrder) {
    registerAll();
    mOwner.mSwitch = 1;
    mOwner.mChoice = 9; // no entry: saved as "Unknown"
    mpApp->saveSettings();
    EXPECT_EQ(readConfig(),
              "[GAME]\r\nMouseBaseSpeed=1.000000\r\n"
              "[GRAPHICS]\r\nGodRay=ON\r\nAltAntiAlias=Unknown\r\n"
              "[CPU]\r\nJobThread=5\r\n");

    // An item of two categories is stored in both sections.
    ASSERT_TRUE(mpApp->addIntItem(sApp::CATEGORY_ETC | sApp::CATEGORY_DEVELOP,
                                  field("Both", P::TYPE_S32, &mOwner, &mOwner.mRealAsInt), 0, 3, nullptr));
    mpApp->saveSettings();
    EXPECT_EQ(gZrRegistry.getString("ETC", "Both", "").getText(), std::string("0"));
    EXPECT_EQ(gZrRegistry.getString("DEVELOP", "Both", "").getText(), std::string("0"));
    EXPECT_EQ(mpApp->findItem("both", sApp::CATEGORY_DEVELOP), 4);
    EXPECT_EQ(mpApp->findItem("both", sApp::CATEGORY_GAME), -1);
}

TEST_F(sAppSettingsTest, TheTableHolds256Items) {
    int32_t value = 0;
    for (uint32_t i = 0; i < sApp::ITEM_MAX; ++i) {
        ASSERT_TRUE(mpApp->addSwitchItem(sApp::CATEGORY_ETC, field("S", P::TYPE_S32, &value, &value), nullptr)) << i;
    }
    EXPECT_FALSE(mpApp->addSwitchItem(sApp::CATEGORY_ETC, field("S", P::TYPE_S32, &value, &value), nullptr));
    EXPECT_EQ(mpApp->getItemNum(), sApp::ITEM_MAX);
    mpApp->deleteItems();
    EXPECT_EQ(mpApp->getItemNum(), 0u);
}

TEST_F(sAppSettingsTest, CategoryNotesAreCutAndFoundByTheirBit) {
    mpApp->setCategoryText(sApp::CATEGORY_GRAPHICS | sApp::CATEGORY_DISPLAY, "Adapter");
    EXPECT_STREQ(mpApp->getCategoryText(1), "Adapter"); // GRAPHICS
    EXPECT_STREQ(mpApp->getCategoryText(2), "Adapter"); // DISPLAY
    EXPECT_STREQ(mpApp->getCategoryText(5), "");        // SOUNDS
    const std::string longText(600, 'x');
    mpApp->setCategoryText(sApp::CATEGORY_JOYPAD, longText.c_str());
    EXPECT_EQ(std::string(mpApp->getCategoryText(7)), std::string(511, 'x'));
}

// The names and types of a list, oldest first.
std::vector<std::string> describe(const ZrPropertyList& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        const ZrProperty* e = list.getAt(i);
        out.push_back(std::string(e->getTypeName()) + ":" + e->mName);
    }
    return out;
}

TEST_F(sAppSettingsTest, PropertyListAndMenuShowTheSettingsPages) {
    registerAll();
    ZrPropertyList list;
    mpApp->createProperty(&list);
    const std::vector<std::string> expected = {
        "pagebegin:Settings", "group:GAME",           "f32:MouseBaseSpeed",  "group:GRAPHICS",
        "bool:GodRay",        "s32:AltAntiAlias",     "group:CPU",           "s32:JobThread",
        "group:Windows",      "s32:mLanguage",        "bool:mBackgroundMove", "groupend:",
        "pageend:",
    };
    EXPECT_EQ(describe(list), expected);
    // The item entries reach the values through the items.
    ZrProperty* speed = list.find("MouseBaseSpeed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->mAttr, 0x0082);
    speed->setF32(4.0f);
    EXPECT_EQ(mOwner.mReal, 4.0f);
    speed->setF32(40.0f);
    EXPECT_EQ(mOwner.mReal, 4.0f);

    ZrPropertyList menu;
    mpApp->createMenu(&menu);
    const std::vector<std::string> menuExpected = {
        "pagebegin:Settings", "pagebegin:GAME",     "f32:MouseBaseSpeed", "pageend:",
        "pagebegin:GRAPHICS", "bool:GodRay",        "pagebegin:AltAntiAlias", "cstring:AltAntiAlias",
        "event32:NONE",       "event32:FXAA",       "event32:FXAA3",      "event32:FXAA3HQ",
        "pageend:",           "pageend:",           "pagebegin:CPU",      "s32:JobThread",
        "pageend:",           "pageend:",
    };
    EXPECT_EQ(describe(menu), menuExpected);
    // Choosing an entry in the menu sets its value.
    ZrProperty* fxaa = menu.find("FXAA");
    ASSERT_NE(fxaa, nullptr);
    EXPECT_EQ(fxaa->mAttr, 0x000a);
    fxaa->invokeEvent();
    EXPECT_EQ(mOwner.mChoice, 1u);
    EXPECT_STREQ(menu.findTyped(P::TYPE_CSTRING, "AltAntiAlias")->getString(), "FXAA");
}

} // namespace
