#include "engine/app/sPad.h"

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/app/sVibration.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZR_DTI_DEFINE(sPad, cSystem, 0)
ZR_DTI_DEFINE(sPad::Pad, ZrObject, 0)
ZR_DTI_DEFINE(sPad::Map, ZrObject, 0)

constinit sPad* sPad::spInstance = nullptr;

namespace {

using P = ZrProperty;
using M = sPad::Map;

constexpr uint8_t b(uint32_t n) { return static_cast<uint8_t>(M::CODE_BUTTON + n); }
constexpr uint8_t kPov = M::CODE_POV;
constexpr uint8_t kNeg = M::CODE_NEGATE;

// One preset: the codes of entries Rdown to AnalogRx (map order) and the trigger type.
struct PresetRow {
    const char* mName;
    uint8_t mCode[20];
    uint32_t mTriggerType;
};
// Map order: Rdown Rright Rleft Rup Lleft Lright Lup Ldown Start Select L2 L1 R2 R1 L3
// AnalogLy AnalogLx R3 AnalogRy AnalogRx.
constexpr PresetRow kPresets[M::PRESET_NUM] = {
    {"PS4Pad", {b(1), b(2), b(0), b(3), kPov, kPov, kPov, kPov, b(9), b(8), b(6), b(4), b(7), b(5), b(10),
                M::CODE_Y, M::CODE_X, b(11), M::CODE_RZ, M::CODE_Z}, 0},
    {"PS2Pad", {b(2), b(1), b(3), b(0), b(15), b(13), b(12), b(14), b(9), b(8), b(4), b(6), b(5), b(7), b(10),
                M::CODE_Y, M::CODE_X, b(11), M::CODE_Z, M::CODE_RZ}, 0},
    {"PS2Pad2", {b(2), b(1), b(3), b(0), kPov, kPov, kPov, kPov, b(8), b(9), b(4), b(6), b(5), b(7), b(10),
                 M::CODE_Y, M::CODE_X, b(11), M::CODE_RZ, M::CODE_Z}, 0},
    {"XboxPad", {b(0), b(1), b(2), b(3), kPov, kPov, kPov, kPov, b(8), b(9), M::CODE_Z, b(5), M::CODE_RZ, b(4),
                 b(6), M::CODE_Y, M::CODE_X, b(7), M::CODE_RY, M::CODE_RX}, 1},
    {"X360Pad", {b(0), b(1), b(2), b(3), kPov, kPov, kPov, kPov, b(7), b(6), M::CODE_Z, b(4), M::CODE_Z | kNeg,
                 b(5), b(8), M::CODE_Y, M::CODE_X, b(9), M::CODE_RY | kNeg, M::CODE_RX | kNeg}, 1},
    {"Elecom", {b(2), b(3), b(0), b(1), kPov, kPov, kPov, kPov, b(11), b(10), b(4), b(6), b(5), b(7), b(8),
                M::CODE_Y, M::CODE_X, b(9), M::CODE_RZ, M::CODE_Z}, 0},
    {"Nyko", {b(0), b(1), b(2), b(3), kPov, kPov, kPov, kPov, b(9), b(8), b(6), b(4), b(7), b(5), b(11),
              M::CODE_Y, M::CODE_X, b(12), M::CODE_Z, M::CODE_RZ}, 0},
};

constexpr const char* kEntryNames[M::ENTRY_NUM] = {
    "Rdown", "Rright", "Rleft", "Rup", "Lleft", "Lright", "Lup", "Ldown", "Start", "Select", "L2/LT",
    "L1/LB", "R2/RT", "R1/RB", "L3/LS", "AnalogLy", "AnalogLx", "R3/RS", "AnalogRy", "AnalogRx", "PAD_20",
    "PAD_21", "PAD_22", "PAD_23", "PAD_24", "PAD_25", "PAD_26", "PAD_27", "PAD_28", "PAD_29", "PAD_30",
    "PAD_31"};

// The pad-word bit of each entry read as a button, and the direction of the
// threshold reading.
struct ButtonEntry {
    uint32_t mEntry;
    uint32_t mBit;
    uint32_t mDir;
};
constexpr ButtonEntry kFaceEntries[] = {
    {M::Select, sPad::BUTTON_SELECT, sPad::DIR_UP}, {M::Start, sPad::BUTTON_START, sPad::DIR_UP},
    {M::L1, sPad::BUTTON_L1, sPad::DIR_UP},         {M::R1, sPad::BUTTON_R1, sPad::DIR_UP},
    {M::L3, sPad::BUTTON_L3, sPad::DIR_UP},         {M::R3, sPad::BUTTON_R3, sPad::DIR_UP},
    {M::Rup, sPad::BUTTON_TRIANGLE, sPad::DIR_UP},  {M::Rright, sPad::BUTTON_CIRCLE, sPad::DIR_RIGHT},
    {M::Rdown, sPad::BUTTON_CROSS, sPad::DIR_DOWN}, {M::Rleft, sPad::BUTTON_SQUARE, sPad::DIR_LEFT},
};
constexpr ButtonEntry kCrossEntries[] = {
    {M::Lup, sPad::BUTTON_UP, sPad::DIR_UP},
    {M::Lright, sPad::BUTTON_RIGHT, sPad::DIR_RIGHT},
    {M::Ldown, sPad::BUTTON_DOWN, sPad::DIR_DOWN},
    {M::Lleft, sPad::BUTTON_LEFT, sPad::DIR_LEFT},
};

// The pad-0 map entries offered as settings, and the codes they may take.
constexpr const char* kItemNames[M::MAP_ITEM_NUM] = {
    "A", "B", "X", "Y", "LEFT", "RIGHT", "UP", "DOWN", "START", "BACK", "LT", "LB", "RT", "RB",
    "LSTICK_PUSH", "LSTICK_VERT", "LSTICK_HORZ", "RSTICK_PUSH", "RSTICK_VERT", "RSTICK_HORZ"};
constexpr sApp::Entry kItemValues[] = {
    {"0", 0x30},  {"1", 0x31},  {"2", 0x32},  {"3", 0x33},  {"4", 0x34},  {"5", 0x35},  {"6", 0x36},
    {"7", 0x37},  {"8", 0x38},  {"9", 0x39},  {"10", 0x3a}, {"11", 0x3b}, {"12", 0x3c}, {"13", 0x3d},
    {"14", 0x3e}, {"15", 0x3f}, {"16", 0x40}, {"17", 0x41}, {"18", 0x42}, {"19", 0x43}, {"20", 0x44},
    {"21", 0x45}, {"22", 0x46}, {"23", 0x47}, {"24", 0x48}, {"25", 0x49}, {"26", 0x4a}, {"27", 0x4b},
    {"28", 0x4c}, {"29", 0x4d}, {"30", 0x4e}, {"31", 0x4f}, {"POV", 0x20}, {"X", 0x00},  {"Y", 0x04},
    {"Z", 0x08},  {"RX", 0x0c}, {"RY", 0x10}, {"RZ", 0x14}, {"-POV", 0xa0}, {"-X", 0x80}, {"-Y", 0x84},
    {"-Z", 0x88}, {"-RX", 0x8c}, {"-RY", 0x90}, {"-RZ", 0x94}, {nullptr, 0}};

float padBaseRate() {
    const sMain* m = sMain::getInstance();
    return m && m->mFps > 0 ? m->mFps : 60.0f;
}

} // namespace

