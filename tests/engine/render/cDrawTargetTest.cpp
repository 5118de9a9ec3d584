// The draw context's passes, render targets, viewports, clears, copies, key
// ranges and queries: the state they leave, the commands they record, and what
// the executor makes of them on the recording device.

#include "ZrRenderTestFrame.h"

#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawQuery.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawTexture.h"

#include <array>
#include <map>

namespace {

constexpr uint32_t kTargetParamNum = 512;

class cDrawTargetTest : public ZrRenderFrameTest {
protected:
    /// A context of its own (no renderer needed) with a parameter table large enough for
    /// the fixed slots, and the fixture's views sized as the fixture's targets.
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        mTags.resize(256);
        mDraw.begin(mTags.data(), uint32_t(mTags.size()));
        giveParams(mDraw);
    }

    static void giveParams(cDraw& d) {
        if (d.mParamNum >= kTargetParamNum) return;
        d.mParamNum = kTargetParamNum;
        d.mParam.assign(kTargetParamNum, cDraw::Param());
    }

    void sizeViews() {
        mColor->mSizeWord = WIDTH | HEIGHT << 16;
        mDepth->mWidth = WIDTH;
        mDepth->mHeight = HEIGHT;
    }

    /// The fixture's state objects in the slots clears and copies take them from.
    void bindStateSlots(cDraw& d) {
        for (uint32_t slot : {384u, 398u}) d.setParam(slot, uintptr_t(mBlend), slot);
        for (uint32_t slot = 471; slot <= 484; ++slot) d.setParam(slot, uintptr_t(mBlend), slot);
        d.setParam(444, uintptr_t(mRaster), 444);
        for (uint32_t slot : {435u, 439u, 440u, 443u}) {
            auto* state = new nDraw::DepthStencilState(ZrGpuDepthStencilDesc());
            mResources.push_back(state);
            mDepthSlotState[slot] = state;
            d.setParam(slot, uintptr_t(state), slot);
        }
    }

    const float* sizeBlock(const cDraw& d) const {
        const cDraw::Param* p = d.getParam(cDraw::SLOT_TARGET_SIZE);
        return p ? reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15)) : nullptr;
    }

    std::vector<nDraw::Tag> mTags;
    cDraw mDraw;
    std::map<uint32_t, nDraw::DepthStencilState*> mDepthSlotState;
};

// --- passes and the scene target set -------------------------------------------------

TEST_F(cDrawTargetTest, SetPassBindsThePassTargetsOfTheSceneSet) {
    auto* scene = new nDraw::Scene(64, 32, 0, 0, 0x4000 | 0x4 | 0x10000, 0.0f, 0xFF404040, 2, 0, 0);
    mDraw.mState.mpTargetSet = scene;
    struct Case {
        uint32_t mPass;
        nDraw::Texture* mColor[2];
        nDraw::Texture* mDepth;
        uint32_t mPassFlags;
    };
    const Case cases[] = {
        {4, {scene->mpGBuffer, nullptr}, scene->mpDepthStencil, 0},
        {7, {scene->mpLightAccumulation0, scene->mpLightAccumulation1}, scene->mpDepthStencil, 0},
        {6, {scene->mpLightMask, nullptr}, scene->mpDepthStencil, 0},
        {3, {scene->mpZPrepass, nullptr}, scene->mpRTDepthStencil, 0},
        {12, {scene->mpRTMainTarget, nullptr}, scene->mpRTDepthStencil, 0x41}, // back-face depth: 0x40
        {14, {scene->mpRTMainTarget, nullptr}, scene->mpRTDepthStencil, 0},
        {20, {scene->mpRTMainTarget, nullptr}, nullptr, 0},
        {22, {scene->mpRTPostTarget, nullptr}, scene->mpDepthStencil, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPass);
        mDraw.setPass(c.mPass, false);
        const cDraw::State& s = mDraw.mState;
        EXPECT_EQ(s.mPass & 0x1F, c.mPass);
        const uint32_t count = c.mColor[1] ? 2 : 1;
        EXPECT_EQ(s.mTargetFlags & 0x7, count);
        EXPECT_EQ((s.mTargetFlags >> 4) & 0xFFF, c.mPassFlags);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_NE(c.mColor[i], nullptr);
            EXPECT_EQ(s.mpTarget[i], c.mColor[i]->getTargetView());
        }
        EXPECT_EQ(s.mpDepthTarget, c.mDepth ? c.mDepth->getDepthStencilView() : nullptr);
        EXPECT_EQ(s.mTargetWidth, 64);
        EXPECT_EQ(s.mTargetHeight, 32);
    }
    // Passes without targets in this set (pass 1; pass 8 without transparent targets) keep
    // the last binding.
    mDraw.setPass(1, false);
    mDraw.setPass(8, false);
    EXPECT_EQ(mDraw.mState.mpTarget[0], scene->mpRTPostTarget->getTargetView());
    mDraw.mState.mpTargetSet = nullptr;
    scene->release();
}

