#include "engine/app/sApp.h"
#include "engine/app/sPad.h"
#include "engine/app/rVibration.h"
#include "engine/app/sVibration.h"
#include "engine/io/ZrRegistry.h"
#include "platform/input/ZrPlatformPad.h"
#include "tests/support/ZrTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A pad system on a clock the test moves.
class cTestPad : public sPad {
public:
    uint64_t getClock() override { return mNow; }
    /// Moves the clock by `ms` and runs one frame.
    void frame(uint32_t ms) {
        mNow += ms;
        move();
    }
    uint64_t mNow = 0;
};

// Motor values a virtual controller was sent.
struct MotorLog {
    std::vector<std::pair<uint16_t, uint16_t>> mSent;
};

int recordRumble(void* user, Uint16 low, Uint16 high) {
    static_cast<MotorLog*>(user)->mSent.emplace_back(low, high);
    return 0;
}

// Virtual devices on SDL's joystick layer, without a display.
class PadTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
        ASSERT_TRUE(ZrPlatformPad::init());
    }
    void TearDown() override {
        mPad.reset();
        for (SDL_Joystick* j : mOpened) SDL_JoystickClose(j);
        ZrPlatformPad::shutdown();
        ZrTempDirTest::TearDown();
    }

    /// A game controller; the returned joystick sets its virtual inputs.
    SDL_Joystick* attachController(const char* name = "Test Controller") {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = name;
        d.userdata = &mMotors;
        d.Rumble = &recordRumble;
        return open(SDL_JoystickAttachVirtualEx(&d));
    }
    /// A plain joystick of 6 axes, 16 buttons and one hat.
    SDL_Joystick* attachJoystick() { return open(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 16, 1)); }
    SDL_Joystick* open(int index) {
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        mOpened.push_back(j);
        ZrPlatformPad::update();
        return j;
    }
    void detach(SDL_Joystick* j) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
    }
    cTestPad& makePads() {
        mPad = std::make_unique<cTestPad>();
        return *mPad;
    }

    std::unique_ptr<cTestPad> mPad;
    std::vector<SDL_Joystick*> mOpened;
    MotorLog mMotors;
};

} // namespace

TEST_F(PadTest, BindsControllersFirstAndJoysticksAfterThem) {
    attachJoystick();
    attachController();
    cTestPad& pads = makePads();
    // The controller takes slot 0 even though the joystick came first.
    EXPECT_EQ(pads.mPad[0].Kind, sPad::KIND_GAMEPAD);
    EXPECT_EQ(pads.mPad[0].Ability, 3u);
    EXPECT_EQ(pads.mPad[0].Socket_no, 0u);
    EXPECT_EQ(pads.mPad[0].RepeatStartTime, 240);
    EXPECT_EQ(pads.mPad[0].getRepeatTime(), 24);
    // The controller is also a joystick, but only the plain one is bound as such.
    EXPECT_EQ(pads.mPad[1].Kind, sPad::KIND_JOYSTICK);
    EXPECT_EQ(pads.mPad[2].Kind, sPad::KIND_NONE);
    EXPECT_EQ(pads.mPad[2].Be_flag, 1);
    // The joystick's product name is kept in the settings file.
    EXPECT_STREQ(gZrRegistry.getString("JOYPAD", "ProductName", "").getText(), "Virtual Joystick");
    EXPECT_TRUE(pads.mConfigChanged);
    pads.frame(16);
    EXPECT_FALSE(pads.mConfigChanged);
}

