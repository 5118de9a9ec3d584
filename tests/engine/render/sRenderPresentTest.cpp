// The renderer's frame around the scene: the primary scene made with the
// targets, the presentation of its picture into the back buffer after
// everything else, and the scene system's per-frame steps (joint textures
// rotated and mapped at the kick, unmapped after the present; the scene-wide
// parameters written into the frame's draw context).

#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/app/sCamera.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/shader/rShader2.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tools/shader_tool/cShaderBuilder.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nDraw;

class sRenderPresentTest : public ZrRenderFrameTest {
protected:
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        // Empty defaults: the parameters the frame binds are seen by value and key.
        mShaders = std::make_unique<sShader2>();
        mShaders->setParamTables(4096);
    }
    void TearDown() override {
        mRender->purge();
        mScene.reset();
        mShaders.reset();
        ZrRenderFrameTest::TearDown();
    }
    /// Makes the targets again with the primary scene.
    void withPrimaryScene() {
        mRender->mbPrimaryScene = true;
        mRender->requestChange(4);
        mRender->applyDisplayChanges();
        ASSERT_NE(mRender->mpPrimaryScene, nullptr);
        mDevice.clearCalls();
    }
    const cDraw::Param& param(uint32_t slot) const { return *mRender->getDraw()->getParam(slot); }
    /// Drops the shader system (the shader tool binds one of its own while it builds) and
    /// loads the tool's database into `db`; the caller binds it to a new shader system.
    void loadToolDatabase(rShader2& db) {
        mShaders.reset();
        cShaderBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.build(cShaderBuilder::getSourceFolder(), &error)) << error;
        std::vector<uint8_t> bytes = builder.getDatabaseBytes();
        ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ASSERT_TRUE(db.load(&in));
    }

    std::unique_ptr<sShader2> mShaders;
    std::unique_ptr<sScene> mScene;
};

