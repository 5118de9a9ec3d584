// The message windows the root and the game area open at their start and close
// when they end, over the game main system's systems and small message files and
// font textures written into the test's start folder.

#include "engine/app/cUnit.h"
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrRegistry.h"
#include "engine/io/cResource.h"
#include "game/data/rMessage.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aInit.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/save/sSave.h"
#include "game/main/sKaldoMain.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sMessage.h"
#include "game/screen/uMessage.h"
#include "platform/online/ZrPlatformOnline.h"
#include "tests/game/main/flow/cFlowMainTest.h"
#include "tests/support/ZrTestSupport.h"
#include "tools/msg_builder/cMsgBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class aFlowMessageWindowTest : public cFlowMainTest {
protected:
    void SetUp() override {
        cFlowMainTest::SetUp();
        mStart = ZrFile::getCurrentDirectory();
        // The resource system reads below the folder the main system starts in.
        ASSERT_TRUE(ZrFile::setCurrentDirectory(ZrFile::fromHostPath(mDir.string().c_str()).c_str()));
        mLanguage = sSave::mLanguage;
    }
    void TearDown() override {
        mMain.reset();
        sSave::mLanguage = mLanguage;
        EXPECT_TRUE(ZrFile::setCurrentDirectory(mStart.c_str()));
        cFlowMainTest::TearDown();
    }

    /// The main system's systems; no frame is run, so no area is live.
    void makeMain() {
        mMain.reset(new sKaldoMain());
        ASSERT_NE(sMessage::getInstance(), nullptr);
        ASSERT_NE(sSave::getInstance(), nullptr);
        mpAreas = mMain->mpArea;
    }
    /// A message file of one message of `glyphs` characters below the start folder.
    void writeMessage(const std::string& path, uint16_t glyphs) {
        cMsgBuilder b;
        std::vector<cMsgBuilder::Word> words;
        for (uint16_t i = 0; i < glyphs; ++i) words.push_back(cMsgBuilder::chr(i));
        b.addMessage(words);
        zrWriteTestFile(mDir, "nativeDX10\\" + path + ".msg", b.build());
    }
    void writeFont(const std::string& path) {
        zrWriteTestFile(mDir, "nativeDX10\\" + path + ".tex", cMsgBuilder::buildFontTexture(512, 512));
    }
    static const sMessage::Window& window(uint32_t slot) { return *sMessage::getInstance()->getWindow(slot); }
    /// The live units of class uMessage on move line 26.
    static std::vector<uMessage*> messageUnits() {
        std::vector<uMessage*> found;
        for (cUnit* u = sUnit::getInstance()->getLine(sMessage::MESSAGE_UNIT_LINE).mpHead; u; u = u->mpNext)
            if (u->isKindOf(&uMessage::DTI)) found.push_back(static_cast<uMessage*>(u));
        return found;
    }
    /// The lines "<area>: can't load ..." printed so far.
    static std::string loadLines(const ZrLogCapture& log) {
        std::string lines;
        for (const std::string& line : log.lines(ZrLog::CHANNEL_ERROR))
            if (line.find(": can't load ") != std::string::npos) lines += line;
        return lines;
    }

    std::unique_ptr<sKaldoMain> mMain;
    sArea* mpAreas = nullptr;
    std::string mStart;
    int32_t mLanguage = 1;
};

