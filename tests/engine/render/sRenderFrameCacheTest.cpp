// The renderer's frame cache, GPU mip chains, safety area and scene copies on
// the recording device: what each records into the renderer's draw context,
// what the executor makes of it, the frame cache's state across frames and
// display changes, and how scene copies wait, are refused and cancelled.

#include "ZrRenderTestFrame.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/support/ZrTestSupport.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// Parameter slots of the context's table: past every slot the copies bind.
constexpr uint32_t kParamNum = 2048;

class sRenderFrameCacheTest : public ZrRenderFrameTest {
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

    /// A render-target texture of the renderer's screen size (or `w` x `h`, `levels` levels).
    nDraw::Texture* target(uint32_t w = 0, uint32_t h = 0, uint32_t levels = 1) {
        if (w == 0) w = uint32_t(mRender->mScreenSize.mWidth);
        if (h == 0) h = uint32_t(mRender->mScreenSize.mHeight);
        auto* t = new nDraw::Texture();
        t->initTexture2D(w, h, levels, 1, nDraw::Texture::FORMAT_RGBA8, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        mOwned.push_back(t);
        return t;
    }

    /// The renderer's context with a parameter table that reaches the copies' slots.
    cDraw* draw() {
        cDraw* d = mRender->getDraw();
        if (d->mParamNum < kParamNum) {
            d->mParamNum = kParamNum;
            d->mParam.assign(kParamNum, cDraw::Param());
        }
        return d;
    }

    /// The viewports the context was given since call `from`, in order.
    static std::vector<std::array<int32_t, 4>> viewports(const cDraw& d, size_t from = 0) {
        std::vector<std::array<int32_t, 4>> out;
        for (size_t i = from; i < d.mCalls.size(); ++i) {
            const cDraw::Call& c = d.mCalls[i];
            if (c.mKind == cDraw::Call::SET_VIEWPORT) out.push_back({c.mRect[0], c.mRect[1], c.mRect[2], c.mRect[3]});
        }
        return out;
    }

    std::vector<nDraw::Texture*> mOwned;
};

TEST_F(sRenderFrameCacheTest, TheTextureFollowsTheScreenAndTheStateSurvivesADisplayChange) {
    nDraw::Texture* cache = mRender->mpFrameCacheBuffer;
    ASSERT_NE(cache, nullptr) << "made with the targets";
    EXPECT_EQ(cache->getWidth(), uint32_t(mRender->mScreenSize.mWidth));
    EXPECT_EQ(cache->getHeight(), uint32_t(mRender->mScreenSize.mHeight));
    EXPECT_EQ(cache->getLevelCount(), 1u);
    EXPECT_NE(cache->getTargetView(), nullptr);

    mRender->beginFrameCache();
    mRender->setScreenMode(false, {640, 360}, true);
    mRender->applyDisplayChanges();
    ASSERT_FALSE(mRender->isDisplayChangePending());
    ASSERT_NE(mRender->mpFrameCacheBuffer, nullptr);
    EXPECT_EQ(mRender->mpFrameCacheBuffer->getWidth(), uint32_t(mRender->mScreenSize.mWidth));
    EXPECT_EQ(mRender->mpFrameCacheBuffer->getHeight(), uint32_t(mRender->mScreenSize.mHeight));
    EXPECT_EQ(mRender->mScreenSize.mWidth, 640);
    EXPECT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_REQUESTED)) << "kept across the change";
}