TEST_F(sRenderPresentTest, ThePictureIsPresentedLastIntoTheBackBuffer) {
    EXPECT_EQ(mRender->mpPrimaryScene, nullptr);
    withPrimaryScene();
    const Scene* scene = mRender->mpPrimaryScene;
    uint32_t size[2] = {};
    scene->getSize(size);
    EXPECT_EQ(int32_t(size[0]), mRender->mScreenSize.mWidth);
    EXPECT_EQ(int32_t(size[1]), mRender->mScreenSize.mHeight);
    Texture* picture = scene->mpPassResult[24];
    ASSERT_NE(picture, nullptr);

    const auto log = frame([] {});
    // The back buffer cleared to black around the picture: the only clear of an empty frame.
    EXPECT_EQ(only(log, "clearRenderTargetView").size(), 1u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
    const cDraw* draw = mRender->getDraw();
    ASSERT_GT(draw->mTagNum, 0u);
    // Sorted after everything: pass 24 with every sort-depth bit.
    EXPECT_EQ(draw->mpTag[draw->mTagNum - 1].mKey, 24u << 27 | 0x7FFFFFF);
    EXPECT_EQ(draw->mState.mpTarget[0], mRender->getDisplay(0).mpBackBuffer);
    EXPECT_EQ(draw->mState.mpDepthTarget, nullptr);
    // The picture is the copy's source, stamped for the frame.
    EXPECT_EQ(param(sRender::SLOT_COPY_SOURCE).mValue, reinterpret_cast<uintptr_t>(picture));
    EXPECT_GE(picture->mRefFrame.load(), mRender->getFrameStamp());
}

TEST_F(sRenderPresentTest, WindowedThePresentCopyCorrectsGamma) {
    withPrimaryScene();
    mRender->mGamma = 2.0f;
    // Without a gamma-correcting function in the shader data the copy is plain.
    frame([] {});
    EXPECT_EQ(mRender->mCopyGammaFunction, 0u);
    EXPECT_EQ(param(sRender::SLOT_COPY_FUNCTION).mKey, sRender::SLOT_COPY_FUNCTION);

    // The shader tool's data names one: the copy's function slot selects it, with 1 / Gamma
    // in the copy's constant block.
    rShader2 db;
    ASSERT_NO_FATAL_FAILURE(loadToolDatabase(db));
    mShaders = std::make_unique<sShader2>();
    mShaders->bindObjects(&db);
    const uint32_t gammaKey =
        cShaderBuilder::getFunctionKey(sRender::SLOT_COPY_FUNCTION, cShaderBuilder::INDEX_COPY_GAMMA_FUNCTION);
    EXPECT_EQ(sRender::findCopyGammaFunction(), gammaKey);
    frame([] {});
    EXPECT_EQ(mRender->mCopyGammaFunction, gammaKey);
    EXPECT_EQ(param(sRender::SLOT_COPY_FUNCTION).mKey, gammaKey);
    EXPECT_EQ(param(sRender::SLOT_COPY_FUNCTION).mValue,
              mShaders->getParamDefault()[cShaderBuilder::INDEX_COPY_GAMMA_FUNCTION].mValue);
    const auto* block = reinterpret_cast<const float*>(param(sRender::SLOT_COPY_LEVEL).mValue & ~uintptr_t(15));
    ASSERT_NE(block, nullptr);
    EXPECT_FLOAT_EQ(block[0], 0.5f);
    // A constant block selects no variant: the slot keeps its key.
    EXPECT_EQ(param(sRender::SLOT_COPY_LEVEL).mKey, mShaders->getParamDefault()[sRender::SLOT_COPY_LEVEL].mKey);

    // In full screen the output's ramp corrects, and a gamma of 1 changes nothing: the plain
    // copy both times.
    mRender->mbFullScreen = true;
    frame([] {});
    EXPECT_EQ(param(sRender::SLOT_COPY_FUNCTION).mKey, sRender::SLOT_COPY_FUNCTION);
    mRender->mbFullScreen = false;
    mRender->mGamma = 1.0f;
    frame([] {});
    EXPECT_EQ(param(sRender::SLOT_COPY_FUNCTION).mKey, sRender::SLOT_COPY_FUNCTION);
    mRender->purge();
    mShaders.reset();
}

TEST_F(sRenderPresentTest, OnlyAFunctionUnderTheGammaFunctionsNameIsSelected) {
    // The tool's database with that object turned into a parameter: no variant to select.
    rShader2 db;
    ASSERT_NO_FATAL_FAILURE(loadToolDatabase(db));
    db.getObject(cShaderBuilder::INDEX_COPY_GAMMA_FUNCTION)->mKind = rShader2::KIND_PARAMETER;
    mShaders = std::make_unique<sShader2>();
    mShaders->bindObjects(&db);
    EXPECT_EQ(sRender::findCopyGammaFunction(), 0u);

    // A database too small to hold the copy's function slot.
    rShader2 small;
    small.addObject("Filler", rShader2::KIND_PARAMETER);
    small.addObject(sRender::COPY_GAMMA_FUNCTION_NAME, rShader2::KIND_FUNCTION);
    mShaders.reset();
    mShaders = std::make_unique<sShader2>();
    mShaders->bindObjects(&small);
    EXPECT_EQ(sRender::findCopyGammaFunction(), 0u);
    mShaders.reset();
    // No shader system at all.
    EXPECT_EQ(sRender::findCopyGammaFunction(), 0u);
}

TEST_F(sRenderPresentTest, TheOverlayDrawsOnTheWholeScreenWhateverTheViewsLeft) {
    withPrimaryScene();
    sCamera cameras;
    // The screen as made, then after a display change to another size: the camera system's
    // screen follows the change.
    for (const sRender::Size size : {mRender->mScreenSize, sRender::Size{640, 360}}) {
        const int32_t W = size.mWidth, H = size.mHeight;
        SCOPED_TRACE(W);
        if (W != mRender->mScreenSize.mWidth) {
            mRender->setScreenMode(false, size, true);
            mRender->applyDisplayChanges();
            ASSERT_EQ(mRender->mScreenSize.mWidth, W);
            EXPECT_EQ(cameras.mScreenRect, (ZrRect{0, 0, W, H}));
        }
        // The views end on the whole screen in the render state, but a step that drew into a
        // part of it and put the state back left the context's projection rectangle there.
        mRender->mScene = [&] {
            cDraw* d = mRender->getDraw();
            const int32_t screen[4] = {0, 0, W, H};
            d->setViewport(screen);
            ASSERT_TRUE(d->pushState(false));
            const int32_t part[4] = {0, H / 2, W / 2, H};
            d->setViewport(part);
            d->popState(false);
            ASSERT_EQ(d->mViewport[1], H / 2);
        };
        int32_t seen[4] = {-1, -1, -1, -1};
        sRender::Rect state;
        mRender->mOverlay = [&] {
            cDraw* d = mRender->getDraw();
            std::copy(std::begin(d->mViewport), std::end(d->mViewport), seen);
            state = d->mState.mViewport[0];
        };
        mRender->kickFrame();
        mRender->move();
        mRender->waitFrame();
        mRender->mScene = nullptr;
        mRender->mOverlay = nullptr;
        // The overlay sees the screen both ways.
        EXPECT_EQ(seen[0], 0);
        EXPECT_EQ(seen[1], 0);
        EXPECT_EQ(seen[2], W);
        EXPECT_EQ(seen[3], H);
        EXPECT_EQ(state, (sRender::Rect{0, 0, W, H}));
    }
}

TEST_F(sRenderPresentTest, TheFrameRunsTheScenesJointStepsAndParameters) {
    mScene = std::make_unique<sScene>();
    const uint32_t run = mScene->allocJointBlock(8);
    ASSERT_NE(run, sScene::JOINT_NONE);
    for (uint32_t f = 0; f < 2; ++f) {
        mRender->kickFrame();
        // Mapped at the kick: the run is handed out once a frame.
        ASSERT_NE(mScene->getJointMapped(), nullptr) << f;
        EXPECT_NE(mScene->mapJointBlock(run), nullptr) << f;
        EXPECT_EQ(mScene->mapJointBlock(run), nullptr) << f;
        mRender->move();
        // The scene-wide parameters are in the frame's context.
        const auto* word = reinterpret_cast<const uint32_t*>(param(sScene::SLOT_SCENE_WORD).mValue & ~uintptr_t(15));
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(word[0], 0xFFFFFFFFu);
        mRender->waitFrame();
        // Unmapped after the present; its address is the next frame's previous one.
        EXPECT_EQ(mScene->getJointMapped(), nullptr) << f;
        EXPECT_NE(mScene->getJointPrevMapped(), nullptr) << f;
    }
    mScene->freeJointBlock(run);
}

} // namespace