TEST_F(PadTest, HeldButtonRepeatsAfter240MsThenEvery24Ms) {
    SDL_Joystick* c = attachController();
    cTestPad& pads = makePads();
    const sPad::Pad& p = pads.mPad[0];
    pads.mNow = 1000;
    pads.frame(0);
    SDL_JoystickSetVirtualButton(c, SDL_CONTROLLER_BUTTON_A, 1);
    std::vector<uint64_t> pulses;
    for (int i = 0; i < 80; ++i) {
        pads.frame(4);
        if (i == 0) {
            EXPECT_EQ(p.Trg, sPad::BUTTON_CROSS);
            EXPECT_EQ(p.Chg, sPad::BUTTON_CROSS);
        } else {
            EXPECT_EQ(p.Trg, 0u);
        }
        if (p.Rep & sPad::BUTTON_CROSS) pulses.push_back(pads.mNow - 1000);
    }
    // Held time counts from the last frame that saw the button up.
    EXPECT_EQ(pulses, (std::vector<uint64_t>{4, 240, 264, 288, 312}));
    SDL_JoystickSetVirtualButton(c, SDL_CONTROLLER_BUTTON_A, 0);
    pads.frame(4);
    EXPECT_EQ(p.Rel, sPad::BUTTON_CROSS);
    EXPECT_EQ(p.On, 0u);
    EXPECT_EQ(p.mRepeatCount[14], 0);
}

TEST_F(PadTest, ControllerThresholdsAreExclusive) {
    SDL_Joystick* c = attachController();
    SDL_GameController* gc = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(c));
    ASSERT_NE(gc, nullptr);
    cTestPad& pads = makePads();
    const sPad::Pad& p = pads.mPad[0];
    // The raw axis value at which SDL's trigger reaches `byte` / 255 of its range.
    auto setTrigger = [&](uint8_t byte) {
        int lo = -32768, hi = 32767;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            SDL_JoystickSetVirtualAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT, static_cast<Sint16>(mid));
            SDL_GameControllerUpdate();
            if (SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= (byte << 7)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        SDL_JoystickSetVirtualAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT, static_cast<Sint16>(lo));
    };
    setTrigger(128);
    pads.frame(16);
    EXPECT_EQ(p.Lz, 128);
    EXPECT_EQ(p.On & sPad::BUTTON_L2, 0u);
    setTrigger(129);
    pads.frame(16);
    EXPECT_EQ(p.Lz, 129);
    EXPECT_EQ(p.On & sPad::BUTTON_L2, sPad::BUTTON_L2);

    // A stick exactly at the dead zone sets nothing; one step past it does. SDL's
    // vertical axes grow downwards, the pad's upwards.
    struct {
        SDL_GameControllerAxis mAxis;
        Sint16 mValue;
        uint32_t mBit;
    } const cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 16383, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, 16384, sPad::BUTTON_LSTICK_RIGHT},
        {SDL_CONTROLLER_AXIS_LEFTX, -16384, sPad::BUTTON_LSTICK_LEFT},
        {SDL_CONTROLLER_AXIS_LEFTY, -16384, sPad::BUTTON_LSTICK_UP},
        {SDL_CONTROLLER_AXIS_RIGHTY, 16384, sPad::BUTTON_RSTICK_DOWN},
        {SDL_CONTROLLER_AXIS_RIGHTX, -16383, 0},
    };
    for (const auto& k : cases) {
        SDL_JoystickSetVirtualAxis(c, k.mAxis, k.mValue);
        pads.frame(16);
        EXPECT_EQ(p.On & 0xff0000u, k.mBit) << "axis " << k.mAxis << " value " << k.mValue;
        SDL_JoystickSetVirtualAxis(c, k.mAxis, 0);
    }
}

TEST_F(PadTest, InactiveSystemReadsButPublishesNothing) {
    SDL_Joystick* c = attachController();
    cTestPad& pads = makePads();
    const sPad::Pad& p = pads.mPad[0];
    SDL_JoystickSetVirtualButton(c, SDL_CONTROLLER_BUTTON_B, 1);
    pads.frame(16);
    ASSERT_EQ(p.On, sPad::BUTTON_CIRCLE);
    pads.mActive = false;
    pads.frame(16);
    EXPECT_EQ(p.On, 0u);
    EXPECT_EQ(p.Old, 0u);
    EXPECT_EQ(p.Rel, 0u);
    // Back on, the held button counts as a new press.
    pads.mActive = true;
    pads.frame(16);
    EXPECT_EQ(p.Trg, sPad::BUTTON_CIRCLE);
}

