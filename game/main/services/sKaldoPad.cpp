#include "game/main/services/sKaldoPad.h"

#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/services/nKaldoServiceState.h"

#include <cmath>
#include <cstdlib>

ZR_DTI_DEFINE(sKaldoPad, sPad, 0)
ZR_DTI_DEFINE(sKaldoPad::cPadInfo, ZrObject, 0)

sKaldoPad* sKaldoPad::spKaldoInstance = nullptr;

namespace {

using P = ZrProperty;
namespace nState = nKaldoServiceState;

// The main system's frame rate, the base of frame-to-millisecond conversions.
float kaldoPadFrameRate() {
    const sMain* m = sMain::getInstance();
    return m && m->mFps > 0 ? m->mFps : 60.0f;
}

bool kaldoPadConnected(const sPad::Pad& pad) { return pad.Be_flag != 0 && pad.Kind != 0; }

// A ratio 0..1 as a 16-bit motor level (truncated to 16 bits as the engine takes it).
int32_t kaldoPadLevel(float ratio) { return static_cast<uint16_t>(static_cast<int32_t>(ratio * 65535.0f)); }

// Each pressure that follows a button bit of `on`.
struct KaldoPadPressBit {
    float sKaldoPad::cPadInfo::Press::*mField;
    uint32_t mBit;
};
constexpr KaldoPadPressBit kKaldoPadPressBits[] = {
    {&sKaldoPad::cPadInfo::Press::Lup, sKaldoPad::BTN_LUP},       {&sKaldoPad::cPadInfo::Press::Lright, sKaldoPad::BTN_LRIGHT},
    {&sKaldoPad::cPadInfo::Press::Ldown, sKaldoPad::BTN_LDOWN},   {&sKaldoPad::cPadInfo::Press::Lleft, sKaldoPad::BTN_LLEFT},
    {&sKaldoPad::cPadInfo::Press::Rup, sKaldoPad::BTN_RUP},       {&sKaldoPad::cPadInfo::Press::Rright, sKaldoPad::BTN_RRIGHT},
    {&sKaldoPad::cPadInfo::Press::Rdown, sKaldoPad::BTN_RDOWN},   {&sKaldoPad::cPadInfo::Press::Rleft, sKaldoPad::BTN_RLEFT},
    {&sKaldoPad::cPadInfo::Press::L1, sKaldoPad::BTN_L1},         {&sKaldoPad::cPadInfo::Press::R1, sKaldoPad::BTN_R1},
    {&sKaldoPad::cPadInfo::Press::Select, sKaldoPad::BTN_SELECT}, {&sKaldoPad::cPadInfo::Press::L3, sKaldoPad::BTN_L3},
    {&sKaldoPad::cPadInfo::Press::R3, sKaldoPad::BTN_R3},
};

} // namespace

// --- pad view -------------------------------------------------------------------------

