#include "engine/core/ZrWaveOscillator.h"

#include "engine/core/ZrMath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

float rampWave(const ZrWaveOscillator& o, float p, float, bool, bool end) {
    const float a = o.mAmplitude;
    return end ? -a : a - 2.0f * a * p;
}

float squareWave(const ZrWaveOscillator& o, float p, float, bool wrapped, bool end) {
    const float a = o.mAmplitude;
    if (end) return a;
    if (p > 0.5f) return -a;
    return wrapped ? a : o.mOffset;
}

float triangleWave(const ZrWaveOscillator& o, float p, float, bool, bool end) {
    const float a = o.mAmplitude;
    if (end) return a;
    return p < 0.5f ? a - 4.0f * a * p : 4.0f * a * (p - 0.5f) - a;
}

float sineWave(const ZrWaveOscillator& o, float p, float, bool, bool end) {
    if (end) return 0.0f;
    // Nearest table entry; the phase is brought into [0, 1) first so that the
    // index stays small whatever the sign or size of the phase.
    const float f = p - std::floor(p);
    const int32_t index = static_cast<int32_t>(f * float(ZrMath::SIN_TABLE_SIZE) + 0.5f) & ZrMath::SIN_TABLE_MASK;
    return o.mAmplitude * ZrMath::sinTable[index];
}

float randomLevel(float a) {
    // The level spreads over 0..32767 whatever the generator's own range.
    const int32_t r = std::rand() % 32768;
    return a * (2.0f * float(r) / 32767.0f - 1.0f);
}

float randomWave(const ZrWaveOscillator& o, float p, float previous, bool wrapped, bool end) {
    if (end || wrapped || (previous < 0.5f && p >= 0.5f)) return randomLevel(o.mAmplitude);
    return o.mOffset;
}

}  // namespace

ZrWaveOscillator::WaveRoutine ZrWaveOscillator::routineOf(int32_t wave) {
    static constexpr WaveRoutine kRoutines[WAVE_NUM] = {rampWave, squareWave, triangleWave, sineWave, randomWave};
    // An unknown kind (from a file) has no routine: its offset stays as it is.
    return wave >= 0 && wave < WAVE_NUM ? kRoutines[wave] : nullptr;
}

ZrWaveOscillator::ZrWaveOscillator() : mpWaveRoutine(routineOf(WAVE_SINE)) {}

ZrWaveOscillator::ZrWaveOscillator(int32_t wave, float defaultValue, float amplitude, float frequency)
    : ZrWaveOscillator() {
    mDefaultValue = defaultValue;
    mValue = defaultValue;
    mAmplitude = amplitude;
    mFrequency = frequency;
    if (wave != mWave) {
        // Start at the beginning of a period: a step by 0 from one full period wraps.
        mWave = wave;
        mpWaveRoutine = routineOf(wave);
        mTime = period();
        advance(0.0f);
    }
}

float ZrWaveOscillator::period() const {
    const float p = mTimeScale / mFrequency;
    return std::isfinite(p) ? p : 0.0f;
}

void ZrWaveOscillator::step(float dt) {
    // A one-shot that has run its period holds the end value until it is started again.
    if (mbTriggerMode && mbFinished) return;
    advance(dt);
}

void ZrWaveOscillator::setTriggerMode(bool on) {
    mbTriggerMode = on;
    if (!on) return;
    mValue = mDefaultValue;
    mTime = period();
    advance(0.0f);
    mbFinished = true;
}

void ZrWaveOscillator::advance(float dt) {
    const float previous = mTime / mTimeScale * mFrequency;
    mTime += dt;
    float phase = mTime / mTimeScale * mFrequency;
    // A zero time scale or a broken value from a file gives no phase: restart the period.
    if (!std::isfinite(phase)) {
        mTime = 0.0f;
        phase = 0.0f;
    }
    bool wrapped = false;
    if (phase >= 1.0f) {
        if (mbTriggerMode) {
            mbFinished = true;
            mTime = 0.0f;
            if (mpWaveRoutine) mOffset = mpWaveRoutine(*this, 1.0f, previous, true, true);
            mValue = mDefaultValue + mOffset;
            return;
        }
        // Whole periods are dropped, so that a long step (a stalled frame) still
        // lands inside the next period.
        phase -= std::floor(phase);
        mTime = mTimeScale * phase / mFrequency;
        wrapped = true;
    }
    if (mpWaveRoutine) mOffset = mpWaveRoutine(*this, phase, previous, wrapped, false);
    mValue = mDefaultValue + mOffset;
}

namespace {
template <class T>
void putWord(uint8_t* out, int word, T v) {
    static_assert(sizeof(T) == 4);
    std::memcpy(out + word * 4, &v, 4);
}
template <class T>
T getWord(const uint8_t* in, int word) {
    static_assert(sizeof(T) == 4);
    T v;
    std::memcpy(&v, in + word * 4, 4);
    return v;
}
}  // namespace

void ZrWaveOscillator::write(uint8_t out[FILE_SIZE]) const {
    putWord(out, 0, mWave);
    putWord(out, 1, mDefaultValue);
    putWord(out, 2, mValue);
    putWord(out, 3, mAmplitude);
    putWord(out, 4, mOffset);
    putWord(out, 5, mTimeScale);
    putWord(out, 6, mFrequency);
    putWord(out, 7, mTime);
    out[32] = mbEnable;
    out[33] = mbEnvMode;
    out[34] = mbTriggerMode;
    out[35] = mbFinished;
    putWord(out, 9, mEnvTime);
    putWord(out, 10, mReserved);
    putWord(out, 11, uint32_t(0));
}

void ZrWaveOscillator::read(const uint8_t in[FILE_SIZE]) {
    mWave = getWord<int32_t>(in, 0);
    mDefaultValue = getWord<float>(in, 1);
    mValue = getWord<float>(in, 2);
    mAmplitude = getWord<float>(in, 3);
    mOffset = getWord<float>(in, 4);
    mTimeScale = getWord<float>(in, 5);
    mFrequency = getWord<float>(in, 6);
    mTime = getWord<float>(in, 7);
    mbEnable = in[32] != 0;
    mbEnvMode = in[33] != 0;
    mbTriggerMode = in[34] != 0;
    mbFinished = in[35] != 0;
    mEnvTime = getWord<float>(in, 9);
    mReserved = getWord<float>(in, 10);
    mpWaveRoutine = routineOf(mWave);
}