TEST_F(sRenderFrameCacheTest, ACaptureKeepsOneFrameUntilTheCacheEnds) {
    nDraw::Texture* picture = target();
    const int32_t w = mRender->mScreenSize.mWidth, h = mRender->mScreenSize.mHeight;

    // Before any capture nothing is drawn.
    std::vector<std::string> log = frame([&] {
        cDraw* d = draw();
        d->setRenderTarget(picture->getTargetView(), nullptr, 0);
        const uint32_t tags = d->mTagNum;
        const size_t calls = d->mCalls.size();
        mRender->drawFrameCache(d, nullptr, nullptr);
        EXPECT_EQ(d->mTagNum, tags);
        EXPECT_EQ(d->mCalls.size(), calls);
    });
    EXPECT_TRUE(only(log, "copySubresourceRegion").empty());

    // A request without a picture bound waits for a frame that has one.
    mRender->beginFrameCache();
    log = frame([&] {});
    EXPECT_TRUE(only(log, "copySubresourceRegion").empty());
    EXPECT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_REQUESTED));

    // The next frame with a picture is copied once, right after the scene.
    log = frame([&] { draw()->setRenderTarget(picture->getTargetView(), nullptr, 0); });
    EXPECT_EQ(only(log, "copySubresourceRegion").size(), 1u);
    EXPECT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_CAPTURED));

    // Later frames keep it and draw it with the plain copy over the whole screen.
    log = frame([&] {
        cDraw* d = draw();
        d->setRenderTarget(picture->getTargetView(), nullptr, 0);
        const size_t calls = d->mCalls.size();
        mRender->drawFrameCache(d, nullptr, nullptr);
        EXPECT_EQ(viewports(*d, calls), (std::vector<std::array<int32_t, 4>>{{0, 0, w, h}}));
        EXPECT_EQ(d->mState.mTechnique, mRender->mCopyTechnique);
        EXPECT_EQ(d->mState.mTechniquePass, mRender->mCopyPass);
        const cDraw::Param* source = d->getParam(sRender::SLOT_COPY_SOURCE);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->mValue, reinterpret_cast<uintptr_t>(mRender->mpFrameCacheBuffer));
        EXPECT_EQ(source->mKey >> 12, sRender::TAG_COPY_SOURCE);
        // A given rectangle is drawn into.
        const sRender::Rect part{10, 20, 110, 70};
        mRender->drawFrameCache(d, &part, nullptr);
        EXPECT_EQ(viewports(*d, calls).back(), (std::array<int32_t, 4>{10, 20, 110, 70}));
    });
    EXPECT_TRUE(only(log, "copySubresourceRegion").empty()) << "captured once";
    EXPECT_GE(mRender->mpFrameCacheBuffer->mRefFrame.load(), mRender->getFrameStamp()) << "stamped for the frame";

    mRender->endFrameCache();
    frame([&] {
        cDraw* d = draw();
        const size_t calls = d->mCalls.size();
        mRender->drawFrameCache(d, nullptr, nullptr);
        EXPECT_EQ(d->mCalls.size(), calls);
    });
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << (mDevice.getErrors().empty() ? "" : mDevice.getErrors().front());
}

TEST_F(sRenderFrameCacheTest, ThePropertyGroupsEventsRequestAndDropTheCapture) {
    ZrPropertyList list;
    mRender->createProperty(&list);
    ZrProperty* group = list.find("FrameCache");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->mType, ZrProperty::TYPE_GROUP);
    ZrProperty* buffer = list.find("mpFrameCacheBuffer");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->mType, ZrProperty::TYPE_CLASSREF);
    EXPECT_EQ(buffer->getObject(), mRender->mpFrameCacheBuffer);
    ZrProperty* begin = list.find("Begin Cache");
    ZrProperty* end = list.find("End Cache");
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(begin->mType, ZrProperty::TYPE_EVENT);

    // "Begin Cache" asks for the next frame with a picture; that frame is copied.
    nDraw::Texture* picture = target();
    begin->invokeEvent();
    EXPECT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_REQUESTED));
    std::vector<std::string> log = frame([&] { draw()->setRenderTarget(picture->getTargetView(), nullptr, 0); });
    EXPECT_EQ(only(log, "copySubresourceRegion").size(), 1u);
    EXPECT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_CAPTURED));

    // "End Cache" drops it: nothing is drawn from it any more, and the next frame is not
    // captured.
    end->invokeEvent();
    EXPECT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_NONE));
    log = frame([&] {
        cDraw* d = draw();
        d->setRenderTarget(picture->getTargetView(), nullptr, 0);
        const size_t calls = d->mCalls.size();
        mRender->drawFrameCache(d, nullptr, nullptr);
        EXPECT_EQ(d->mCalls.size(), calls);
    });
    EXPECT_TRUE(only(log, "copySubresourceRegion").empty());

    // The group is closed by a group end after the events.
    bool closed = false;
    for (uint32_t i = 0; i + 1 < list.getCount(); ++i) {
        const ZrProperty* e = list.getAt(i);
        if (e == end) closed = list.getAt(i + 1)->mType == ZrProperty::TYPE_GROUPEND;
    }
    EXPECT_TRUE(closed);
}

