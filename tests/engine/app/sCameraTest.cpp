#include "engine/app/sCamera.h"
#include "engine/app/sUnit.h"
#include "engine/app/uCamera.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/sRender.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A camera looking from `mCameraPos` at `mTargetPos` with a 90-degree square projection.
class cLookCamera : public uCamera {
    ZR_DTI_DECLARE(cLookCamera)
    ZrMatrix44 getViewMatrix() override { return ZrMatrix44::lookAt(mCameraPos, mTargetPos, mCameraUp); }
    ZrMatrix44 getProjMatrix() override { return ZrMatrix44::perspective(mNearPlane, mFarPlane, 1.5707964f, 1.0f); }
};

} // namespace

ZR_DTI_DEFINE(cLookCamera, uCamera, 0)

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

TEST_F(sCameraTest, ResetDetachesAndRestores) {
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
}

} // namespace
