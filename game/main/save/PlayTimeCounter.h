#pragma once
// The play-time counter that `sSave` owns: it adds the frame time of work-rate
// group 1 into frames, seconds, minutes and hours, and stops at 999:59:59.
// The first tick after construction only starts it.
//
//   PlayTimeCounter* clock = new PlayTimeCounter;   // engine allocator, 16-byte aligned
//   clock->setSeconds(3725);                        // 1:02:05
//   clock->tick();                                   // once a frame
//   int seconds = clock->getTotalSeconds();
//
// Threads: the game thread (sSave::move) ticks it; loading and saving set and read it.

#include <cstddef>
#include <cstdint>
#include <new>

class PlayTimeCounter {
public:
    /// 999:59:59, where the counter stops.
    static constexpr int32_t MAX_SECONDS = 999 * 3600 + 59 * 60 + 59;

    PlayTimeCounter() = default;
    virtual ~PlayTimeCounter() = default;
    PlayTimeCounter(const PlayTimeCounter&) = delete;
    PlayTimeCounter& operator=(const PlayTimeCounter&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    /// The per-frame operation: the first call starts counting (and adds nothing), later
    /// calls `advance`.
    virtual void tick();

    /// Adds one frame delta of work-rate group 1 (1.0 without the work-rate system); carries
    /// at most one second per call; at 1000 hours it holds 999:59:59 with frames 0.
    void advance();
    /// The four counts to 0; the started state stays.
    void reset();
    /// Hours s / 3600, minutes (s % 3600) / 60, seconds s % 60, frames 0; `seconds` is first
    /// held to 0 to `MAX_SECONDS`.
    void setSeconds(int32_t seconds);
    void set(float hours, float minutes, float seconds, float frames);
    /// Whole hours × 3600 + whole minutes × 60 + whole seconds.
    [[nodiscard]] int32_t getTotalSeconds() const;

    [[nodiscard]] float getHours() const { return mHours; }
    [[nodiscard]] float getMinutes() const { return mMinutes; }
    [[nodiscard]] float getSeconds() const { return mSeconds; }
    [[nodiscard]] float getFrames() const { return mFrames; }
    [[nodiscard]] uint8_t getState() const { return mState; }

private:
    uint8_t mState = 0; ///< 0 before the first tick, 1 while counting
    float mFrames = 0.0f;
    float mSeconds = 0.0f;
    float mMinutes = 0.0f;
    float mHours = 0.0f;
};
