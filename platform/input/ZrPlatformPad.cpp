#include "platform/input/ZrPlatformPad.h"

#include "platform/input/ZrPlatformPadScript.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

struct ZrPlatformPad::Joystick {
    SDL_Joystick* mpJoystick = nullptr;
    SDL_JoystickID mId = -1;
    int32_t mLow = -32768;
    int32_t mHigh = 32767;
    bool mbAcquired = false;
};

namespace {

struct ControllerSlot {
    SDL_GameController* mpController = nullptr;
    SDL_JoystickID mId = -1;
};

int32_t sInitCount = 0;
bool sControllersEnabled = true;
ControllerSlot sSlots[ZrPlatformPad::USER_MAX];

// Instance ids of joysticks carry SDL's instance number in the first four bytes and a
// fixed tag after it, so that no id is all zeros.
constexpr uint8_t kInstanceTag[12] = {'Z', 'r', 'J', 'o', 'y', 0, 0, 0, 0, 0, 0, 1};

void makeInstanceGuid(SDL_JoystickID id, uint8_t out[16]) {
    const uint32_t v = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
    std::memcpy(out + 4, kInstanceTag, sizeof(kInstanceTag));
}

bool parseInstanceGuid(const uint8_t guid[16], SDL_JoystickID* id) {
    if (std::memcmp(guid + 4, kInstanceTag, sizeof(kInstanceTag)) != 0) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(guid[i]) << (8 * i);
    *id = static_cast<SDL_JoystickID>(v);
    return true;
}

int findDeviceIndex(SDL_JoystickID id) {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    }
    return -1;
}

// Frees the user index of an unplugged controller and gives the lowest free index to
// each newly found one.
void refreshControllers() {
    for (ControllerSlot& s : sSlots) {
        if (s.mpController && !SDL_GameControllerGetAttached(s.mpController)) {
            SDL_GameControllerClose(s.mpController);
            s = {};
        }
    }
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool known = false;
        for (const ControllerSlot& s : sSlots) known = known || (s.mpController && s.mId == id);
        if (known) continue;
        for (ControllerSlot& s : sSlots) {
            if (s.mpController) continue;
            s.mpController = SDL_GameControllerOpen(i);
            if (s.mpController) s.mId = id;
            break;
        }
    }
}

SDL_GameController* controllerAt(uint32_t user) {
    if (sInitCount == 0 || user >= ZrPlatformPad::USER_MAX) return nullptr;
    SDL_GameController* c = sSlots[user].mpController;
    return c && SDL_GameControllerGetAttached(c) ? c : nullptr;
}

// SDL's stick axes grow downwards; the pad's grow upwards.
int16_t upwards(int16_t v) { return v == -32768 ? int16_t{32767} : static_cast<int16_t>(-v); }

uint8_t triggerByte(int16_t v) { return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 32767) >> 7); }

uint32_t hatToPov(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xffffffffu;
    }
}

} // namespace

bool ZrPlatformPad::init() {
    if (sInitCount > 0) {
        ++sInitCount;
        return true;
    }
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    sInitCount = 1;
    // A pad script in the environment plugs its pad in before the first look.
    ZrPlatformPadScript::startEnvironmentPad();
    refreshControllers();
    return true;
}

void ZrPlatformPad::shutdown() {
    if (sInitCount == 0 || --sInitCount > 0) return;
    ZrPlatformPadScript::stopEnvironmentPad();
    for (ControllerSlot& s : sSlots) {
        if (s.mpController) SDL_GameControllerClose(s.mpController);
        s = {};
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    // SDL keeps per-thread data (its error text) for threads it did not create, such as
    // the game thread that runs the pads, until the thread gives it back.
    SDL_TLSCleanup();
}

void ZrPlatformPad::update() {
    if (sInitCount == 0) return;
    // The scripted pad's frame: its buttons of this frame are read below.
    ZrPlatformPadScript::advanceEnvironmentPad();
    SDL_GameControllerUpdate();
    refreshControllers();
}

bool ZrPlatformPad::getControllerState(uint32_t user, ControllerState* out) {
    SDL_GameController* c = controllerAt(user);
    if (!c) return false;
    *out = {};
    if (!sControllersEnabled) return true;
    static constexpr struct {
        SDL_GameControllerButton mFrom;
        uint16_t mTo;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, START},
        {SDL_CONTROLLER_BUTTON_BACK, BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, A},
        {SDL_CONTROLLER_BUTTON_B, B},
        {SDL_CONTROLLER_BUTTON_X, X},
        {SDL_CONTROLLER_BUTTON_Y, Y},
    };
    for (const auto& b : kButtons) {
        if (SDL_GameControllerGetButton(c, b.mFrom)) out->mButtons |= b.mTo;
    }
    out->mLeftTrigger = triggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out->mRightTrigger = triggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    out->mThumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    out->mThumbLY = upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out->mThumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out->mThumbRY = upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

bool ZrPlatformPad::getControllerCaps(uint32_t user, ControllerCaps* out) {
    SDL_GameController* c = controllerAt(user);
    if (!c) return false;
    *out = {};
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(c))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: out->mSubType = SUBTYPE_GAMEPAD; break;
    case SDL_JOYSTICK_TYPE_WHEEL: out->mSubType = SUBTYPE_WHEEL; break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: out->mSubType = SUBTYPE_ARCADE_STICK; break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: out->mSubType = SUBTYPE_FLIGHT_STICK; break;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: out->mSubType = SUBTYPE_DANCE_PAD; break;
    case SDL_JOYSTICK_TYPE_GUITAR: out->mSubType = SUBTYPE_GUITAR; break;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: out->mSubType = SUBTYPE_DRUM_KIT; break;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: out->mSubType = SUBTYPE_ARCADE_PAD; break;
    default: out->mSubType = SUBTYPE_UNKNOWN; break;
    }
    return true;
}