TEST_F(aFlowMessageWindowTest, TheRootOpensTheDebugWindowWithAUnitThatOnlyItEnds) {
    writeMessage("id\\message\\msg_debug", 95);
    writeFont("id\\message\\msg_debug");
    makeMain();
    sUnit* units = sUnit::getInstance();
    ZrLogCapture log;
    uMessage* unit = nullptr;
    {
        aKaldo root;
        root.start();
        EXPECT_EQ(loadLines(log), "");
        const sMessage::Window& debug = window(sMessage::DEBUG_WINDOW);
        ASSERT_TRUE(debug.isOpen());
        ASSERT_NE(debug.mpMessage, nullptr);
        EXPECT_STREQ(debug.mpMessage->mPath, "id\\message\\msg_debug");
        ASSERT_NE(debug.mpSub[0], nullptr);
        EXPECT_EQ(debug.mpSub[0]->getDTI()->getName(), std::string("rTexture"));
        EXPECT_EQ(debug.mpSub[0]->mRefCount, 1) << "the window holds the only reference";

        unit = root.mpDebugMessage;
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(messageUnits(), std::vector<uMessage*>{unit});
        EXPECT_EQ(unit->mSlot, sMessage::DEBUG_WINDOW);
        EXPECT_TRUE(unit->hasFlag(cUnit::BE_FIX));
        // Every kill of the later areas passes it over.
        units->killAll();
        units->killLine(sMessage::MESSAGE_UNIT_LINE);
        for (int frame = 0; frame < 3; ++frame) units->moveLine(sMessage::MESSAGE_UNIT_LINE);
        EXPECT_EQ(messageUnits(), std::vector<uMessage*>{unit});
        EXPECT_EQ(unit->getState(), uint32_t(cUnit::STATE_ACTIVE));
        // The one-frame text finds the unit there and makes no second one.
        const int32_t pos[2] = {10, 10}, size[2] = {24, 24};
        sMessage::getInstance()->drawText(pos, size, 0xFFFFFF, "%d", 7);
        EXPECT_EQ(messageUnits().size(), 1u);
        // A second start keeps that unit.
        root.start();
        EXPECT_EQ(root.mpDebugMessage, unit);
        EXPECT_EQ(messageUnits().size(), 1u);
    }
    // The root's end closes the window and lets the unit die.
    const sMessage::Window& debug = window(sMessage::DEBUG_WINDOW);
    EXPECT_FALSE(debug.isOpen());
    EXPECT_EQ(debug.mpMessage, nullptr);
    EXPECT_EQ(debug.mpSub[0], nullptr);
    ASSERT_EQ(messageUnits(), std::vector<uMessage*>{unit});
    EXPECT_FALSE(unit->hasFlag(cUnit::BE_FIX));
    EXPECT_EQ(unit->getState(), uint32_t(cUnit::STATE_DYING));
    for (int frame = 0; frame < 2; ++frame) units->moveLine(sMessage::MESSAGE_UNIT_LINE);
    EXPECT_TRUE(messageUnits().empty());
}

TEST_F(aFlowMessageWindowTest, AMissingDebugFileIsReportedAndTheRootStartGoesOn) {
    struct Case {
        const char* name;
        bool message, font;
        const char* line; ///< the one line printed
        bool open;        ///< window 11 after the start
    };
    const Case cases[] = {
        {"no message file", false, true, "aKaldo: can't load id\\message\\msg_debug", false},
        {"no font", true, false, "aKaldo: can't load font id\\message\\msg_debug", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(mDir / "nativeDX10");
        if (c.message) writeMessage("id\\message\\msg_debug", 95);
        if (c.font) writeFont("id\\message\\msg_debug");
        makeMain();
        ZrLogCapture log;
        {
            aKaldo root;
            root.start();
            std::string expected = std::string(c.line) + "\n";
            EXPECT_EQ(loadLines(log), expected);
            EXPECT_EQ(window(sMessage::DEBUG_WINDOW).isOpen(), c.open);
            EXPECT_EQ(window(sMessage::DEBUG_WINDOW).mpSub[0], nullptr);
            // The rest of the start: the debug unit, and the start area when alone.
            EXPECT_NE(root.mpDebugMessage, nullptr);
            EXPECT_EQ(mpAreas->getRequest(), &aInit::DTI);
        }
        mMain.reset();
        for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel)
            EXPECT_FALSE(log.contains(channel, "Resource leak"));
    }
}

TEST_F(aFlowMessageWindowTest, WithoutAMessageSystemNoWindowIsOpenedOrClosed) {
    writeMessage("id\\message\\msg_debug", 95);
    writeFont("id\\message\\msg_debug");
    writeMessage("language\\America\\comon_msg", 1);
    writeFont("language\\moji00_u16_NOMIP_BM_HQ");
    makeMain();
    delete mMain->mpMessage;
    mMain->mpMessage = nullptr;
    ASSERT_EQ(sMessage::getInstance(), nullptr);
    sSave::mLanguage = 1;
    ZrLogCapture log;
    {
        aKaldo root;
        root.start();
        EXPECT_EQ(root.mpDebugMessage, nullptr);
        aGame game;
        game.start();
        EXPECT_TRUE(messageUnits().empty());
    }
    EXPECT_EQ(loadLines(log), "");
}

