#include "platform/input/ZrPlatformInput.h"

#include "platform/core/ZrKeyCodes.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace {

using DK = ZrDeviceKey;

// SDL scan codes (key positions) to device key codes.
constexpr struct {
    uint16_t mScancode;
    uint8_t mKey;
} kScancodes[] = {
    {SDL_SCANCODE_A, DK::A}, {SDL_SCANCODE_B, DK::B}, {SDL_SCANCODE_C, DK::C}, {SDL_SCANCODE_D, DK::D},
    {SDL_SCANCODE_E, DK::E}, {SDL_SCANCODE_F, DK::F}, {SDL_SCANCODE_G, DK::G}, {SDL_SCANCODE_H, DK::H},
    {SDL_SCANCODE_I, DK::I}, {SDL_SCANCODE_J, DK::J}, {SDL_SCANCODE_K, DK::K}, {SDL_SCANCODE_L, DK::L},
    {SDL_SCANCODE_M, DK::M}, {SDL_SCANCODE_N, DK::N}, {SDL_SCANCODE_O, DK::O}, {SDL_SCANCODE_P, DK::P},
    {SDL_SCANCODE_Q, DK::Q}, {SDL_SCANCODE_R, DK::R}, {SDL_SCANCODE_S, DK::S}, {SDL_SCANCODE_T, DK::T},
    {SDL_SCANCODE_U, DK::U}, {SDL_SCANCODE_V, DK::V}, {SDL_SCANCODE_W, DK::W}, {SDL_SCANCODE_X, DK::X},
    {SDL_SCANCODE_Y, DK::Y}, {SDL_SCANCODE_Z, DK::Z},
    {SDL_SCANCODE_1, DK::KEY_1}, {SDL_SCANCODE_2, DK::KEY_2}, {SDL_SCANCODE_3, DK::KEY_3},
    {SDL_SCANCODE_4, DK::KEY_4}, {SDL_SCANCODE_5, DK::KEY_5}, {SDL_SCANCODE_6, DK::KEY_6},
    {SDL_SCANCODE_7, DK::KEY_7}, {SDL_SCANCODE_8, DK::KEY_8}, {SDL_SCANCODE_9, DK::KEY_9},
    {SDL_SCANCODE_0, DK::KEY_0},
    {SDL_SCANCODE_RETURN, DK::RETURN}, {SDL_SCANCODE_ESCAPE, DK::ESCAPE}, {SDL_SCANCODE_BACKSPACE, DK::BACK},
    {SDL_SCANCODE_TAB, DK::TAB}, {SDL_SCANCODE_SPACE, DK::SPACE}, {SDL_SCANCODE_MINUS, DK::MINUS},
    {SDL_SCANCODE_EQUALS, DK::EQUALS}, {SDL_SCANCODE_LEFTBRACKET, DK::LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DK::RBRACKET}, {SDL_SCANCODE_BACKSLASH, DK::BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DK::BACKSLASH}, {SDL_SCANCODE_SEMICOLON, DK::SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DK::APOSTROPHE}, {SDL_SCANCODE_GRAVE, DK::GRAVE}, {SDL_SCANCODE_COMMA, DK::COMMA},
    {SDL_SCANCODE_PERIOD, DK::PERIOD}, {SDL_SCANCODE_SLASH, DK::SLASH}, {SDL_SCANCODE_CAPSLOCK, DK::CAPITAL},
    {SDL_SCANCODE_F1, DK::F1}, {SDL_SCANCODE_F2, DK::F2}, {SDL_SCANCODE_F3, DK::F3}, {SDL_SCANCODE_F4, DK::F4},
    {SDL_SCANCODE_F5, DK::F5}, {SDL_SCANCODE_F6, DK::F6}, {SDL_SCANCODE_F7, DK::F7}, {SDL_SCANCODE_F8, DK::F8},
    {SDL_SCANCODE_F9, DK::F9}, {SDL_SCANCODE_F10, DK::F10}, {SDL_SCANCODE_F11, DK::F11},
    {SDL_SCANCODE_F12, DK::F12}, {SDL_SCANCODE_F13, DK::F13}, {SDL_SCANCODE_F14, DK::F14},
    {SDL_SCANCODE_F15, DK::F15},
    {SDL_SCANCODE_PRINTSCREEN, DK::SYSRQ}, {SDL_SCANCODE_SCROLLLOCK, DK::SCROLL}, {SDL_SCANCODE_PAUSE, DK::PAUSE},
    {SDL_SCANCODE_INSERT, DK::INSERT}, {SDL_SCANCODE_HOME, DK::HOME}, {SDL_SCANCODE_PAGEUP, DK::PRIOR},
    {SDL_SCANCODE_DELETE, DK::DELETE}, {SDL_SCANCODE_END, DK::END}, {SDL_SCANCODE_PAGEDOWN, DK::NEXT},
    {SDL_SCANCODE_RIGHT, DK::RIGHT}, {SDL_SCANCODE_LEFT, DK::LEFT}, {SDL_SCANCODE_DOWN, DK::DOWN},
    {SDL_SCANCODE_UP, DK::UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, DK::NUMLOCK}, {SDL_SCANCODE_KP_DIVIDE, DK::DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, DK::MULTIPLY}, {SDL_SCANCODE_KP_MINUS, DK::SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, DK::ADD}, {SDL_SCANCODE_KP_ENTER, DK::NUMPADENTER},
    {SDL_SCANCODE_KP_1, DK::NUMPAD1}, {SDL_SCANCODE_KP_2, DK::NUMPAD2}, {SDL_SCANCODE_KP_3, DK::NUMPAD3},
    {SDL_SCANCODE_KP_4, DK::NUMPAD4}, {SDL_SCANCODE_KP_5, DK::NUMPAD5}, {SDL_SCANCODE_KP_6, DK::NUMPAD6},
    {SDL_SCANCODE_KP_7, DK::NUMPAD7}, {SDL_SCANCODE_KP_8, DK::NUMPAD8}, {SDL_SCANCODE_KP_9, DK::NUMPAD9},
    {SDL_SCANCODE_KP_0, DK::NUMPAD0}, {SDL_SCANCODE_KP_PERIOD, DK::DECIMAL}, {SDL_SCANCODE_KP_COMMA, DK::NUMPADCOMMA},
    {SDL_SCANCODE_NONUSBACKSLASH, DK::OEM_102}, {SDL_SCANCODE_APPLICATION, DK::APPS},
    {SDL_SCANCODE_INTERNATIONAL2, DK::KANA}, {SDL_SCANCODE_INTERNATIONAL3, DK::YEN},
    {SDL_SCANCODE_INTERNATIONAL4, DK::CONVERT}, {SDL_SCANCODE_INTERNATIONAL5, DK::NOCONVERT},
    {SDL_SCANCODE_LCTRL, DK::LCONTROL}, {SDL_SCANCODE_LSHIFT, DK::LSHIFT}, {SDL_SCANCODE_LALT, DK::LMENU},
    {SDL_SCANCODE_LGUI, DK::LWIN}, {SDL_SCANCODE_RCTRL, DK::RCONTROL}, {SDL_SCANCODE_RSHIFT, DK::RSHIFT},
    {SDL_SCANCODE_RALT, DK::RMENU}, {SDL_SCANCODE_RGUI, DK::RWIN}, {SDL_SCANCODE_SLEEP, DK::SLEEP},
};

