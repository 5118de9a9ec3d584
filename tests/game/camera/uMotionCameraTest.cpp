// The motion camera's construction: its defaults and its creation by name.

#include "game/camera/uMotionCamera.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(uMotionCameraTest, AFreshCameraPlaysAtSpeedOneWithoutParentJointOrLoadedCut) {
    // Made through its type record, as data names it.
    std::unique_ptr<ZrObject> object(ZrDTI::findByName("uMotionCamera")->newInstance());
    auto* camera = static_cast<uMotionCamera*>(object.get());
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->isKindOf(&uCamera::DTI));
    EXPECT_EQ(camera->mSpeed, 1.0f);
    EXPECT_EQ(camera->mParentNo, -1);
    EXPECT_EQ(camera->mLoadedCut, -1);
    EXPECT_EQ(camera->mOffsetPos, ZrVector3(0, 0, 0));
    EXPECT_EQ(camera->mTrackPos, ZrVector3(0, 0, 0));
    EXPECT_EQ(camera->mTrackTarget, ZrVector3(0, 0, 0));
    EXPECT_EQ(camera->mZoom, 0.0f);
    EXPECT_EQ(camera->mRoll, 0.0f);
    EXPECT_EQ(camera->mCut, 0u);
    EXPECT_EQ(camera->mFrame, 0.0f);
    EXPECT_EQ(camera->mFovType, 0u);
    EXPECT_FALSE(camera->mTrackLink || camera->mRepeat || camera->mCutRepeat || camera->mShowPath ||
                 camera->mShowLineOfSight || camera->mNewMove);
    EXPECT_EQ(camera->mpCameraList, nullptr);
    EXPECT_EQ(camera->mpParent, nullptr);
    // Allocated 16-byte aligned by its class's allocator.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(camera) % 16, 0u);
}

} // namespace
