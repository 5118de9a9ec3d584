// The renderer's settings: its property list, its setters and the settings items
// it registers with the application.

#include "engine/app/sApp.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/sRender.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class sRenderSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ZrGpuDevice::setCurrent(&mDevice); }
    void TearDown() override {
        mRender.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        ZrGpuDevice::setCurrent(nullptr);
    }
    void start() {
        mRender = std::make_unique<sRender>(1280, 720);
        mRender->applyDisplayChanges();
    }
    ZrGpuRecordingDevice mDevice;
    std::unique_ptr<sRender> mRender;
};

TEST_F(sRenderSettingsTest, PropertiesReadAndSetThroughTheirRules) {
    mDevice.setQualityLevels(ZrGpuFormat::R8G8B8A8_UNORM, 2, 1);
    start();
    ZrPropertyList list;
    mRender->createProperty(&list);

    // Nothing executed yet.
    ZrProperty* fps = list.find("RenderFps");
    ASSERT_NE(fps, nullptr);
    EXPECT_FLOAT_EQ(fps->getF32(), 0.01f);
    fps->setF32(30.0f);
    EXPECT_FLOAT_EQ(fps->getF32(), 0.01f) << "writes are ignored";
    mRender->mRenderTime = 20000000; // 20 ms
    EXPECT_FLOAT_EQ(fps->getF32(), 50.0f);

    ZrProperty* interval = list.find("PresentInterval");
    ASSERT_NE(interval, nullptr);
    interval->setU32(3);
    EXPECT_EQ(mRender->mPresentInterval, 3u);
    interval->setU32(5);
    EXPECT_EQ(mRender->mPresentInterval, 0u);

    // A present width centred in the screen; 0 leaves the rectangle.
    ZrProperty* width = list.find("PresentWidth");
    ZrProperty* height = list.find("PresentHeight");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    const sRender::Rect before = mRender->mPresentRect;
    width->setU32(0);
    height->setU32(0);
    EXPECT_EQ(mRender->mPresentRect, before);
    width->setU32(1000);
    height->setU32(700);
    EXPECT_EQ(mRender->mPresentRect, (sRender::Rect{140, 10, 1140, 710}));
    EXPECT_EQ(width->getU32(), 1000u);
    EXPECT_EQ(height->getU32(), 700u);

    // Gamma marks the ramp for the next frame.
    mRender->kickFrame();
    mRender->waitFrame();
    EXPECT_FALSE(mRender->mbGammaPending);
    list.find("Gamma")->setF32(2.2f);
    EXPECT_FLOAT_EQ(mRender->mGamma, 2.2f);
    EXPECT_TRUE(mRender->mbGammaPending);

    // Values that need new targets mark a change only when they differ.
    ZrProperty* attribute = list.find("SceneAttribute");
    attribute->setU32(mRender->mSceneAttribute);
    EXPECT_FALSE(mRender->isDisplayChangePending());
    attribute->setU32(0x123);
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_SCENE);
    mRender->applyDisplayChanges();
    list.find("DeferredLightingNormalType")->setU32(2);
    EXPECT_FALSE(mRender->isDisplayChangePending()) << "no change bit";
    list.find("DeferredLightingTransparentType")->setU32(1);
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_SCENE);
    mRender->applyDisplayChanges();

    ZrProperty* distance = list.find("DeferredLightingFadeOutLightinDistance");
    distance->setF32(0.0f);
    distance->setF32(-5.0f);
    EXPECT_FLOAT_EQ(mRender->mDeferredLightingFadeOutLightingDistance, 4000000.0f);
    distance->setF32(100.0f);
    EXPECT_FLOAT_EQ(mRender->mDeferredLightingFadeOutLightingDistance, 100.0f);

    // Fields with their defaults.
    EXPECT_FLOAT_EQ(list.find("mDeferredLightingLodThreshold")->getF32(), 0.057f);
    EXPECT_FLOAT_EQ(list.find("mPersRate")->getF32(), 0.5f);
    EXPECT_EQ(list.find("mConnectDrawCall")->getU8(), 1u);
    EXPECT_EQ(list.find("mFeatureLevel")->getU32(), 3u);
    list.clear();
}

TEST_F(sRenderSettingsTest, AntiAliasingTakesOnlyTheTablesOtherModes) {
    // The factory's renderer renders in FLOAT HDR: the table follows R11G11B10.
    mDevice.setQualityLevels(ZrGpuFormat::R11G11B10_FLOAT, 2, 1);
    start();
    mRender->setAntiAlias(0);
    EXPECT_FALSE(mRender->isDisplayChangePending()) << "the mode in use";
    mRender->setAntiAlias(3);
    EXPECT_FALSE(mRender->isDisplayChangePending()) << "8 samples are not in the table";
    mRender->setAntiAlias(1);
    EXPECT_EQ(mRender->mAntiAliasMode, 1u);
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_ANTIALIAS);
}

