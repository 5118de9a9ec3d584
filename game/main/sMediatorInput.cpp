// The hub's pad vibration kinds, the benchmark frame-rate record, the mouse
// pointer request and the title screen's hidden input.

#include "game/main/sMediator.h"

#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sMouse.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/services/sKaldoPad.h"

#include <cstring>

ZR_DTI_DEFINE(sMediator::cBenchmarkFpsRecord, ZrObject, 0)
ZR_DTI_DEFINE(sMediator::cMousePointerCtrl, ZrObject, 0)

namespace {

// pad, motor 0 start/end, motor 1 start/end, frames
constexpr sMediator::VibrationKind kVibrationKinds[sMediator::VIBRATION_KIND_NUM] = {
    {0, 215, 215, 0, 0, 2},       {0, 215, 215, 32, 0, 4},     {0, 215, 215, 64, 0, 6},
    {0, 215, 215, 0, 0, 60},      {0, 215, 215, 32, 0, 4},     {0, 215, 215, 64, 0, 6},
    {0, 215, 215, 32, 0, 4},      {0, 215, 215, 64, 0, 6},     {0, 215, 215, 32, 0, 4},
    {0, 215, 215, 64, 0, 6},      {0, 215, 215, 0, 0, 2},      {0, 215, 215, 32, 0, 4},
    {0, 215, 215, 64, 0, 6},      {0, 215, 215, 0, 0, 65},     {0, 215, 215, 32, 0, 4},
    {0, 215, 215, 64, 0, 6},      {0, 215, 215, 32, 0, 4},     {0, 215, 215, 64, 0, 6},
    {0, 0, 0, 32, 64, 120},       {0, 215, 215, 128, 128, 20}, {0, 128, 0, 64, 0, 120},
    {0, 215, 215, 64, 0, 30},     {0, 215, 215, 64, 0, 20},    {0, 215, 215, 64, 0, 40},
    {0, 215, 215, 64, 0, 20},     {0, 215, 215, 64, 0, 30},    {0, 0, 128, 0, 128, 430},
    {0, 255, 255, 196, 64, 60},   {0, 128, 128, 196, 64, 10},  {0, 196, 196, 196, 64, 40},
    {0, 196, 196, 196, 128, 50},  {0, 255, 64, 255, 0, 120},   {0, 16, 16, 48, 48, 500},
    {0, 0, 64, 0, 48, 180},       {0, 215, 215, 0, 0, 2},      {0, 215, 215, 32, 0, 4},
    {0, 215, 215, 64, 0, 6},      {0, 215, 215, 0, 0, 65},     {0, 215, 215, 0, 0, 65},
    {0, 64, 215, 16, 64, 160},    {0, 64, 64, 64, 64, 60},     {0, 215, 215, 255, 0, 30},
    {0, 215, 215, 64, 0, 6},      {0, 215, 215, 32, 0, 4},     {0, 215, 215, 64, 0, 6},
    {0, 128, 255, 255, 128, 10},  {0, 215, 215, 64, 0, 6},     {0, 215, 215, 96, 0, 8},
    {0, 215, 215, 64, 0, 6},      {0, 215, 215, 96, 0, 8},     {0, 215, 215, 128, 0, 10},
    {0, 215, 215, 0, 0, 35},      {0, 215, 215, 0, 0, 190},    {0, 215, 215, 0, 0, 270},
    {0, 215, 215, 255, 0, 30},
};

sKaldoPad::cPadInfo* mediatorPadInfo(int32_t pad) {
    sKaldoPad* pads = sKaldoPad::getInstance();
    if (!pads || pad < 0 || static_cast<uint32_t>(pad) >= sKaldoPad::PAD_INFO_NUM) return nullptr;
    return &pads->mPadInfo[pad];
}

float mediatorDeltaTime() {
    const sMain* main = sMain::getInstance();
    return main ? main->mDeltaTime : 1.0f;
}

float mediatorBaseFps() {
    const sMain* main = sMain::getInstance();
    return main && main->mFps > 0.0f ? main->mFps : 60.0f;
}

/// Frames per second over `frames` rendered frames that took `time` nominal frames.
float mediatorFpsOver(float time, uint32_t frames) {
    return 1000.0f / ((1000.0f / mediatorBaseFps()) * time / static_cast<float>(frames));
}

// The hidden input. The keyboard word is typed in upper-case letters; the pad sequence is
// played holding L2 + R2: Up Right Down Left twice, then Triangle Circle Cross Square
// twice, then L1 + R1 together.
constexpr char kSecretWord[sMediator::SecretInput::KEY_NUM + 1] = "KALDOSPIRES";
constexpr uint32_t kSecretChord = 0x400 | 0x800; // L2 + R2
constexpr uint32_t kSecretStage0[4] = {sKaldoPad::BTN_LUP, sKaldoPad::BTN_LRIGHT, sKaldoPad::BTN_LDOWN,
                                       sKaldoPad::BTN_LLEFT};
constexpr uint32_t kSecretStage1[4] = {sKaldoPad::BTN_RUP, sKaldoPad::BTN_RRIGHT, sKaldoPad::BTN_RDOWN,
                                       sKaldoPad::BTN_RLEFT};
constexpr uint32_t kSecretFinal = sKaldoPad::BTN_L1 | sKaldoPad::BTN_R1;

void secretReset(sMediator::SecretInput& in) {
    in.mMatched = false;
    in.mStage = 0;
    in.mStep = 0;
    in.mMask = 0;
}

} // namespace