TEST_F(cDrawTargetTest, SetPassToTheCurrentPassWithoutForceChangesNothing) {
    auto* first = new nDraw::Scene(64, 32, 0, 0, 0x4000, 0.0f, 0xFF404040, 1, 0, 0);
    auto* second = new nDraw::Scene(32, 16, 0, 0, 0x4000, 0.0f, 0xFF404040, 1, 0, 0);
    mDraw.mState.mpTargetSet = first;
    mDraw.setPass(4, true);
    ASSERT_EQ(mDraw.mState.mpTarget[0], first->mpGBuffer->getTargetView());
    const size_t calls = mDraw.mCalls.size();

    // The set changed, the pass did not: nothing happens.
    mDraw.mState.mpTargetSet = second;
    mDraw.setPass(4, false);
    EXPECT_EQ(mDraw.mState.mpTarget[0], first->mpGBuffer->getTargetView());
    EXPECT_EQ(mDraw.mState.mTargetWidth, 64);
    EXPECT_EQ(mDraw.mCalls.size(), calls);
    // Forced, the new set's targets are bound.
    mDraw.setPass(4, true);
    EXPECT_EQ(mDraw.mState.mpTarget[0], second->mpGBuffer->getTargetView());
    EXPECT_EQ(mDraw.mState.mTargetWidth, 32);
    mDraw.mState.mpTargetSet = nullptr;
    first->release();
    second->release();
}

TEST_F(cDrawTargetTest, ADepthOnlyPassBindsTheDepthTargetAndNoColourTarget) {
    // Readable depth: passes 3 and 18 draw depth only into the depth-stencil target.
    auto* scene = new nDraw::Scene(64, 32, 0, 0, 0x10, 0.0f, 0xFF404040, 1, 0, 0);
    mDraw.mState.mpTargetSet = scene;
    mDraw.setPass(18, false);
    EXPECT_EQ(mDraw.mState.mpTarget[0], nullptr);
    EXPECT_EQ(mDraw.mState.mpDepthTarget, scene->mpDepthStencil->getDepthStencilView());
    EXPECT_EQ(mDraw.mState.mTargetFormats, 13u);
    EXPECT_EQ(mDraw.mState.mTargetWidth, 64);
    mDraw.mState.mpTargetSet = nullptr;
    scene->release();
}

// --- render targets, viewports and the target-size block ------------------------------

