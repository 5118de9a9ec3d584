// The screen-capture unit: its settings and texture, the copy of the scene into
// the texture on the frame after `start`, the picture drawn over the screen once
// taken, and the captures with nothing to wait for.

#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"
#include "game/screen/uCapture.h"
#include "tests/engine/app/cToolQuadReader.h"
#include "tests/game/screen/cCaptureTestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

class uCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { mWorld.setUp("uCaptureTest"); }
    void TearDown() override { mWorld.tearDown(); }

    cCaptureTestWorld mWorld;
};

} // namespace

TEST_F(uCaptureTest, DefaultsAndTheSharedSceneTexture) {
    uCapture capture;
    EXPECT_EQ(capture.mDrawMode, 23u);
    EXPECT_EQ(capture.mCaptureParam, 25u);
    EXPECT_EQ(capture.mColor, 0x00FFFFFFu);
    EXPECT_FALSE(capture.isRequested());
    EXPECT_FALSE(capture.isCaptured());
    EXPECT_FALSE(capture.isCapturing());

    // The shared temporary scene texture, a render target of the back buffer's size.
    rTexture* texture = capture.getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isKindOf(&rRenderTargetTexture::DTI));
    EXPECT_STREQ(texture->getPath(), uCapture::SCENE_TEXTURE_PATH);
    ASSERT_NE(texture->getTexture(), nullptr);
    EXPECT_EQ(texture->getTexture()->getWidth(), uint32_t(mWorld.mRender->mBackBufferSize.mWidth));
    EXPECT_EQ(texture->getTexture()->getHeight(), uint32_t(mWorld.mRender->mBackBufferSize.mHeight));

    // Every capture of the scene shares the one texture; each holds a reference.
    {
        uCapture second;
        EXPECT_EQ(second.getTexture(), texture);
    }
    EXPECT_NE(capture.getTexture()->getTexture(), nullptr) << "still held by the first";
}

TEST_F(uCaptureTest, TheSceneIsCopiedIntoTheTextureOnTheFrameAfterStart) {
    uCapture capture;
    // Frames before the request leave the texture alone.
    mWorld.renderFrame(0x00FF00FF);
    EXPECT_NE(mWorld.firstPixel(capture.getTexture()), (std::vector<uint8_t>{0, 255, 0, 255}));

    capture.start();
    EXPECT_TRUE(capture.isRequested());
    EXPECT_TRUE(capture.isCapturing());
    // A frame without a picture bound: the copy waits.
    mWorld.renderFrame(0, false);
    capture.move();
    EXPECT_TRUE(capture.isCapturing());

    mWorld.renderFrame(0xFF0000FF);
    capture.move();
    EXPECT_TRUE(capture.isCaptured());
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_EQ(mWorld.firstPixel(capture.getTexture()), (std::vector<uint8_t>{255, 0, 0, 255}));

    // The picture stays as taken; a second start takes it anew.
    mWorld.renderFrame(0x0000FFFF);
    EXPECT_EQ(mWorld.firstPixel(capture.getTexture()), (std::vector<uint8_t>{255, 0, 0, 255}));
    capture.start();
    EXPECT_TRUE(capture.isCapturing());
    mWorld.renderFrame(0x0000FFFF);
    EXPECT_TRUE(capture.isCaptured());
    EXPECT_EQ(mWorld.firstPixel(capture.getTexture()), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(mWorld.mDevice.getErrorNum(), 0u)
        << (mWorld.mDevice.getErrors().empty() ? "" : mWorld.mDevice.getErrors().front());
}

TEST_F(uCaptureTest, OnceTakenThePictureIsDrawnOverTheScreenInTheColour) {
    sPrimitive primitive;
    cDraw draw;
    cToolQuadReader reader;
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);

    uCapture capture;
    capture.mColor = 0x00406080;
    capture.draw(&draw);
    capture.start();
    capture.draw(&draw);
    EXPECT_TRUE(reader.read(primitive, draw).empty()) << "nothing before the picture is taken";

    mWorld.renderFrame();
    ASSERT_TRUE(capture.isCaptured());
    capture.draw(&draw);
    const std::vector<cToolQuad>& quads = reader.read(primitive, draw);
    ASSERT_EQ(quads.size(), 1u);
    const cToolQuad& q = quads[0];
    EXPECT_EQ(q.mVertexNum, 4u);
    EXPECT_EQ(q.mPass, 23u);
    EXPECT_NE(q.mTexSet, 0u) << "textured";
    const float w = float(mWorld.mRender->mScreenSize.mWidth), h = float(mWorld.mRender->mScreenSize.mHeight);
    const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    const int16_t uv[4][2] = {{0, 0}, {4096, 0}, {0, 4096}, {4096, 4096}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(q.mVertex[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(q.mVertex[i].y, corners[i][1]);
        EXPECT_EQ(q.mVertex[i].u, uv[i][0]);
        EXPECT_EQ(q.mVertex[i].v, uv[i][1]);
        // The colour word as stored (little-endian bytes), drawn opaque.
        EXPECT_EQ(q.mVertex[i].color[0], 0x80);
        EXPECT_EQ(q.mVertex[i].color[1], 0x60);
        EXPECT_EQ(q.mVertex[i].color[2], 0x40);
        EXPECT_EQ(q.mVertex[i].color[3], 0xFF);
    }
}

TEST_F(uCaptureTest, ACaptureThatGoesDropsOnlyItsOwnWaitingCopy) {
    auto first = std::make_unique<uCapture>();
    uCapture second;
    ASSERT_EQ(first->getTexture(), second.getTexture());
    first->start();
    second.start();
    first.reset();
    EXPECT_TRUE(second.isCapturing()) << "the shared texture's other request waits on";
    mWorld.renderFrame();
    EXPECT_TRUE(second.isCaptured());
}

TEST_F(uCaptureTest, WithoutATextureThereIsNothingToWaitFor) {
    {
        ZrLogCapture log;
        EXPECT_EQ(uCapture::loadTexture("id\\mclear\\NoSuchTarget"), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "could not be loaded"));
    }
    uCapture capture(nullptr);
    EXPECT_EQ(capture.getTexture(), nullptr);
    capture.start();
    EXPECT_TRUE(capture.isRequested());
    EXPECT_TRUE(capture.isCaptured());
    EXPECT_FALSE(capture.isCapturing());
}

TEST(uCaptureHeadlessTest, WithoutRendererOrResourcesTheCaptureIsTakenAtOnce) {
    uCapture capture;
    EXPECT_EQ(capture.getTexture(), nullptr);
    capture.start();
    EXPECT_TRUE(capture.isCaptured());
    capture.draw(nullptr); // nothing to draw, nothing to fail

    // A texture made here, without a renderer to copy into it.
    rRenderTargetTexture target;
    uCapture onTarget(&target);
    EXPECT_EQ(onTarget.getTexture(), &target);
    onTarget.start();
    EXPECT_TRUE(onTarget.isCaptured());
}
