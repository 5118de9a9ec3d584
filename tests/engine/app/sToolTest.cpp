#include "engine/app/sMain.h"
#include "engine/app/sTool.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"
#include "tests/engine/app/cToolQuadReader.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An allocator that only reports the sizes a test gives it.
class cOverlayTestAllocator : public ZrAllocator {
public:
    cOverlayTestAllocator(uint32_t used, uint32_t total) {
        mUsedSize = used;
        mTotalSize = total;
    }
    void* allocateEx(uint32_t, uint32_t, uint32_t, uint32_t) override { return nullptr; }
    void free(void*) override {}
    uint32_t getSize(void*) override { return 0; }
};

class sToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        mScene.mpSysFontTexture = &mFont;
        restart();
    }
    /// A new frame of the primitive system with one tag open on the draw context.
    void restart() {
        mPrimitive.beginFrame();
        mPrimitive.beginDraw(&mDraw, nullptr, 0);
    }
    /// What the recorder of the draw context holds in its open tag.
    const std::vector<cToolQuad>& packets() { return mReader.read(mPrimitive, mDraw); }
    std::string line(uint32_t ring, uint32_t back) {
        char text[sTool::LINE_SIZE];
        mTool.copyLine(ring, back, text, sizeof(text));
        return text;
    }

    ZrLogCapture mCapture; // before the tool: its routines are what the tool passes on to
    rTexture mFont; ///< the debug font (no texels: taken as 256 x 256)
    cToolQuadReader mReader;
    sRender mRender{1280, 720};
    sPrimitive mPrimitive;
    sScene mScene;
    cDraw mDraw;
    sTool mTool;
};

TEST_F(sToolTest, RingsCollectLinesAndPassTheTextOn) {
    ZrLog::printInfo("a\nb");
    EXPECT_EQ(mTool.getLineCount(3), 1u);
    EXPECT_EQ(line(3, 1), "a");
    ZrLog::printInfo("c\n");
    EXPECT_EQ(line(3, 1), "bc");
    EXPECT_EQ(line(3, 2), "a");
    EXPECT_TRUE(mCapture.contains(4, "a\nb")); // the whole text still reaches the routine before

    // Each channel has its ring; the fatal channel none.
    ZrLog::print("error\n");
    EXPECT_EQ(line(2, 1), "error");
    EXPECT_EQ(mTool.getLineCount(0), 0u);

    // A long line keeps its first 255 characters.
    ZrLog::printInfo("%s\n", std::string(300, 'x').c_str());
    EXPECT_EQ(line(3, 1), std::string(255, 'x'));
}

TEST_F(sToolTest, ConsoleShowsTheNewestLinesLowest) {
    mTool.mTraceConsole = true;
    for (int i = 0; i < 6; ++i) ZrLog::printInfo("line%d\n", i);
    mTool.draw(&mDraw);
    const auto& p = packets();
    // The background, then five lines of five characters (five quads each).
    ASSERT_EQ(p.size(), 1u + 5 * 5 * 5);
    EXPECT_EQ(p[0].mVertex[0].x, 150.0f);
    EXPECT_EQ(p[0].mVertex[0].y, 562.0f);
    EXPECT_EQ(p[0].mVertex[3].x, 150.0f + 128 * 7);
    EXPECT_EQ(p[0].mVertex[3].y, 562.0f + 5 * 12);
    // The newest line ("line5", drawn first) at y = 610 in cyan, the oldest shown
    // ("line1") at 562.
    const cToolQuad& newest = p[1 + 4];
    EXPECT_EQ(newest.mVertex[0].y, 610.0f);
    EXPECT_EQ(newest.mVertex[3].x - newest.mVertex[0].x, 7.0f);
    EXPECT_EQ(newest.mVertex[0].color[0], 0);
    EXPECT_EQ(newest.mVertex[0].color[1], 0xff);
    EXPECT_EQ(p[1 + 4 * 25 + 4].mVertex[0].y, 562.0f);
    // The last glyph of the newest line is '5'.
    const cToolQuad& five = p[1 + 24];
    EXPECT_EQ(five.mVertex[0].u, (('5' - 32) % 16) * 16 * 16); // texels x 4096 / 256
}