TEST_F(cDrawTargetTest, TheTargetSizeBlockFollowsTargetAndViewport) {
    makeObjects();
    sizeViews();
    mDraw.setRenderTarget(mColor, mDepth, 0);
    const float* b = sizeBlock(mDraw);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b[4], 64.0f);
    EXPECT_FLOAT_EQ(b[5], 32.0f);
    EXPECT_FLOAT_EQ(b[6], 1.0f / 64);
    EXPECT_FLOAT_EQ(b[7], 1.0f / 32);
    EXPECT_TRUE(mDraw.mState.mTargetFlags & 0x8);

    // The same binding again records nothing new.
    mDraw.setRenderTarget(mColor, mDepth, 0);
    EXPECT_EQ(sizeBlock(mDraw), b);

    const int32_t rect[4] = {16, 8, 48, 24};
    mDraw.setViewport(rect);
    const float* v = sizeBlock(mDraw);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v, b);
    const float want[10] = {2, -2, 0.25f, -0.25f, 64, 32, 1.0f / 64, 1.0f / 32, 1.0f / 32, 1.0f / 16};
    for (uint32_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(v[i], want[i]) << i;
    EXPECT_EQ(mDraw.mState.mViewportNum, 1u);
    EXPECT_EQ(mDraw.mState.mHalfViewport, (sRender::Rect{8, 4, 24, 12}));
    // The current rectangle again makes no new block.
    mDraw.setViewport(rect);
    EXPECT_EQ(sizeBlock(mDraw), v);

    // Pass flag 0x20 (bit 9 of the target flags): floats 0-3 from the half-size rectangle.
    mDraw.setRenderTarget(mColor, mDepth, 0x20);
    mDraw.setViewport(std::array<int32_t, 4>{0, 0, 32, 16}.data());
    const float* h = sizeBlock(mDraw);
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h[0], 1.0f);           // 2 * 0 / 16 + 1
    EXPECT_FLOAT_EQ(h[2], 16.0f / 128.0f); // half width / (2 W)
    EXPECT_FLOAT_EQ(h[8], 1.0f / 32);      // from the full rectangle
}

TEST_F(cDrawTargetTest, SeveralTargetsTakeTheirFormatClassesAndTheFirstSize) {
    makeObjects();
    sizeViews();
    nDraw::RenderTargetView* second = makeTargetView(false);
    mResources.push_back(second);
    mColor->mFlags = 3u << 20;
    second->mFlags = 2u << 20 | 0x80000000u; // takes the alternative output defaults
    cDraw::Param defaults[kTargetParamNum];
    defaults[387] = {111, 387};
    defaults[430] = {222, 430};
    mDraw.mpParamDefault = defaults;
    mDraw.setParam(387, 5, 387);

    nDraw::RenderTargetView* views[2] = {second, mColor};
    mDraw.setRenderTargets(2, views, mDepth, 0);
    EXPECT_EQ(mDraw.mState.mTargetFlags & 0x7, 2u);
    EXPECT_EQ(mDraw.mState.mTargetFormats, 2u | 3u << 4);
    EXPECT_EQ(mDraw.mState.mTargetWidth, 0); // target 0's size word is empty
    // The last target bound took slot 387 from its own default.
    EXPECT_EQ(mDraw.getParam(387)->mValue, 111u);

    mDraw.setRenderTarget(second, nullptr, 0);
    EXPECT_EQ(mDraw.getParam(387)->mValue, 111u); // target 0 did not change: no reset
    mDraw.setRenderTarget(mColor, nullptr, 0);
    mDraw.setRenderTarget(second, nullptr, 0);
    EXPECT_EQ(mDraw.getParam(387)->mValue, 222u); // bit 31: from slot 430
    mDraw.mpParamDefault = nullptr;
}

