// The scripted pad: its script text, a pad attached by hand, and the pad of the
// environment's script that the pad layer plugs in and plays frame by frame.

#include "platform/input/ZrPlatformPad.h"
#include "platform/input/ZrPlatformPadScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Script = ZrPlatformPadScript::Script;

TEST(ZrPlatformPadScriptTest, ReadsStepsAndRefusesBrokenScripts) {
    Script s;
    std::string error;
    ASSERT_TRUE(ZrPlatformPadScript::parse("0:none, 12:Start+a;14: 20:l1+R1+up repeat:40", &s, &error)) << error;
    ASSERT_EQ(s.mSteps.size(), 4u);
    EXPECT_EQ(s.mSteps[1].mFrame, 12u);
    EXPECT_EQ(s.mSteps[1].mButtons, ZrPlatformPad::START | ZrPlatformPad::A);
    EXPECT_EQ(s.mSteps[2].mButtons, 0);
    EXPECT_EQ(s.mSteps[3].mButtons, ZrPlatformPad::LEFT_SHOULDER | ZrPlatformPad::RIGHT_SHOULDER | ZrPlatformPad::DPAD_UP);
    EXPECT_EQ(s.mRepeat, 40u);
    // Empty text: a script of no steps.
    ASSERT_TRUE(ZrPlatformPadScript::parse("", &s, &error));
    EXPECT_TRUE(s.mSteps.empty());

    const char* broken[] = {
        "start",             // no frame
        "x:start",           // not a number
        "-1:start",          // negative
        "3000000000:start",  // past 2^31
        "5:start+jump",      // unknown button
        "5:start+",          // empty name
        "5:a 5:b",           // frames must grow
        "9:a 3:b",
        "repeat:0",          // no period
        "10:a repeat:10",    // period not above the last frame
        "repeat:30 40:a",    // repeat not last
    };
    for (const char* text : broken) {
        s.mSteps.push_back({});
        EXPECT_FALSE(ZrPlatformPadScript::parse(text, &s, &error)) << text;
        EXPECT_TRUE(s.mSteps.empty()) << text;
        EXPECT_FALSE(error.empty()) << text;
        error.clear();
    }
    // One step more than the limit.
    std::string longText;
    for (uint32_t i = 0; i <= ZrPlatformPadScript::STEP_MAX; ++i) longText += std::to_string(i) + ":a ";
    EXPECT_FALSE(ZrPlatformPadScript::parse(longText.c_str(), &s, &error));
}

TEST(ZrPlatformPadScriptTest, HoldsEachStepUntilTheNextAndRepeats) {
    Script s;
    ASSERT_TRUE(ZrPlatformPadScript::parse("2:start 4:none", &s, nullptr));
    const uint16_t once[] = {0, 0, ZrPlatformPad::START, ZrPlatformPad::START, 0, 0};
    for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(ZrPlatformPadScript::buttonsAt(s, f), once[f]) << f;
    EXPECT_EQ(ZrPlatformPadScript::buttonsAt(s, 1000000), 0);
    ASSERT_TRUE(ZrPlatformPadScript::parse("2:start 4:none repeat:10", &s, nullptr));
    EXPECT_EQ(ZrPlatformPadScript::buttonsAt(s, 12), ZrPlatformPad::START);
    EXPECT_EQ(ZrPlatformPadScript::buttonsAt(s, 14), 0);
    EXPECT_EQ(ZrPlatformPadScript::buttonsAt(s, 20), 0);
}

class ZrPlatformPadScriptDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv(ZrPlatformPadScript::ENV_NAME); }
};

TEST_F(ZrPlatformPadScriptDeviceTest, APadAttachedByHandIsAController) {
    ASSERT_TRUE(ZrPlatformPad::init());
    {
        ZrPlatformPadScript pad;
        ASSERT_TRUE(pad.attach("Hand Pad"));
        EXPECT_FALSE(pad.attach("Second")); // one device per object
        ZrPlatformPad::update();
        ZrPlatformPad::ControllerState state{};
        ASSERT_TRUE(ZrPlatformPad::getControllerState(0, &state));
        EXPECT_EQ(state.mButtons, 0);
        pad.setButton(ZrPlatformPad::START | ZrPlatformPad::B, true);
        pad.setButton(ZrPlatformPad::B, false);
        pad.setAxis(ZrPlatformPadScript::AXIS_LEFT_Y, 20000);
        ZrPlatformPad::update();
        ASSERT_TRUE(ZrPlatformPad::getControllerState(0, &state));
        EXPECT_EQ(state.mButtons, ZrPlatformPad::START);
        EXPECT_LT(state.mThumbLY, 0); // the pad's y grows upwards
        // A script takes over the buttons frame by frame.
        Script s;
        ASSERT_TRUE(ZrPlatformPadScript::parse("0:a 1:none", &s, nullptr));
        pad.setScript(s);
        pad.advance();
        EXPECT_EQ(pad.getButtons(), ZrPlatformPad::A);
        pad.advance();
        EXPECT_EQ(pad.getButtons(), 0);
        EXPECT_EQ(pad.getFrame(), 2u);
    }
    // Destroyed: unplugged.
    ZrPlatformPad::update();
    ZrPlatformPad::ControllerState state{};
    EXPECT_FALSE(ZrPlatformPad::getControllerState(0, &state));
    ZrPlatformPad::shutdown();
}

TEST_F(ZrPlatformPadScriptDeviceTest, TheEnvironmentScriptPressesStartOnItsFrames) {
    setenv(ZrPlatformPadScript::ENV_NAME, "2:start 3:none", 1);
    ASSERT_TRUE(ZrPlatformPad::init());
    ASSERT_NE(ZrPlatformPadScript::getEnvironmentPad(), nullptr);
    // Counted: a second user of the layer plugs in no second pad.
    ASSERT_TRUE(ZrPlatformPad::init());
    ZrPlatformPad::shutdown();
    ASSERT_NE(ZrPlatformPadScript::getEnvironmentPad(), nullptr);
    const uint16_t expected[] = {0, 0, ZrPlatformPad::START, 0, 0};
    for (uint32_t frame = 0; frame < 5; ++frame) {
        ZrPlatformPad::update();
        ZrPlatformPad::ControllerState state{};
        ASSERT_TRUE(ZrPlatformPad::getControllerState(0, &state)) << frame;
        EXPECT_EQ(state.mButtons, expected[frame]) << frame;
    }
    ZrPlatformPad::shutdown();
    EXPECT_EQ(ZrPlatformPadScript::getEnvironmentPad(), nullptr);
}

TEST_F(ZrPlatformPadScriptDeviceTest, NoScriptOrABrokenOneAttachesNothing) {
    for (const char* text : {static_cast<const char*>(nullptr), "2:jump"}) {
        if (text)
            setenv(ZrPlatformPadScript::ENV_NAME, text, 1);
        else
            unsetenv(ZrPlatformPadScript::ENV_NAME);
        ASSERT_TRUE(ZrPlatformPad::init());
        ZrPlatformPad::update();
        EXPECT_EQ(ZrPlatformPadScript::getEnvironmentPad(), nullptr) << (text ? text : "none");
        ZrPlatformPad::ControllerState state{};
        EXPECT_FALSE(ZrPlatformPad::getControllerState(0, &state)) << (text ? text : "none");
        ZrPlatformPad::shutdown();
    }
}

} // namespace
