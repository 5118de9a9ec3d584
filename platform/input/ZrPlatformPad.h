#pragma once
// Game pads as the engine sees them, over SDL2's game-controller and joystick
// layers. Two kinds of device:
//   - controllers (SDL game controllers): up to four, each holding a user index
//     0 to 3 from the moment it is found until it is unplugged, the lowest free
//     index first. They report a fixed button word, two sticks, two triggers and
//     have two motors.
//   - joysticks (any SDL joystick, controllers included): enumerated in SDL's
//     order, opened one by one and read as a raw state of eight axes, four hats
//     and 128 buttons (`JoyState`), like a generic game-controller driver.
//
// Nothing is opened until `init`; the joystick and game-controller subsystems are
// started then and stopped by the matching `shutdown`. `update` takes in the
// devices' new state and the plug and unplug events; the pad system calls it
// once a frame before reading.
//
// Threads: the game thread only.

#include <cstdint>

class ZrPlatformPad {
public:
    // --- controllers ---------------------------------------------------------------

    static constexpr uint32_t USER_MAX = 4;

    /// Button bits of `ControllerState::mButtons`.
    enum Button : uint16_t {
        DPAD_UP = 0x0001,
        DPAD_DOWN = 0x0002,
        DPAD_LEFT = 0x0004,
        DPAD_RIGHT = 0x0008,
        START = 0x0010,
        BACK = 0x0020,
        LEFT_THUMB = 0x0040,
        RIGHT_THUMB = 0x0080,
        LEFT_SHOULDER = 0x0100,
        RIGHT_SHOULDER = 0x0200,
        A = 0x1000,
        B = 0x2000,
        X = 0x4000,
        Y = 0x8000,
    };

    struct ControllerState {
        uint16_t mButtons;
        uint8_t mLeftTrigger;  ///< 0 to 255
        uint8_t mRightTrigger; ///< 0 to 255
        int16_t mThumbLX, mThumbLY, mThumbRX, mThumbRY; ///< right and up positive
    };

    /// Device subtypes of `ControllerCaps::mSubType`.
    enum SubType : uint8_t {
        SUBTYPE_UNKNOWN = 0,
        SUBTYPE_GAMEPAD = 1,
        SUBTYPE_WHEEL = 2,
        SUBTYPE_ARCADE_STICK = 3,
        SUBTYPE_FLIGHT_STICK = 4,
        SUBTYPE_DANCE_PAD = 5,
        SUBTYPE_GUITAR = 6,
        SUBTYPE_DRUM_KIT = 8,
        SUBTYPE_ARCADE_PAD = 0x13,
    };
    /// Capability bit of `ControllerCaps::mFlags`: the controller has a headset port.
    static constexpr uint16_t CAPS_VOICE = 0x0004;

    struct ControllerCaps {
        uint8_t mSubType;
        uint16_t mFlags;
    };

    /// Result of `setControllerMotors`.
    enum MotorResult : int32_t {
        MOTOR_OK = 0,
        MOTOR_BUSY = 170,
        MOTOR_NOT_CONNECTED = 1167,
        MOTOR_FAILED = 31,
    };

    /// The state of the controller at user index `user`; false when none is there.
    [[nodiscard]] static bool getControllerState(uint32_t user, ControllerState* out);
    /// What the controller at `user` is; false when none is there.
    [[nodiscard]] static bool getControllerCaps(uint32_t user, ControllerCaps* out);
    /// Sets both motors (0 to 65535) of the controller at `user`.
    [[nodiscard]] static int32_t setControllerMotors(uint32_t user, uint16_t left, uint16_t right);
    /// While off, controllers report a neutral state and their motors stay still.
    static void enableControllers(bool on);

    // --- joysticks -----------------------------------------------------------------

    /// The raw state of a joystick: 272 bytes, as the button maps of the pad system
    /// address it (axis and hat codes are byte offsets into it).
    struct JoyState {
        int32_t mAxis[8];     ///< X, Y, Z, RX, RY, RZ, slider 0, slider 1
        uint32_t mPov[4];     ///< hundredths of a degree clockwise from up; 0xffffffff centred
        uint8_t mButton[128]; ///< 0x80 while pressed
        uint8_t mUnused[96];  ///< velocities and forces: never reported
    };
    static_assert(sizeof(JoyState) == 272);

    /// What the enumeration tells of a joystick.
    struct JoyInstance {
        uint8_t mInstanceGuid[16]; ///< this device, until it is unplugged
        uint8_t mProductGuid[16];  ///< the kind of device (vendor and product)
        char mName[128];
        bool mbRumble; ///< has force feedback
    };
    /// Called for each joystick; returns true to go on.
    using EnumCallback = bool (*)(const JoyInstance& instance, void* user);
    /// Calls `callback` for each attached joystick (only those with force feedback when
    /// `rumbleOnly`), in enumeration order. False when the joystick layer is not running.
    static bool enumJoysticks(bool rumbleOnly, EnumCallback callback, void* user);
    /// True when an attached device of product `productGuid` is a controller (it is read
    /// through the controller functions).
    [[nodiscard]] static bool isControllerProduct(const uint8_t productGuid[16]);

    /// An opened joystick. Results of `acquire`:
    enum AcquireResult : int32_t { ACQUIRE_OK = 0, ACQUIRE_NOEFFECT = 1, ACQUIRE_UNPLUGGED = 2, ACQUIRE_LOST = 3 };
    struct Joystick;
    /// Opens the joystick of `instanceGuid`; null when it is gone.
    [[nodiscard]] static Joystick* openJoystick(const uint8_t instanceGuid[16]);
    /// Closes it; null is allowed.
    static void closeJoystick(Joystick* joystick);
    /// Fails when the device is unplugged; then `acquire` tells more.
    [[nodiscard]] static bool poll(Joystick* joystick);
    [[nodiscard]] static int32_t acquire(Joystick* joystick);
    /// Sets the range every axis reports in (by default the device's own).
    [[nodiscard]] static bool setAxisRange(Joystick* joystick, int32_t low, int32_t high);
    [[nodiscard]] static bool getJoyState(Joystick* joystick, JoyState* out);
    /// The instance id the joystick was opened with.
    static void getInstanceGuid(const Joystick* joystick, uint8_t out[16]);
    /// The product name; "" when unknown.
    [[nodiscard]] static const char* getProductName(const Joystick* joystick);

    // --- life ----------------------------------------------------------------------

    /// Starts SDL's joystick and game-controller subsystems; counted. False when SDL
    /// refuses; every query then finds nothing.
    static bool init();
    static void shutdown();
    /// Takes in new device state and plug events. Once a frame before reading.
    static void update();
};