TEST_F(aFlowMessageWindowTest, TheGameAreaOpensTheCommonMessagesOfTheSavesLanguage) {
    struct Case {
        int32_t language;
        const char* message;
        const char* font;
    };
    const Case cases[] = {
        {0, "language\\Japan\\comon_msg", "language\\Japan\\comon_NOMIP_BM_HQ"},
        {1, "language\\America\\comon_msg", "language\\moji00_u16_NOMIP_BM_HQ"},
        {3, "language\\France\\comon_msg", "language\\moji00_u16_NOMIP_BM_HQ"},
        {5, "language\\Italian\\comon_msg", "language\\moji00_u16_NOMIP_BM_HQ"},
    };
    for (const Case& c : cases) {
        writeMessage(c.message, 1);
        writeFont(c.font);
    }
    makeMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_STREQ(aGame::getCommonMessagePath(c.language), c.message);
        EXPECT_STREQ(aGame::getCommonFontPath(c.language), c.font);
        sSave::mLanguage = c.language;
        ZrLogCapture log;
        {
            aGame game;
            game.start();
            EXPECT_EQ(loadLines(log), "");
            const sMessage::Window& common = window(aGame::COMMON_WINDOW);
            ASSERT_TRUE(common.isOpen());
            ASSERT_NE(common.mpMessage, nullptr);
            EXPECT_STREQ(common.mpMessage->mPath, c.message);
            ASSERT_NE(common.mpSub[0], nullptr);
            EXPECT_STREQ(common.mpSub[0]->mPath, c.font);
            EXPECT_EQ(common.mpSub[0]->mRefCount, 1) << "the area dropped its reference";
            EXPECT_EQ(common.mDialogue.mTypeInterval, 8u);
            EXPECT_EQ(common.mFontW, 28.0f);
            EXPECT_EQ(common.mFontH, 28.0f);
            EXPECT_EQ(common.mLayoutFlags, 0x5000u);
            // The other windows keep their defaults.
            EXPECT_EQ(window(3).mFontW, 24.0f);
            EXPECT_EQ(window(3).mLayoutFlags, sMessage::LAYOUT_FLAT);
        }
        // The area's end closes the window.
        EXPECT_FALSE(window(aGame::COMMON_WINDOW).isOpen());
        EXPECT_EQ(window(aGame::COMMON_WINDOW).mpMessage, nullptr);
        EXPECT_EQ(window(aGame::COMMON_WINDOW).mpSub[0], nullptr);
    }
    EXPECT_EQ(aGame::getCommonMessagePath(2), std::string("language\\German\\comon_msg"));
    EXPECT_EQ(aGame::getCommonMessagePath(4), std::string("language\\Spanish\\comon_msg"));
    EXPECT_EQ(aGame::getCommonMessagePath(6), nullptr);
    EXPECT_EQ(aGame::getCommonMessagePath(-1), nullptr);
}

TEST_F(aFlowMessageWindowTest, TheCommonWindowStaysClosedWithoutItsFilesAndTheStartGoesOn) {
    struct Case {
        const char* name;
        int32_t language;
        bool message, font;
        const char* line;
    };
    const Case cases[] = {
        {"no font", 1, true, false, "Game: can't load font language\\moji00_u16_NOMIP_BM_HQ\n"},
        {"no message file", 1, false, true, "Game: can't load language\\America\\comon_msg\n"},
        {"a language without messages", 7, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(mDir / "nativeDX10");
        if (c.message) writeMessage("language\\America\\comon_msg", 1);
        if (c.font) writeFont("language\\moji00_u16_NOMIP_BM_HQ");
        makeMain();
        sSave::mLanguage = c.language;
        ZrLogCapture log;
        {
            aGame game;
            game.start();
            EXPECT_EQ(loadLines(log), c.line);
            EXPECT_FALSE(window(aGame::COMMON_WINDOW).isOpen());
            EXPECT_EQ(window(aGame::COMMON_WINDOW).mFontW, 24.0f) << "no settings on a closed window";
            EXPECT_EQ(window(aGame::COMMON_WINDOW).mDialogue.mTypeInterval, 0u);
            // The start goes on: the first area below.
            EXPECT_NE(mpAreas->getRequest(), nullptr);
        }
        if (c.language == 7) {
            EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Game: no common messages for language 7"));
        }
        mMain.reset();
        for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel)
            EXPECT_FALSE(log.contains(channel, "Resource leak"));
    }
}

} // namespace