// --- map ------------------------------------------------------------------------------

void sPad::Map::setPreset(uint32_t preset) {
    if (preset >= PRESET_NUM) return;
    for (uint32_t i = 0; i < ENTRY_NUM; ++i) mCode[i] = static_cast<uint8_t>(CODE_BUTTON + i);
    std::memcpy(mCode, kPresets[preset].mCode, sizeof(kPresets[preset].mCode));
    TriggerType = kPresets[preset].mTriggerType;
}

int32_t sPad::Map::readAxis(uint8_t code, uint32_t dir) const {
    const uint8_t base = code & 0x7f;
    const bool negate = (code & CODE_NEGATE) != 0;
    if (base == CODE_POV) {
        const int32_t hat = static_cast<int32_t>(mState.mPov[0]);
        if (hat < 0) return 0;
        const double angle = hat * 2.0 * M_PI / 36000.0;
        double v = 0;
        switch (dir) {
        case DIR_UP: v = 32767.0 * std::cos(angle); break;
        case DIR_DOWN: v = -32767.0 * std::cos(angle); break;
        case DIR_RIGHT: v = 32767.0 * std::sin(angle); break;
        default: v = -32767.0 * std::sin(angle); break;
        }
        const int32_t r = static_cast<int32_t>(v);
        return negate ? -r : r;
    }
    if (base < CODE_POV && (base & 3) == 0) {
        const int32_t a = mState.mAxis[base >> 2];
        return negate ? -a : a;
    }
    return 0;
}

bool sPad::Map::isPressed(uint8_t code) const {
    // Code 0x4f ("31") is offered but never reads as pressed.
    return code >= CODE_BUTTON && code < CODE_BUTTON_NEVER && mState.mButton[code - CODE_BUTTON] > 0x20;
}

bool sPad::Map::isHatInDirection(uint8_t code, uint32_t dir) const {
    if ((code & 0x7f) != CODE_POV) return false;
    const int32_t hat = static_cast<int32_t>(mState.mPov[0]);
    if (hat < 0) return false;
    if (code & CODE_NEGATE) dir = (dir + 2) & 3;
    switch (dir) {
    case DIR_UP: return hat < 9000 || hat > 27000;
    case DIR_RIGHT: return hat >= 1 && hat <= 17999;
    case DIR_DOWN: return hat >= 9001 && hat <= 26999;
    default: return hat >= 18001 && hat <= 35999;
    }
}