uint8_t deviceKeyOf(SDL_Scancode scancode) {
    for (const auto& k : kScancodes) {
        if (k.mScancode == scancode) return k.mKey;
    }
    return 0;
}

// SDL mouse buttons (1 left, 2 middle, 3 right, 4 and 5 extra) to device button
// numbers and virtual keys.
int32_t deviceButtonOf(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return button >= 4 && button <= 8 ? button - 1 : -1;
    }
}
constexpr uint8_t kButtonVirtualKey[8] = {ZrVirtualKey::LBUTTON, ZrVirtualKey::RBUTTON, ZrVirtualKey::MBUTTON,
                                          ZrVirtualKey::XBUTTON1, ZrVirtualKey::XBUTTON2, 0, 0, 0};

struct State {
    std::mutex mLock;
    bool mbKeyboard = true;
    bool mbMouse = true;
    uint8_t mKeys[256] = {};
    bool mVirtualDown[256] = {};
    bool mVirtualPressed[256] = {};
    uint8_t mButtons[8] = {};
    int32_t mMoveX = 0, mMoveY = 0, mWheel = 0;
    int32_t mCursorX = 0, mCursorY = 0;
    bool mbActive = false;
    int32_t mWidth = 0, mHeight = 0;
    int32_t mOriginX = 0, mOriginY = 0;
    bool mbClip = false;
    ZrPlatformInput::Rect mClip{};
    bool mHotKeys[0x10000] = {};
    uint32_t mHotKeyRegistrations = 0;
    uint32_t mAccess[ZrPlatformInput::ACCESS_NUM] = {};
    uint32_t mMouseTrails = 0;

