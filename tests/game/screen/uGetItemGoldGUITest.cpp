// The gold-orb prompt: its cursor, the choice, where the orb comes from and when
// the prompt ends.

#include "engine/app/sKeyboard.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/screen/uGUI_MenuBase.h"
#include "game/screen/uGetItemGoldGUI.h"
#include "platform/core/ZrKeyCodes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class uGetItemGoldGUITest : public ::testing::Test {
protected:
    void SetUp() override { mSave.mGoldOrbCnt = 3; }

    /// One frame of the prompt with the given trigger and repeat masks on pad 0.
    void frame(uint32_t trg = 0, uint32_t rep = 0) {
        mPads.mPadInfo[0].mBtn.trg = trg;
        mPads.mPadInfo[0].mBtn.rep = rep;
        mGui.move();
        mPads.mPadInfo[0].mBtn.trg = 0;
        mPads.mPadInfo[0].mBtn.rep = 0;
    }
    /// Runs the main phase up to the frame in which the prompt asks.
    void toPrompt() {
        for (int i = 0; i < 8 && mGui.getSubStep() != uGetItemGUI::SUB_END; ++i) frame();
        ASSERT_EQ(mGui.getSubStep(), uGetItemGUI::SUB_END);
        ASSERT_EQ(mGui.getPromptState(), uGetItemGoldGUI::PROMPT_ASK);
    }
    void decide() { frame(mPads.mDecideButton); }
    void right() { frame(0, sKaldoPad::BTN_LRIGHT); }

    sDip mDip;
    sMediator mHub;
    sSave mSave;
    sKaldoPad mPads;
    uGetItemGoldGUI mGui;
};

TEST_F(uGetItemGoldGUITest, IsTheGoldOrbNoticeAndAsksOnDeclineFirst) {
    EXPECT_EQ(mGui.mItemKind, uGetItemGUI::KIND_GOLD_ORB);
    EXPECT_TRUE(mGui.isKindOf(&uGetItemGUI::DTI));
    toPrompt();
    EXPECT_EQ(mGui.m_IndexRL, 0);
    // Nothing ends while the player has not decided.
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_FALSE(mGui.isEnd());
}

TEST_F(uGetItemGoldGUITest, DecidingOnDeclineUsesNoOrbAndEndsOnTheNextFrame) {
    toPrompt();
    decide();
    EXPECT_EQ(mGui.getPromptState(), uGetItemGoldGUI::PROMPT_CLOSE);
    EXPECT_FALSE(mGui.isEnd());
    frame();
    EXPECT_TRUE(mGui.isEnd());
    EXPECT_EQ(mGui.getSubStep(), uGetItemGUI::SUB_DONE);
    EXPECT_EQ(mGui.getResult(), 0);
    EXPECT_EQ(mSave.mGoldOrbCnt, 3);
    EXPECT_EQ(mHub.mMissionScore.mGoldOrbUsed, 0);
}

TEST_F(uGetItemGoldGUITest, UsingAnOrbTakesItFromTheSaveAndEndsThirtyFramesLater) {
    toPrompt();
    right();
    EXPECT_EQ(mGui.m_IndexRL, 1);
    decide();
    EXPECT_EQ(mGui.getPromptState(), uGetItemGoldGUI::PROMPT_USED);
    EXPECT_EQ(mSave.mGoldOrbCnt, 2);
    EXPECT_EQ(mHub.mMissionScore.mGoldOrbUsed, 1);
    EXPECT_EQ(mHub.mHellGoldOrbCnt, 3);

    frame(); // the used state lasts one frame
    EXPECT_EQ(mGui.getPromptState(), uGetItemGoldGUI::PROMPT_CLOSE);
    for (int i = 0; i < 30; ++i) frame(mPads.mDecideButton); // decide again changes nothing
    EXPECT_FALSE(mGui.isEnd());
    frame();
    EXPECT_TRUE(mGui.isEnd());
    EXPECT_EQ(mGui.getResult(), 1);
    EXPECT_EQ(mSave.mGoldOrbCnt, 2);
}