void sPad::Map::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    for (uint32_t i = 0; i < ENTRY_NUM; ++i) list->addField(kEntryNames[i], P::TYPE_U8, 0x100, this, &mCode[i]);
    list->addField("TriggerType", P::TYPE_U32, 0x100, this, &TriggerType);
    static constexpr void (*kPresetEvents[PRESET_NUM])(void*) = {
        [](void* o) { static_cast<Map*>(o)->setPreset(PS4PAD); },
        [](void* o) { static_cast<Map*>(o)->setPreset(PS2PAD); },
        [](void* o) { static_cast<Map*>(o)->setPreset(PS2PAD2); },
        [](void* o) { static_cast<Map*>(o)->setPreset(XBOXPAD); },
        [](void* o) { static_cast<Map*>(o)->setPreset(X360PAD); },
        [](void* o) { static_cast<Map*>(o)->setPreset(ELECOM); },
        [](void* o) { static_cast<Map*>(o)->setPreset(NYKO); },
    };
    for (uint32_t i = 0; i < PRESET_NUM; ++i) list->addEvent(kPresets[i].mName, this, kPresetEvents[i]);
}

// --- pad ------------------------------------------------------------------------------

sPad::Pad::Pad() { JoyPadMapping.setPreset(Map::PS2PAD); }

void sPad::Pad::clearState() {
    On = Old = Trg = Rel = Chg = Rep = 0;
    Rx = Ry = Lx = Ly = 0;
    Rz = Lz = 0;
}

void sPad::Pad::clearVibration() {
    mVibLeft = mVibRight = 0;
    mVibActive = mVibIdleCount = mVibResend = mVibWait = 0;
    for (VibChannel& c : mVibChannelHigh) c = {};
    for (VibChannel& c : mVibChannelLow) c = {};
}

void sPad::Pad::setRepeatTime(uint16_t time) {
    mRepeatNext = time < RepeatStartTime ? static_cast<uint16_t>(RepeatStartTime - time) : RepeatStartTime;
}

void sPad::Pad::setRepeatStartTime(uint16_t time) {
    const uint16_t interval = getRepeatTime();
    RepeatStartTime = time;
    setRepeatTime(interval);
}

void sPad::Pad::convertXInput(const ZrPlatformPad::ControllerState& s, uint32_t delta) {
    using PP = ZrPlatformPad;
    Lx = s.mThumbLX;
    Ly = s.mThumbLY;
    Rx = s.mThumbRX;
    Ry = s.mThumbRY;
    Lz = s.mLeftTrigger;
    Rz = s.mRightTrigger;
    static constexpr struct {
        uint16_t mFrom;
        uint32_t mTo;
    } kButtons[] = {
        {PP::BACK, BUTTON_SELECT},        {PP::LEFT_THUMB, BUTTON_L3},      {PP::RIGHT_THUMB, BUTTON_R3},
        {PP::START, BUTTON_START},        {PP::DPAD_UP, BUTTON_UP},         {PP::DPAD_RIGHT, BUTTON_RIGHT},
        {PP::DPAD_DOWN, BUTTON_DOWN},     {PP::DPAD_LEFT, BUTTON_LEFT},     {PP::LEFT_SHOULDER, BUTTON_L1},
        {PP::RIGHT_SHOULDER, BUTTON_R1},  {PP::Y, BUTTON_TRIANGLE},         {PP::B, BUTTON_CIRCLE},
        {PP::A, BUTTON_CROSS},            {PP::X, BUTTON_SQUARE},
    };
    uint32_t word = 0;
    for (const auto& k : kButtons) {
        if (s.mButtons & k.mFrom) word |= k.mTo;
    }
    if (Lz > Trigger_free) word |= BUTTON_L2;
    if (Rz > Trigger_free) word |= BUTTON_R2;
    if (Ly > Analog_free) word |= BUTTON_LSTICK_UP;
    if (Lx > Analog_free) word |= BUTTON_LSTICK_RIGHT;
    if (Ly < -Analog_free) word |= BUTTON_LSTICK_DOWN;
    if (Lx < -Analog_free) word |= BUTTON_LSTICK_LEFT;
    if (Ry > Analog_free) word |= BUTTON_RSTICK_UP;
    if (Rx > Analog_free) word |= BUTTON_RSTICK_RIGHT;
    if (Ry < -Analog_free) word |= BUTTON_RSTICK_DOWN;
    if (Rx < -Analog_free) word |= BUTTON_RSTICK_LEFT;
    updateEdges(word, delta);
}