TEST_F(PadTest, JoystickHatAndTriggerAxesThroughTheMap) {
    SDL_Joystick* j = attachJoystick();
    cTestPad& pads = makePads();
    sPad::Pad& p = pads.mPad[0];
    ASSERT_EQ(p.Kind, sPad::KIND_JOYSTICK);
    p.JoyPadMapping.setPreset(sPad::Map::PS2PAD2);
    pads.frame(16); // the first read acquires the device

    struct {
        Uint8 mHat;
        uint32_t mBits;
    } const hats[] = {
        {SDL_HAT_CENTERED, 0},
        {SDL_HAT_RIGHTUP, sPad::BUTTON_UP | sPad::BUTTON_RIGHT},
        {SDL_HAT_RIGHT, sPad::BUTTON_RIGHT},
        {SDL_HAT_LEFTDOWN, sPad::BUTTON_DOWN | sPad::BUTTON_LEFT},
    };
    for (const auto& h : hats) {
        SDL_JoystickSetVirtualHat(j, 0, h.mHat);
        pads.frame(16);
        EXPECT_EQ(p.On & 0xf0u, h.mBits) << "hat " << int(h.mHat);
    }
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_CENTERED);

    // Buttons reach their entries: PS2Pad2 has button 2 on the lower face button.
    SDL_JoystickSetVirtualButton(j, 2, 1);
    pads.frame(16);
    EXPECT_EQ(p.On, sPad::BUTTON_CROSS);
    SDL_JoystickSetVirtualButton(j, 2, 0);

    // With "XboxPad" the triggers are axes: a resting Z axis is 127, below the threshold.
    p.JoyPadMapping.setPreset(sPad::Map::XBOXPAD);
    pads.frame(16);
    EXPECT_EQ(p.Lz, 127);
    EXPECT_EQ(p.On & sPad::BUTTON_L2, 0u);
    SDL_JoystickSetVirtualAxis(j, 2, 32767);
    pads.frame(16);
    EXPECT_EQ(p.Lz, 255);
    EXPECT_NE(p.On & sPad::BUTTON_L2, 0u);
}

TEST(sPadMap, ReadsAxesHatsAndButtonsByCode) {
    sPad::Map m;
    m.mState.mAxis[1] = 1000;
    m.mState.mPov[0] = 9000;
    m.mState.mButton[30] = 0x80;
    m.mState.mButton[31] = 0x80;
    m.mState.mButton[3] = 0x20; // not above 0x20
    EXPECT_EQ(m.readAxis(sPad::Map::CODE_Y, sPad::DIR_UP), 1000);
    EXPECT_EQ(m.readAxis(sPad::Map::CODE_Y | sPad::Map::CODE_NEGATE, sPad::DIR_UP), -1000);
    EXPECT_EQ(m.readAxis(sPad::Map::CODE_POV, sPad::DIR_RIGHT), 32767);
    EXPECT_EQ(m.readAxis(sPad::Map::CODE_POV, sPad::DIR_UP), 0);
    EXPECT_EQ(m.readAxis(sPad::Map::CODE_POV | sPad::Map::CODE_NEGATE, sPad::DIR_RIGHT), -32767);
    EXPECT_EQ(m.readAxis(0x31, sPad::DIR_UP), 0); // buttons read as 0
    EXPECT_TRUE(m.isPressed(0x30 + 30));
    EXPECT_FALSE(m.isPressed(0x4f)); // "31" never reads as pressed
    EXPECT_FALSE(m.isPressed(0x33));
    // A negated hat code looks the other way.
    EXPECT_TRUE(m.isHatInDirection(sPad::Map::CODE_POV | sPad::Map::CODE_NEGATE, sPad::DIR_LEFT));
    m.mState.mPov[0] = 0xffffffffu;
    EXPECT_EQ(m.readAxis(sPad::Map::CODE_POV, sPad::DIR_DOWN), 0);
    EXPECT_FALSE(m.isHatInDirection(sPad::Map::CODE_POV, sPad::DIR_UP));
}

