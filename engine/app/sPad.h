#pragma once
// The game-pad system: four pad slots, each bound to a controller (read as a
// fixed button word, sticks and triggers, with two motors) or to a generic
// joystick (read through a per-pad button map), turned once a frame into 32-bit
// pad words with press, release, change and repeat edges.
//
//   sPad* pads = sPad::getInstance();
//   const sPad::Pad& p = pads->mPad[0];
//   if (p.Trg & sPad::BUTTON_CROSS) ...   // went down this frame
//   if (p.Rep & sPad::BUTTON_UP) ...      // down this frame, or a repeat pulse
//
// Binding. The constructor looks for a device for every slot; afterwards only the
// lowest unbound slot looks again, at most once a second. Controllers come first,
// by user index, then joysticks in enumeration order; a joystick that is a
// controller is read as a controller only. The product name of a joystick that
// gets bound is kept under "JOYPAD" "ProductName" in the settings file.
//
// Vibration. Each controller pad mixes two sets of eight linear ramps (left motor
// and right motor) with the vibration system's pad output, writes the motors each
// frame they run and once more when they stop, and refreshes a still pad every 121
// idle frames.
//
// Time is the main system's millisecond clock (`getClock`; tests give their own).
// Threads: the game thread, except `stopAllVibration`, which only sets one byte per
// pad for the next frame to act on.

#include "engine/app/cSystem.h"
#include "platform/input/ZrPlatformPad.h"

#include <cstdint>

class sPad : public cSystem {
    ZR_DTI_DECLARE(sPad)

    static constexpr uint32_t PAD_NUM = 4;
    static constexpr uint32_t VIB_CHANNEL_NUM = 8;

    /// Bits of every pad word (`On`, `Old`, `Trg`, `Rel`, `Chg`, `Rep`).
    enum PadButton : uint32_t {
        BUTTON_SELECT = 0x1,
        BUTTON_L3 = 0x2,
        BUTTON_R3 = 0x4,
        BUTTON_START = 0x8,
        BUTTON_UP = 0x10,
        BUTTON_RIGHT = 0x20,
        BUTTON_DOWN = 0x40,
        BUTTON_LEFT = 0x80,
        BUTTON_L1 = 0x100,
        BUTTON_R1 = 0x200,
        BUTTON_L2 = 0x400,
        BUTTON_R2 = 0x800,
        BUTTON_TRIANGLE = 0x1000, ///< upper face button
        BUTTON_CIRCLE = 0x2000,   ///< right face button
        BUTTON_CROSS = 0x4000,    ///< lower face button
        BUTTON_SQUARE = 0x8000,   ///< left face button
        BUTTON_LSTICK_UP = 0x10000,
        BUTTON_LSTICK_RIGHT = 0x20000,
        BUTTON_LSTICK_DOWN = 0x40000,
        BUTTON_LSTICK_LEFT = 0x80000,
        BUTTON_RSTICK_UP = 0x100000,
        BUTTON_RSTICK_RIGHT = 0x200000,
        BUTTON_RSTICK_DOWN = 0x400000,
        BUTTON_RSTICK_LEFT = 0x800000,
        BUTTON_EXTRA = 0x2000000, ///< first of the seven extra buttons (bits 25 to 31)
    };

    /// Values of `Pad::Kind`.
    enum Kind : uint8_t {
        KIND_NONE = 0,
        KIND_JOYSTICK = 2,
        KIND_GAMEPAD = 4, ///< the first controller kind; 4 to 11 by device subtype
    };
    /// Bits of `Pad::Input_attr`.
    enum InputAttr : uint32_t {
        INPUT_VIBRATION_OFF = 0x02,
        INPUT_CONTROLLER = 0x08,
        INPUT_JOYSTICK = 0x10,
    };
    /// Direction kinds of `Map::readAxis`.
    enum Direction : uint32_t { DIR_UP, DIR_RIGHT, DIR_DOWN, DIR_LEFT };

    /// One linear vibration ramp.
    struct VibChannel {
        uint8_t mActive = 0;
        int32_t mRemain = 0; ///< milliseconds left
        int32_t mValue = 0;  ///< motor speed 0 to 65535, 24.8 fixed point
        int32_t mSlope = 0;  ///< change of `mValue` per millisecond
    };

    /// The button map of a joystick pad: for every logical button, the device button,
    /// axis or hat that feeds it.
    class Map : public ZrObject {
        ZR_DTI_DECLARE(Map)