TEST_F(uGetItemGoldGUITest, WhereTheOrbComesFrom) {
    struct Case {
        int32_t gameMode;
        bool keepCount; // debug switch 138
        int32_t saveAfter;
        int32_t hubAfter;
    };
    const Case cases[] = {
        {0, false, 2, 3}, {1, false, 3, 2}, {2, false, 3, 2}, {0, true, 3, 3}, {1, true, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.gameMode << " keep " << c.keepCount);
        mSave.mGoldOrbCnt = 3;
        mHub.mHellGoldOrbCnt = 3;
        mHub.mMissionScore.mGoldOrbUsed = 0;
        mHub.mGameMode = c.gameMode;
        ASSERT_TRUE(mDip.setSwitch(uGetItemGoldGUI::DIP_ITEM_CNT_NO_DOWN, c.keepCount));
        uGetItemGoldGUI gui;
        for (int i = 0; i < 4; ++i) gui.move();
        ASSERT_EQ(gui.getSubStep(), uGetItemGUI::SUB_END);
        gui.m_IndexRL = 1;
        mPads.mPadInfo[0].mBtn.trg = mPads.mDecideButton;
        gui.move();
        mPads.mPadInfo[0].mBtn.trg = 0;
        EXPECT_EQ(mSave.mGoldOrbCnt, c.saveAfter);
        EXPECT_EQ(mHub.mHellGoldOrbCnt, c.hubAfter);
        EXPECT_EQ(mHub.mMissionScore.mGoldOrbUsed, 1);
        for (int i = 0; i < 40 && !gui.isEnd(); ++i) gui.move();
        EXPECT_TRUE(gui.isEnd());
        EXPECT_EQ(gui.getResult(), 1);
    }
}

TEST_F(uGetItemGoldGUITest, TheCursorWrapsBetweenBothAnswers) {
    toPrompt();
    frame(0, sKaldoPad::BTN_LLEFT); // left from decline wraps to use
    EXPECT_EQ(mGui.m_IndexRL, 1);
    frame(0, sKaldoPad::BTN_LRIGHT << 12); // the second right bit moves too
    EXPECT_EQ(mGui.m_IndexRL, 0);
    frame(0, sKaldoPad::BTN_LRIGHT | sKaldoPad::BTN_LLEFT); // right is tested first
    EXPECT_EQ(mGui.m_IndexRL, 1);
    frame(sKaldoPad::BTN_LRIGHT); // a press without repeat bit is no move
    EXPECT_EQ(mGui.m_IndexRL, 1);
}

TEST_F(uGetItemGoldGUITest, TheKeyboardAnswersToo) {
    sKeyboard keys;
    auto setKey = [](uint32_t* words, uint8_t vk) { words[vk >> 5] |= 1u << (vk & 31); };
    toPrompt();
    setKey(keys.mRep, ZrVirtualKey::RIGHT);
    frame();
    EXPECT_EQ(mGui.m_IndexRL, 1);
    keys.mRep[ZrVirtualKey::RIGHT >> 5] = 0;
    setKey(keys.mTrg, ZrVirtualKey::RETURN);
    frame();
    EXPECT_EQ(mGui.getPromptState(), uGetItemGoldGUI::PROMPT_USED);
    EXPECT_EQ(mSave.mGoldOrbCnt, 2);
}

TEST(uGUI_MenuBaseTest, ClampIndex) {
    struct Case {
        int32_t value, first, end;
        bool wrap;
        int32_t expected;
    };
    const Case cases[] = {
        {2, 0, 2, true, 0},   {-1, 0, 2, true, 1}, {1, 0, 2, true, 1},  {5, 0, 3, false, 2},
        {-4, 0, 3, false, 0}, {1, 0, 3, false, 1}, {0, 1, 4, false, 1}, {4, 1, 4, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uGUI_MenuBase::clampIndex(c.value, c.first, c.end, c.wrap), c.expected)
            << c.value << " in " << c.first << ".." << c.end << (c.wrap ? " wrap" : "");
}

TEST(uGUI_MenuBaseTest, AnEmptyRangeNeverMoves) {
    sKaldoPad pads;
    uGUI_MenuBase menu;
    menu.m_IndexRL = 5;
    pads.mPadInfo[0].mBtn.rep = sKaldoPad::BTN_LRIGHT;
    EXPECT_EQ(menu.moveCursorRL(3, 3, true), uGUI_MenuBase::CURSOR_NONE);
    EXPECT_EQ(menu.m_IndexRL, 5);
    menu.m_IndexRL = 0;
    EXPECT_EQ(menu.moveCursorRL(0, 1, false), uGUI_MenuBase::CURSOR_NONE); // held at the end
    EXPECT_EQ(menu.m_IndexRL, 0);
    EXPECT_EQ(menu.moveCursorRL(0, 3, false), uGUI_MenuBase::CURSOR_RIGHT);
    EXPECT_EQ(menu.m_IndexRL, 1);
}

} // namespace
