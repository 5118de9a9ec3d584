#include "engine/render/scene/rTexture.h"
#include "game/data/rMessage.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "game/main/services/sMessage.h"
#include "tools/msg_builder/cMsgBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The debug page through a message system whose window 11 holds a glyph table of
// full-width cells, one per character from the space on (glyph code = character).
class sSaveAchievementDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        cMsgBuilder b;
        std::vector<rMessage::Word> table;
        for (uint16_t c = 32; c < 128; ++c) table.push_back(cMsgBuilder::chr(c, 128));
        b.addMessage(table);
        const std::vector<uint8_t> file = b.build();
        ASSERT_TRUE(mGlyphs.loadBytes(file.data(), uint32_t(file.size())));
        ASSERT_TRUE(mMessage.openWindowWith(sMessage::DEBUG_WINDOW, &mGlyphs, &mFont));
    }
    const sMessage::Window& debug() { return *mMessage.getWindow(sMessage::DEBUG_WINDOW); }
    /// Glyph records whose top is `y`, left to right.
    std::vector<const sMessage::DrawRecord*> line(float y) {
        std::vector<const sMessage::DrawRecord*> out;
        for (uint32_t i = 0; i < debug().mDrawNum; ++i)
            if (debug().mpDraw[i].mRect.y == y) out.push_back(&debug().mpDraw[i]);
        return out;
    }

    rMessage mGlyphs;
    rTexture mFont;
    sMediator mHub;
    sSave mSave;
    sMessage mMessage;
};

TEST_F(sSaveAchievementDebugTest, PagesListTheFlagsTwentyAndTwentyTwoLinesAtATime) {
    mSave.mAchievementFlag = (uint64_t{1} << 5) | (uint64_t{1} << 41);
    mSave.drawAchievementDebug(1);
    // Twenty lines from y 36, 20 apart, each starting at x 50 with 18 x 18 glyphs.
    size_t glyphs = 0;
    for (uint32_t id = 0; id < 20; ++id) {
        char text[64];
        std::snprintf(text, sizeof(text), sSave::getAchievementDebugLine(id), 0);
        const auto l = line(36.0f + 20.0f * float(id));
        ASSERT_EQ(l.size(), std::strlen(text)) << text;
        EXPECT_FLOAT_EQ(l.front()->mRect.x, 50.0f);
        EXPECT_FLOAT_EQ(l.front()->mRect.h, 18.0f);
        glyphs += l.size();
    }
    EXPECT_EQ(debug().mDrawNum, glyphs);
    // The last glyph of each line is its flag: "1" (cell of code 49) only for id 5.
    auto flagCellX = [](int c) { return int16_t(24 * (c % 20)); };
    EXPECT_EQ(line(36.0f + 20.0f * 5)[line(36.0f + 20.0f * 5).size() - 1]->mCell.x, flagCellX('1'));
    EXPECT_EQ(line(36.0f + 20.0f * 4).back()->mCell.x, flagCellX('0'));
    EXPECT_EQ(line(36.0f)[0]->mCell.x, flagCellX('0')); // "01 Easy Clear"

    // Page 2: lines 21 to 42, the last one set.
    mMessage.clearDrawLists();
    mSave.drawAchievementDebug(2);
    EXPECT_TRUE(line(36.0f + 20.0f * 22).empty());
    const auto last = line(36.0f + 20.0f * 21);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back()->mCell.x, flagCellX('1'));
    EXPECT_EQ(last[1]->mCell.x, flagCellX('2')); // "42 Enemy Kills of Once Attack"

    // Other pages print nothing; nor does a closed debug window.
    mMessage.clearDrawLists();
    mSave.drawAchievementDebug(0);
    mSave.drawAchievementDebug(3);
    EXPECT_EQ(debug().mDrawNum, 0u);
    mMessage.closeWindow(sMessage::DEBUG_WINDOW, nullptr, nullptr);
    mSave.drawAchievementDebug(1);
    EXPECT_EQ(debug().mDrawNum, 0u);
    EXPECT_EQ(sSave::getAchievementDebugLine(42), nullptr);
}

} // namespace
