#pragma once
// The fixture base of the tests that run the game's main system: a temporary folder
// holding its settings file, the dummy video driver, a normal start in English and
// fresh game services; the settings go back to their usual file afterwards.

#include "engine/io/ZrRegistry.h"
#include "game/main/sKaldoMain.h"
#include "game/main/services/nKaldoServiceState.h"
#include "platform/online/ZrPlatformOnline.h"
#include "tests/support/ZrTestSupport.h"

#include <cstdlib>

class cFlowMainTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
        sKaldoMain::setStartupMode(0, "");
        ZrPlatformOnline::setGameLanguage("english");
        nKaldoServiceState::reset();
    }
    /// Call after the main system is gone.
    void TearDown() override {
        nKaldoServiceState::reset();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }
};
