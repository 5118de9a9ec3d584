#include "engine/app/sApp.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrRegistry.h"
#include "game/main/sKaldoMain.h"
#include "game/main/sMediator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(sKaldoMainTest, TheFirstFrameRunsAtSixtyInFixedSteps) {
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    ASSERT_NE(main->mpMediator, nullptr);
    EXPECT_EQ(sMediator::getInstance(), main->mpMediator);
    main->mFps = 30;
    EXPECT_FALSE(main->mFrameWait);
    main->move();
    EXPECT_EQ(main->mFps, 60.0f);
    EXPECT_TRUE(main->mFrameWait);
    // Applied once: later changes of the main system stay.
    main->mFps = 50;
    main->move();
    EXPECT_EQ(main->mFps, 50.0f);
    main.reset();
    EXPECT_EQ(sMediator::getInstance(), nullptr);
    EXPECT_EQ(sKaldoMain::getInstance(), nullptr);
}

TEST(sKaldoMainTest, FrameRequestsFirstComeFirstServed) {
    sMediator hub;
    hub.applyFrameRate();
    hub.applyFrameWait();
    EXPECT_TRUE(hub.requestFrameRate(30));
    EXPECT_FALSE(hub.requestFrameRate(60));
    EXPECT_TRUE(hub.requestFrameRate(30));
    EXPECT_TRUE(hub.requestFrameWait(false, false));
    EXPECT_FALSE(hub.requestFrameWait(true, false));
    EXPECT_TRUE(hub.requestFrameWait(true, true));
    // "FrameRate" keeps 1 and 2; anything else stores 2.
    hub.setFrameRateOption(1);
    EXPECT_EQ(hub.getFrameRateOption(), 1);
    hub.setFrameRateOption(0);
    EXPECT_EQ(hub.getFrameRateOption(), 2);
    hub.setFrameRateOption(7);
    EXPECT_EQ(hub.getFrameRateOption(), 2);
}

class sKaldoMainSettingsTest : public ZrTempDirTest {};

TEST_F(sKaldoMainSettingsTest, TheGameAndMainSystemsRegisterTheirSettings) {
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
    sApp::setCommandLine("game -noconsole");
    {
        sApp app;
        std::unique_ptr<sKaldoMain> main(new sKaldoMain());
        for (const char* name : {"JobThread", "TextureResolution", "Quality", "FrameRate"}) {
            EXPECT_GE(app.findItem(name, sApp::CATEGORY_ALL), 0) << name;
        }
        EXPECT_GE(app.findItem("JobThread", sApp::CATEGORY_CPU), 0);
        EXPECT_GE(app.findItem("Quality", sApp::CATEGORY_GRAPHICS), 0);

        // Loaded values reach the systems; refused ones keep the defaults.
        gZrRegistry.setString("GRAPHICS", "Quality", "3");
        gZrRegistry.setString("GRAPHICS", "TextureResolution", "5");
        gZrRegistry.setString("CPU", "JobThread", "1");
        app.loadSettings(sApp::CATEGORY_ALL);
        EXPECT_EQ(main->mpMediator->mOptQuality, 3);
        EXPECT_EQ(main->mpMediator->mOptTextureResolution, 1);
        EXPECT_EQ(main->getRequestedJobThreadNum(), 1u);
        // Job threads above the processor count are refused by the item's range.
        app.getItem(static_cast<uint32_t>(app.findItem("JobThread", sApp::CATEGORY_CPU)))
            ->setValue(static_cast<int32_t>(main->mCPULogicalProcessorNum) + 1);
        EXPECT_EQ(main->getRequestedJobThreadNum(), 1u);

        // The main system's menu holds the application's settings pages.
        ZrPropertyList menu;
        main->createMenu(&menu);
        ASSERT_NE(menu.findTyped(ZrProperty::TYPE_PAGEBEGIN, "Settings"), nullptr);
        EXPECT_NE(menu.findTyped(ZrProperty::TYPE_PAGEBEGIN, "CPU"), nullptr);
        EXPECT_NE(menu.find("JobThread"), nullptr);
        main.reset();
    }
    sApp::setCommandLine(nullptr);
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
}

} // namespace
