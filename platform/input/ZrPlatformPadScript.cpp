#include "platform/input/ZrPlatformPadScript.h"

#include "platform/input/ZrPlatformPad.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct ButtonName {
    const char* mName;
    uint16_t mMask;
    SDL_GameControllerButton mSdl;
};
constexpr ButtonName kButtons[] = {
    {"up", ZrPlatformPad::DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", ZrPlatformPad::DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", ZrPlatformPad::DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", ZrPlatformPad::DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"start", ZrPlatformPad::START, SDL_CONTROLLER_BUTTON_START},
    {"back", ZrPlatformPad::BACK, SDL_CONTROLLER_BUTTON_BACK},
    {"l3", ZrPlatformPad::LEFT_THUMB, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {"r3", ZrPlatformPad::RIGHT_THUMB, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {"l1", ZrPlatformPad::LEFT_SHOULDER, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"r1", ZrPlatformPad::RIGHT_SHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"a", ZrPlatformPad::A, SDL_CONTROLLER_BUTTON_A},
    {"b", ZrPlatformPad::B, SDL_CONTROLLER_BUTTON_B},
    {"x", ZrPlatformPad::X, SDL_CONTROLLER_BUTTON_X},
    {"y", ZrPlatformPad::Y, SDL_CONTROLLER_BUTTON_Y},
};

constexpr SDL_GameControllerAxis kAxes[ZrPlatformPadScript::AXIS_NUM] = {
    SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,        SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY,      SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

bool sameNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

/// A decimal frame number below 2^31; false for anything else.
bool parseFrame(const std::string& text, uint32_t* out) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0x7FFFFFFFu) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool parseButtons(const std::string& text, uint16_t* out) {
    *out = 0;
    if (text.empty() || sameNoCase(text, "none")) return true;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t end = std::min(text.find('+', begin), text.size());
        const std::string name = text.substr(begin, end - begin);
        bool known = false;
        for (const ButtonName& b : kButtons) {
            if (sameNoCase(name, b.mName)) {
                *out |= b.mMask;
                known = true;
            }
        }
        if (!known) return false;
        begin = end + 1;
    }
    return true;
}

std::unique_ptr<ZrPlatformPadScript>& environmentPad() {
    static std::unique_ptr<ZrPlatformPadScript> pad;
    return pad;
}

} // namespace

bool ZrPlatformPadScript::parse(const char* text, Script* out, std::string* error) {
    *out = {};
    auto fail = [&](const std::string& reason) {
        *out = {};
        if (error) *error = reason;
        return false;
    };
    const std::string all = text ? text : "";
    size_t pos = 0;
    while (pos < all.size()) {
        // One step: up to the next separator.
        const size_t end = std::min(all.find_first_of(",; \t\n\r", pos), all.size());
        const std::string step = all.substr(pos, end - pos);
        pos = end + 1;
        if (step.empty()) continue;
        if (out->mRepeat != 0) return fail("\"" + step + "\" follows the repeat, which must be last");
        const size_t colon = step.find(':');
        if (colon == std::string::npos) return fail("\"" + step + "\" is not FRAME:BUTTONS");
        const std::string head = step.substr(0, colon);
        const std::string tail = step.substr(colon + 1);
        if (sameNoCase(head, "repeat")) {
            uint32_t period = 0;
            if (!parseFrame(tail, &period) || period == 0) return fail("\"" + step + "\" has no period");
            if (!out->mSteps.empty() && period <= out->mSteps.back().mFrame)
                return fail("\"" + step + "\" is not above the last frame");
            out->mRepeat = period;
            continue;
        }
        Step s;
        if (!parseFrame(head, &s.mFrame)) return fail("\"" + step + "\" has no frame number");
        if (!parseButtons(tail, &s.mButtons)) return fail("\"" + step + "\" names an unknown button");
        if (!out->mSteps.empty() && s.mFrame <= out->mSteps.back().mFrame)
            return fail("\"" + step + "\": frames must grow from step to step");
        if (out->mSteps.size() >= STEP_MAX) return fail("more than " + std::to_string(STEP_MAX) + " steps");
        out->mSteps.push_back(s);
    }
    return true;
}

uint16_t ZrPlatformPadScript::buttonsAt(const Script& script, uint32_t frame) {
    if (script.mRepeat != 0) frame %= script.mRepeat;
    uint16_t buttons = 0;
    for (const Step& s : script.mSteps) {
        if (s.mFrame > frame) break;
        buttons = s.mButtons;
    }
    return buttons;
}

ZrPlatformPadScript::~ZrPlatformPadScript() { detach(); }

bool ZrPlatformPadScript::attach(const char* name) {
    if (mpJoystick) return false;
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) {
        std::fprintf(stderr, "ZrPlatformPadScript: can't attach a virtual pad: %s\n", SDL_GetError());
        return false;
    }
    // Kept open, so that its inputs can be set.
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) {
        std::fprintf(stderr, "ZrPlatformPadScript: can't open the virtual pad: %s\n", SDL_GetError());
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    mpJoystick = j;
    mButtons = 0;
    return true;
}

