#include "platform/core/ZrKeyCodes.h"

using DK = ZrDeviceKey;
using VK = ZrVirtualKey;

const ZrKeyPair gZrDeviceToVirtualKey[114] = {
    {DK::ESCAPE, VK::ESCAPE},
    {DK::KEY_1, '1'}, {DK::KEY_2, '2'}, {DK::KEY_3, '3'}, {DK::KEY_4, '4'}, {DK::KEY_5, '5'},
    {DK::KEY_6, '6'}, {DK::KEY_7, '7'}, {DK::KEY_8, '8'}, {DK::KEY_9, '9'}, {DK::KEY_0, '0'},
    {DK::MINUS, VK::OEM_MINUS}, {DK::BACK, VK::BACK}, {DK::TAB, VK::TAB},
    {DK::Q, 'Q'}, {DK::W, 'W'}, {DK::E, 'E'}, {DK::R, 'R'}, {DK::T, 'T'},
    {DK::Y, 'Y'}, {DK::U, 'U'}, {DK::I, 'I'}, {DK::O, 'O'}, {DK::P, 'P'},
    {DK::LBRACKET, VK::OEM_4}, {DK::RBRACKET, VK::OEM_6}, {DK::RETURN, VK::RETURN}, {DK::LCONTROL, VK::LCONTROL},
    {DK::A, 'A'}, {DK::S, 'S'}, {DK::D, 'D'}, {DK::F, 'F'}, {DK::G, 'G'},
    {DK::H, 'H'}, {DK::J, 'J'}, {DK::K, 'K'}, {DK::L, 'L'},
    {DK::SEMICOLON, VK::OEM_PLUS}, {DK::LSHIFT, VK::LSHIFT}, {DK::BACKSLASH, VK::OEM_102},
    {DK::Z, 'Z'}, {DK::X, 'X'}, {DK::C, 'C'}, {DK::V, 'V'}, {DK::B, 'B'}, {DK::N, 'N'}, {DK::M, 'M'},
    {DK::COMMA, VK::OEM_COMMA}, {DK::PERIOD, VK::OEM_PERIOD}, {DK::SLASH, VK::OEM_2}, {DK::RSHIFT, VK::RSHIFT},
    {DK::MULTIPLY, VK::MULTIPLY}, {DK::LMENU, VK::LMENU}, {DK::SPACE, VK::SPACE}, {DK::CAPITAL, VK::CAPITAL},
    {DK::F1, VK::F1}, {DK::F2, VK::F1 + 1}, {DK::F3, VK::F1 + 2}, {DK::F4, VK::F1 + 3}, {DK::F5, VK::F1 + 4},
    {DK::F6, VK::F1 + 5}, {DK::F7, VK::F1 + 6}, {DK::F8, VK::F1 + 7}, {DK::F9, VK::F1 + 8}, {DK::F10, VK::F1 + 9},
    {DK::NUMLOCK, VK::NUMLOCK}, {DK::SCROLL, VK::SCROLL},
    {DK::NUMPAD0, VK::NUMPAD0}, {DK::NUMPAD1, VK::NUMPAD0 + 1}, {DK::NUMPAD2, VK::NUMPAD0 + 2},
    {DK::NUMPAD3, VK::NUMPAD0 + 3}, {DK::NUMPAD4, VK::NUMPAD0 + 4}, {DK::NUMPAD5, VK::NUMPAD0 + 5},
    {DK::NUMPAD6, VK::NUMPAD0 + 6}, {DK::NUMPAD7, VK::NUMPAD0 + 7}, {DK::NUMPAD8, VK::NUMPAD0 + 8},
    {DK::NUMPAD9, VK::NUMPAD0 + 9},
    {DK::SUBTRACT, VK::SUBTRACT}, {DK::ADD, VK::ADD}, {DK::DECIMAL, VK::DECIMAL}, {DK::OEM_102, VK::OEM_102},
    {DK::F11, VK::F1 + 10}, {DK::F12, VK::F1 + 11}, {DK::F13, VK::F1 + 12}, {DK::F14, VK::F1 + 13},
    {DK::F15, VK::F1 + 14},
    {DK::KANA, VK::KANA}, {DK::CONVERT, VK::CONVERT}, {DK::NOCONVERT, VK::NONCONVERT}, {DK::YEN, VK::OEM_5},
    {DK::CIRCUMFLEX, VK::OEM_7}, {DK::AT, VK::OEM_3}, {DK::COLON, VK::OEM_1},
    {DK::NUMPADENTER, VK::RETURN}, {DK::RCONTROL, VK::RCONTROL}, {DK::NUMPADCOMMA, VK::OEM_COMMA},
    {DK::DIVIDE, VK::DIVIDE}, {DK::SYSRQ, VK::SNAPSHOT}, {DK::RMENU, VK::RMENU}, {DK::PAUSE, VK::PAUSE},
    {DK::HOME, VK::HOME}, {DK::UP, VK::UP}, {DK::PRIOR, VK::PRIOR}, {DK::LEFT, VK::LEFT}, {DK::RIGHT, VK::RIGHT},
    {DK::END, VK::END}, {DK::DOWN, VK::DOWN}, {DK::NEXT, VK::NEXT}, {DK::INSERT, VK::INSERT},
    {DK::DELETE, VK::DELETE},
    {DK::LWIN, VK::LWIN}, {DK::RWIN, VK::RWIN}, {DK::APPS, VK::APPS}, {DK::SLEEP, VK::SLEEP},
};

uint8_t zrDeviceKeyToAnyVirtualKey(uint8_t deviceKey) {
    for (const ZrKeyPair& p : gZrDeviceToVirtualKey) {
        if (p.mFrom == deviceKey) return p.mTo;
    }
    switch (deviceKey) {
    case DK::EQUALS: return VK::OEM_PLUS;
    case DK::APOSTROPHE: return VK::OEM_7;
    case DK::GRAVE: return VK::OEM_3;
    default: return 0;
    }
}
