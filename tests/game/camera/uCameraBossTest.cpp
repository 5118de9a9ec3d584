// The boss camera base alone: its view after construction and its mode-request slot.

#include "game/camera/uCameraBoss.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(uCameraBossTest, MadeByNameWithTheBossViewAndNoRequestWaiting) {
    std::unique_ptr<ZrObject> object(ZrDTI::findByName("uCameraBoss")->newInstance());
    auto* camera = static_cast<uCameraBoss*>(object.get());
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->isKindOf(&uCamera::DTI));
    // The engine camera's own defaults are replaced.
    EXPECT_EQ(camera->mFarPlane, 1000000.0f);
    EXPECT_EQ(camera->mNearPlane, 12.0f);
    EXPECT_EQ(camera->mAspect, 1.0f);
    EXPECT_EQ(camera->mFov, 40.0f);
    EXPECT_EQ(camera->mCameraPos, ZrVector3(0, 0, 0));
    EXPECT_EQ(camera->mTargetPos, ZrVector3(0, 0, 0));
    EXPECT_EQ(camera->mCameraUp, ZrVector3(0, 1, 0));
    EXPECT_FALSE(camera->takeModeRequest());
}

TEST(uCameraBossTest, ARequestIsTakenOnceAndTheLastOfAFrameWins) {
    uCameraBoss camera;
    camera.requestMode(1, 2);
    camera.requestMode(4, 0);
    EXPECT_TRUE(camera.takeModeRequest());
    EXPECT_EQ(camera.mBossActStatus, 4u);
    EXPECT_EQ(camera.mBossActStatusExt, 0u);
    // Taken: the slot is empty, the values stay for the subclass to act on.
    EXPECT_FALSE(camera.takeModeRequest());
    EXPECT_EQ(camera.mBossActStatus, 4u);

    camera.requestMode(1048576, 3);
    EXPECT_TRUE(camera.mFlgSetActStatus);
    EXPECT_TRUE(camera.takeModeRequest());
    EXPECT_EQ(camera.mBossActStatus, 1048576u);
    EXPECT_EQ(camera.mBossActStatusExt, 3u);
}

} // namespace
