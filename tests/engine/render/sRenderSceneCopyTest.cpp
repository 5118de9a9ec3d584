// The renderer's scene copies into textures of their callers on the recording
// device: when a copy is recorded, what it copies, how requests wait, are
// refused and cancelled, and that the renderer's texture references come back.

#include "ZrRenderTestFrame.h"

#include "engine/render/cDraw.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/support/ZrTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

class sRenderSceneCopyTest : public ZrRenderFrameTest {
protected:
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
    }
    void TearDown() override {
        if (mRender) mRender->purge();
        for (nDraw::Texture* t : mOwned) t->release();
        mOwned.clear();
        ZrRenderFrameTest::TearDown();
    }

    /// A one-level RGBA8 render target of `w` x `h` (0: the screen's side).
    nDraw::Texture* target(uint32_t w = 0, uint32_t h = 0) {
        if (w == 0) w = uint32_t(mRender->mScreenSize.mWidth);
        if (h == 0) h = uint32_t(mRender->mScreenSize.mHeight);
        auto* t = new nDraw::Texture();
        t->initTexture2D(w, h, 1, 1, nDraw::Texture::FORMAT_RGBA8, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        mOwned.push_back(t);
        return t;
    }

    /// A render target of the screen's size whose every pixel is `rgba` (bytes r, g, b, a).
    nDraw::Texture* picture(const uint8_t rgba[4]) {
        const uint32_t w = uint32_t(mRender->mScreenSize.mWidth), h = uint32_t(mRender->mScreenSize.mHeight);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
        auto* t = new nDraw::Texture();
        t->initTexture2D(w, h, 1, 1, nDraw::Texture::FORMAT_RGBA8, nDraw::Buffer::USAGE_RENDER_TARGET, 0, pixels.data());
        mOwned.push_back(t);
        return t;
    }

    /// One frame whose scene binds a picture of colour `rgba`.
    std::vector<std::string> pictureFrame(const uint8_t rgba[4]) {
        nDraw::Texture* p = picture(rgba);
        return frame([&] { mRender->getDraw()->setRenderTarget(p->getTargetView(), nullptr, 0); });
    }

    /// The first pixel of `texture` as the device holds it.
    std::vector<uint8_t> firstPixel(const nDraw::Texture* texture) {
        const std::vector<uint8_t> bytes = mDevice.getData(texture->getDeviceTexture(), 0);
        return bytes.size() >= 4 ? std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4) : std::vector<uint8_t>{};
    }

    std::vector<nDraw::Texture*> mOwned;
    const int mOwnerA = 0;
    const int mOwnerB = 0;
};

} // namespace

TEST_F(sRenderSceneCopyTest, TheNextFrameWithAPictureIsCopiedOnceIntoTheTexture) {
    nDraw::Texture* capture = target();
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};

    ASSERT_TRUE(mRender->requestSceneCopy(capture, &mOwnerA));
    EXPECT_TRUE(mRender->isSceneCopyPending(&mOwnerA));
    EXPECT_EQ(capture->getRefCount(), 2) << "the renderer holds the texture while the copy waits";

    // A frame without a picture bound leaves the request waiting.
    std::vector<std::string> log = frame([] {});
    EXPECT_TRUE(only(log, "copySubresourceRegion").empty());
    EXPECT_TRUE(mRender->isSceneCopyPending(&mOwnerA));

    // The next frame with a picture is copied into the texture, and the request is gone.
    log = pictureFrame(red);
    EXPECT_EQ(only(log, "copySubresourceRegion").size(), 1u);
    EXPECT_FALSE(mRender->isSceneCopyPending(&mOwnerA));
    EXPECT_EQ(firstPixel(capture), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(capture->getRefCount(), 1) << "the renderer's reference came back";

    // Later frames leave the texture as it was taken.
    log = pictureFrame(blue);
    EXPECT_TRUE(only(log, "copySubresourceRegion").empty());
    EXPECT_EQ(firstPixel(capture), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << (mDevice.getErrors().empty() ? "" : mDevice.getErrors().front());
}

TEST_F(sRenderSceneCopyTest, ASmallerTextureTakesTheTopLeftPartOfThePicture) {
    nDraw::Texture* small = target(16, 8);
    const uint8_t green[4] = {0, 255, 0, 255};
    ASSERT_TRUE(mRender->requestSceneCopy(small, &mOwnerA));
    const std::vector<std::string> copies = only(pictureFrame(green), "copySubresourceRegion");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].find("box 0,0,0-16,8,1"), std::string::npos) << copies[0];
    EXPECT_EQ(firstPixel(small), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << (mDevice.getErrors().empty() ? "" : mDevice.getErrors().front());
}

TEST_F(sRenderSceneCopyTest, RequestsAreRefusedAndCancelledByOwner) {
    nDraw::Texture* shared = target();
    const uint8_t white[4] = {255, 255, 255, 255};

    // Nothing to copy into, or no one asking.
    auto* plain = new nDraw::Texture();
    plain->initTexture2D(8, 8, 1, 1, nDraw::Texture::FORMAT_RGBA8, nDraw::Buffer::USAGE_DEFAULT, 0, nullptr);
    mOwned.push_back(plain);
    EXPECT_FALSE(mRender->requestSceneCopy(nullptr, &mOwnerA));
    EXPECT_FALSE(mRender->requestSceneCopy(shared, nullptr));
    EXPECT_FALSE(mRender->requestSceneCopy(plain, &mOwnerA)) << "no render target";
    EXPECT_FALSE(mRender->isSceneCopyPending(&mOwnerA));

    // Two owners may share one texture; one owner waits once.
    ASSERT_TRUE(mRender->requestSceneCopy(shared, &mOwnerA));
    EXPECT_FALSE(mRender->requestSceneCopy(shared, &mOwnerA));
    ASSERT_TRUE(mRender->requestSceneCopy(shared, &mOwnerB));
    EXPECT_EQ(shared->getRefCount(), 3);

    // Cancelling one owner's copy leaves the other's.
    mRender->cancelSceneCopy(&mOwnerA);
    mRender->cancelSceneCopy(&mOwnerA); // nothing left to cancel
    EXPECT_FALSE(mRender->isSceneCopyPending(&mOwnerA));
    EXPECT_TRUE(mRender->isSceneCopyPending(&mOwnerB));
    EXPECT_EQ(shared->getRefCount(), 2);
    EXPECT_EQ(only(pictureFrame(white), "copySubresourceRegion").size(), 1u);
    EXPECT_FALSE(mRender->isSceneCopyPending(&mOwnerB));

    // The queue is full at SCENE_COPY_NUM: one more is refused, with a line.
    int owners[sRender::SCENE_COPY_NUM + 1] = {};
    for (uint32_t i = 0; i < sRender::SCENE_COPY_NUM; ++i) ASSERT_TRUE(mRender->requestSceneCopy(shared, &owners[i]));
    ZrLogCapture log;
    EXPECT_FALSE(mRender->requestSceneCopy(shared, &owners[sRender::SCENE_COPY_NUM]));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "scene copies wait already"));
    EXPECT_EQ(shared->getRefCount(), int32_t(1 + sRender::SCENE_COPY_NUM));

    // Copies still waiting when the renderer goes give their references back: the fixture's
    // teardown finds no device object left.
}