void sKaldoPad::cPadInfo::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mIsEnable", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mIsEnable);
    list->addField("mIsVibEnable", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mIsVibEnable);
    list->addField("mDecideBtn", P::TYPE_U32, P::ATTR_NOSTORE, this, &mDecideBtn);
    list->addField("mCancelBtn", P::TYPE_U32, P::ATTR_NOSTORE, this, &mCancelBtn);
    list->addField("mBtn.on", P::TYPE_U32, P::ATTR_NOSTORE, this, &mBtn.on);
    list->addField("mBtn.trg", P::TYPE_U32, P::ATTR_NOSTORE, this, &mBtn.trg);
    list->addField("mBtn.rel", P::TYPE_U32, P::ATTR_NOSTORE, this, &mBtn.rel);
    list->addField("mBtn.rep", P::TYPE_U32, P::ATTR_NOSTORE, this, &mBtn.rep);
    list->addField("mAnlg[LEFT].x", P::TYPE_F32, P::ATTR_NOSTORE, this, &mAnlg[LEFT].x);
    list->addField("mAnlg[LEFT].y", P::TYPE_F32, P::ATTR_NOSTORE, this, &mAnlg[LEFT].y);
    list->addField("mAnlg[RIGHT].x", P::TYPE_F32, P::ATTR_NOSTORE, this, &mAnlg[RIGHT].x);
    list->addField("mAnlg[RIGHT].y", P::TYPE_F32, P::ATTR_NOSTORE, this, &mAnlg[RIGHT].y);
    const struct {
        const char* mName;
        float* mpValue;
    } floats[] = {
        {"mPress.Lup", &mPress.Lup},       {"mPress.Lright", &mPress.Lright}, {"mPress.Ldown", &mPress.Ldown},
        {"mPress.Lleft", &mPress.Lleft},   {"mPress.Rup", &mPress.Rup},       {"mPress.Rright", &mPress.Rright},
        {"mPress.Rdown", &mPress.Rdown},   {"mPress.Rleft", &mPress.Rleft},   {"mPress.L1", &mPress.L1},
        {"mPress.L2", &mPress.L2},         {"mPress.R1", &mPress.R1},         {"mPress.R2", &mPress.R2},
        {"mPress.Select", &mPress.Select}, {"mPress.L3", &mPress.L3},         {"mPress.R3", &mPress.R3},
        {"mSensor.x", &mSensor.x},         {"mSensor.y", &mSensor.y},         {"mSensor.z", &mSensor.z},
        {"mSensor.g", &mSensor.g},
    };
    for (const auto& f : floats) list->addField(f.mName, P::TYPE_F32, P::ATTR_NOSTORE, this, f.mpValue);

    list->addField("Vibration", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mVibStartValL", P::TYPE_F32, P::ATTR_NOSTORE, this, &mVibStartValL);
    list->addField("mVibEndValL", P::TYPE_F32, P::ATTR_NOSTORE, this, &mVibEndValL);
    list->addField("mVibStartValH", P::TYPE_F32, P::ATTR_NOSTORE, this, &mVibStartValH);
    list->addField("mVibEndValH", P::TYPE_F32, P::ATTR_NOSTORE, this, &mVibEndValH);
    list->addField("mVibTime", P::TYPE_F32, P::ATTR_NOSTORE, this, &mVibTime);
    list->addEvent("VibLow", this, &onVibLow);
    list->addEvent("VibHigh", this, &onVibHigh);
    list->addEvent("VibLH", this, &onVibLH);
    list->addEvent("VibStop", this, &onVibStop);
    list->addEvent("VibPause", this, &onVibPause);
    list->addEvent("VibRestart", this, &onVibRestart);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Vibration Int", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mVibStartValLI", P::TYPE_U32, P::ATTR_NOSTORE, this, &mVibStartValLI);
    list->addField("mVibEndValLI", P::TYPE_U32, P::ATTR_NOSTORE, this, &mVibEndValLI);
    list->addField("mVibStartValHI", P::TYPE_U32, P::ATTR_NOSTORE, this, &mVibStartValHI);
    list->addField("mVibEndValHI", P::TYPE_U32, P::ATTR_NOSTORE, this, &mVibEndValHI);
    list->addField("mVibTime", P::TYPE_F32, P::ATTR_NOSTORE, this, &mVibTime);
    list->addEvent("VibLow", this, &onVibLowInt);
    list->addEvent("VibHigh", this, &onVibHighInt);
    list->addEvent("VibLH", this, &onVibLHInt);
    list->addEvent("VibStop", this, &onVibStop);
    list->addEvent("VibPause", this, &onVibPause);
    list->addEvent("VibRestart", this, &onVibRestart);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void sKaldoPad::cPadInfo::onVibLow(void* owner) {
    auto* p = static_cast<cPadInfo*>(owner);
    p->vibLow(p->mVibStartValL, p->mVibEndValL, p->mVibTime);
}
void sKaldoPad::cPadInfo::onVibHigh(void* owner) {
    auto* p = static_cast<cPadInfo*>(owner);
    p->vibHigh(p->mVibStartValH, p->mVibEndValH, p->mVibTime);
}
void sKaldoPad::cPadInfo::onVibLH(void* owner) {
    onVibLow(owner);
    onVibHigh(owner);
}
void sKaldoPad::cPadInfo::onVibStop(void* owner) { static_cast<cPadInfo*>(owner)->vibStop(); }
void sKaldoPad::cPadInfo::onVibPause(void* owner) { static_cast<cPadInfo*>(owner)->vibPause(); }
void sKaldoPad::cPadInfo::onVibRestart(void* owner) { static_cast<cPadInfo*>(owner)->vibRestart(); }
void sKaldoPad::cPadInfo::onVibLowInt(void* owner) {
    auto* p = static_cast<cPadInfo*>(owner);
    p->vibLowInt(p->mVibStartValLI, p->mVibEndValLI, p->mVibTime);
}
void sKaldoPad::cPadInfo::onVibHighInt(void* owner) {
    auto* p = static_cast<cPadInfo*>(owner);
    p->vibHighInt(p->mVibStartValHI, p->mVibEndValHI, p->mVibTime);
}
void sKaldoPad::cPadInfo::onVibLHInt(void* owner) {
    onVibLowInt(owner);
    onVibHighInt(owner);
}