// --- vibration --------------------------------------------------------------------------

const sMediator::VibrationKind* sMediator::getVibrationKind(int32_t kind) {
    if (kind < 0 || static_cast<uint32_t>(kind) >= VIBRATION_KIND_NUM) return nullptr;
    return &kVibrationKinds[kind];
}

void sMediator::requestVibration(int32_t kind) {
    const VibrationKind* row = getVibrationKind(kind);
    if (!row) return;
    lock();
    if (sKaldoPad::cPadInfo* pad = mediatorPadInfo(row->mPad)) {
        pad->vibLowInt(static_cast<uint32_t>(row->mMotor0Start), static_cast<uint32_t>(row->mMotor0End),
                       row->mFrames);
        pad->vibHighInt(static_cast<uint32_t>(row->mMotor1Start), static_cast<uint32_t>(row->mMotor1End),
                        row->mFrames);
    }
    unlock();
}

void sMediator::stopVibration(int32_t pad) {
    lock();
    // A negative pad becomes a view past the last: nothing.
    if (sKaldoPad* pads = sKaldoPad::getInstance()) pads->vibStop(static_cast<uint32_t>(pad));
    unlock();
}

// --- benchmark record -------------------------------------------------------------------

void sMediator::cBenchmarkFpsRecord::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    static constexpr const char* kRunNames[RUN_NUM] = {"mFpsData[0]", "mFpsData[1]", "mFpsData[2]", "mFpsData[3]"};
    for (uint32_t i = 0; i < RUN_NUM; ++i) {
        list->addField(kRunNames[i], P::TYPE_F32, P::ATTR_ARRAY, this, mFpsData[i], SAMPLE_NUM);
    }
    list->addField("mAvgFpsData", P::TYPE_F32, P::ATTR_ARRAY, this, mAvgFpsData, RUN_NUM);
    list->addField("mCurrentData", P::TYPE_S32, 0, this, &mCurrentData);
    list->addField("mDataCtr", P::TYPE_U32, 0, this, &mDataCtr);
    list->addField("mFrameTime", P::TYPE_F32, 0, this, &mFrameTime);
    list->addField("mFrameCount", P::TYPE_U32, 0, this, &mFrameCount);
    list->addField("mAvgFrameTime", P::TYPE_F32, 0, this, &mAvgFrameTime);
    list->addField("mAvgFrameCount", P::TYPE_U32, 0, this, &mAvgFrameCount);
}

void sMediator::cBenchmarkFpsRecord::update() {
    if (mCurrentData < 0 || mCurrentData >= static_cast<int32_t>(RUN_NUM)) return;
    const float dt = mediatorDeltaTime();
    mAvgFrameCount += 1;
    mAvgFrameTime += dt;
    mAvgFpsData[mCurrentData] = mediatorFpsOver(mAvgFrameTime, mAvgFrameCount);
    mFrameTime += dt;
    mFrameCount += 1;
    if (mFrameTime < 60.0f) return;
    if (mDataCtr < SAMPLE_NUM) {
        mFpsData[mCurrentData][mDataCtr] = mediatorFpsOver(mFrameTime, mFrameCount);
        ++mDataCtr;
        mFrameTime = 0.0f;
        mFrameCount = 0;
    } else {
        mCurrentData = -1; // the run is full
    }
}

void sMediator::createBenchmarkRecord() {
    deleteBenchmarkRecord();
    // The samples keep whatever the memory held; a run fills them before they are read.
    mpBenchmarkFpsRecord = new cBenchmarkFpsRecord;
}