TEST_F(cDrawTargetTest, SetViewportsCopiesTheRectanglesAndKeepsTheHalfSizeOne) {
    const int32_t rect[4] = {0, 0, 64, 32};
    mDraw.setViewport(rect);
    const sRender::Rect rects[4] = {{0, 0, 32, 16}, {32, 0, 64, 16}, {0, 16, 32, 32}, {32, 16, 64, 32}};
    mDraw.setViewports(3, rects);
    EXPECT_EQ(mDraw.mState.mViewportNum, 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(mDraw.mState.mViewport[i], rects[i]);
    EXPECT_EQ(mDraw.mState.mHalfViewport, (sRender::Rect{0, 0, 32, 16}));
    mDraw.mState.mTargetFlags = 0;
    mDraw.setViewports(0, rects);
    mDraw.setViewports(3, rects);
    EXPECT_EQ(mDraw.mState.mTargetFlags & 0x8, 0u) << "nothing changed";
}

// --- clears and copies, executed on the recording device ------------------------------

TEST_F(cDrawTargetTest, ClearSetsTheStencilReferenceByItsFlags) {
    start(false);
    sizeViews();
    struct Case {
        uint32_t mFlags;
        uint32_t mSlot;
        uint32_t mRef;
    };
    const Case cases[] = {{0x30, 440, 0x5A}, {0x10, 439, 0}, {0x20, 443, 0x5A}, {0x0F, 435, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFlags);
        const std::vector<std::string> log = frame([&] {
            cDraw* d = mRender->getDraw();
            giveParams(*d);
            bindStateSlots(*d);
            d->setRenderTarget(mColor, mDepth, 0);
            d->mState.mpShaderRec = &mStrip;
            // A partial viewport: the executor draws the quad with the clear's state.
            d->setViewport(std::array<int32_t, 4>{8, 8, 40, 24}.data());
            const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
            d->clear(c.mFlags, color, 0.5f, 0x5A);
            // The clear leaves the context's state as it found it.
            EXPECT_EQ(d->mState.mpDepthStencilState, nullptr);
            EXPECT_EQ(d->mState.mTechnique, 0u);
        });
        EXPECT_EQ(only(log, "setDepthStencilState"),
                  (std::vector<std::string>{"setDepthStencilState #" +
                                            std::to_string(mDepthSlotState[c.mSlot]->mpState->mGpuId) + " " +
                                            std::to_string(c.mRef)}));
        EXPECT_EQ(only(log, "draw"), (std::vector<std::string>{"draw 4 0"}));
        EXPECT_TRUE(only(log, "clearDepthStencilView").empty());
        for (nDraw::Resource* r : mResources) r->release();
        mResources.clear();
        mDepthSlotState.clear();
    }
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << ::testing::PrintToString(mDevice.getErrors());
}

TEST_F(cDrawTargetTest, AWholeTargetClearIsDoneByTheDevice) {
    start(false);
    sizeViews();
    const std::vector<std::string> log = frame([&] {
        cDraw* d = mRender->getDraw();
        giveParams(*d);
        d->setRenderTarget(mColor, mDepth, 0);
        d->setViewport(std::array<int32_t, 4>{0, 0, WIDTH, HEIGHT}.data());
        const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        d->clear(0x3F, color, 0.6f, 7);
    });
    EXPECT_EQ(only(log, "clearRenderTargetView").size(), 1u);
    EXPECT_EQ(only(log, "clearDepthStencilView").size(), 1u);
    EXPECT_TRUE(only(log, "draw").empty());
}

TEST_F(cDrawTargetTest, AQuadAfterAClearReadsItsOwnVerticesNotTheClears) {
    // Two quads of one stride with a clear between them: the clear's 28-byte vertices go into
    // the same pool, so the second quad's draw must address the vertices it wrote.
    start(false);
    sizeViews();
    frame([&] {
        cDraw* d = mRender->getDraw();
        giveParams(*d);
        d->setRenderTarget(mColor, mDepth, 0);
        d->setViewport(std::array<int32_t, 4>{0, 0, WIDTH, HEIGHT}.data());
        ASSERT_NE(d->allocVertex(4, 16), nullptr);
        const float color[4] = {};
        d->clear(0x0F, color, 1.0f, 0);
        auto* second = static_cast<uint8_t*>(d->allocVertex(4, 16));
        ASSERT_NE(second, nullptr);
        const nDraw::StreamRecord* stream = d->mpStreamCmd;
        ASSERT_NE(stream, nullptr);
        const size_t drawn = size_t(stream->mOffset[0]) + size_t(d->mStreamVertexNum - 4) * stream->mStride[0];
        EXPECT_EQ(stream->mStride[0], 16u);
        EXPECT_EQ(drawn, size_t(second - d->mpVertexBase));
    });
}

TEST_F(cDrawTargetTest, APartialClearAsTheFramesFirstDrawHasItsQuadsVertices) {
    // Before any draw the context has no vertex page: the clear's quad takes one.
    start(false);
    sizeViews();
    const std::vector<std::string> log = frame([&] {
        cDraw* d = mRender->getDraw();
        giveParams(*d);
        d->setRenderTarget(mColor, mDepth, 0);
        d->setViewport(std::array<int32_t, 4>{0, 0, WIDTH / 2, HEIGHT}.data());
        const float color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        d->clear(0x0F, color, 1.0f, 0);
    });
    const std::vector<std::string> streams = only(log, "setVertexBuffers");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NE(streams[0].find("/28/0 "), std::string::npos) << streams[0];
    // The quad's four vertices from the start of that stream.
    const std::vector<std::string> draws = only(log, "draw");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rfind("draw 4 0", 0), 0u) << draws[0];
}

