#pragma once
// The "oscillator" property value: a small periodic signal that effects and
// materials keep as a member and step once a frame.
//
// The value swings around a default level by up to the amplitude, with one of
// five wave forms; time is counted in frames of 1/60 second and the frequency
// in periods per second. In trigger mode the oscillator runs one period, then
// sets `mbFinished` and holds the wave's end value until the flag is cleared.
//
//   ZrWaveOscillator osc(ZrWaveOscillator::WAVE_TRIANGLE, 10.0f, 2.0f, 1.0f);
//   osc.step(deltaFrames);             // once a frame, in 60 Hz frames
//   float v = osc.mValue;
//
// Files hold it in 48 bytes (`FILE_SIZE`), written field by field by `write`;
// the last word stands for the wave routine, which is not stored but chosen
// again from the wave kind by `read`.

#include <cstddef>
#include <cstdint>

class ZrWaveOscillator {
public:
    enum Wave : int32_t {
        WAVE_RAMP = 0,    ///< from +amplitude down to -amplitude over each period
        WAVE_SQUARE = 1,  ///< +amplitude in the first half of a period, -amplitude in the second
        WAVE_TRIANGLE = 2,
        WAVE_SINE = 3,
        WAVE_RANDOM = 4,  ///< a new random level at the start and in the middle of each period
        WAVE_NUM = 5,
    };
    static constexpr size_t FILE_SIZE = 48;

    /// A sine of amplitude 1 and frequency 1 around 0, enabled.
    ZrWaveOscillator();
    /// `wave` around `defaultValue`; a wave other than the sine starts at the beginning of a period.
    ZrWaveOscillator(int32_t wave, float defaultValue, float amplitude, float frequency);

    /// Advances by `dt` frames. A finished oscillator in trigger mode does not move.
    void step(float dt);
    /// Switches trigger mode; switching it on ends the current period at once
    /// (the value becomes the wave's end value) and sets the finished flag.
    void setTriggerMode(bool on);

    /// The 48 stored bytes, little-endian, word 11 written as 0.
    void write(uint8_t out[FILE_SIZE]) const;
    /// Takes the 48 stored bytes and chooses the wave routine again.
    void read(const uint8_t in[FILE_SIZE]);

    // Stored words, in file order.
    int32_t mWave = WAVE_SINE;
    float mDefaultValue = 0;
    float mValue = 0;  ///< default value + offset
    float mAmplitude = 1;
    float mOffset = 0;
    float mTimeScale = 60;  ///< frames per second
    float mFrequency = 1;   ///< periods per second
    float mTime = 0;        ///< frames into the current period
    bool mbEnable = true;
    bool mbEnvMode = false;
    bool mbTriggerMode = false;  ///< run one period only
    bool mbFinished = false;
    float mEnvTime = 1;
    float mReserved = 0;

private:
    /// Gives the offset at `phase`; `previous` is the phase before the step, `wrapped`
    /// tells that a new period began, `end` asks for the end state of a one-shot period.
    using WaveRoutine = float (*)(const ZrWaveOscillator& o, float phase, float previous, bool wrapped, bool end);
    static WaveRoutine routineOf(int32_t wave);
    /// Frames in one period, 0 when the frequency gives none.
    float period() const;
    void advance(float dt);

    WaveRoutine mpWaveRoutine;
};
