#include "engine/app/sCamera.h"
#include "engine/app/sUnit.h"
#include "engine/app/sVibration.h"
#include "engine/app/uCamera.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrCrc32.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sOccluder.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/engine/app/VibFileBuilder.h"
#include "tests/engine/app/cTestVibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A camera looking from `mCameraPos` at `mTargetPos` with a 90-degree square projection.
class cLookCamera : public uCamera {
    ZR_DTI_DECLARE(cLookCamera)
    ZrMatrix44 getViewMatrix() override { return ZrMatrix44::lookAt(mCameraPos, mTargetPos, mCameraUp); }
    ZrMatrix44 getProjMatrix() override { return ZrMatrix44::perspective(mNearPlane, mFarPlane, 1.5707964f, 1.0f); }
};

/// Writes down the order of the scene system's calls and the kind mask it was given.
class cRecordScene : public sScene {
    ZR_DTI_DECLARE(cRecordScene)
    void applyViewUnit(cDraw* context) override {
        sScene::applyViewUnit(context);
        mOrder.push_back('v');
    }
    void applyPassUnit(cDraw*, uint32_t kindMask) override {
        mOrder.push_back('p');
        mKindMask = kindMask;
    }
    std::string mOrder;
    uint32_t mKindMask = 0;
};

/// Writes down the context's state each time the draw pass runs.
class cRecordUnits : public sUnit {
    ZR_DTI_DECLARE(cRecordUnits)
    struct Seen {
        uint8_t mViewportNo;
        uint32_t mPassPriority;
        uint32_t mRegionKey;
        size_t mCallNum; ///< calls recorded on the context before the pass
    };
    void draw(cDraw* context) override { mSeen.push_back({context->mViewportNo, context->mPassPriority, context->mRegionKey, context->mCalls.size()}); }
    std::vector<Seen> mSeen;
};

} // namespace

ZR_DTI_DEFINE(cLookCamera, uCamera, 0)
ZR_DTI_DEFINE(cRecordScene, sScene, 0)
ZR_DTI_DEFINE(cRecordUnits, sUnit, 0)

namespace {

class sCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRender = std::make_unique<sRender>(1280, 720);
        mCamera = std::make_unique<sCamera>();
        mLook.mCameraPos = ZrVector3(0, 0, 0);
        mLook.mTargetPos = ZrVector3(0, 0, -100);
        mLook.mNearPlane = 1;
        mLook.mFarPlane = 1000;
    }
    std::unique_ptr<sRender> mRender;
    std::unique_ptr<sCamera> mCamera;
    cLookCamera mLook;
};

TEST_F(sCameraTest, Defaults) {
    EXPECT_EQ(sCamera::getInstance(), mCamera.get());
    for (uint32_t i = 0; i < 8; ++i) {
        const sCamera::Viewport& vp = mCamera->mViewport[i];
        EXPECT_EQ(vp.mNo, i);
        EXPECT_EQ(vp.mPriority, 7 - i);
        EXPECT_EQ(vp.mVisible, i == 0);
        EXPECT_EQ(vp.mpCamera, nullptr);
    }
    EXPECT_EQ(mCamera->mBlankColor, ZrColor(0x68, 0x66, 0x60, 0xFF));
    EXPECT_EQ(mCamera->mBGColor, ZrColor(0x40, 0x40, 0x40, 0xFF));
    // The screen comes from the renderer; the virtual screen is twice its size.
    EXPECT_EQ(mCamera->mScreenRect, (ZrRect{0, 0, 1280, 720}));
    EXPECT_EQ(mCamera->mVirtualRect, (ZrRect{0, 0, 2560, 1440}));
    cLookCamera c;
    EXPECT_TRUE(uCamera::DTI.isAbstract());
    EXPECT_EQ(c.mFarPlane, 4000000.0f);
    EXPECT_EQ(c.mNearPlane, 16.0f);
    EXPECT_EQ(c.mFov, 40.0f);
    EXPECT_EQ(c.mCameraPos, ZrVector3(0, 200, -700));
    EXPECT_EQ(c.mTargetPos, ZrVector3(0, 200, 0));
    EXPECT_EQ(c.mViewEye, c.mCameraPos);
}