TEST_F(cDrawTargetTest, ClearOutsideViewportClearsTheBandsAroundIt) {
    makeObjects();
    sizeViews();
    mDraw.setRenderTarget(mColor, mDepth, 0);
    const float color[4] = {};
    // A viewport over the whole target leaves no band.
    mDraw.setViewport(std::array<int32_t, 4>{0, 0, WIDTH, HEIGHT}.data());
    uint32_t tags = mDraw.mTagNum;
    mDraw.clearOutsideViewport(0x0F, color, 1.0f, 0);
    EXPECT_EQ(mDraw.mTagNum, tags);
    // An inner viewport: top, bottom, left and right bands, and the viewport comes back.
    const int32_t inner[4] = {8, 4, 40, 20};
    mDraw.setViewport(inner);
    const size_t calls = mDraw.mCalls.size();
    mDraw.clearOutsideViewport(0x0F, color, 1.0f, 0);
    EXPECT_EQ(mDraw.mTagNum, tags + 4);
    std::vector<std::array<int32_t, 4>> bands;
    for (size_t i = calls; i < mDraw.mCalls.size(); ++i) {
        const cDraw::Call& c = mDraw.mCalls[i];
        if (c.mKind == cDraw::Call::CLEAR) bands.push_back({c.mRect[0], c.mRect[1], c.mRect[2], c.mRect[3]});
    }
    EXPECT_EQ(bands, (std::vector<std::array<int32_t, 4>>{
                         {0, 0, WIDTH, 4}, {0, 20, WIDTH, HEIGHT}, {0, 0, 8, HEIGHT}, {40, 0, WIDTH, HEIGHT}}));
    EXPECT_EQ(mDraw.mState.mViewport[0], (sRender::Rect{8, 4, 40, 20}));
}