void sPad::Pad::convertDirectInput(uint32_t delta) {
    const Map& m = JoyPadMapping;
    const uint8_t* code = m.mCode;
    uint32_t word = 0;
    // Buttons, and hats for the direction entries.
    for (const ButtonEntry& e : kFaceEntries) {
        if (m.isPressed(code[e.mEntry])) word |= e.mBit;
    }
    for (const ButtonEntry& e : kCrossEntries) {
        if (m.isPressed(code[e.mEntry])) word |= e.mBit;
    }
    static constexpr ButtonEntry kHatEntries[] = {
        {M::Rup, BUTTON_TRIANGLE, DIR_UP}, {M::Rright, BUTTON_CIRCLE, DIR_RIGHT},
        {M::Rdown, BUTTON_CROSS, DIR_DOWN}, {M::Rleft, BUTTON_SQUARE, DIR_LEFT},
    };
    for (const ButtonEntry& e : kHatEntries) {
        if (m.isHatInDirection(code[e.mEntry], e.mDir)) word |= e.mBit;
    }
    for (const ButtonEntry& e : kCrossEntries) {
        if (m.isHatInDirection(code[e.mEntry], e.mDir)) word |= e.mBit;
    }
    // Triggers.
    if (m.TriggerType == 0) {
        const bool l = m.isPressed(code[M::L2]);
        const bool r = m.isPressed(code[M::R2]);
        Lz = l ? 255 : 0;
        Rz = r ? 255 : 0;
        if (l) word |= BUTTON_L2;
        if (r) word |= BUTTON_R2;
    } else {
        Lz = static_cast<uint8_t>((m.readAxis(code[M::L2], DIR_UP) + 32768) * 255 / 65535);
        Rz = static_cast<uint8_t>((m.readAxis(code[M::R2], DIR_UP) + 32768) * 255 / 65535);
    }
    // Sticks, up and right positive.
    Lx = m.readAxis(code[M::AnalogLx], DIR_RIGHT);
    const int32_t rawLy = m.readAxis(code[M::AnalogLy], DIR_DOWN);
    Ly = -rawLy;
    Rx = m.readAxis(code[M::AnalogRx], DIR_RIGHT);
    const int32_t rawRy = m.readAxis(code[M::AnalogRy], DIR_DOWN);
    Ry = -rawRy;
    if (Lz > Trigger_free) word |= BUTTON_L2;
    if (Rz > Trigger_free) word |= BUTTON_R2;
    // Entries that read an axis or a hat count past a threshold.
    for (const ButtonEntry& e : kFaceEntries) {
        if (m.readAxis(code[e.mEntry], e.mDir) > Press_free) word |= e.mBit;
    }
    for (const ButtonEntry& e : kCrossEntries) {
        if (m.readAxis(code[e.mEntry], e.mDir) > Analog_cross_free) word |= e.mBit;
    }
    if (Lx > Analog_free) word |= BUTTON_LSTICK_RIGHT;
    if (Lx < -Analog_free) word |= BUTTON_LSTICK_LEFT;
    if (rawLy < -Analog_free) word |= BUTTON_LSTICK_UP;
    if (rawLy > Analog_free) word |= BUTTON_LSTICK_DOWN;
    if (Rx > Analog_free) word |= BUTTON_RSTICK_RIGHT;
    if (Rx < -Analog_free) word |= BUTTON_RSTICK_LEFT;
    if (rawRy < -Analog_free) word |= BUTTON_RSTICK_UP;
    if (rawRy > Analog_free) word |= BUTTON_RSTICK_DOWN;
    for (uint32_t i = 0; i < 7; ++i) {
        if (m.isPressed(code[M::PAD_20 + i])) word |= BUTTON_EXTRA << i;
    }
    updateEdges(word, delta);
}

void sPad::Pad::updateEdges(uint32_t word, uint32_t delta) {
    const uint32_t previous = On;
    Old = previous;
    On = word;
    Chg = word ^ previous;
    Trg = Chg & word;
    Rel = Chg & ~word;
    Rep = 0;
    updateRepeat(delta);
}

void sPad::Pad::updateRepeat(uint32_t delta) {
    for (uint32_t i = 0; i < 24; ++i) {
        if (On & (1u << i)) {
            const uint32_t sum = mRepeatCount[i] + delta;
            if (sum >= RepeatStartTime) {
                mRepeatCount[i] = mRepeatNext;
                Rep |= 1u << i;
            } else {
                mRepeatCount[i] = static_cast<uint16_t>(std::min<uint32_t>(sum, 65535));
            }
        } else {
            mRepeatCount[i] = 0;
        }
    }
    Rep |= Trg;
}

void sPad::Pad::startVibration(VibChannel* set, uint16_t start, uint16_t end, uint16_t time) {
    if (time == 0) return;
    // At least one millisecond, so that no base rate divides by zero.
    const int32_t duration = std::max(1, static_cast<int32_t>(time * 1000.0 / padBaseRate()));
    const int32_t slope = ((static_cast<int32_t>(end) << 8) - (static_cast<int32_t>(start) << 8)) / duration;
    VibChannel* channel = nullptr;
    for (uint32_t i = 0; i < VIB_CHANNEL_NUM && !channel; ++i) {
        if (!set[i].mActive) channel = &set[i];
    }
    if (!channel) {
        // All busy: replace the one that ends soonest, if it ends before the new ramp would.
        for (uint32_t i = 0; i < VIB_CHANNEL_NUM; ++i) {
            if (set[i].mRemain < duration && (!channel || set[i].mRemain < channel->mRemain)) channel = &set[i];
        }
        if (!channel) return;
    }
    channel->mActive = 1;
    channel->mRemain = duration;
    channel->mValue = static_cast<int32_t>(start) << 8;
    channel->mSlope = slope;
}

uint32_t sPad::Pad::mixVibration(VibChannel* set, uint32_t delta) {
    int32_t best = 0;
    for (uint32_t i = 0; i < VIB_CHANNEL_NUM; ++i) {
        VibChannel& c = set[i];
        if (!c.mActive) continue;
        c.mRemain -= static_cast<int32_t>(delta);
        if (c.mRemain <= 0) {
            c.mActive = 0;
            c.mRemain = 0;
        }
        c.mValue += c.mSlope * static_cast<int32_t>(delta);
        best = std::max(best, c.mValue);
    }
    // The frame in which a ramp ends carries it past its end value; the motor value
    // stays within its range.
    return static_cast<uint32_t>(std::clamp(best >> 8, 0, 65535));
}