    State() { resetDesktop(); }
    void resetDesktop() {
        for (uint32_t& a : mAccess) a = ZrPlatformInput::ACCESS_HOTKEY_ACTIVE | ZrPlatformInput::ACCESS_CONFIRM_HOTKEY;
        mMouseTrails = 0;
    }
};

State& inputState() {
    static State s;
    return s;
}

void setVirtual(State& s, uint8_t vk, bool down) {
    if (vk == 0) return;
    if (down && !s.mVirtualDown[vk]) s.mVirtualPressed[vk] = true;
    s.mVirtualDown[vk] = down;
}

// Either side of a modifier holds its generic key.
void updateGenericModifiers(State& s) {
    using VK = ZrVirtualKey;
    setVirtual(s, VK::SHIFT, s.mVirtualDown[VK::LSHIFT] || s.mVirtualDown[VK::RSHIFT]);
    setVirtual(s, VK::CONTROL, s.mVirtualDown[VK::LCONTROL] || s.mVirtualDown[VK::RCONTROL]);
    setVirtual(s, VK::MENU, s.mVirtualDown[VK::LMENU] || s.mVirtualDown[VK::RMENU]);
}

void applyClip(State& s) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Window* w = SDL_GetKeyboardFocus();
    if (!w) return;
    if (!s.mbClip) {
        SDL_SetWindowMouseRect(w, nullptr);
        return;
    }
    // SDL confines in window coordinates.
    const SDL_Rect r{s.mClip.mLeft - s.mOriginX, s.mClip.mTop - s.mOriginY, s.mClip.mRight - s.mClip.mLeft,
                     s.mClip.mBottom - s.mClip.mTop};
    SDL_SetWindowMouseRect(w, &r);
}

} // namespace

bool ZrPlatformInput::handleEvent(const SDL_Event& e) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const uint8_t key = deviceKeyOf(e.key.keysym.scancode);
        if (key == 0) return true;
        s.mKeys[key] = down ? 0x80 : 0;
        setVirtual(s, zrDeviceKeyToAnyVirtualKey(key), down);
        updateGenericModifiers(s);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int32_t b = deviceButtonOf(e.button.button);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (b < 0) return true;
        s.mButtons[b] = down ? 0x80 : 0;
        setVirtual(s, kButtonVirtualKey[b], down);
        return true;
    }
    case SDL_MOUSEMOTION:
        s.mMoveX += e.motion.xrel;
        s.mMoveY += e.motion.yrel;
        s.mCursorX = e.motion.x;
        s.mCursorY = e.motion.y;
        return true;
    case SDL_MOUSEWHEEL: {
        // One notch is 120, as wheel readings of the mouse device count it.
        const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        s.mWheel += notches * 120;
        return true;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: s.mbActive = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            s.mbActive = false;
            // Keys let go while another window has the focus never send their release.
            std::memset(s.mKeys, 0, sizeof(s.mKeys));
            std::memset(s.mVirtualDown, 0, sizeof(s.mVirtualDown));
            std::memset(s.mButtons, 0, sizeof(s.mButtons));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            s.mWidth = e.window.data1;
            s.mHeight = e.window.data2;
            break;
        case SDL_WINDOWEVENT_MOVED:
            s.mOriginX = e.window.data1;
            s.mOriginY = e.window.data2;
            break;
        default: return false;
        }
        return true;
    default: return false;
    }
}

void ZrPlatformInput::setDevicesPresent(bool keyboard, bool mouse) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mbKeyboard = keyboard;
    s.mbMouse = mouse;
}

