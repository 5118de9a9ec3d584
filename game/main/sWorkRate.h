#pragma once
// The work rates: eight time-scale factors for groups of things that slow
// down or speed up together. Whoever measures game time asks `getDeltaTime`
// with the bit mask of its groups and receives the frame's delta (in frames,
// 1.0 at 60 frames a second) scaled by the product of those groups' rates.
// So far the rates and the two queries; the per-unit record and the debug
// page come with the work-rate system itself.
//
// Threads: `setRate` on the game thread under the lock; the queries from any
// thread without one (single f32 stores are the unit of consistency).

#include "engine/app/cSystem.h"

#include <cstdint>

class sWorkRate : public cSystem {
    ZR_DTI_DECLARE(sWorkRate)

    static constexpr uint32_t RATE_NUM = 8;

    /// All rates 1.0 but rate 6, the turbo factor, 1.2.
    sWorkRate();
    ~sWorkRate() override;

    [[nodiscard]] static sWorkRate* getInstance() { return spInstance; }

    /// The product of the rates `mask` selects: bit 0 rate 0; bit 2 rate 2, times rate 6
    /// while turbo mode is on (or debug switch 170); bits 3, 4, 5 rates 3, 4, 5. Other bits
    /// change nothing.
    [[nodiscard]] float getGroupRate(uint32_t mask) const;
    /// `getGroupRate` times the main system's frame delta (capped at 2.0 in the benchmark
    /// mission, 80); 1.0 as the frame delta without a main system.
    [[nodiscard]] float getDeltaTime(uint32_t mask) const;
    void setRate(uint32_t index, float value);
    [[nodiscard]] float getRate(uint32_t index) const { return index < RATE_NUM ? mRate[index] : 0.0f; }
    void resetRates();

    float mRate[RATE_NUM];

private:
    static sWorkRate* spInstance;
};