void sKaldoPad::cPadInfo::update() {
    if (!mpPad) return;
    sPad::Pad& pad = *mpPad;
    if (!mIsEnable) {
        // The game's repeat: first pulse 240 ms after the press, then every 50 ms.
        pad.setRepeatStartTime(240);
        pad.setRepeatTime(50);
        for (uint16_t& c : pad.mRepeatCount) c = 0;
        freeVibRecords();
    }
    mIsEnable = true;
    mbMerged = false;
    mBtn.on = pad.On;
    mBtn.trg = pad.Trg;
    mBtn.rel = pad.Rel;
    mBtn.rep = pad.Rep;
    mAnlg[LEFT].x = static_cast<float>(pad.Lx) * 3.0518509e-05f;
    mAnlg[LEFT].y = static_cast<float>(pad.Ly) * 3.0518509e-05f;
    mAnlg[RIGHT].x = static_cast<float>(pad.Rx) * 3.0518509e-05f;
    mAnlg[RIGHT].y = static_cast<float>(pad.Ry) * 3.0518509e-05f;
    mPress.L2 = static_cast<float>(pad.Lz) * 0.003921569f;
    mPress.R2 = static_cast<float>(pad.Rz) * 0.003921569f;
    for (const KaldoPadPressBit& b : kKaldoPadPressBits) mPress.*b.mField = (mBtn.on & b.mBit) ? 1.0f : 0.0f;
    mSensor = Sensor{};
    // The debug values stay in their ranges.
    for (float* v : {&mVibStartValL, &mVibEndValL, &mVibStartValH, &mVibEndValH}) *v = std::fmin(std::fmax(*v, 0.0f), 1.0f);
    for (uint32_t* v : {&mVibStartValLI, &mVibEndValLI, &mVibStartValHI, &mVibEndValHI}) *v &= 0xFF;
}

void sKaldoPad::cPadInfo::setButtons(uint32_t on, uint32_t trg, uint32_t rel, uint32_t rep) {
    if (!mIsEnable) freeVibRecords();
    mBtn = {on, trg, rel, rep};
    mIsEnable = true;
    mbMerged = true;
}

void sKaldoPad::cPadInfo::clear(bool keep) {
    mBtn = Buttons{};
    mAnlg[LEFT] = Analog{};
    mAnlg[RIGHT] = Analog{};
    mPress = Press{};
    mSensor = Sensor{};
    if (!keep) {
        mIsEnable = false;
        mbMerged = false;
    }
}

void sKaldoPad::cPadInfo::startRamp(int32_t motor, int32_t start, int32_t end, float frames) {
    if (!nKaldoServiceState::hasFocus() || nKaldoServiceState::isCtrlVibrationOff() || !mIsVibEnable) return;
    const auto time = static_cast<uint16_t>(static_cast<int32_t>(frames));
    if (mpPad) {
        if (motor == MOTOR_LOW) {
            mpPad->startVibLow(static_cast<uint16_t>(start), static_cast<uint16_t>(end), time);
        } else {
            mpPad->startVibHigh(static_cast<uint16_t>(start), static_cast<uint16_t>(end), time);
        }
    }
    addVibRecord(motor, start, end, time);
}

