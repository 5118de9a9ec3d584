#pragma once

#include "engine/io/ZrRegistry.h"
#include "game/main/services/nKaldoServiceState.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/input/ZrPlatformPadScript.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

// The platform pad layer with virtual controllers kept connected, without a display or
// a window (focus comes from the services' state table), and the registry in the test's
// own folder. A test that owns a pad system releases it in releasePads(), which runs
// before the pad layer shuts down.
class ZrPadFixture : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
        nKaldoServiceState::reset();
        ASSERT_TRUE(ZrPlatformPad::init());
    }
    void TearDown() override {
        releasePads();
        mOpened.clear();
        ZrPlatformPad::shutdown();
        nKaldoServiceState::reset();
        ZrTempDirTest::TearDown();
    }
    virtual void releasePads() {}

    /// Plugs in one more virtual controller and lets the pad layer see it.
    ZrPlatformPadScript* attachController(const char* name) {
        mOpened.push_back(std::make_unique<ZrPlatformPadScript>());
        EXPECT_TRUE(mOpened.back()->attach(name));
        ZrPlatformPad::update();
        return mOpened.back().get();
    }

    std::vector<std::unique_ptr<ZrPlatformPadScript>> mOpened;
};
