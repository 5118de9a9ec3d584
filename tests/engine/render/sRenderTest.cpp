#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"

#include <gtest/gtest.h>

namespace {

using Rect = sRender::Rect;

TEST(sRenderTest, RectangleIntersectionCollapsesEmptyAxes) {
    struct Case {
        Rect a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, 20, 150, 80}, {50, 20, 100, 80}},
        {{0, 0, 100, 100}, {200, 0, 300, 100}, {0, 0, 0, 100}},   // apart horizontally
        {{0, 0, 100, 100}, {0, 200, 100, 300}, {0, 0, 100, 0}},   // apart vertically
        {{0, 0, 100, 100}, {100, 100, 200, 200}, {100, 100, 100, 100}}, // touching: zero size stays
    };
    for (const Case& c : cases) {
        Rect r = c.a;
        r.intersect(c.b);
        EXPECT_EQ(r, c.expected);
        EXPECT_FALSE(r != c.expected);
    }
}

TEST(sRenderTest, DisplayChangesAreRecordedThenApplied) {
    EXPECT_EQ(sRender::getInstance(), nullptr);
    {
        sRender render(1280, 720);
        EXPECT_EQ(sRender::getInstance(), &render);
        EXPECT_EQ(render.mPresentRect, (Rect{0, 0, 1280, 720}));
        // The first pass builds the targets.
        EXPECT_TRUE(render.isDisplayChangePending());
        render.applyDisplayChanges();
        EXPECT_FALSE(render.isDisplayChangePending());
        // A request only marks the change; the pass between frames carries it out.
        render.setScreenMode(false, {800, 600}, false);
        EXPECT_EQ(render.getDeviceChange(), sRender::CHANGE_RESIZE);
        render.applyDisplayChanges();
        EXPECT_FALSE(render.isFullScreen());
        EXPECT_EQ(render.mBackBufferSize.mWidth, 800);
        // The picture keeps 16:9 inside the 4:3 screen: 75 rows above and below.
        EXPECT_EQ(render.mPresentRect, (Rect{0, 75, 800, 525}));
        render.onPaint();
        EXPECT_EQ(render.getPaintCount(), 1u);
    }
    EXPECT_EQ(sRender::getInstance(), nullptr);
}

TEST(sRenderTest, ShaderQueueCountersReturnToZeroWhenWorkedOff) {
    sRender render;
    render.mSRGBEnable = true;
    sShader2 shaders;
    EXPECT_TRUE(shaders.isSRGBEnable());
    shaders.queueShader();
    shaders.queueShader();
    shaders.finishShader();
    EXPECT_EQ(shaders.getProcessedNum(), 1u);
    EXPECT_EQ(shaders.getQueuedNum(), 2u);
    shaders.finishShader();
    EXPECT_EQ(shaders.getProcessedNum(), 0u);
    EXPECT_EQ(shaders.getQueuedNum(), 0u);
}

TEST(sRenderTest, DrawContextPassAndModeMasks) {
    cDraw draw;
    draw.mPassPriority = 3;
    draw.setPriority(7);
    EXPECT_EQ(draw.getPass(), 3u);
    EXPECT_EQ(draw.getPriority(), 7u);
    draw.mDrawModeMask = 0x0003;
    draw.mSelectMask = 0x0100;
    draw.mSelectValue = 0x0000;
    EXPECT_TRUE(draw.isDrawMode(0x0001));
    EXPECT_FALSE(draw.isDrawMode(0x0004));  // no shared bit
    EXPECT_FALSE(draw.isDrawMode(0x0101));  // selected bit set
    draw.mSelectValue = 0x0100;
    EXPECT_TRUE(draw.isDrawMode(0x0102));
}

} // namespace