void sKaldoPad::cPadInfo::vibLow(float start, float end, float frames) {
    startRamp(MOTOR_LOW, kaldoPadLevel(start), kaldoPadLevel(end), frames);
}
void sKaldoPad::cPadInfo::vibHigh(float start, float end, float frames) {
    startRamp(MOTOR_HIGH, kaldoPadLevel(start), kaldoPadLevel(end), frames);
}
void sKaldoPad::cPadInfo::vibLowInt(uint32_t start, uint32_t end, float frames) {
    startRamp(MOTOR_LOW, static_cast<uint16_t>(start * 256), static_cast<uint16_t>(end * 256), frames);
}
void sKaldoPad::cPadInfo::vibHighInt(uint32_t start, uint32_t end, float frames) {
    startRamp(MOTOR_HIGH, static_cast<uint16_t>(start * 256), static_cast<uint16_t>(end * 256), frames);
}

void sKaldoPad::cPadInfo::vibStop() {
    freeVibRecords();
    if (mpPad) mpPad->mVibStopRequest = 1;
}

void sKaldoPad::cPadInfo::vibPause() {
    for (VibRecord& r : mVib) {
        if (r.mActive) r.mPaused = 1;
    }
    if (mpPad) mpPad->mVibStopRequest = 1;
}

void sKaldoPad::cPadInfo::vibRestart() {
    const float rate = kaldoPadFrameRate();
    for (VibRecord& r : mVib) {
        if (!r.mActive || !r.mPaused) continue;
        const auto frames = static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(r.mRemain) * rate * 0.001f));
        if (mpPad) {
            const auto from = static_cast<uint16_t>(r.mLevel), to = static_cast<uint16_t>(r.mEnd);
            if (r.mMotor == MOTOR_LOW) {
                mpPad->startVibLow(from, to, frames);
            } else if (r.mMotor == MOTOR_HIGH) {
                mpPad->startVibHigh(from, to, frames);
            }
        }
        r.mPaused = 0;
    }
}

void sKaldoPad::cPadInfo::setVibEnable(bool on) {
    mIsVibEnable = on;
    if (!on) vibStop();
}

bool sKaldoPad::cPadInfo::isVibEnable() const {
    return !nKaldoServiceState::isCtrlVibrationOff() && mIsVibEnable;
}

void sKaldoPad::cPadInfo::addVibRecord(int32_t motor, int32_t start, int32_t end, uint32_t frames) {
    for (VibRecord& r : mVib) {
        if (r.mActive) continue;
        const auto remain = static_cast<int32_t>(static_cast<float>(frames) * 1000.0f / kaldoPadFrameRate());
        r.mActive = 1;
        r.mPaused = 0;
        r.mMotor = motor;
        r.mRemain = remain;
        r.mLevel = start;
        r.mEnd = end;
        r.mStep = remain != 0 ? (end - start) / remain : 0;
        return;
    }
}

void sKaldoPad::cPadInfo::stepVib(uint32_t elapsed) {
    for (VibRecord& r : mVib) {
        if (!r.mActive || r.mPaused) continue;
        r.mRemain -= static_cast<int32_t>(elapsed);
        if (r.mRemain > 0) {
            r.mLevel += static_cast<int32_t>(elapsed) * r.mStep;
        } else {
            r = VibRecord{};
        }
    }
}

void sKaldoPad::cPadInfo::freeVibRecords() {
    for (VibRecord& r : mVib) r = VibRecord{};
}

// --- system ---------------------------------------------------------------------------

sKaldoPad::sKaldoPad() {
    spKaldoInstance = this;
    for (uint32_t i = 0; i < PAD_INFO_NUM; ++i) {
        cPadInfo& info = mPadInfo[i];
        info.mpPad = &mPad[i];
        info.mDecideBtn = mDecideButton;
        info.mCancelBtn = (mDecideButton & BTN_RRIGHT) ? BTN_RDOWN : BTN_RRIGHT;
        info.mIsEnable = false;
    }
    if (isWindowActive()) setVibrationOffBit(false);
}

