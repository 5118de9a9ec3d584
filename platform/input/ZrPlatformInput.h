#pragma once
// Keyboard and mouse as devices, fed from the window's event loop.
//
// The window layer's message loop hands every SDL event to `handleEvent`:
//
//   SDL_Event e;
//   while (SDL_PollEvent(&e)) {
//       ZrPlatformInput::handleEvent(e);   // keys, buttons, motion, wheel, focus, size
//       ...                                // the window's own handling
//   }
//
// From those events this layer keeps what the keyboard and mouse systems read
// like devices:
//   - the keyboard: 256 bytes by device key code (0x80 while down), and the
//     asynchronous state of every virtual key (down now, pressed since asked);
//   - the mouse: movement and wheel summed since the last read, eight buttons,
//     and the cursor position in client coordinates;
//   - the window: whether it has the focus, and its client size.
// It also stands in for the desktop settings the keyboard system switches while
// the game is active (hot keys, the accessibility shortcut keys and mouse
// trails) and for cursor confinement, which it applies to the focused SDL window
// when there is one.
//
// Threads: events arrive on the thread that pumps them and are read on the game
// thread; one lock guards the state.

#include <cstdint>

union SDL_Event;

class ZrPlatformInput {
public:
    /// A rectangle, right and bottom exclusive.
    struct Rect {
        int32_t mLeft, mTop, mRight, mBottom;
    };
    /// The mouse device's reading: movement since the last read and eight buttons (0x80
    /// while down: left, right, middle, then the extra buttons).
    struct MouseState {
        int32_t mX, mY, mZ;
        uint8_t mButton[8];
    };
    static_assert(sizeof(MouseState) == 20);

    /// Takes in one event; true when it concerned the keyboard, the mouse or the window.
    static bool handleEvent(const SDL_Event& event);

    // --- devices -------------------------------------------------------------------

    /// Whether a keyboard and a mouse device are there (both by default). A machine
    /// without them reads keys through `getAsyncKeyState` only.
    static void setDevicesPresent(bool keyboard, bool mouse);
    [[nodiscard]] static bool hasKeyboard();
    [[nodiscard]] static bool hasMouse();
    /// The 256-byte key state by device key code; false without a keyboard.
    [[nodiscard]] static bool readKeyboard(uint8_t state[256]);
    /// The mouse state; movement and wheel start again from 0. False without a mouse.
    [[nodiscard]] static bool readMouse(MouseState* out);
    /// Bit 0x8000: the virtual key is down; bit 0x0001: it went down since the last
    /// call for it. Mouse buttons have their virtual keys 1, 2, 4, 5 and 6.
    [[nodiscard]] static uint16_t getAsyncKeyState(uint8_t virtualKey);

    // --- window --------------------------------------------------------------------

    /// True while the window has the keyboard focus.
    [[nodiscard]] static bool isActive();
    /// The cursor in client coordinates.
    static void getCursorPos(int32_t* x, int32_t* y);
    /// The client area in client coordinates (0, 0, width, height).
    [[nodiscard]] static Rect getClientRect();
    /// Where the client area lies on the screen (its top-left corner).
    static void getClientOrigin(int32_t* x, int32_t* y);
    /// Confines the cursor to `rect` in screen coordinates; null releases it.
    static void clipCursor(const Rect* rect);
    /// The confinement in force; false when none.
    [[nodiscard]] static bool getClipRect(Rect* out);

    // --- desktop settings ----------------------------------------------------------

    /// Hot keys of the window: false when the id is already registered.
    static bool registerHotKey(int32_t id, uint32_t modifiers, uint32_t virtualKey);
    static bool unregisterHotKey(int32_t id);
    [[nodiscard]] static bool isHotKeyRegistered(int32_t id);
    /// Times `registerHotKey` succeeded, for checking that keys are registered once.
    [[nodiscard]] static uint32_t getHotKeyRegistrations();

    /// The accessibility shortcut features.
    enum AccessKey : uint32_t { ACCESS_STICKY, ACCESS_TOGGLE, ACCESS_FILTER, ACCESS_NUM };
    /// Flag bits of a feature's record: on, and its two hot-key switches.
    static constexpr uint32_t ACCESS_ON = 0x1, ACCESS_HOTKEY_ACTIVE = 0x4, ACCESS_CONFIRM_HOTKEY = 0x8;
    [[nodiscard]] static uint32_t getAccessKeyFlags(uint32_t feature);
    static void setAccessKeyFlags(uint32_t feature, uint32_t flags);
    [[nodiscard]] static uint32_t getMouseTrails();
    static void setMouseTrails(uint32_t trails);

    /// Back to the state of a fresh start: nothing held, no focus, no window size, the
    /// devices present, desktop settings as a default desktop has them.
    static void reset();
};
