// The switches the game flow sets on the renderer: the mode word, the pan-scan mode, the
// frame request flag, and the hold of the idle present that the start area and movies keep.

#include "ZrRenderTestFrame.h"

namespace {

class sRenderSwitchTest : public ZrRenderFrameTest {
protected:
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) {
            mRender->kickFrame();
            mRender->move();
            mRender->waitFrame();
        }
    }
    /// Asks for a repaint and answers whether it presented.
    bool repaintPresents() {
        mDevice.clearCalls();
        mRender->onPaint();
        return !mDevice.getLog("present").empty();
    }
};

TEST_F(sRenderSwitchTest, ANewRendererIsInItsNormalModes) {
    start(false);
    EXPECT_EQ(mRender->getModeWord(), 2u);
    EXPECT_EQ(mRender->getPanScanMode(), 2u);
    EXPECT_EQ(mRender->getFrameRequestFlag(), 0u);
    EXPECT_EQ(mRender->getIdlePresentTimer(), 0.0f);
    mRender->raiseFrameRequest();
    runFrames(2);
    EXPECT_EQ(mRender->getFrameRequestFlag(), 1u) << "frames do not lower the request";
}

TEST_F(sRenderSwitchTest, AHeldIdlePresentWaitsUntilTheFramesHaveCountedTheHoldDown) {
    start(false);
    mRender->holdIdlePresent(30.0f);
    EXPECT_FALSE(repaintPresents());
    runFrames(10);
    EXPECT_EQ(mRender->getIdlePresentTimer(), 20.0f);
    EXPECT_FALSE(repaintPresents());
    runFrames(19);
    EXPECT_FALSE(repaintPresents()) << "one frame of the hold is left";
    runFrames(1);
    EXPECT_TRUE(repaintPresents());
    // The present itself waits 60 frames; a new hold replaces that wait.
    mRender->holdIdlePresent(3.0f);
    runFrames(3);
    EXPECT_TRUE(repaintPresents());
    runFrames(70);
    EXPECT_EQ(mRender->getIdlePresentTimer(), 0.0f) << "the count stops at 0";
}

} // namespace