sKaldoPad::~sKaldoPad() {
    if (spKaldoInstance == this) spKaldoInstance = nullptr;
}

void sKaldoPad::createProperty(ZrPropertyList* list) {
    sPad::createProperty(list);
    list->addField("mIsFixUserPadId", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mIsFixUserPadId);
    list->addField("mUserPadId", P::TYPE_S32, P::ATTR_NOSTORE, this, &mUserPadId);
    list->addField("mDebugPadId", P::TYPE_S32, P::ATTR_NOSTORE, this, &mDebugPadId);
    list->addField("mDeltaTime", P::TYPE_U32, P::ATTR_NOSTORE, this, &mDeltaTime);
    list->addField("mPadInfo", P::TYPE_CLASS, P::ATTR_ARRAY | P::ATTR_NOSTORE | 0x100, this, &mPadInfo[0], PAD_INFO_NUM);
}

bool sKaldoPad::isWindowActive() { return nKaldoServiceState::hasFocus(); }

bool sKaldoPad::isConnected(uint32_t index) const { return index < PAD_NUM && kaldoPadConnected(mPad[index]); }

void sKaldoPad::setVibrationOffBit(bool on) {
    for (Pad& pad : mPad) pad.Input_attr = on ? (pad.Input_attr | INPUT_VIBRATION_OFF) : (pad.Input_attr & ~INPUT_VIBRATION_OFF);
}

void sKaldoPad::move() {
    // 1. Timing over the main system's millisecond clock.
    const uint64_t now = getClock();
    if (mPrevTimer == 0) mPrevTimer = now;
    mDeltaTime = static_cast<uint32_t>(now - mPrevTimer);
    mPrevTimer = now;

    // 2. The focus rule: losing focus silences the motors at once.
    const bool focus = isWindowActive();
    if (!focus && mbLastFocus) {
        setVibrationOffBit(true);
        for (cPadInfo& info : mPadInfo) info.vibStop();
    } else if (focus && !mbLastFocus && nKaldoServiceState::isVibrationOption()) {
        setVibrationOffBit(false);
    }

    // 3. The engine pads.
    sPad::move();
    mbLastFocus = focus;

    if (!focus) {
        for (cPadInfo& info : mPadInfo) info.clear(true);
        return;
    }
    cPadInfo& user = mPadInfo[0];
    if (mIsFixUserPadId) {
        if (mUserPadId >= 0 && mUserPadId < static_cast<int32_t>(PAD_NUM) && isConnected(static_cast<uint32_t>(mUserPadId))) {
            user.mpPad = &mPad[mUserPadId];
            user.update();
            user.stepVib(mDeltaTime);
        } else {
            user.clear(false);
        }
        return;
    }
    // Unbound: every connected pad's buttons reach view 0; the sticks keep their values.
    uint32_t on = 0, trg = 0, rel = 0, rep = 0;
    for (const Pad& pad : mPad) {
        if (!kaldoPadConnected(pad)) continue;
        on |= pad.On;
        trg |= pad.Trg;
        rel |= pad.Rel;
        rep |= pad.Rep;
    }
    user.setButtons(on, trg, rel, rep);
}

void sKaldoPad::resetUserPad() {
    mIsFixUserPadId = false;
    mUserPadId = 0;
    mDebugPadId = 1;
}

int32_t sKaldoPad::getUserPadId() const {
    if (mIsFixUserPadId) return mUserPadId;
    for (uint32_t i = 0; i < PAD_NUM; ++i) {
        if (isConnected(i)) return static_cast<int32_t>(i);
    }
    return 0;
}

uint32_t sKaldoPad::getTrg(uint32_t index) const { return index < PAD_INFO_NUM ? mPadInfo[index].mBtn.trg : 0; }