        /// Entries of `mCode`, in order; entries 20 to 31 are PAD_20 to PAD_31.
        enum Entry : uint32_t {
            Rdown, Rright, Rleft, Rup, Lleft, Lright, Lup, Ldown, Start, Select,
            L2, L1, R2, R1, L3, AnalogLy, AnalogLx, R3, AnalogRy, AnalogRx, PAD_20,
            ENTRY_NUM = 32,
        };
        /// The entries offered as application settings ("A" to "RSTICK_HORZ"); each is
        /// the map entry of the same number.
        enum MapItem : uint32_t { MAP_A = 0, MAP_RSTICK_HORZ = 19, MAP_ITEM_NUM = 20 };

        /// Map codes: byte offsets into the joystick state, bit 0x80 negates.
        static constexpr uint8_t CODE_X = 0x00, CODE_Y = 0x04, CODE_Z = 0x08, CODE_RX = 0x0c, CODE_RY = 0x10,
                                 CODE_RZ = 0x14, CODE_SLIDER0 = 0x18, CODE_SLIDER1 = 0x1c, CODE_POV = 0x20,
                                 CODE_BUTTON = 0x30, CODE_BUTTON_NEVER = 0x4f, CODE_NEGATE = 0x80;

        /// Presets ("PS4Pad", "PS2Pad", "PS2Pad2", "XboxPad", "X360Pad", "Elecom", "Nyko").
        enum Preset : uint32_t { PS4PAD, PS2PAD, PS2PAD2, XBOXPAD, X360PAD, ELECOM, NYKO, PRESET_NUM };

        void createProperty(ZrPropertyList* list) override;

        /// Loads a preset: button n for entry n, then the preset's entries and trigger type.
        void setPreset(uint32_t preset);
        /// The value of `code` read in direction `dir` (hats), -32767 to 32767; 0 for
        /// button and unknown codes.
        [[nodiscard]] int32_t readAxis(uint8_t code, uint32_t dir) const;
        /// True when `code` is a button code and its button is down.
        [[nodiscard]] bool isPressed(uint8_t code) const;
        /// True when `code` is a hat code whose hat lies strictly within 90 degrees of
        /// `dir` (of the opposite direction for a negated code).
        [[nodiscard]] bool isHatInDirection(uint8_t code, uint32_t dir) const;

        ZrPlatformPad::JoyState mState{}; ///< the last raw state
        uint8_t mCode[ENTRY_NUM] = {};
        uint32_t TriggerType = 0;          ///< 0 triggers are buttons, else axes
    };

    /// One pad slot.
    class Pad : public ZrObject {
        ZR_DTI_DECLARE(Pad)

        Pad();
        void createProperty(ZrPropertyList* list) override;

        /// Starts a ramp on the right-motor set (`time` in frames at the main rate).
        void startVibLow(uint16_t start, uint16_t end, uint16_t time) { startVibration(mVibChannelLow, start, end, time); }
        /// Starts a ramp on the left-motor set.
        void startVibHigh(uint16_t start, uint16_t end, uint16_t time) { startVibration(mVibChannelHigh, start, end, time); }
        /// Starts a ramp on `set`: the first free channel, else the one that ends soonest
        /// before the new ramp would; dropped when every channel runs longer.
        void startVibration(VibChannel* set, uint16_t start, uint16_t end, uint16_t time);
        /// Advances `set` by `delta` ms; the largest motor value (0 to 65535) of the
        /// channels that ran this frame, 0 when none did.
        [[nodiscard]] static uint32_t mixVibration(VibChannel* set, uint32_t delta);

        /// Clears `On` to `Lz`.
        void clearState();
        /// Builds the word from a controller's state, then the edges (`delta` ms since the
        /// last frame).
        void convertXInput(const ZrPlatformPad::ControllerState& state, uint32_t delta);
        /// Builds the word from the map's raw joystick state, then the edges.
        void convertDirectInput(uint32_t delta);
        /// Edges of `word` against the previous word, then the repeat pulses.
        void updateEdges(uint32_t word, uint32_t delta);
        /// Advances the hold counters of the low 24 bits by `delta` ms; sets `Rep`.
        void updateRepeat(uint32_t delta);

        /// `RepeatTime`: the interval between repeat pulses.
        [[nodiscard]] uint16_t getRepeatTime() const { return static_cast<uint16_t>(RepeatStartTime - mRepeatNext); }
        void setRepeatTime(uint16_t time);
        void setRepeatStartTime(uint16_t time);