void sMediator::deleteBenchmarkRecord() {
    delete mpBenchmarkFpsRecord;
    mpBenchmarkFpsRecord = nullptr;
}

void sMediator::startBenchmarkRun(int32_t n) {
    cBenchmarkFpsRecord* r = mpBenchmarkFpsRecord;
    if (!r) return;
    r->mCurrentData = n;
    r->mDataCtr = 0;
    r->mFrameTime = 0.0f;
    r->mFrameCount = 0;
    r->mAvgFrameTime = 0.0f;
    r->mAvgFrameCount = 0;
}

const float* sMediator::getBenchmarkSamples(int32_t n) const {
    if (!mpBenchmarkFpsRecord || n < 0 || n >= static_cast<int32_t>(cBenchmarkFpsRecord::RUN_NUM)) return nullptr;
    return mpBenchmarkFpsRecord->mFpsData[n];
}

float sMediator::getBenchmarkAverage(int32_t n) const {
    if (!mpBenchmarkFpsRecord || n < 0 || n >= static_cast<int32_t>(cBenchmarkFpsRecord::RUN_NUM)) return 0.0f;
    return mpBenchmarkFpsRecord->mAvgFpsData[n];
}

// --- mouse pointer ----------------------------------------------------------------------

void sMediator::cMousePointerCtrl::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    list->addField("mIsDispOnReq", P::TYPE_BOOL, 0, this, &mIsDispOnReq);
    list->addField("mIsDispOnReqOld", P::TYPE_BOOL, 0, this, &mIsDispOnReqOld);
    list->addField("mNoMoveTimer", P::TYPE_F32, 0, this, &mNoMoveTimer);
}

void sMediator::cMousePointerCtrl::update() {
    if (sMouse* mouse = sMouse::getInstance()) {
        if (mouse->mMoveX == 0 && mouse->mMoveY == 0) {
            if (mNoMoveTimer < NO_MOVE_LIMIT) mNoMoveTimer += mediatorDeltaTime();
        } else {
            mNoMoveTimer = 0.0f;
        }
        if (mouse->mOutside == 0) mouse->mOutside = 1;
    }
    mIsDispOnReqOld = mIsDispOnReq;
    mIsDispOnReq = false;
}

// --- hidden input -----------------------------------------------------------------------

void sMediator::initSecretInput() {
    secretReset(mSecretInput);
    for (uint32_t i = 0; i < SecretInput::KEY_NUM; ++i) mSecretInput.mKeyCode[i] = kSecretWord[i];
}

bool sMediator::checkSecretInput() {
    SecretInput& in = mSecretInput;
    bool done = false;

    // The pad sequence, on the user's pad view.
    if (!in.mMatched) {
        const sKaldoPad::cPadInfo* pad = mediatorPadInfo(0);
        const uint32_t on = pad ? pad->mBtn.on : 0;
        const uint32_t trg = pad ? pad->mBtn.trg : 0;
        if ((on & kSecretChord) != kSecretChord) {
            secretReset(in);
        } else if (in.mStage == 0 || in.mStage == 1) {
            const uint32_t* order = in.mStage == 0 ? kSecretStage0 : kSecretStage1;
            const uint32_t want = order[static_cast<uint32_t>(in.mStep) % 4];
            if (trg & want) {
                in.mMask = want;
                if (++in.mStep == static_cast<int32_t>(SecretInput::PAD_STEP_NUM)) {
                    ++in.mStage;
                    in.mStep = 0;
                }
            } else if (!(on & in.mMask)) {
                // The step's button is not pressed and the last one is no longer held.
                secretReset(in);
            }
        } else if (in.mStage == 2) {
            if ((on & kSecretFinal) == kSecretFinal) {
                done = true;
                secretReset(in);
            } else if (trg & ~(kSecretChord | kSecretFinal) & 0xFFFFu) {
                secretReset(in);
            }
        }
    }

    // The keyboard word.
    if (const sKeyboard* keys = sKeyboard::getInstance()) {
        const int32_t stage = in.mStage;
        if (stage >= 0 && stage < static_cast<int32_t>(SecretInput::KEY_NUM) &&
            keys->isTrigger(static_cast<uint8_t>(in.mKeyCode[stage]))) {
            in.mMatched = true;
            if (++in.mStage == static_cast<int32_t>(SecretInput::KEY_NUM)) {
                done = true;
                in.mStage = 0;
            }
        } else {
            for (uint32_t vk = 0; vk <= 226; ++vk) {
                if (keys->isTrigger(static_cast<uint8_t>(vk))) {
                    secretReset(in);
                    break;
                }
            }
        }
    }
    return done;
}