TEST_F(sCameraTest, RegionsFollowTheMode) {
    struct Case {
        uint8_t mode;
        ZrRect region;
    };
    for (const Case& c : {Case{0, {0, 0, 1280, 720}}, Case{2, {0, 0, 1280, 360}}, Case{3, {0, 360, 1280, 720}},
                          Case{4, {0, 0, 640, 720}}, Case{5, {640, 0, 1280, 720}}, Case{6, {0, 0, 640, 360}},
                          Case{7, {0, 360, 640, 720}}, Case{8, {640, 0, 1280, 360}},
                          Case{9, {640, 360, 1280, 720}}, Case{1, {1, 2, 3, 4}}, Case{10, {1, 2, 3, 4}},
                          Case{42, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(int(c.mode));
        sCamera::Viewport& vp = mCamera->mViewport[2];
        vp.mRegion = {1, 2, 3, 4};
        vp.mMode = c.mode;
        mCamera->move();
        EXPECT_EQ(vp.mRegion, c.region);
    }
    // A new screen size reaches the regions at the next frame.
    mRender->mScreenSize = {800, 600};
    mCamera->mViewport[2].mMode = sCamera::MODE_BOTTOM;
    mCamera->move();
    EXPECT_EQ(mCamera->mViewport[2].mRegion, (ZrRect{0, 300, 800, 600}));
}

TEST_F(sCameraTest, TileMatrix) {
    const ZrMatrix44 t = sCamera::makeTileMatrix({0, 0, 1280, 720}, {640, 0, 1280, 360});
    EXPECT_EQ(t.m[0][0], 2.0f);
    EXPECT_EQ(t.m[1][1], 2.0f);
    EXPECT_EQ(t.m[3][0], -1.0f);
    EXPECT_EQ(t.m[3][1], -1.0f);
    // The tile's corners in the virtual screen's clip space, (0, 1) top-left and (1, 0)
    // bottom-right, land on the target's corners.
    const ZrVector4 topLeft = t.transform(ZrVector4(0, 1, 0, 1));
    const ZrVector4 bottomRight = t.transform(ZrVector4(1, 0, 0, 1));
    EXPECT_EQ(topLeft, ZrVector4(-1, 1, 0, 1));
    EXPECT_EQ(bottomRight, ZrVector4(1, -1, 0, 1));

    // A mode-10 viewport's projection is the camera's times the tile.
    mCamera->mVirtualRect = {0, 0, 1280, 720};
    sCamera::Viewport& vp = mCamera->mViewport[0];
    vp.mMode = sCamera::MODE_TILE;
    vp.mRegion = {640, 0, 1280, 360};
    mCamera->setCamera(0, &mLook);
    mCamera->move();
    EXPECT_EQ(vp.mProjMatrix, mLook.getProjMatrix() * t);
    EXPECT_EQ(mLook.mAspect, 16.0f / 9.0f);
}

TEST_F(sCameraTest, FrustumTests) {
    mCamera->setCamera(1, &mLook);
    // Without a camera: false, even at the eye.
    EXPECT_FALSE(mCamera->isInFrustumSphere(0, ZrVector3(0, 0, 0), 1));
    EXPECT_FALSE(mCamera->isInFrustumAABB(0, ZrVector3(-1, -1, -1), ZrVector3(1, 1, 1)));
    mCamera->move();

    EXPECT_TRUE(mCamera->isInFrustumSphere(1, ZrVector3(0, 0, -50), 1));
    EXPECT_FALSE(mCamera->isInFrustumSphere(1, ZrVector3(0, 0, 50), 1));   // behind
    EXPECT_FALSE(mCamera->isInFrustumSphere(1, ZrVector3(0, 0, -2000), 1)); // beyond the far plane
    // The 90-degree frustum's right side is the plane x = -z; a sphere touching it from outside is in.
    const float d = 0.70710678f;
    const float r = 2.0f;
    const ZrVector3 normal(-d, 0, -d); // points inside
    const ZrVector3 onPlane(50, 0, -50);
    EXPECT_TRUE(mCamera->isInFrustumSphere(1, onPlane - normal * (r * 0.999f), r));
    EXPECT_FALSE(mCamera->isInFrustumSphere(1, onPlane - normal * (r * 1.01f), r));

    EXPECT_TRUE(mCamera->isInFrustumAABB(1, ZrVector3(-1, -1, -60), ZrVector3(1, 1, -40)));
    EXPECT_TRUE(mCamera->isInFrustumAABB(1, ZrVector3(40, -1, -51), ZrVector3(60, 1, -49))); // straddles the side
    EXPECT_FALSE(mCamera->isInFrustumAABB(1, ZrVector3(70, -1, -51), ZrVector3(90, 1, -49)));
    EXPECT_FALSE(mCamera->isInFrustumAABB(1, ZrVector3(-1, -1, 5), ZrVector3(1, 1, 9)));
}

TEST_F(sCameraTest, PreviousMatricesAndEndedCameras) {
    mCamera->setCamera(0, &mLook);
    mCamera->move();
    const ZrMatrix44 first = mCamera->mViewport[0].mViewMatrix;
    mLook.mCameraPos = ZrVector3(10, 0, 0);
    mLook.mTargetPos = ZrVector3(10, 0, -100);
    mCamera->move();
    EXPECT_EQ(mCamera->mViewport[0].mPrevViewMatrix, first);
    // Paused: the previous matrices stay.
    mCamera->mPause = true;
    mLook.mCameraPos = ZrVector3(20, 0, 0);
    mCamera->move();
    EXPECT_EQ(mCamera->mViewport[0].mPrevViewMatrix, first);
    mCamera->mPause = false;

    // An ended camera is dropped; the frame after, the viewport shows identity matrices.
    mLook.die();
    mCamera->move();
    EXPECT_EQ(mCamera->mViewport[0].mpCamera, nullptr);
    mCamera->move();
    EXPECT_EQ(mCamera->mViewport[0].mViewMatrix, ZrMatrix44::identity());
    EXPECT_EQ(mCamera->mViewport[0].mProjMatrix, ZrMatrix44::identity());
}

TEST_F(sCameraTest, CameraMoveFinalTakesEyeAndTargetFromTheView) {
    mLook.mCameraPos = ZrVector3(5, 6, 7);
    mLook.mTargetPos = ZrVector3(5, 6, -93);
    mCamera->setCamera(3, &mLook);
    mLook.moveFinal();
    EXPECT_NEAR(mLook.mViewEye.x, 5, 1e-4f);
    EXPECT_NEAR(mLook.mViewEye.y, 6, 1e-4f);
    EXPECT_NEAR(mLook.mViewEye.z, 7, 1e-4f);
    EXPECT_NEAR(mLook.mViewTarget.z, -93, 1e-3f);
    // The frustum of its viewport was built at once.
    EXPECT_TRUE(mCamera->isInFrustumSphere(3, ZrVector3(5, 6, -50), 1));
    mLook.addPos(ZrVector3(1, 0, 0), 0);
    EXPECT_EQ(mLook.mCameraPos, ZrVector3(6, 6, 7));
    EXPECT_EQ(mLook.mTargetPos, ZrVector3(6, 6, -93));
}

TEST_F(sCameraTest, AViewportWithASceneTextureDividesTheTextureNotTheScreen) {
    // A 512 x 256 render target, stored as 16 x 8 with a build shift of 5.
    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    rTexture::Header h;
    h.mWidth = 16;
    h.mHeight = 8;
    h.mShift = 5;
    h.mFormat = nDraw::Texture::FORMAT_RGBA8;
    std::vector<uint8_t> file(rTexture::HEADER_SIZE + 4 + 16 * 8 * 4);
    uint32_t words[3];
    h.pack(words);
    const uint32_t magic = rTexture::MAGIC;
    const uint32_t level = rTexture::HEADER_SIZE + 4;
    std::memcpy(file.data(), &magic, 4);
    std::memcpy(file.data() + 4, words, 12);
    std::memcpy(file.data() + rTexture::HEADER_SIZE, &level, 4);
    rTexture texture;
    ZrMemoryStream stream(file.data(), uint32_t(file.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(texture.load(&stream));
    ASSERT_EQ(texture.getWidth(), 512u);

    sCamera::Viewport& vp = mCamera->mViewport[1];
    vp.mpSceneTexture = &texture;
    struct Case {
        uint8_t mode;
        ZrRect region;
    };
    for (const Case& c : {Case{0, {0, 0, 512, 256}}, Case{3, {0, 128, 512, 256}}, Case{4, {0, 0, 256, 256}},
                          Case{9, {256, 128, 512, 256}}}) {
        SCOPED_TRACE(int(c.mode));
        vp.mMode = c.mode;
        vp.updateRegion();
        EXPECT_EQ(vp.mRegion, c.region);
    }
    // Without its texture the viewport divides the 1280 x 720 screen again.
    vp.mpSceneTexture = nullptr;
    vp.updateRegion();
    EXPECT_EQ(vp.mRegion, (ZrRect{640, 360, 1280, 720}));
    texture.clear();
    ZrGpuDevice::setCurrent(nullptr);
}

TEST_F(sCameraTest, ResetDetachesAndRestores) {
    rTexture texture;
    mCamera->mViewport[4].mpSceneTexture = &texture;
    mCamera->setCamera(2, &mLook);
    mCamera->mViewport[2].mVisible = true;
    mCamera->mViewport[2].mMode = 4;
    mCamera->mViewport[2].mPriority = 0;
    mCamera->mViewport[0].mVisible = false;
    mCamera->mBGColor = ZrColor(1, 2, 3, 4);
    mCamera->reset();
    EXPECT_EQ(mCamera->mViewport[2].mpCamera, nullptr);
    EXPECT_FALSE(mCamera->mViewport[2].mVisible);
    EXPECT_EQ(mCamera->mViewport[2].mMode, 0);
    EXPECT_EQ(mCamera->mViewport[2].mPriority, 5);
    EXPECT_TRUE(mCamera->mViewport[0].mVisible);
    EXPECT_EQ(mCamera->mBGColor, ZrColor(0x40, 0x40, 0x40, 0xFF));
    EXPECT_EQ(mCamera->mViewport[4].mpSceneTexture, nullptr); // its reference given back
}

// --- drawing ---------------------------------------------------------------------------------

/// The rectangles cleared on `draw`, checking that each clear is a full one in `color`.
std::vector<ZrRect> clearedRects(const cDraw& draw, const ZrColor& color) {
    std::vector<ZrRect> out;
    for (const cDraw::Call& c : draw.mCalls) {
        if (c.mKind != cDraw::Call::CLEAR) continue;
        EXPECT_EQ(c.mValue, 0x0Fu);
        EXPECT_NEAR(c.mColor[0], color.r / 255.0f, 1e-6f);
        EXPECT_NEAR(c.mColor[1], color.g / 255.0f, 1e-6f);
        EXPECT_NEAR(c.mColor[2], color.b / 255.0f, 1e-6f);
        EXPECT_NEAR(c.mColor[3], color.a / 255.0f, 1e-6f);
        EXPECT_EQ(c.mDepth, 1.0f);
        EXPECT_EQ(c.mStencil, 0);
        out.push_back({c.mRect[0], c.mRect[1], c.mRect[2], c.mRect[3]});
    }
    return out;
}

/// How many of `rects` hold each pixel of `screen`, row by row; parts outside the screen
/// are left out.
std::vector<int> coverage(const ZrRect& screen, const std::vector<ZrRect>& rects) {
    const int32_t w = screen.right - screen.left;
    std::vector<int> grid(size_t(w * (screen.bottom - screen.top)), 0);
    for (const ZrRect& r : rects)
        for (int32_t y = std::max(r.top, screen.top); y < std::min(r.bottom, screen.bottom); ++y)
            for (int32_t x = std::max(r.left, screen.left); x < std::min(r.right, screen.right); ++x)
                ++grid[size_t((y - screen.top) * w + (x - screen.left))];
    return grid;
}

/// Checks that `cleared` covers every pixel of `screen` outside `regions` exactly once and
/// no pixel inside them.
void expectBlankArea(const ZrRect& screen, const std::vector<ZrRect>& regions, const std::vector<ZrRect>& cleared) {
    for (const ZrRect& r : cleared) {
        EXPECT_TRUE(r.left >= screen.left && r.right <= screen.right && r.top >= screen.top && r.bottom <= screen.bottom);
        EXPECT_TRUE(r.left < r.right && r.top < r.bottom);
    }
    const std::vector<int> got = coverage(screen, cleared);
    const std::vector<int> covered = coverage(screen, regions);
    size_t wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != (covered[i] ? 0 : 1);
    EXPECT_EQ(wrong, 0u);
}

TEST_F(sCameraTest, ClearBlankAreaClearsWhatNoViewportCovers) {
    const ZrRect screen{0, 0, 64, 48};
    struct Case {
        const char* name;
        std::vector<ZrRect> regions; ///< visible viewports 0, 1, ... in custom mode
        int pieces;                  ///< expected number of clears; -1: not fixed
    };
    const Case cases[] = {
        {"none visible", {}, 1},
        {"one inside", {{10, 10, 30, 20}}, 4},
        {"covering", {{-5, -5, 70, 50}}, 0},
        {"left half and top-right quarter", {{0, 0, 32, 48}, {32, 0, 64, 24}}, 1},
        {"overlapping pair", {{8, 8, 40, 30}, {20, 16, 56, 40}}, -1},
        {"empty region cuts nothing", {{20, 20, 20, 30}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (sCamera::Viewport& vp : mCamera->mViewport) vp.mVisible = false;
        for (size_t i = 0; i < c.regions.size(); ++i) {
            mCamera->mViewport[i].mVisible = true;
            mCamera->mViewport[i].mMode = sCamera::MODE_CUSTOM;
            mCamera->mViewport[i].mRegion = c.regions[i];
        }
        cDraw draw;
        mCamera->clearBlankArea(&draw, screen);
        const std::vector<ZrRect> cleared = clearedRects(draw, mCamera->mBlankColor);
        if (c.pieces >= 0) {
            EXPECT_EQ(cleared.size(), size_t(c.pieces));
        }
        expectBlankArea(screen, c.regions, cleared);
    }
    // With nothing visible the whole screen is one clear.
    for (sCamera::Viewport& vp : mCamera->mViewport) vp.mVisible = false;
    cDraw draw;
    mCamera->clearBlankArea(&draw, screen);
    ASSERT_EQ(clearedRects(draw, mCamera->mBlankColor).size(), 1u);
    EXPECT_EQ(clearedRects(draw, mCamera->mBlankColor)[0], screen);
}

TEST_F(sCameraTest, ClearBlankAreaKeepsEveryPieceOfManyViewports) {
    // Four vertical and four horizontal bars cross into far more than 32 pieces.
    const ZrRect screen{0, 0, 64, 64};
    std::vector<ZrRect> regions;
    for (int32_t i = 0; i < 4; ++i) regions.push_back({8 + 12 * i, 4, 12 + 12 * i, 60});
    for (int32_t i = 0; i < 4; ++i) regions.push_back({4, 8 + 12 * i, 60, 12 + 12 * i});
    for (uint32_t i = 0; i < 8; ++i) {
        mCamera->mViewport[i].mVisible = true;
        mCamera->mViewport[i].mMode = sCamera::MODE_CUSTOM;
        mCamera->mViewport[i].mRegion = regions[i];
    }
    cDraw draw;
    mCamera->clearBlankArea(&draw, screen);
    const std::vector<ZrRect> cleared = clearedRects(draw, mCamera->mBlankColor);
    EXPECT_GT(cleared.size(), 32u);
    expectBlankArea(screen, regions, cleared);
}

TEST_F(sCameraTest, ClearBlankAreaLeavesViewportsWithSceneTexturesOut) {
    rTexture texture;
    mCamera->mViewport[0].mMode = sCamera::MODE_CUSTOM;
    mCamera->mViewport[0].mRegion = {0, 0, 32, 48};
    mCamera->mViewport[0].mpSceneTexture = &texture;
    cDraw draw;
    mCamera->clearBlankArea(&draw, {0, 0, 64, 48});
    const std::vector<ZrRect> cleared = clearedRects(draw, mCamera->mBlankColor);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], (ZrRect{0, 0, 64, 48}));
    mCamera->mViewport[0].mpSceneTexture = nullptr;
}

/// The calls of `kind` recorded on `draw`.
std::vector<cDraw::Call> callsOf(const cDraw& draw, cDraw::Call::Kind kind) {
    std::vector<cDraw::Call> out;
    for (const cDraw::Call& c : draw.mCalls)
        if (c.mKind == kind) out.push_back(c);
    return out;
}

ZrMatrix44 filled(float base) {
    ZrMatrix44 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = base + float(i * 4 + j);
    return m;
}

void expectMatrixNear(const ZrMatrix44& a, const ZrMatrix44& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-4f) << i << "," << j;
}

TEST_F(sCameraTest, ApplySetsTheBlendedShiftedCameraUp) {
    cRecordScene scene;
    sCamera::Viewport& vp = mCamera->mViewport[1];
    cDraw draw;
    // Invisible: nothing is set up.
    EXPECT_FALSE(vp.apply(&draw));
    EXPECT_TRUE(draw.mCalls.empty());
    EXPECT_TRUE(scene.mOrder.empty());

    vp.mVisible = true;
    vp.mMode = sCamera::MODE_BOTTOM; // (0, 360, 1280, 720)
    vp.mViewMatrix = filled(1);
    vp.mPrevViewMatrix = filled(101);
    vp.mProjMatrix = ZrMatrix44::identity();
    vp.mPrevProjMatrix = filled(-7);
    mCamera->mMatrixBlend = 0.25f;
    mCamera->mPixelOffset = {0.5f, -1.0f};
    ASSERT_TRUE(vp.apply(&draw));

    // Without a camera the target distance is 100.
    const std::vector<cDraw::Call> cameras = callsOf(draw, cDraw::Call::SET_CAMERA);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(draw.mTargetDistance, 100.0f);
    const int32_t rect[4] = {0, 360, 1280, 720};
    EXPECT_EQ(0, std::memcmp(cameras[0].mRect, rect, sizeof(rect)));
    EXPECT_EQ(0, std::memcmp(draw.mViewport, rect, sizeof(rect)));
    // Each element three quarters of this frame and one quarter of the last.
    expectMatrixNear(draw.mViewMatrix, filled(26));
    ZrMatrix44 proj = filled(-7);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) proj.m[i][j] = 0.75f * (i == j ? 1.0f : 0.0f) + 0.25f * proj.m[i][j];
    ZrMatrix44 shift;
    shift.m[3][0] = 2.0f * 0.5f / 1280.0f;
    shift.m[3][1] = 2.0f * -1.0f / 360.0f;
    expectMatrixNear(draw.mProjMatrix, proj * shift);
    // The scene's view units, then its pass units of kind 1.
    EXPECT_EQ(scene.mOrder, "vp");
    EXPECT_EQ(scene.mKindMask, 1u);
    EXPECT_EQ(draw.mViewParam, ZrVector4(0.5f, 2.0f, 1.0f, 1.0f));
    // The previous camera block: view x projection, view, projection of the last frame.
    ASSERT_NE(draw.mpPrevCamera, nullptr);
    ZrMatrix44 block[3];
    for (int k = 0; k < 3; ++k) std::memcpy(block[k].m, draw.mpPrevCamera + 16 * k, 64);
    expectMatrixNear(block[0], filled(101) * filled(-7));
    EXPECT_EQ(block[1], filled(101));
    EXPECT_EQ(block[2], filled(-7));
}

TEST_F(sCameraTest, ApplyWithCameraTileModeAndNoBlend) {
    sCamera::Viewport& vp = mCamera->mViewport[0];
    mLook.mTargetPos = ZrVector3(0, 0, -30);
    mCamera->setCamera(0, &mLook);
    vp.mMode = sCamera::MODE_TILE;
    vp.mRegion = {640, 0, 1280, 360};
    mCamera->move();
    mCamera->mPixelOffset = {1.0f, 2.0f};
    cDraw draw;
    ASSERT_TRUE(vp.apply(&draw));
    EXPECT_NEAR(draw.mTargetDistance, 30.0f, 1e-5f);
    // A tile is drawn over the whole screen, and the shift is measured in its pixels.
    const int32_t rect[4] = {0, 0, 1280, 720};
    EXPECT_EQ(0, std::memcmp(draw.mViewport, rect, sizeof(rect)));
    EXPECT_EQ(draw.mViewMatrix, vp.mViewMatrix);
    ZrMatrix44 shift;
    shift.m[3][0] = 2.0f / 1280.0f;
    shift.m[3][1] = 4.0f / 720.0f;
    expectMatrixNear(draw.mProjMatrix, vp.mProjMatrix * shift);
}

TEST_F(sCameraTest, ApplyWithoutCommandMemoryStillSetsTheCameraUp) {
    // A page too small for the block is replaced by a new one; records never straddle pages.
    cDraw small;
    ASSERT_NE(small.allocCommandPage(1), nullptr);
    small.mpCmd = small.mpCmdEnd - 64;
    ASSERT_TRUE(mCamera->mViewport[0].apply(&small));
    ASSERT_NE(small.mpPrevCamera, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(small.mpPrevCamera) + 192, small.mpCmd);

    // Pages come from the renderer's command memory. Once it is exhausted the camera is still
    // set up, without a previous-camera block.
    while (mRender->allocCommandMemory(1u << 20)) {
    }
    small.mpCmd = small.mpCmdEnd - 64;
    EXPECT_TRUE(mCamera->mViewport[0].apply(&small));
    EXPECT_EQ(small.mpPrevCamera, nullptr);
    cDraw draw;
    ASSERT_TRUE(mCamera->mViewport[0].apply(&draw));
    EXPECT_EQ(draw.mpPrevCamera, nullptr);
    EXPECT_EQ(callsOf(draw, cDraw::Call::SET_CAMERA).size(), 1u);
}

/// The region key: reflected CRC-32 bit by bit, start all ones, no final inversion.
uint32_t regionKey(const ZrRect& r) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < sizeof(r); ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

TEST_F(sCameraTest, DrawViewportsDrawsTheDisplaysVisibleViewportsInOrder) {
    cRecordUnits units;
    nDraw::Scene target;
    mCamera->mBGColor = ZrColor(9, 8, 7, 6);
    sCamera::Viewport* vp = mCamera->mViewport;
    vp[0].mMode = sCamera::MODE_TOP;
    vp[2].mVisible = true;
    vp[2].mMode = sCamera::MODE_BOTTOM_RIGHT;
    vp[2].mPriority = 0x41;
    vp[3].mVisible = true;
    vp[3].mDisplay = 1; // another display
    vp[5].mDisplay = 0; // invisible
    sOccluder occluders;
    occluders.mOccluderNum = 5; // left from the last frame
    cDraw draw;
    draw.mPassPriority = (3u << cDraw::PRIORITY_SHIFT) | 4u;
    draw.mCommandMemoryLeft = 0; // the viewports are drawn all the same
    mCamera->drawViewports(&draw, &target, 0);

    EXPECT_EQ(target.mClearColor, ZrColor(9, 8, 7, 6));
    EXPECT_EQ(occluders.mOccluderNum, 0u);
    ASSERT_EQ(units.mSeen.size(), 2u);
    const uint32_t expectNo[2] = {0, 2};
    const uint32_t expectPriority[2] = {7, 0x41};
    const ZrRect expectRegion[2] = {{0, 0, 1280, 360}, {640, 360, 1280, 720}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(units.mSeen[i].mViewportNo, expectNo[i]);
        EXPECT_EQ(units.mSeen[i].mPassPriority >> cDraw::PRIORITY_SHIFT, expectPriority[i]);
        EXPECT_EQ(units.mSeen[i].mRegionKey, regionKey(expectRegion[i]));
    }
    // Region keys differ for different regions, and match the engine's checksum.
    EXPECT_EQ(regionKey(expectRegion[0]), calcCrc32Buffer(&expectRegion[0], 16, 0xFFFFFFFFu));
    EXPECT_NE(units.mSeen[0].mRegionKey, units.mSeen[1].mRegionKey);

    // Pass 0 first (the scene's preparation selects its own passes after it), then per
    // viewport a camera and a scene closed by its tag.
    const std::vector<cDraw::Call> passes = callsOf(draw, cDraw::Call::SET_PASS);
    ASSERT_GE(passes.size(), 1u);
    EXPECT_EQ(passes[0].mValue, 0u);
    const std::vector<cDraw::Call> scenes = callsOf(draw, cDraw::Call::BEGIN_SCENE);
    ASSERT_EQ(scenes.size(), 2u);
    for (const cDraw::Call& c : scenes) {
        EXPECT_EQ(c.mpTarget, &target);
        EXPECT_EQ(c.mName, "Scene");
        EXPECT_EQ(c.mValue, 1u);
    }
    EXPECT_EQ(scenes[1].mViewportNo, 2);
    EXPECT_EQ(callsOf(draw, cDraw::Call::SET_CAMERA).size(), 2u);
    ASSERT_EQ(callsOf(draw, cDraw::Call::END_TAG).size(), 2u);
    // The draw pass runs inside the scene: after its begin and preparation (no other scene
    // call between), and the tag closes after it.
    size_t begin = units.mSeen[0].mCallNum;
    while (begin > 0 && draw.mCalls[begin - 1].mKind != cDraw::Call::BEGIN_SCENE) {
        EXPECT_NE(draw.mCalls[begin - 1].mKind, cDraw::Call::END_TAG);
        --begin;
    }
    EXPECT_GT(begin, 0u);
    EXPECT_EQ(draw.mCalls[units.mSeen[0].mCallNum].mKind, cDraw::Call::END_TAG);

    // The other display draws only viewport 3.
    units.mSeen.clear();
    cDraw second;
    mCamera->drawViewports(&second, &target, 1);
    ASSERT_EQ(units.mSeen.size(), 1u);
    EXPECT_EQ(units.mSeen[0].mViewportNo, 3);
}

TEST_F(sCameraTest, DrawViewportsDrawsIntoTheSceneTexture) {
    cRecordUnits units;
    rTexture texture;
    texture.setPath("stage\\mirror");
    nDraw::Scene target;
    mCamera->mViewport[0].mpSceneTexture = &texture;
    cDraw draw;
    mCamera->drawViewports(&draw, &target, 0);
    const std::vector<cDraw::Call> scenes = callsOf(draw, cDraw::Call::BEGIN_SCENE);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].mpTarget, &mCamera->mViewport[0].mSceneTarget);
    EXPECT_EQ(scenes[0].mName, "stage\\mirror");
    EXPECT_EQ(scenes[0].mValue, 1u);
    EXPECT_EQ(units.mSeen.size(), 1u);
    mCamera->mViewport[0].mpSceneTexture = nullptr;
}