void ZrPlatformPadScript::detach() {
    auto* j = static_cast<SDL_Joystick*>(mpJoystick);
    if (!j) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_JoystickClose(j);
    mpJoystick = nullptr;
    mButtons = 0;
}

void ZrPlatformPadScript::applyButtons(uint16_t buttons) {
    auto* j = static_cast<SDL_Joystick*>(mpJoystick);
    if (!j) return;
    for (const ButtonName& b : kButtons) {
        if ((buttons ^ mButtons) & b.mMask) SDL_JoystickSetVirtualButton(j, b.mSdl, (buttons & b.mMask) ? 1 : 0);
    }
    mButtons = buttons;
}

void ZrPlatformPadScript::setButtons(uint16_t buttons) { applyButtons(buttons); }

void ZrPlatformPadScript::setButton(uint16_t mask, bool down) {
    applyButtons(down ? static_cast<uint16_t>(mButtons | mask) : static_cast<uint16_t>(mButtons & ~mask));
}

void ZrPlatformPadScript::setAxis(Axis axis, int16_t value) {
    if (auto* j = static_cast<SDL_Joystick*>(mpJoystick); j && axis < AXIS_NUM)
        SDL_JoystickSetVirtualAxis(j, kAxes[axis], value);
}

void ZrPlatformPadScript::setScript(const Script& script) {
    mScript = script;
    mbScripted = true;
    mFrame = 0;
}

void ZrPlatformPadScript::advance() {
    if (!mbScripted) return;
    applyButtons(buttonsAt(mScript, mFrame));
    if (mFrame < 0xFFFFFFFFu) ++mFrame;
}

// --- the environment's pad ------------------------------------------------------------

void ZrPlatformPadScript::startEnvironmentPad() {
    const char* text = std::getenv(ENV_NAME);
    if (!text || environmentPad()) return;
    Script script;
    std::string error;
    if (!parse(text, &script, &error)) {
        std::fprintf(stderr, "ZrPlatformPadScript: %s is not a pad script (%s); no scripted pad\n", ENV_NAME,
                     error.c_str());
        return;
    }
    auto pad = std::make_unique<ZrPlatformPadScript>();
    if (!pad->attach(ENV_PAD_NAME)) return;
    pad->setScript(script);
    environmentPad() = std::move(pad);
}

void ZrPlatformPadScript::stopEnvironmentPad() { environmentPad().reset(); }

void ZrPlatformPadScript::advanceEnvironmentPad() {
    if (ZrPlatformPadScript* pad = environmentPad().get()) pad->advance();
}

ZrPlatformPadScript* ZrPlatformPadScript::getEnvironmentPad() { return environmentPad().get(); }
