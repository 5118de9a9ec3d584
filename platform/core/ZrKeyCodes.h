#pragma once
// The two key numberings of the engine, as packed tables of our own:
//   - device key codes (0 to 255): what the keyboard device reports, one byte per
//     physical key, numbered by the key's position (scan-code set 1, extended keys
//     with bit 0x80);
//   - virtual-key codes (0 to 255): what the keyboard system publishes to the game,
//     numbered by the key's meaning on a Japanese 106/109-key layout.
// Mouse buttons have virtual-key codes too (LBUTTON, RBUTTON, MBUTTON, XBUTTON1/2).

#include <cstdint>

/// Device key codes.
struct ZrDeviceKey {
    enum : uint8_t {
        ESCAPE = 0x01, KEY_1 = 0x02, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0,
        MINUS = 0x0c, EQUALS = 0x0d, BACK = 0x0e, TAB = 0x0f,
        Q = 0x10, W, E, R, T, Y, U, I, O, P,
        LBRACKET = 0x1a, RBRACKET = 0x1b, RETURN = 0x1c, LCONTROL = 0x1d,
        A = 0x1e, S, D, F, G, H, J, K, L,
        SEMICOLON = 0x27, APOSTROPHE = 0x28, GRAVE = 0x29, LSHIFT = 0x2a, BACKSLASH = 0x2b,
        Z = 0x2c, X, C, V, B, N, M,
        COMMA = 0x33, PERIOD = 0x34, SLASH = 0x35, RSHIFT = 0x36, MULTIPLY = 0x37, LMENU = 0x38,
        SPACE = 0x39, CAPITAL = 0x3a,
        F1 = 0x3b, F2, F3, F4, F5, F6, F7, F8, F9, F10,
        NUMLOCK = 0x45, SCROLL = 0x46,
        NUMPAD7 = 0x47, NUMPAD8 = 0x48, NUMPAD9 = 0x49, SUBTRACT = 0x4a,
        NUMPAD4 = 0x4b, NUMPAD5 = 0x4c, NUMPAD6 = 0x4d, ADD = 0x4e,
        NUMPAD1 = 0x4f, NUMPAD2 = 0x50, NUMPAD3 = 0x51, NUMPAD0 = 0x52, DECIMAL = 0x53,
        OEM_102 = 0x56, F11 = 0x57, F12 = 0x58, F13 = 0x64, F14 = 0x65, F15 = 0x66,
        KANA = 0x70, CONVERT = 0x79, NOCONVERT = 0x7b, YEN = 0x7d,
        CIRCUMFLEX = 0x90, AT = 0x91, COLON = 0x92,
        NUMPADENTER = 0x9c, RCONTROL = 0x9d, NUMPADCOMMA = 0xb3, DIVIDE = 0xb5, SYSRQ = 0xb7,
        RMENU = 0xb8, PAUSE = 0xc5, HOME = 0xc7, UP = 0xc8, PRIOR = 0xc9, LEFT = 0xcb, RIGHT = 0xcd,
        END = 0xcf, DOWN = 0xd0, NEXT = 0xd1, INSERT = 0xd2, DELETE = 0xd3,
        LWIN = 0xdb, RWIN = 0xdc, APPS = 0xdd, SLEEP = 0xdf,
    };
};

/// Virtual-key codes. Digits and letters are their characters ('0', 'A').
struct ZrVirtualKey {
    enum : uint8_t {
        LBUTTON = 0x01, RBUTTON = 0x02, MBUTTON = 0x04, XBUTTON1 = 0x05, XBUTTON2 = 0x06,
        BACK = 0x08, TAB = 0x09, RETURN = 0x0d, SHIFT = 0x10, CONTROL = 0x11, MENU = 0x12,
        PAUSE = 0x13, CAPITAL = 0x14, KANA = 0x15, ESCAPE = 0x1b, CONVERT = 0x1c, NONCONVERT = 0x1d,
        SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23, HOME = 0x24,
        LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28, SNAPSHOT = 0x2c, INSERT = 0x2d, DELETE = 0x2e,
        LWIN = 0x5b, RWIN = 0x5c, APPS = 0x5d, SLEEP = 0x5f,
        NUMPAD0 = 0x60, MULTIPLY = 0x6a, ADD = 0x6b, SUBTRACT = 0x6d, DECIMAL = 0x6e, DIVIDE = 0x6f,
        F1 = 0x70, F24 = 0x87, NUMLOCK = 0x90, SCROLL = 0x91,
        LSHIFT = 0xa0, RSHIFT = 0xa1, LCONTROL = 0xa2, RCONTROL = 0xa3, LMENU = 0xa4, RMENU = 0xa5,
        OEM_1 = 0xba, OEM_PLUS = 0xbb, OEM_COMMA = 0xbc, OEM_MINUS = 0xbd, OEM_PERIOD = 0xbe,
        OEM_2 = 0xbf, OEM_3 = 0xc0, OEM_4 = 0xdb, OEM_5 = 0xdc, OEM_6 = 0xdd, OEM_7 = 0xde,
        OEM_102 = 0xe2,
    };
};

/// One row of a key table: a key of one numbering and the same key in another.
struct ZrKeyPair {
    uint8_t mFrom;
    uint8_t mTo;
};
static_assert(sizeof(ZrKeyPair) == 2);

/// The device keys the keyboard system translates, each with its virtual key on the
/// Japanese layout. Keys missing here (EQUALS, APOSTROPHE, GRAVE among them) are
/// not translated.
extern const ZrKeyPair gZrDeviceToVirtualKey[114];

/// The virtual key of the same key on a US layout, for the device keys the table
/// above leaves out; 0 for a key of neither. What the system's asynchronous key state
/// reports.
[[nodiscard]] uint8_t zrDeviceKeyToAnyVirtualKey(uint8_t deviceKey);