void sPad::Pad::detectEvent(void* owner) {
    Pad* pad = static_cast<Pad*>(owner);
    if (sPad* s = sPad::getInstance()) s->detect(static_cast<uint32_t>(pad->Pad_no), INPUT_CONTROLLER | INPUT_JOYSTICK);
}
void sPad::Pad::vibLowEvent(void* owner) {
    Pad* pad = static_cast<Pad*>(owner);
    pad->startVibLow(pad->mVibStartValue, pad->mVibEndValue, pad->mVibTime);
    pad->mTriggerVibLow = false;
}
void sPad::Pad::vibHighEvent(void* owner) {
    Pad* pad = static_cast<Pad*>(owner);
    pad->startVibHigh(pad->mVibStartValue, pad->mVibEndValue, pad->mVibTime);
    pad->mTriggerVibHigh = false;
}
void sPad::Pad::vibStopEvent(void* owner) { static_cast<Pad*>(owner)->mVibStopRequest = 1; }
uint16_t sPad::Pad::getRepeatStartProperty(void* owner) { return static_cast<Pad*>(owner)->RepeatStartTime; }
void sPad::Pad::setRepeatStartProperty(void* owner, uint16_t value) {
    static_cast<Pad*>(owner)->setRepeatStartTime(value);
}
uint16_t sPad::Pad::getRepeatTimeProperty(void* owner) { return static_cast<Pad*>(owner)->getRepeatTime(); }
void sPad::Pad::setRepeatTimeProperty(void* owner, uint16_t value) { static_cast<Pad*>(owner)->setRepeatTime(value); }