TEST_F(cDrawTargetTest, ACopyIntoTheSourceTargetsOwnTextureRecordsNothing) {
    start(false);
    auto* target = new nDraw::Texture();
    target->initTexture2D(WIDTH, HEIGHT, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
    auto* dest = new nDraw::Texture();
    dest->initTexture2D(WIDTH, HEIGHT, 1, 1, 7, nDraw::Buffer::USAGE_DEFAULT, 0, nullptr);
    mResources.push_back(target);
    mResources.push_back(dest);
    ASSERT_NE(target->getTargetView(), nullptr);
    EXPECT_EQ(target->getTargetView()->mpTexture, target);
    const std::vector<std::string> log = frame([&] {
        cDraw* d = mRender->getDraw();
        giveParams(*d);
        d->setRenderTarget(target->getTargetView(), nullptr, 0);
        const uint32_t tags = d->mTagNum;
        const int32_t pos[2] = {0, 0};
        d->copyTextureFull(target, 0, 0); // its own texture
        d->copyTexture(std::array<int32_t, 4>{4, 4, 4, 20}.data(), pos, dest, 0, 0); // empty
        EXPECT_EQ(d->mTagNum, tags);
        d->copyTextureFull(dest, 0, 0);
        EXPECT_EQ(d->mTagNum, tags + 1);
    });
    EXPECT_EQ(only(log, "copySubresourceRegion").size(), 1u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << ::testing::PrintToString(mDevice.getErrors());
}

TEST_F(cDrawTargetTest, AClearOnAFullStateStackLeavesTheCallersLevels) {
    makeObjects();
    sizeViews();
    mDraw.setRenderTarget(mColor, mDepth, 0);
    for (uint32_t i = 0; i < cDraw::STACK_NUM; ++i) ASSERT_TRUE(mDraw.pushState(false));
    const float color[4] = {};
    const uint32_t tags = mDraw.mTagNum;
    mDraw.clear(0x0F, color, 1.0f, 0);
    EXPECT_EQ(mDraw.mTagNum, tags + 1);
    EXPECT_EQ(mDraw.getStackFaultNum(), 1u);
    // The clear's refused push took no level of the caller's away.
    for (uint32_t i = 0; i < cDraw::STACK_NUM; ++i) EXPECT_TRUE(mDraw.popState(false)) << i;
    EXPECT_EQ(mDraw.getStackFaultNum(), 1u);
}

// --- key range and queries --------------------------------------------------------------

TEST_F(cDrawTargetTest, AKeyRangeConfinesClearsAndCopiesToItsPositions) {
    makeObjects();
    sizeViews();
    mDraw.setRenderTarget(mColor, mDepth, 0);
    const float color[4] = {};
    mDraw.setKeyRange(12, 0, 13, 0); // pass 12, every depth
    EXPECT_EQ(mDraw.mState.mKeyRangeMin, 12u << 27);
    EXPECT_EQ(mDraw.mState.mKeyRangeMax, 13u << 27);
    mDraw.mState.mPass = 12 | 100u << 5;
    uint32_t tags = mDraw.mTagNum;
    mDraw.clear(0x0F, color, 1.0f, 0);
    EXPECT_EQ(mDraw.mTagNum, tags + 1);
    EXPECT_FALSE(mDraw.mState.mDrawMode & 0x800);
    mDraw.mState.mPass = 13; // the upper end is outside
    tags = mDraw.mTagNum;
    mDraw.clear(0x0F, color, 1.0f, 0);
    mDraw.clearOutsideViewport(0x0F, color, 1.0f, 0);
    EXPECT_EQ(mDraw.mTagNum, tags);
    EXPECT_TRUE(mDraw.clearKeyRange());
    EXPECT_FALSE(mDraw.mState.mKeyRangeOn);
    mDraw.setKeyRange(0, 0, 31, 0x7FFFFFF);
    EXPECT_FALSE(mDraw.clearKeyRange()) << "a new range starts with nothing skipped";
}

TEST_F(cDrawTargetTest, QueriesAreBegunAndEndedWhereTheyAreRecorded) {
    start(false);
    auto* query = new nDraw::Query();
    mResources.push_back(query);
    const std::vector<std::string> log = frame([&] {
        cDraw* d = mRender->getDraw();
        d->beginQuery(query);
        d->beginQuery(nullptr);
        d->endQuery(query);
        EXPECT_EQ(query->mRefFrame.load(), mRender->getFrameStamp() + mRender->getFrameLatency());
    });
    EXPECT_EQ(only(log, "beginQuery").size(), 1u);
    EXPECT_EQ(only(log, "endQuery").size(), 1u);
}

} // namespace

namespace {

class cDrawTargetReleaseTest : public ZrRenderFrameTest {};

TEST_F(cDrawTargetReleaseTest, ATargetReleasedAfterItsFrameGoesWithItsView) {
    start(false);
    const uint32_t before = mDevice.getLiveObjectNum();
    auto* target = new nDraw::Texture();
    target->initTexture2D(WIDTH, HEIGHT, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
    ASSERT_NE(target->getTargetView(), nullptr);
    frame([&] {
        cDraw* d = mRender->getDraw();
        d->setRenderTarget(target->getTargetView(), nullptr, 0);
    });
    // Bound in that frame: the texture (and so its view) waits for the frame latency.
    target->release();
    EXPECT_GT(mDevice.getLiveObjectNum(), before);
    for (int i = 0; i < 3; ++i) frame([] {});
    // The view went with the texture, and before its device texture.
    EXPECT_EQ(mRender->getDeferredReleaseNum(), 0u);
    EXPECT_EQ(mDevice.getLiveObjectNum(), before);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << ::testing::PrintToString(mDevice.getErrors());
}

} // namespace