void sKaldoPad::fixUserPad(int32_t index) {
    if (mIsFixUserPadId || index < 0 || index >= static_cast<int32_t>(PAD_NUM)) return;
    mUserPadId = index;
    mIsFixUserPadId = true;
    mPadInfo[0].mpPad = &mPad[index];
    mPadInfo[0].mIsEnable = false;
    int32_t debug = index != 1 ? 1 : 0;
    for (uint32_t i = 0; i < PAD_NUM; ++i) {
        if (static_cast<int32_t>(i) != index && isConnected(i)) {
            debug = static_cast<int32_t>(i);
            break;
        }
    }
    mDebugPadId = debug;
    mPadInfo[1].mpPad = &mPad[debug];
    mPadInfo[1].mIsEnable = false;
}

void sKaldoPad::fixUserPadByButton(uint32_t mask) {
    if (mIsFixUserPadId) return;
    for (uint32_t i = 0; i < PAD_NUM; ++i) {
        if (isConnected(i) && (mPad[i].Trg & mask)) {
            fixUserPad(static_cast<int32_t>(i));
            return;
        }
    }
}

void sKaldoPad::setVibEnable(bool on) {
    for (cPadInfo& info : mPadInfo) {
        info.mIsVibEnable = on;
        if (!on) info.vibStop();
    }
    if (!on) {
        setVibrationOffBit(true);
    } else if (isWindowActive()) {
        setVibrationOffBit(false);
    }
}

void sKaldoPad::getStick(uint32_t index, bool right, int16_t* x, int16_t* y, int16_t scale) const {
    if (index >= PAD_INFO_NUM) return;
    const cPadInfo::Analog& a = mPadInfo[index].mAnlg[right ? RIGHT : LEFT];
    if (std::fabs(a.x) < 0.24f && std::fabs(a.y) < 0.24f) {
        *x = 0;
        *y = 0;
        return;
    }
    *x = static_cast<int16_t>(a.x * static_cast<float>(scale));
    *y = static_cast<int16_t>(a.y * static_cast<float>(scale));
}

void sKaldoPad::getStickRatio(uint32_t index, bool right, float* x, float* y, float scaleX, float scaleY, float deadX,
                              float deadY) const {
    if (index >= PAD_INFO_NUM) return;
    const cPadInfo::Analog& a = mPadInfo[index].mAnlg[right ? RIGHT : LEFT];
    const auto axis = [](float value, float scale, float dead) {
        if (dead >= 1.0f) return 0.0f;
        // Inside the dead zone the axis counts as the dead zone itself, so it maps to 0.
        const float magnitude = std::fmax(std::fabs(value), dead);
        const float out = (magnitude - dead) * scale / (1.0f - dead);
        return value < 0 ? -out : out;
    };
    *x = axis(a.x, scaleX, deadX);
    *y = axis(a.y, scaleY, deadY);
}

void sKaldoPad::holdGame() {
    if (mbGameHold) return;
    mbGameHold = true;
    if (sUnit* units = sUnit::getInstance()) {
        for (uint32_t line = 0; line < HOLD_LINE_NUM && line < units->getLineNum(); ++line) {
            if (line == HOLD_SKIPPED_LINE) continue;
            sUnit::MoveLine& l = units->getLine(line);
            mHoldStore[line] = l.isPaused() ? 1 : 0;
            l.setAttr(sUnit::MoveLine::ATTR_PAUSE, true);
        }
    }
    nKaldoServiceState::Values& v = nKaldoServiceState::values();
    v.mHoldTimer = getClock();
    v.mHoldTimingFlag = true;
}

void sKaldoPad::releaseGame() {
    if (!mbGameHold) return;
    mbGameHold = false;
    if (sUnit* units = sUnit::getInstance()) {
        for (uint32_t line = 0; line < HOLD_LINE_NUM && line < units->getLineNum(); ++line) {
            if (line == HOLD_SKIPPED_LINE) continue;
            units->getLine(line).setAttr(sUnit::MoveLine::ATTR_PAUSE, mHoldStore[line] != 0);
        }
    }
}