TEST_F(sCameraTest, ShakenViewportsDrawTheShakenView) {
    VibFileBuilder b(1);
    b.setCamera(0, ZrVector3(2, 0, 0), 0.5f, 400, 1000, 200);
    rVibration list;
    b.loadInto(list);
    cTestVibration vibration;
    vibration.setVibration(&list);
    vibration.frame(0);
    ASSERT_GE(vibration.request(0, 1, 0x10000), 0); // camera 0
    vibration.frame(100);                           // a quarter turn: eye +2, target +1 along x
    vibration.frame(16);
    ASSERT_EQ(vibration.getCameraOutput(0).mActive, 1);

    cLookCamera still;
    still.mCameraPos = mLook.mCameraPos;
    still.mTargetPos = mLook.mTargetPos;
    mCamera->setCamera(0, &mLook);
    mCamera->setCamera(1, &still); // not shaken: camera 1 is outside the request's mask
    mCamera->mViewport[1].mVisible = true;
    mCamera->move();
    const ZrMatrix44 plain = mLook.getViewMatrix();
    EXPECT_EQ(mCamera->mViewport[1].mViewMatrix, plain);
    // The camera's right axis is world x here: the eye moves 2 along it, the target 1.
    const ZrMatrix44& shaken = mCamera->mViewport[0].mViewMatrix;
    expectMatrixNear(shaken, ZrMatrix44::lookAt(ZrVector3(2, 0, 0), ZrVector3(1, 0, -100), ZrVector3(0, 1, 0)));
    const ZrVector3 eye = uCamera::eyeOf(shaken);
    EXPECT_NEAR(eye.x, 2.0f, 1e-4f);
    cDraw draw;
    ASSERT_TRUE(mCamera->mViewport[0].apply(&draw));
    EXPECT_EQ(draw.mViewMatrix, shaken);

    // Switched off for cameras, the vibration system leaves the plain view.
    vibration.mCameraVibrationEnable = false;
    mCamera->move();
    EXPECT_EQ(mCamera->mViewport[0].mViewMatrix, plain);
}

} // namespace