TEST_F(sRenderFrameCacheTest, MipChainsDrawEachLevelFromTheOneAbove) {
    struct Case {
        bool mWork;
        bool mClearLast;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "work " << c.mWork << " clear last " << c.mClearLast);
        // 8 x 4 with four levels: 4 x 2, 2 x 1 and 1 x 1 are drawn.
        nDraw::Texture* texture = target(8, 4, 4);
        nDraw::Texture* work = c.mWork ? target(16, 16) : nullptr;
        ASSERT_EQ(texture->getLevelCount(), 4u);
        ASSERT_NE(texture->getTargetView(3), nullptr);
        frame([&] {
            cDraw* d = draw();
            const size_t calls = d->mCalls.size();
            mRender->generateMipmaps(d, texture, work, 0x1234000 | 700, c.mClearLast);
            EXPECT_EQ(viewports(*d, calls),
                      (std::vector<std::array<int32_t, 4>>{{0, 0, 4, 2}, {0, 0, 2, 1}, {0, 0, 1, 1}}));
            std::vector<const cDraw::Call*> clears;
            for (size_t i = calls; i < d->mCalls.size(); ++i)
                if (d->mCalls[i].mKind == cDraw::Call::CLEAR) clears.push_back(&d->mCalls[i]);
            if (c.mClearLast) {
                ASSERT_EQ(clears.size(), 1u);
                EXPECT_EQ(clears[0]->mValue, 0xFu);
                EXPECT_EQ(clears[0]->mColor[0], 1.0f);
                EXPECT_EQ(clears[0]->mColor[3], 1.0f);
                EXPECT_EQ(clears[0]->mDepth, 1.0f);
                EXPECT_EQ(clears[0]->mRect[2], 1);
            } else {
                EXPECT_TRUE(clears.empty());
            }
            // The last drawn level: level 3 itself, or level 2 when the last one was cleared.
            // Read from the level above, or from the work texture when there is one.
            EXPECT_EQ(d->mState.mpTarget[0], texture->getTargetView(3));
            const cDraw::Param* source = d->getParam(sRender::SLOT_COPY_SOURCE);
            const cDraw::Param* block = d->getParam(sRender::SLOT_COPY_LEVEL);
            const uintptr_t wantSource = reinterpret_cast<uintptr_t>(c.mWork ? work : texture);
            if (!c.mClearLast) {
                EXPECT_EQ(source->mValue, wantSource);
            }
            ASSERT_NE(block->mValue, 0u);
            const float* level = reinterpret_cast<const float*>(block->mValue & ~uintptr_t(15));
            EXPECT_EQ(level[0], c.mClearLast ? 1.0f : 2.0f) << "the level read last";
            // The read goes through the function the handle names; a work copy is plain.
            const cDraw::Param* function = d->getParam(sRender::SLOT_COPY_FUNCTION);
            EXPECT_EQ(function->mKey, c.mWork ? sRender::SLOT_COPY_FUNCTION : 0x1234000u | 700);
        });
    }

    // A work texture that cannot be drawn into, or no texture at all: nothing recorded.
    nDraw::Texture* texture = target(8, 4, 4);
    auto* plain = new nDraw::Texture();
    plain->initTexture2D(8, 8, 1, 1, nDraw::Texture::FORMAT_RGBA8, nDraw::Buffer::USAGE_DEFAULT, 0, nullptr);
    mOwned.push_back(plain);
    frame([&] {
        cDraw* d = draw();
        const size_t calls = d->mCalls.size();
        mRender->generateMipmaps(d, texture, plain, 0, false);
        mRender->generateMipmaps(d, nullptr, nullptr, 0, false);
        EXPECT_EQ(d->mCalls.size(), calls);
    });
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << (mDevice.getErrors().empty() ? "" : mDevice.getErrors().front());
}

TEST_F(sRenderFrameCacheTest, TheSafetyAreaIsDrawnLastInItsOwnBranch) {
    frame([&] {
        cDraw* d = draw();
        const uint32_t branches = d->mBranchNum;
        const size_t calls = d->mCalls.size();
        const uint32_t pass = d->mState.mPass;
        mRender->drawSafetyArea(d);
        EXPECT_EQ(d->mBranchNum, branches + 1);
        EXPECT_EQ(d->mState.mPass, pass) << "the branch restores the context";
        const std::vector<std::array<int32_t, 4>> vp = viewports(*d, calls);
        ASSERT_FALSE(vp.empty());
        EXPECT_EQ(vp[0], (std::array<int32_t, 4>{0, 0, mRender->mScreenSize.mWidth, mRender->mScreenSize.mHeight}));
        bool pass23 = false;
        for (size_t i = calls; i < d->mCalls.size(); ++i)
            pass23 |= d->mCalls[i].mKind == cDraw::Call::SET_PASS && d->mCalls[i].mValue == 23;
        EXPECT_TRUE(pass23);
    });

    // `move` draws it only while the switch is on.
    mRender->mShowSafetyArea = true;
    uint32_t withArea = 0;
    frame([&] {});
    withArea = mRender->getDraw()->mBranchNum;
    mRender->mShowSafetyArea = false;
    frame([&] {});
    EXPECT_EQ(withArea, mRender->getDraw()->mBranchNum + 1);
}

// --- scene copies into the textures of callers ----------------------------------------------

/// The frame-cache fixture with pictures of one colour and two request owners.
class sRenderSceneCopyTest : public sRenderFrameCacheTest {
protected:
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

    const int mOwnerA = 0;
    const int mOwnerB = 0;
};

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

} // namespace