TEST_F(PadTest, UnpluggedSlotIsSearchedAgainOnceASecond) {
    SDL_Joystick* first = attachController("First");
    attachController("Second");
    cTestPad& pads = makePads();
    ASSERT_EQ(pads.mPad[0].Kind, sPad::KIND_GAMEPAD);
    ASSERT_EQ(pads.mPad[1].Kind, sPad::KIND_GAMEPAD);
    pads.mNow = 5000;
    detach(first);
    pads.frame(16);
    EXPECT_EQ(pads.mPad[0].Kind, sPad::KIND_NONE);
    EXPECT_EQ(pads.mPad[1].Kind, sPad::KIND_GAMEPAD);
    EXPECT_EQ(pads.mPad[1].Socket_no, 1u);
    // The next frame looks for a device for slot 0 and finds none; a controller plugged
    // in after that is taken only once a second has passed since.
    pads.frame(16);
    const uint64_t searched = pads.mNow;
    attachController("Third");
    while (pads.mPad[0].Kind == sPad::KIND_NONE && pads.mNow < searched + 2000) pads.frame(100);
    EXPECT_EQ(pads.mPad[0].Kind, sPad::KIND_GAMEPAD);
    EXPECT_GE(pads.mNow, searched + 1000);
    EXPECT_LT(pads.mNow, searched + 1100);
    EXPECT_EQ(pads.mPad[0].Socket_no, 0u);
}

TEST(sPadVibration, NinthRampReplacesTheChannelThatEndsSoonestOrIsDropped) {
    // Times in frames at 60 per second: 60 frames = 1000 ms.
    sPad::Pad p;
    sPad::VibChannel* set = p.mVibChannelHigh;
    for (uint16_t i = 0; i < 8; ++i) p.startVibHigh(0, 0xffff, static_cast<uint16_t>(60 + 6 * i));
    // All eight run; the shortest (1000 ms) sits in channel 0. A 1050 ms ramp takes it.
    p.startVibHigh(0x100, 0x100, 63);
    EXPECT_EQ(set[0].mRemain, 1050);
    EXPECT_EQ(set[0].mValue, 0x100 << 8);
    // Now the shortest is 1050 in channel 0 again; a ramp shorter than every channel's
    // remainder, or equal to it, is dropped.
    p.startVibHigh(0x200, 0x200, 60);
    p.startVibHigh(0x200, 0x200, 63);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_NE(set[i].mValue, 0x200 << 8) << i;
    // A time of 0 does nothing, even with a free channel.
    set[5] = {};
    p.startVibHigh(0x300, 0x300, 0);
    EXPECT_EQ(set[5].mActive, 0);
}

TEST(sPadVibration, MixStepsRampsAndKeepsTheEndInRange) {
    sPad::VibChannel set[sPad::VIB_CHANNEL_NUM] = {};
    sPad::Pad p;
    // 0xffff down to 0 over 1000 ms.
    p.startVibration(set, 0xffff, 0, 60);
    const int32_t slope = -(0xffff << 8) / 1000;
    EXPECT_EQ(set[0].mSlope, slope);
    EXPECT_EQ(sPad::Pad::mixVibration(set, 500), static_cast<uint32_t>(((0xffff << 8) + slope * 500) >> 8));
    // The frame that ends the ramp carries it past 0; the motor value stays at 0.
    EXPECT_EQ(sPad::Pad::mixVibration(set, 600), 0u);
    EXPECT_EQ(set[0].mActive, 0);
    EXPECT_EQ(sPad::Pad::mixVibration(set, 16), 0u);
}