TEST_F(sRenderSettingsTest, SettingsItemsAreRegisteredWithTheApplicationAndLeaveWithTheRenderer) {
    sApp app;
    mDevice.setAdapter("scripted adapter", 0);
    mDevice.setDisplayModes(0, {ZrGpuModeDesc{1024, 768, 60, 1}, ZrGpuModeDesc{1280, 720, 60, 1}});
    const uint32_t before = app.getItemNum();
    start();
    std::vector<std::string> names;
    for (uint32_t i = before; i < app.getItemNum(); ++i) names.push_back(app.getItem(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"RenderingThread", "HDR", "AntiAlias", "AltAntiAlias", "Resolution",
                                               "Aspect", "DeferredLightingLight", "DeferredLightingHDR", "RefreshRate",
                                               "SLI", "GodRay", "Stereo", "FullScreen", "VSYNC"}));
    // The adapter names the graphics and display categories.
    bool captioned = false;
    for (uint32_t c = 0; c < sApp::CATEGORY_NUM; ++c) {
        if (sApp::CATEGORY_TABLE[c].mBit == sApp::CATEGORY_DISPLAY)
            captioned = std::string(app.getCategoryText(c)) == "scripted adapter";
    }
    EXPECT_TRUE(captioned);

    sApp::Item* resolution = app.getItem(uint32_t(app.findItem("Resolution", sApp::CATEGORY_DISPLAY)));
    char text[sApp::Item::TEXT_SIZE];
    resolution->getValueText(text, sizeof(text));
    EXPECT_STREQ(text, "1280x720");
    resolution->setValueText("1024x768");
    EXPECT_EQ(mRender->mBackBufferSize.mWidth, 1024);
    EXPECT_TRUE(mRender->isDisplayChangePending());
    mRender->applyDisplayChanges();

    sApp::Item* sli = app.getItem(uint32_t(app.findItem("SLI", sApp::CATEGORY_GRAPHICS)));
    sli->setBool(true);
    EXPECT_TRUE(mRender->mbSLI);
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_GRAPHICS);
    mRender->applyDisplayChanges();

    // While full screen is not allowed its item refuses.
    mRender->mbFullScreenAllowed = false;
    sApp::Item* full = app.getItem(uint32_t(app.findItem("FullScreen", sApp::CATEGORY_DISPLAY)));
    full->setBool(true);
    EXPECT_FALSE(mRender->isFullScreen());
    EXPECT_FALSE(mRender->isDisplayChangePending());

    // A size no mode has is written as the nearest listed one, never as a name that
    // would not read back.
    const std::string path = ::testing::TempDir() + "render_items_config.ini";
    std::remove(path.c_str());
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, path.c_str(), 0);
    mRender->mbFullScreenAllowed = true;
    mRender->setScreenMode(false, {1300, 700}, false);
    app.saveSettings();
    EXPECT_STREQ(gZrRegistry.getString("DISPLAY", "Resolution", "").getText(), "1280x720");
    EXPECT_STREQ(gZrRegistry.getString("DISPLAY", "FullScreen", "").getText(), "OFF");
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
    std::remove(path.c_str());

    mRender.reset();
    EXPECT_EQ(app.getItemNum(), before) << "no item may reach a renderer that is gone";
}

TEST_F(sRenderSettingsTest, ConfigurationKeysAreReadAtCreation) {
    // A settings file of the test's own.
    const std::string path = ::testing::TempDir() + "render_settings_config.ini";
    std::remove(path.c_str());
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, path.c_str(), 0);
    gZrRegistry.setString("GRAPHICS", "GodRay", "ON");
    gZrRegistry.setString("DISPLAY", "VSYNC", "ON");
    gZrRegistry.setInt("DISPLAY", "RefreshRate", 75);
    gZrRegistry.setString("DISPLAY", "FullScreen", "ON");
    mDevice.setDisplayModes(0, {ZrGpuModeDesc{1280, 720, 60, 1}, ZrGpuModeDesc{1280, 720, 75, 1}});
    mRender = std::make_unique<sRender>(1280, 720);
    EXPECT_TRUE(mRender->mbGodRay);
    EXPECT_FALSE(mRender->mbSLI);
    EXPECT_EQ(mRender->mPresentInterval, 1u);
    EXPECT_EQ(mRender->mRefreshRate, 75.0f) << "a listed rate stays";
    // Started windowed; the first change pass switches.
    EXPECT_FALSE(mDevice.getFullscreenState(mRender->getDisplay(0).mpSwapChain));
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_FULLSCREEN | sRender::CHANGE_RESIZE | sRender::CHANGE_FIRST);
    mRender->applyDisplayChanges();
    EXPECT_TRUE(mDevice.getFullscreenState(mRender->getDisplay(0).mpSwapChain));
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
    std::remove(path.c_str());
}

} // namespace