TEST_F(sToolTest, OnlyTheLast63LinesHaveText) {
    mTool.mTraceConsole = true;
    mTool.mTraceConsoleLineNum = 100;
    for (int i = 0; i < 70; ++i) ZrLog::printInfo("L\n");
    mTool.draw(&mDraw);
    // 70 rows, of which 63 show their one character.
    EXPECT_EQ(packets().size(), 1u + 63 * 5);
    EXPECT_EQ(packets()[0].mVertex[3].y - packets()[0].mVertex[0].y, 70.0f * 12);
    mTool.mTraceConsoleType = 4; // no such ring: nothing
    restart();
    mTool.draw(&mDraw);
    EXPECT_EQ(packets().size(), 0u);
}

TEST_F(sToolTest, FrameRatesTurnYellowThenRed) {
    sMain main;
    mTool.mDisplayProcessForRom = true;
    struct Case {
        float fps;
        uint8_t green;
        float cell;
    };
    for (const Case& c : {Case{60.0f, 0xff, 12}, Case{22.0f, 0xff, 12}, Case{19.5f, 0, 15}}) {
        restart();
        main.mActualFps = c.fps;
        mTool.draw(&mDraw);
        const cToolQuad& glyph = packets()[4]; // 'C' of "Cpu"
        EXPECT_EQ(glyph.mVertex[0].x, 40.0f);
        EXPECT_EQ(glyph.mVertex[0].y, 150.0f);
        EXPECT_EQ(glyph.mVertex[3].x - glyph.mVertex[0].x, c.cell) << c.fps;
        EXPECT_EQ(glyph.mVertex[0].color[1], c.green) << c.fps;
        EXPECT_EQ(glyph.mVertex[0].color[2], c.fps < 25 ? 0 : 0xff) << c.fps;
    }
}

TEST_F(sToolTest, AllocatorLinesTakeTheirColourFromTheFill) {
    mTool.mDisplayMemoryForRom = true;
    ZrAllocator* saved = gZrAllocatorTable[20];
    struct Case {
        uint32_t used;
        uint8_t red, green, blue;
    };
    for (const Case& c : {Case{85, 0xff, 0xff, 0}, Case{90, 0xff, 0xff, 0}, Case{91, 0xff, 0, 0}, Case{50, 0x80, 0x80, 0xff}}) {
        cOverlayTestAllocator a(c.used * 1024, 100 * 1024);
        gZrAllocatorTable[20] = &a;
        restart();
        mTool.draw(&mDraw);
        // Every other slot holds the default allocator: "DEFAULT" once, then ours.
        bool found = false;
        for (const cToolQuad& q : packets()) {
            if (q.mVertex[0].y != 53.0f || q.mVertex[0].color[3] != 0xc0) continue;
            // The first glyph of the line at y = 40 + 13 is the text's 'U'.
            EXPECT_EQ(q.mVertex[0].color[0], c.red) << c.used;
            EXPECT_EQ(q.mVertex[0].color[1], c.green) << c.used;
            EXPECT_EQ(q.mVertex[0].color[2], c.blue) << c.used;
            found = true;
            break;
        }
        EXPECT_TRUE(found) << c.used;
        gZrAllocatorTable[20] = saved;
    }
}

TEST(sToolLifeTest, ItsEndGivesTheChannelsBack) {
    const ZrLog::Callback before = ZrLog::getCallback(ZrLog::CHANNEL_INFO);
    {
        sTool tool;
        EXPECT_EQ(ZrLog::getCallback(ZrLog::CHANNEL_INFO), &sTool::traceCallback);
        EXPECT_EQ(ZrLog::getCallback(ZrLog::CHANNEL_FATAL), ZrLog::getDefaultCallback(ZrLog::CHANNEL_FATAL));
    }
    EXPECT_EQ(ZrLog::getCallback(ZrLog::CHANNEL_INFO), before);
    // A print after the end reaches no ring.
    EXPECT_EQ(sTool::getInstance(), nullptr);
    sTool::traceCallback("late\n", 3);
}

} // namespace