TEST_F(PadTest, MotorsAreSentOnChangeAndStoppedOnRequest) {
    attachController();
    cTestPad& pads = makePads();
    sPad::Pad& p = pads.mPad[0];
    pads.frame(16);
    mMotors.mSent.clear();
    p.startVibHigh(0x8000, 0x8000, 60); // left motor
    pads.frame(16);
    ASSERT_EQ(mMotors.mSent.size(), 1u);
    EXPECT_EQ(mMotors.mSent[0].first, 0x8000);
    EXPECT_EQ(mMotors.mSent[0].second, 0);
    pads.stopAllVibration();
    pads.frame(16);
    ASSERT_EQ(mMotors.mSent.size(), 2u);
    EXPECT_EQ(mMotors.mSent.back(), std::make_pair(uint16_t{0}, uint16_t{0}));
    EXPECT_EQ(p.mVibChannelHigh[0].mActive, 0);
    // A still pad is refreshed every 121 idle frames (SDL passes on only changes, so
    // the idle counter tells when the pad sent).
    for (int i = 0; i < 120; ++i) pads.frame(16);
    EXPECT_EQ(p.mVibIdleCount, 120);
    pads.frame(16);
    EXPECT_EQ(p.mVibIdleCount, 0);
}

TEST_F(PadTest, VibrationSystemLevelsRaiseTheMotors) {
    attachController();
    cTestPad& pads = makePads();
    // One entry whose pad record holds both motors at 0.5 and 0.25 for a long time.
    uint8_t data[16 + 44] = {};
    auto put = [&](uint32_t at, uint32_t v) { std::memcpy(data + at, &v, 4); };
    auto putF = [&](uint32_t at, float f) { std::memcpy(data + at, &f, 4); };
    put(0, 16u << 8 | 1);
    putF(16 + 16, 0.5f);
    putF(16 + 20, 0.5f);
    put(16 + 24, 100000);
    putF(16 + 32, 0.25f);
    putF(16 + 36, 0.25f);
    put(16 + 40, 100000);
    rVibration list;
    list.mList.mBaseFps = 60;
    list.mList.mListNum = 1;
    list.mList.setData(data, sizeof(data));
    sVibration vibration;
    vibration.setVibration(&list);
    ASSERT_EQ(vibration.request(0, 1, 0x1), 0);
    vibration.move();
    vibration.move();
    pads.frame(16);
    ASSERT_FALSE(mMotors.mSent.empty());
    EXPECT_EQ(mMotors.mSent.back(), std::make_pair(uint16_t{32767}, uint16_t{16383}));
    // The pad's own ramp wins where it is stronger.
    pads.mPad[0].startVibLow(0xffff, 0xffff, 60);
    pads.frame(16);
    EXPECT_EQ(mMotors.mSent.back(), std::make_pair(uint16_t{32767}, uint16_t{0xffff}));
    // Switched off for the pads, the system's levels no longer count.
    vibration.mPadVibrationEnable = false;
    pads.frame(16);
    EXPECT_EQ(mMotors.mSent.back(), std::make_pair(uint16_t{0}, uint16_t{0xffff}));
}

TEST_F(PadTest, SettingsItemsEditPadZerosMap) {
    sApp::setCommandLine("test -noconsole");
    {
        sApp app;
        attachJoystick();
        cTestPad& pads = makePads();
        // The bound joystick's name is the note of the pad settings.
        EXPECT_STREQ(app.getCategoryText(7), "Virtual Joystick");
        const int32_t a = app.findItem("A", sApp::CATEGORY_JOYPAD);
        const int32_t horz = app.findItem("RSTICK_HORZ", sApp::CATEGORY_JOYPAD);
        ASSERT_GE(a, 0);
        ASSERT_EQ(horz, a + 19);
        // "A" is the lower face button, button 2 in the default map.
        EXPECT_STREQ(app.getItem(a)->getValueName(), "2");
        EXPECT_STREQ(app.getItem(horz)->getValueName(), "RZ");
        app.getItem(a)->setValueText("-POV");
        EXPECT_EQ(pads.mPad[0].JoyPadMapping.mCode[sPad::Map::Rdown], 0xa0);
        app.getItem(a)->setValueText("40"); // no such button: refused
        EXPECT_EQ(pads.mPad[0].JoyPadMapping.mCode[sPad::Map::Rdown], 0xa0);
        mPad.reset();
        app.deleteItems();
    }
    sApp::setCommandLine(nullptr);
}