bool ZrPlatformInput::hasKeyboard() { return inputState().mbKeyboard; }
bool ZrPlatformInput::hasMouse() { return inputState().mbMouse; }

bool ZrPlatformInput::readKeyboard(uint8_t out[256]) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (!s.mbKeyboard) return false;
    std::memcpy(out, s.mKeys, 256);
    return true;
}

bool ZrPlatformInput::readMouse(MouseState* out) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (!s.mbMouse) return false;
    out->mX = s.mMoveX;
    out->mY = s.mMoveY;
    out->mZ = s.mWheel;
    std::memcpy(out->mButton, s.mButtons, 8);
    s.mMoveX = s.mMoveY = s.mWheel = 0;
    return true;
}

uint16_t ZrPlatformInput::getAsyncKeyState(uint8_t vk) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    const uint16_t r = static_cast<uint16_t>((s.mVirtualDown[vk] ? 0x8000 : 0) | (s.mVirtualPressed[vk] ? 1 : 0));
    s.mVirtualPressed[vk] = false;
    return r;
}

bool ZrPlatformInput::isActive() { return inputState().mbActive; }

void ZrPlatformInput::getCursorPos(int32_t* x, int32_t* y) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    *x = s.mCursorX;
    *y = s.mCursorY;
}

ZrPlatformInput::Rect ZrPlatformInput::getClientRect() {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    return {0, 0, s.mWidth, s.mHeight};
}

void ZrPlatformInput::getClientOrigin(int32_t* x, int32_t* y) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    *x = s.mOriginX;
    *y = s.mOriginY;
}

void ZrPlatformInput::clipCursor(const Rect* rect) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mbClip = rect != nullptr;
    if (rect) s.mClip = *rect;
    applyClip(s);
}

bool ZrPlatformInput::getClipRect(Rect* out) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (s.mbClip) *out = s.mClip;
    return s.mbClip;
}

bool ZrPlatformInput::registerHotKey(int32_t id, uint32_t, uint32_t) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (id < 0 || id > 0xffff || s.mHotKeys[id]) return false;
    s.mHotKeys[id] = true;
    ++s.mHotKeyRegistrations;
    return true;
}

bool ZrPlatformInput::unregisterHotKey(int32_t id) {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (id < 0 || id > 0xffff || !s.mHotKeys[id]) return false;
    s.mHotKeys[id] = false;
    return true;
}

bool ZrPlatformInput::isHotKeyRegistered(int32_t id) { return id >= 0 && id <= 0xffff && inputState().mHotKeys[id]; }
uint32_t ZrPlatformInput::getHotKeyRegistrations() { return inputState().mHotKeyRegistrations; }

uint32_t ZrPlatformInput::getAccessKeyFlags(uint32_t feature) {
    return feature < ACCESS_NUM ? inputState().mAccess[feature] : 0;
}

void ZrPlatformInput::setAccessKeyFlags(uint32_t feature, uint32_t flags) {
    if (feature < ACCESS_NUM) inputState().mAccess[feature] = flags;
}

uint32_t ZrPlatformInput::getMouseTrails() { return inputState().mMouseTrails; }
void ZrPlatformInput::setMouseTrails(uint32_t trails) { inputState().mMouseTrails = trails; }

void ZrPlatformInput::reset() {
    State& s = inputState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mbKeyboard = s.mbMouse = true;
    std::memset(s.mKeys, 0, sizeof(s.mKeys));
    std::memset(s.mVirtualDown, 0, sizeof(s.mVirtualDown));
    std::memset(s.mVirtualPressed, 0, sizeof(s.mVirtualPressed));
    std::memset(s.mButtons, 0, sizeof(s.mButtons));
    s.mMoveX = s.mMoveY = s.mWheel = 0;
    s.mCursorX = s.mCursorY = 0;
    s.mbActive = false;
    s.mWidth = s.mHeight = 0;
    s.mOriginX = s.mOriginY = 0;
    s.mbClip = false;
    std::memset(s.mHotKeys, 0, sizeof(s.mHotKeys));
    s.mHotKeyRegistrations = 0;
    s.resetDesktop();
}
