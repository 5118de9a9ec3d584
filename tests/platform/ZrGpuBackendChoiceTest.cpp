// The program's choice of graphics backend: the environment's name, the
// program's own choice over it, the windows it asks SDL for, and the fall-back
// to the recording device when the chosen one cannot start.

#include "platform/gpu/ZrGpuDevice.h"
#include "platform/window/ZrPlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class ZrGpuBackendChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv(ZrGpuDevice::BACKEND_ENV);
        ASSERT_TRUE(ZrGpuDevice::chooseBackend(nullptr));
    }
    void TearDown() override {
        unsetenv(ZrGpuDevice::BACKEND_ENV);
        EXPECT_TRUE(ZrGpuDevice::chooseBackend(nullptr));
    }
};

TEST_F(ZrGpuBackendChoiceTest, TheEnvironmentNamesTheBackendAndTheProgramsChoiceWins) {
    // Nothing named: the recording device, also for a name no backend has.
    EXPECT_EQ(ZrGpuDevice::getChosenBackend(), ZrGpuBackend::RECORDING);
    struct Case {
        const char* mName;
        ZrGpuBackend mWant;
    };
    for (const Case c : {Case{"gl", ZrGpuBackend::OPENGL}, Case{"recording", ZrGpuBackend::RECORDING},
                         Case{"vulkan", ZrGpuBackend::RECORDING}, Case{"", ZrGpuBackend::RECORDING}}) {
        SCOPED_TRACE(c.mName);
        setenv(ZrGpuDevice::BACKEND_ENV, c.mName, 1);
        EXPECT_EQ(ZrGpuDevice::getChosenBackend(), c.mWant);
    }

    setenv(ZrGpuDevice::BACKEND_ENV, "gl", 1);
    EXPECT_TRUE(ZrGpuDevice::chooseBackend("recording"));
    EXPECT_EQ(ZrGpuDevice::getChosenBackend(), ZrGpuBackend::RECORDING);
    // An unknown name leaves the choice as it was.
    EXPECT_FALSE(ZrGpuDevice::chooseBackend("d3d10"));
    EXPECT_EQ(ZrGpuDevice::getChosenBackend(), ZrGpuBackend::RECORDING);
    // Dropping the choice hands it back to the environment.
    EXPECT_TRUE(ZrGpuDevice::chooseBackend(nullptr));
    EXPECT_EQ(ZrGpuDevice::getChosenBackend(), ZrGpuBackend::OPENGL);
}

TEST_F(ZrGpuBackendChoiceTest, WithoutTheChosenDeviceTheRecordingDeviceStaysCurrent) {
    ZrGpuDevice* before = ZrGpuDevice::getCurrent();
    std::string error;
    // The recording backend needs nothing made, window or not.
    EXPECT_TRUE(ZrGpuDevice::openChosenBackend(nullptr, &error));
    EXPECT_EQ(ZrGpuDevice::getCurrent(), before);
    // OpenGL without a window to draw into: refused with a reason.
    ASSERT_TRUE(ZrGpuDevice::chooseBackend("gl"));
    EXPECT_FALSE(ZrGpuDevice::openChosenBackend(nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ZrGpuDevice::getCurrent(), before);
}

TEST_F(ZrGpuBackendChoiceTest, WindowsAreMadeForOpenGlOnlyWhileItIsChosen) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!ZrPlatformWindow::initVideo()) GTEST_SKIP() << "no video driver: " << ZrPlatformWindow::getLastError();
    auto flagsOf = [](ZrPlatformWindow* w) {
        return SDL_GetWindowFlags(static_cast<SDL_Window*>(w->getNativeHandle()));
    };
    ZrPlatformWindow* plain = ZrPlatformWindow::create("plain", 0, 0, 64, 32, ZrPlatformWindow::STYLE_CAPTION, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(flagsOf(plain) & SDL_WINDOW_OPENGL, 0u);
    ZrPlatformWindow::destroy(plain);

    ASSERT_TRUE(ZrGpuDevice::chooseBackend("gl"));
    ZrPlatformWindow* gl = ZrPlatformWindow::create("gl", 0, 0, 64, 32, ZrPlatformWindow::STYLE_CAPTION, nullptr);
    if (gl) {
        EXPECT_NE(flagsOf(gl) & SDL_WINDOW_OPENGL, 0u);
        ZrPlatformWindow::destroy(gl);
    } else {
        // A driver without OpenGL refuses such a window; it must say so.
        EXPECT_NE(std::string(ZrPlatformWindow::getLastError()), "");
    }
    ZrPlatformWindow::quitVideo();
}

} // namespace