void sPad::Pad::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addEvent("detect", this, &detectEvent);
    list->addField("Info", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("Be_flag", P::TYPE_U8, P::ATTR_NOSTORE, this, &Be_flag);
    list->addField("Rno", P::TYPE_U8, kInfo, this, &Rno);
    list->addField("Kind", P::TYPE_U8, kInfo, this, &Kind);
    list->addField("Pad_no", P::TYPE_S8, kInfo, this, &Pad_no);
    list->addField("Socket_no", P::TYPE_U32, kInfo, this, &Socket_no);
    list->addField("Ability", P::TYPE_U32, kInfo, this, &Ability);
    list->addField("Input_attr", P::TYPE_U32, kInfo, this, &Input_attr);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Free", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("Analog_free", P::TYPE_S16, 0, this, &Analog_free);
    list->addField("Analog_cross_free", P::TYPE_S16, 0, this, &Analog_cross_free);
    list->addField("Trigger_free", P::TYPE_U8, 0, this, &Trigger_free);
    list->addField("Press_free", P::TYPE_S8, 0, this, &Press_free);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("State", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("On", P::TYPE_U32, kInfo, this, &On);
    list->addField("Old", P::TYPE_U32, kInfo, this, &Old);
    list->addField("Trg", P::TYPE_U32, kInfo, this, &Trg);
    list->addField("Rel", P::TYPE_U32, kInfo, this, &Rel);
    list->addField("Chg", P::TYPE_U32, kInfo, this, &Chg);
    list->addField("Rep", P::TYPE_U32, kInfo, this, &Rep);
    list->addField("Rx", P::TYPE_S32, kInfo, this, &Rx);
    list->addField("Ry", P::TYPE_S32, kInfo, this, &Ry);
    list->addField("Rz/RT", P::TYPE_U8, kInfo, this, &Rz);
    list->addField("Lx", P::TYPE_S32, kInfo, this, &Lx);
    list->addField("Ly", P::TYPE_S32, kInfo, this, &Ly);
    list->addField("Lz/LT", P::TYPE_U8, kInfo, this, &Lz);
    list->addField("Raw dump", P::TYPE_U32, kInfo, this, &On);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Repeat", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addAccessor("RepeatStartTime", P::TYPE_U16, 0, this, &getRepeatStartProperty, &setRepeatStartProperty);
    list->addAccessor("RepeatTime", P::TYPE_U16, P::ATTR_NOSTORE, this, &getRepeatTimeProperty,
                     &setRepeatTimeProperty);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Vibration", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addEvent("VibLow", this, &vibLowEvent);
    list->addEvent("VibHigh", this, &vibHighEvent);
    list->addEvent("VibStop", this, &vibStopEvent);
    list->addField("mVibTime", P::TYPE_U16, 0, this, &mVibTime);
    list->addField("mVibStartValue", P::TYPE_U16, 0, this, &mVibStartValue);
    list->addField("mVibEndValue", P::TYPE_U16, 0, this, &mVibEndValue);
    list->addField("mTriggerVibLow", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mTriggerVibLow);
    list->addField("mTriggerVibHigh", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mTriggerVibHigh);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("JoyPadMapping", P::TYPE_CLASS, 0x100, this, &JoyPadMapping);
}

// --- system ---------------------------------------------------------------------------

sPad::sPad() {
    spInstance = this;
    // Controllers are always available here; the joystick layer may be refused.
    mXInput = true;
    for (uint32_t i = 0; i < PAD_NUM; ++i) mPad[i].Pad_no = static_cast<int8_t>(i);
    mDirectInput = ZrPlatformPad::init();
    for (uint32_t i = 0; i < PAD_NUM; ++i) detect(i, INPUT_CONTROLLER | INPUT_JOYSTICK);
    if (sApp* app = sApp::getInstance()) {
        for (uint32_t i = 0; i < Map::MAP_ITEM_NUM; ++i) {
            ZrProperty e;
            e.mName = kItemNames[i];
            e.mType = P::TYPE_U32;
            e.mAttr = P::ATTR_ARRAY | P::ATTR_ACCESSOR;
            e.mpOwner = this;
            e.mpGetter = P::fn(&getMapItem);
            e.mpSetter = P::fn(&setMapItem);
            e.mIndex = i;
            (void)app->addChoiceItem(sApp::CATEGORY_JOYPAD, e, kItemValues, nullptr, nullptr);
        }
    }
}

uint32_t sPad::getMapItem(void* owner, uint32_t index) {
    return index < Map::ENTRY_NUM ? static_cast<sPad*>(owner)->mPad[0].JoyPadMapping.mCode[index] : 0;
}

void sPad::setMapItem(void* owner, uint32_t value, uint32_t index) {
    if (index < Map::ENTRY_NUM) static_cast<sPad*>(owner)->mPad[0].JoyPadMapping.mCode[index] = static_cast<uint8_t>(value);
}

sPad::~sPad() {
    if (mXInput) {
        for (Pad& pad : mPad) {
            if (pad.Kind == KIND_GAMEPAD) (void)stopVibXbox360Pad(pad);
        }
    }
    for (ZrPlatformPad::Joystick*& d : mpDevice) {
        ZrPlatformPad::closeJoystick(d);
        d = nullptr;
    }
    spInstance = nullptr;
    for (uint32_t i = PAD_NUM; i-- > 0;) resetPad(i);
    if (mDirectInput) ZrPlatformPad::shutdown();
}

uint64_t sPad::getClock() {
    const sMain* m = sMain::getInstance();
    return m ? m->mTimer : 0;
}

void sPad::enableXInput(bool on) {
    if (mXInput) ZrPlatformPad::enableControllers(on);
}

void sPad::stopAllVibration() {
    for (Pad& pad : mPad) pad.mVibStopRequest = 1;
}

void sPad::move() {
    if (mConfigChanged) mConfigChanged = false;
    ZrPlatformPad::update();
    const uint64_t now = getClock();
    if (mLastTime == 0) mLastTime = now;
    mDeltaTime = static_cast<uint32_t>(now - mLastTime);
    mLastTime = now;
    for (uint32_t i = 0; i < PAD_NUM; ++i) {
        Pad& pad = mPad[i];
        if (!pad.Be_flag || !update(i)) continue;
        if (pad.mTriggerVibHigh) {
            pad.startVibHigh(pad.mVibStartValue, pad.mVibEndValue, pad.mVibTime);
            pad.mTriggerVibHigh = false;
        }
        if (pad.mTriggerVibLow) {
            pad.startVibLow(pad.mVibStartValue, pad.mVibEndValue, pad.mVibTime);
            pad.mTriggerVibLow = false;
        }
        moveVib(i);
    }
}

bool sPad::update(uint32_t padNo) {
    Pad& pad = mPad[padNo];
    if (pad.Kind == KIND_NONE) {
        // Only the lowest unbound slot looks for a device.
        for (uint32_t i = 0; i < padNo; ++i) {
            if (mPad[i].Kind == KIND_NONE) return false;
        }
        detect(static_cast<uint32_t>(pad.Pad_no), pad.Input_attr);
        return true;
    }
    if (pad.Kind == KIND_JOYSTICK) {
        ZrPlatformPad::Joystick* device = pad.Socket_no < PAD_NUM ? mpDevice[pad.Socket_no] : nullptr;
        if (!device) {
            pad.Rno = 0;
            pad.Kind = KIND_NONE;
            return false;
        }
        if (!ZrPlatformPad::poll(device)) {
            int32_t r;
            do {
                r = ZrPlatformPad::acquire(device);
            } while (r == ZrPlatformPad::ACQUIRE_LOST);
            if (r == ZrPlatformPad::ACQUIRE_NOEFFECT || r == ZrPlatformPad::ACQUIRE_UNPLUGGED) resetPad(padNo);
            return false;
        }
        if (!ZrPlatformPad::getJoyState(device, &pad.JoyPadMapping.mState)) return false;
        if (mActive) {
            pad.convertDirectInput(mDeltaTime);
        } else {
            pad.clearState();
        }
        return true;
    }
    ZrPlatformPad::ControllerState state;
    if (!ZrPlatformPad::getControllerState(pad.Socket_no, &state)) {
        resetPad(padNo);
        return false;
    }
    if (mActive) {
        pad.convertXInput(state, mDeltaTime);
    } else {
        pad.clearState();
    }
    return true;
}

bool sPad::detect(uint32_t padNo, uint32_t inputAttr) {
    if (padNo >= PAD_NUM) return false;
    const int32_t now = static_cast<int32_t>(getClock() & 0x7fffffff);
    if (now - mDetectTime[padNo] < 1000) return false;
    mDetectTime[padNo] = now;

    Pad& pad = mPad[padNo];
    if (pad.Kind != KIND_NONE) resetPad(padNo);
    const int8_t oldPadNo = pad.Pad_no;
    const uint32_t oldSocket = pad.Socket_no;
    pad.Pad_no = static_cast<int8_t>(padNo);

    // The first controller no bound pad holds.
    uint32_t user = ZrPlatformPad::USER_MAX;
    for (uint32_t u = 0; u < ZrPlatformPad::USER_MAX && user == ZrPlatformPad::USER_MAX; ++u) {
        bool held = false;
        for (const Pad& other : mPad) {
            held = held || (other.Be_flag == 1 && other.Socket_no == u && other.Kind >= KIND_GAMEPAD);
        }
        ZrPlatformPad::ControllerState state;
        if (!held && ZrPlatformPad::getControllerState(u, &state)) user = u;
    }
    pad.Socket_no = user;

    if ((inputAttr & INPUT_CONTROLLER) && getXInputCapabilities(pad)) {
        pad.Rno = 1;
    } else if (inputAttr & INPUT_JOYSTICK) {
        uint32_t slot = PAD_NUM;
        for (uint32_t u = 0; u < PAD_NUM && slot == PAD_NUM; ++u) {
            bool held = false;
            for (const Pad& other : mPad) {
                held = held || (other.Be_flag == 1 && other.Kind == KIND_JOYSTICK && other.Socket_no == u);
            }
            if (!held) slot = u;
        }
        pad.Socket_no = slot;
        if (createDirectInputPad(pad)) {
            pad.Rno = 1;
        } else {
            pad.Kind = KIND_NONE;
            pad.Rno = 0;
            inputAttr &= ~INPUT_JOYSTICK;
        }
    }
    pad.Input_attr = inputAttr;

    if (pad.Kind != KIND_NONE) {
        pad.Be_flag = 1;
        pad.Pad_no = static_cast<int8_t>(padNo);
        pad.clearState();
        pad.RepeatStartTime = static_cast<uint16_t>(mSysRepeadStDefault);
        pad.mRepeatNext =
            static_cast<uint16_t>(mSysRepeadStDefault - std::min(mSysRepeadStDefault, mSysRepeadNxDefault));
        std::fill(std::begin(pad.mRepeatCount), std::end(pad.mRepeatCount), uint16_t{0});
        pad.clearVibration();
        return true;
    }
    pad.Socket_no = oldSocket;
    pad.Pad_no = oldPadNo;
    pad.Be_flag = (inputAttr & (INPUT_CONTROLLER | INPUT_JOYSTICK)) != 0;
    return false;
}

bool sPad::getXInputCapabilities(Pad& pad) {
    if (!mXInput) return false;
    ZrPlatformPad::ControllerCaps caps;
    if (pad.Socket_no >= ZrPlatformPad::USER_MAX || !ZrPlatformPad::getControllerCaps(pad.Socket_no, &caps)) return false;
    static constexpr uint8_t kSubTypes[] = {1, 3, 4, 2, 5, 6, 8, 0};
    const uint8_t* at = std::find(std::begin(kSubTypes), std::end(kSubTypes), caps.mSubType);
    if (at == std::end(kSubTypes)) return false;
    pad.Ability = (caps.mSubType == ZrPlatformPad::SUBTYPE_GAMEPAD ? 3u : 0u) |
                  ((caps.mFlags & ZrPlatformPad::CAPS_VOICE) ? 0x20u : 0u);
    pad.Kind = static_cast<uint8_t>(KIND_GAMEPAD + (at - std::begin(kSubTypes)));
    return true;
}

namespace {
struct EnumContext {
    sPad* mpSystem;
    sPad::Pad* mpPad;
};
} // namespace

bool sPad::enumJoystick(const ZrPlatformPad::JoyInstance& instance, void* context) {
    const EnumContext* c = static_cast<const EnumContext*>(context);
    sPad* self = c->mpSystem;
    Pad& pad = *c->mpPad;
    // Controllers are read as controllers only.
    if (self->mXInput && ZrPlatformPad::isControllerProduct(instance.mProductGuid)) return true;
    for (ZrPlatformPad::Joystick* d : self->mpDevice) {
        uint8_t guid[16];
        if (!d) continue;
        ZrPlatformPad::getInstanceGuid(d, guid);
        if (std::memcmp(guid, instance.mInstanceGuid, 16) == 0) return true;
    }
    if (pad.Kind != KIND_NONE || self->mpDevice[pad.Socket_no]) return true;
    ZrPlatformPad::Joystick* d = ZrPlatformPad::openJoystick(instance.mInstanceGuid);
    if (!d) return true;
    self->mpDevice[pad.Socket_no] = d;
    pad.Kind = KIND_JOYSTICK;
    pad.Rno = 0;
    return true;
}

bool sPad::createDirectInputPad(Pad& pad) {
    // Four joysticks at most: without a free device slot there is nothing to bind.
    if (!mDirectInput || pad.Socket_no >= PAD_NUM) return false;
    EnumContext context{this, &pad};
    if (!ZrPlatformPad::enumJoysticks(true, &enumJoystick, &context)) return false;
    if (pad.Kind != KIND_JOYSTICK && !ZrPlatformPad::enumJoysticks(false, &enumJoystick, &context)) return false;
    if (pad.Kind != KIND_JOYSTICK || pad.Rno != 0) return false;
    ZrPlatformPad::Joystick*& device = mpDevice[pad.Socket_no];
    if (!device) return false;
    if (!ZrPlatformPad::setAxisRange(device, -32767, 32767)) {
        // The device is not kept for a pad that will not use it.
        ZrPlatformPad::closeJoystick(device);
        device = nullptr;
        return false;
    }
    const char* name = ZrPlatformPad::getProductName(device);
    if (sApp* app = sApp::getInstance()) app->setCategoryText(sApp::CATEGORY_JOYPAD, name);
    const ZrString stored = gZrRegistry.getString("JOYPAD", "ProductName", "");
    if (std::strcmp(stored.getText(), name) != 0) {
        gZrRegistry.setString("JOYPAD", "ProductName", name);
        mConfigChanged = true;
    }
    return true;
}

bool sPad::stopVibXbox360Pad(Pad& pad) {
    ZrPlatformPad::ControllerState state;
    if (!ZrPlatformPad::getControllerState(pad.Socket_no, &state)) return false;
    const int32_t r = ZrPlatformPad::setControllerMotors(pad.Socket_no, 0, 0);
    if (r != ZrPlatformPad::MOTOR_OK && r != ZrPlatformPad::MOTOR_BUSY) {
        ZrLog::print("[sPad:Pad:stopVibXbox360Pad] XInputSetState() failed.\n");
        return false;
    }
    return true;
}

void sPad::resetPad(uint32_t padNo) {
    if (padNo >= PAD_NUM) return;
    Pad& pad = mPad[padNo];
    if (pad.Kind == KIND_GAMEPAD) {
        (void)stopVibXbox360Pad(pad);
    } else if (pad.Kind == KIND_JOYSTICK && pad.Socket_no < PAD_NUM) {
        ZrPlatformPad::closeJoystick(mpDevice[pad.Socket_no]);
        mpDevice[pad.Socket_no] = nullptr;
    }
    pad.mVibStopRequest = 0;
    pad.Rno = 0;
    pad.Kind = KIND_NONE;
    pad.clearState();
    pad.clearVibration();
}

void sPad::moveVib(uint32_t padNo) {
    Pad& pad = mPad[padNo];
    if (!mXInput || pad.Kind != KIND_GAMEPAD) return;
    if (pad.mVibStopRequest == 1) {
        pad.clearVibration();
        (void)stopVibXbox360Pad(pad);
        pad.mVibStopRequest = 0;
        return;
    }
    pad.mVibStopRequest = 0;
    if (pad.mVibWait != 0) {
        --pad.mVibWait;
        return;
    }
    if (pad.Input_attr & INPUT_VIBRATION_OFF) return;

    uint32_t left = Pad::mixVibration(pad.mVibChannelHigh, mDeltaTime);
    uint32_t right = Pad::mixVibration(pad.mVibChannelLow, mDeltaTime);
    if (const sVibration* v = sVibration::getInstance()) {
        const sVibration::PadOutput& out = v->getPadOutput(padNo);
        if (v->mPadVibrationEnable && out.mActive) {
            left = std::max(left, static_cast<uint32_t>(out.mLeft * 65535.0f));
            right = std::max(right, static_cast<uint32_t>(out.mRight * 65535.0f));
        }
    }

    bool send = false;
    if (pad.mVibActive == 0 && left == 0 && right == 0) {
        // A still pad is told so again every 121 idle frames.
        if (++pad.mVibIdleCount > 120) send = true;
    } else if (left != 0 || right != 0) {
        pad.mVibActive = 1;
        send = true;
    } else {
        pad.mVibActive = 0;
        send = true;
    }
    if (pad.mVibResend) {
        pad.mVibResend = 0;
        send = true;
    }
    if (!send) return;
    pad.mVibLeft = left;
    pad.mVibRight = right;
    const int32_t r = ZrPlatformPad::setControllerMotors(pad.Socket_no, static_cast<uint16_t>(left),
                                                         static_cast<uint16_t>(right));
    if (r != ZrPlatformPad::MOTOR_OK) {
        ZrLog::print("[sPad:moveVib] XInputSetState failed. (LMS=%d / RMS=%d)\n", static_cast<int32_t>(left),
                     static_cast<int32_t>(right));
        pad.mVibResend = 1;
        pad.mVibWait = 2;
    }
    pad.mVibIdleCount = 0;
}

void sPad::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("mXInput", P::TYPE_BOOL, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &mXInput);
    list->addField("mDecideButton", P::TYPE_U32, 0, this, &mDecideButton);
    list->addField("mCancelButton", P::TYPE_U32, 0, this, &mCancelButton);
    list->addField("mSysRepeadStDefault", P::TYPE_U32, 0, this, &mSysRepeadStDefault);
    list->addField("mSysRepeadNxDefault", P::TYPE_U32, 0, this, &mSysRepeadNxDefault);
    list->addField("mPad", P::TYPE_CLASS, P::ATTR_ARRAY | 0x100, this, &mPad[0], PAD_NUM);
    list->addField("mActive", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mActive);
}