int32_t ZrPlatformPad::setControllerMotors(uint32_t user, uint16_t left, uint16_t right) {
    SDL_GameController* c = controllerAt(user);
    if (!c) return MOTOR_NOT_CONNECTED;
    if (!sControllersEnabled) return MOTOR_OK;
    // The motors keep a value until the next one; SDL limits the time to its longest.
    return SDL_GameControllerRumble(c, left, right, 0xffffffffu) == 0 ? MOTOR_OK : MOTOR_FAILED;
}

void ZrPlatformPad::enableControllers(bool on) {
    if (!on) {
        for (uint32_t u = 0; u < USER_MAX; ++u) {
            if (SDL_GameController* c = controllerAt(u)) SDL_GameControllerRumble(c, 0, 0, 0);
        }
    }
    sControllersEnabled = on;
}

bool ZrPlatformPad::enumJoysticks(bool rumbleOnly, EnumCallback callback, void* user) {
    if (sInitCount == 0) return false;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        JoyInstance inst{};
        makeInstanceGuid(SDL_JoystickGetDeviceInstanceID(i), inst.mInstanceGuid);
        const SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
        std::memcpy(inst.mProductGuid, g.data, 16);
        const char* name = SDL_JoystickNameForIndex(i);
        std::snprintf(inst.mName, sizeof(inst.mName), "%s", name ? name : "");
        // Opening an open joystick only counts it again, so the query leaves it as it was.
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) {
            inst.mbRumble = SDL_JoystickHasRumble(j) == SDL_TRUE;
            SDL_JoystickClose(j);
        }
        if (rumbleOnly && !inst.mbRumble) continue;
        if (!callback(inst, user)) break;
    }
    return true;
}

bool ZrPlatformPad::isControllerProduct(const uint8_t productGuid[16]) {
    if (sInitCount == 0) return false;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        const SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
        if (SDL_IsGameController(i) && std::memcmp(g.data, productGuid, 16) == 0) return true;
    }
    return false;
}

ZrPlatformPad::Joystick* ZrPlatformPad::openJoystick(const uint8_t instanceGuid[16]) {
    SDL_JoystickID id = -1;
    if (sInitCount == 0 || !parseInstanceGuid(instanceGuid, &id)) return nullptr;
    const int index = findDeviceIndex(id);
    if (index < 0) return nullptr;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return nullptr;
    Joystick* joystick = new Joystick;
    joystick->mpJoystick = j;
    joystick->mId = id;
    return joystick;
}

void ZrPlatformPad::closeJoystick(Joystick* joystick) {
    if (!joystick) return;
    if (sInitCount > 0) SDL_JoystickClose(joystick->mpJoystick);
    delete joystick;
}

bool ZrPlatformPad::poll(Joystick* joystick) {
    return sInitCount > 0 && joystick->mbAcquired && SDL_JoystickGetAttached(joystick->mpJoystick);
}

int32_t ZrPlatformPad::acquire(Joystick* joystick) {
    if (sInitCount == 0 || !SDL_JoystickGetAttached(joystick->mpJoystick)) return ACQUIRE_UNPLUGGED;
    if (joystick->mbAcquired) return ACQUIRE_NOEFFECT;
    joystick->mbAcquired = true;
    return ACQUIRE_OK;
}

bool ZrPlatformPad::setAxisRange(Joystick* joystick, int32_t low, int32_t high) {
    if (low >= high) return false;
    joystick->mLow = low;
    joystick->mHigh = high;
    return true;
}

bool ZrPlatformPad::getJoyState(Joystick* joystick, JoyState* out) {
    if (sInitCount == 0 || !joystick->mbAcquired || !SDL_JoystickGetAttached(joystick->mpJoystick)) return false;
    SDL_Joystick* j = joystick->mpJoystick;
    *out = {};
    const int axes = std::min(SDL_JoystickNumAxes(j), 8);
    const int64_t span = static_cast<int64_t>(joystick->mHigh) - joystick->mLow;
    for (int i = 0; i < axes; ++i) {
        const int64_t raw = static_cast<int64_t>(SDL_JoystickGetAxis(j, i)) + 32768;
        out->mAxis[i] = static_cast<int32_t>(joystick->mLow + raw * span / 65535);
    }
    for (int i = axes; i < 8; ++i) out->mAxis[i] = static_cast<int32_t>(joystick->mLow + span / 2);
    for (uint32_t& p : out->mPov) p = 0xffffffffu;
    const int hats = std::min(SDL_JoystickNumHats(j), 4);
    for (int i = 0; i < hats; ++i) out->mPov[i] = hatToPov(SDL_JoystickGetHat(j, i));
    const int buttons = std::min(SDL_JoystickNumButtons(j), 128);
    for (int i = 0; i < buttons; ++i) out->mButton[i] = SDL_JoystickGetButton(j, i) ? 0x80 : 0;
    return true;
}

void ZrPlatformPad::getInstanceGuid(const Joystick* joystick, uint8_t out[16]) {
    makeInstanceGuid(joystick->mId, out);
}

const char* ZrPlatformPad::getProductName(const Joystick* joystick) {
    const char* name = sInitCount > 0 ? SDL_JoystickName(joystick->mpJoystick) : nullptr;
    return name ? name : "";
}