        uint8_t Be_flag = 0;
        uint8_t Rno = 0;
        int8_t Pad_no = 0;
        uint8_t Kind = 0;
        uint32_t Ability = 0;
        uint32_t Input_attr = 0;
        uint32_t Socket_no = 0;
        int8_t Press_free = 8;
        uint8_t Trigger_free = 128;
        int16_t Analog_free = 16383;
        int16_t Analog_cross_free = 86;
        uint16_t RepeatStartTime = 0;
        uint16_t mRepeatNext = 0;
        uint16_t mRepeatCount[24] = {};
        uint32_t mVibLeft = 0, mVibRight = 0;
        uint8_t mVibActive = 0;
        uint8_t mVibIdleCount = 0;
        uint8_t mVibResend = 0;
        uint8_t mVibWait = 0;
        VibChannel mVibChannelHigh[VIB_CHANNEL_NUM]; ///< left motor
        VibChannel mVibChannelLow[VIB_CHANNEL_NUM];  ///< right motor
        uint32_t On = 0, Old = 0, Trg = 0, Rel = 0, Chg = 0, Rep = 0;
        int32_t Rx = 0, Ry = 0, Lx = 0, Ly = 0;
        uint8_t Rz = 0, Lz = 0; ///< right and left trigger, 0 to 255
        bool mTriggerVibLow = false, mTriggerVibHigh = false;
        uint16_t mVibStartValue = 0x7fff, mVibEndValue = 0xffff, mVibTime = 60;
        Map JoyPadMapping;
        uint8_t mVibStopRequest = 0;

        /// Clears the motor values and both channel sets.
        void clearVibration();

    private:
        static void detectEvent(void* owner);
        static void vibLowEvent(void* owner);
        static void vibHighEvent(void* owner);
        static void vibStopEvent(void* owner);
        static uint16_t getRepeatStartProperty(void* owner);
        static void setRepeatStartProperty(void* owner, uint16_t value);
        static uint16_t getRepeatTimeProperty(void* owner);
        static void setRepeatTimeProperty(void* owner, uint16_t value);
    };

    sPad();
    ~sPad() override;

    [[nodiscard]] static sPad* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// The frame step: time, then every pad in use, then its motors.
    void move() override;
    /// Switches the controllers on or off (off: neutral state, motors still).
    virtual void enableXInput(bool on);
    /// The clock in milliseconds: the main system's, or 0 without one.
    [[nodiscard]] virtual uint64_t getClock();

    /// Asks every pad to stop its motors at the next frame. Any thread.
    void stopAllVibration();
    /// Looks for a device for pad `padNo` with the device kinds `inputAttr` allows; true
    /// when one was bound. At most once a second per pad.
    bool detect(uint32_t padNo, uint32_t inputAttr);
    /// Reads pad `padNo`'s device into its state block; false when the pad was not read.
    bool update(uint32_t padNo);
    /// Unbinds pad `padNo`: motors off, device released, state and vibration cleared.
    void resetPad(uint32_t padNo);
    /// Mixes and sends pad `padNo`'s motor values.
    void moveVib(uint32_t padNo);

    bool mActive = true;
    uint64_t mLastTime = 0;
    uint32_t mDeltaTime = 0;
    uint32_t mSysRepeadStDefault = 240;
    uint32_t mSysRepeadNxDefault = 24;
    Pad mPad[PAD_NUM];
    uint32_t mDecideButton = 0x4000;
    uint32_t mCancelButton = 0x2000;
    bool mXInput = true;
    bool mConfigChanged = false;
    bool mDirectInput = false; ///< the joystick layer runs
    ZrPlatformPad::Joystick* mpDevice[PAD_NUM] = {};
    int32_t mDetectTime[PAD_NUM] = {-1024, -1024, -1024, -1024};

private:
    [[nodiscard]] bool getXInputCapabilities(Pad& pad);
    [[nodiscard]] bool createDirectInputPad(Pad& pad);
    static bool enumJoystick(const ZrPlatformPad::JoyInstance& instance, void* context);
    /// Accessors of the pad settings: map entry `index` of pad 0.
    static uint32_t getMapItem(void* owner, uint32_t index);
    static void setMapItem(void* owner, uint32_t value, uint32_t index);
    [[nodiscard]] bool stopVibXbox360Pad(Pad& pad);

    static sPad* spInstance;
};
