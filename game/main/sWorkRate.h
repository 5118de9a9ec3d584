#pragma once
// Work rates: eight time-scale factors for groups of things that slow down or
// speed up together (the player's slow motion, the turbo mode, time-stretching
// gimmicks). Whoever measures game time asks `getDeltaTime` with the bit mask
// of its groups and gets the frame's delta (in frames, 1.0 at 60 a second)
// times the product of those groups' rates:
//
//   bit 0: rate 0 (everything in game time)   bit 2: rate 2, and rate 6 (1.2) in turbo
//   bit 3: rate 3   bit 4: rate 4   bit 5: rate 5   (bits 1, 6 and up change nothing)
//
//   float dt = sWorkRate::getInstance()->getDeltaTime(5);
//
// A unit with a `cWorkRate` has its own speed and mask, and the record rescales
// the unit's delta once a frame.
//
// Threads: `setRate` takes the lock; the readers take none (a reader sees a rate
// from before or after a concurrent store) and run on the game and job threads.

#include "engine/app/cSystem.h"

#include <cstdint>

class cUnit;

class sWorkRate : public cSystem {
    ZR_DTI_DECLARE(sWorkRate)

    static constexpr uint32_t RATE_NUM = 8;
    static constexpr float TURBO_RATE = 1.2f; ///< rate 6's default

    /// Publishes the instance; the default rates.
    sWorkRate();
    ~sWorkRate() override;

    /// The one instance, or null.
    [[nodiscard]] static sWorkRate* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;

    /// The product of the rates `mask` selects (see the file comment).
    [[nodiscard]] float getGroupRate(uint32_t mask) const;
    /// `getGroupRate(mask)` times the main system's delta; in the benchmark mission (80) the
    /// delta counts at most 2.0.
    [[nodiscard]] float getDeltaTime(uint32_t mask) const;
    /// Stores rate `index` under the lock; an index past the eight rates is refused.
    void setRate(uint32_t index, float value);
    /// Rate `index`; 1.0 past the eight rates.
    [[nodiscard]] float getRate(uint32_t index) const { return index < RATE_NUM ? mRate[index] : 1.0f; }
    /// All rates back to 1.0, rate 6 to 1.2 (every room start).
    void resetRates();
    /// No per-frame work.
    void move() override {}

    /// The frame delta as the benchmark mission counts it: at most 2.0 there.
    [[nodiscard]] static float limitBenchmarkDelta(float delta);

    float mRate[RATE_NUM] = {};

private:
    static sWorkRate* spInstance;
};

/// A unit's own time scale: its speed factor and group mask, applied to the unit's
/// delta once a frame by `update`.
class cWorkRate : public ZrObject {
    ZR_DTI_DECLARE(cWorkRate)

    cWorkRate() = default;
    ~cWorkRate() override;
    void createProperty(ZrPropertyList* list) override;

    /// At the start of the owner's update: its delta (benchmark-limited) times the group
    /// rate and `mSpeed` becomes `mRate` and the owner's new delta.
    virtual void update();
    /// The group rate times `mSpeed`, without the frame delta.
    [[nodiscard]] float getRate() const;
    /// The owner's current delta; 1.0 without an owner.
    [[nodiscard]] float getOwnerDeltaTime() const;

    float mSpeed = 1.0f;
    int32_t mGroupFlags = 1;
    float mRate = 1.0f;          ///< the last scaled delta handed to the owner
    cUnit* mpOwner = nullptr;    ///< the unit whose delta is rescaled
};
