#pragma once
// The benchmark mode: timed passes over registered benchmark scenes. A pass
// jumps to the benchmark's area, waits until it has started, holds the game
// paused for 20 frames to settle, then measures the average frame rate over
// a fixed span of nominal frames (`mMeasureFrame`, 60 to the second of game
// time whatever the real rate) with the main system's frame wait off and its
// rate cap at 10000. Passes start from the tool menu ("Benchmark" page) or,
// with "-openautomate <command file>" on the command line, from the
// automation kit (platform/automation), which also reads and sets the
// graphics and display settings.
//
// Pass machine (`move`, once a frame): 0 automation loop, 1 idle, 2 jump,
// 3 wait for the area, 4 settle, 5 measure, 6 finish.
//
// Threads: game thread.

#include "engine/app/cSystem.h"

#include <cstdint>
#include <memory>
#include <string>

class ZrPlatformAutomation;

class sBenchmark : public cSystem {
    ZR_DTI_DECLARE(sBenchmark)

    static constexpr uint32_t BENCHMARK_MAX = 256;
    static constexpr uint32_t SETTLE_FRAMES = 20;
    static constexpr float PASS_MAX_FPS = 10000.0f;

    enum State : uint32_t {
        STATE_AUTOMATION = 0,
        STATE_IDLE = 1,
        STATE_JUMP = 2,
        STATE_WAIT = 3,
        STATE_SETTLE = 4,
        STATE_MEASURE = 5,
        STATE_FINISH = 6,
    };

    /// One benchmark: the area to jump to, its name and the nominal frames to measure.
    class BenchmarkInfo : public ZrObject {
        ZR_DTI_DECLARE(BenchmarkInfo)

        /// `mName` (read-only, not stored), `mMeasureFrame`, `mAvgFPS`, `mPrevAvgFPS`.
        void createProperty(ZrPropertyList* list) override;

        ZrDTI* mpArea = nullptr;
        const char* mName = nullptr; ///< not owned; lives as long as the system
        uint32_t mMeasureFrame = 0;
        float mAvgFPS = 0;           ///< result of the last pass
        float mPrevAvgFPS = 0;       ///< result of the pass before
    };

    /// The raw command line of the process (the arguments joined by spaces).
    using CommandLineQuery = std::string (*)();

    /// Idle, no benchmarks. With "-openautomate" in the raw command line the automation kit
    /// starts with the text after it (past spaces and double quotes, up to the next double
    /// quote); a kit that cannot start ends the process through `ZrLog::fatal`.
    sBenchmark();
    ~sBenchmark() override;

    /// The one instance, or null.
    [[nodiscard]] static sBenchmark* getInstance() { return spInstance; }
    /// Replaces the command-line query (null: `/proc/self/cmdline`); returns the old one.
    static CommandLineQuery setCommandLineQuery(CommandLineQuery query);

    void createProperty(ZrPropertyList* list) override;
    /// The pass machine.
    void move() override;
    /// Page "Benchmark" with "All" and one event per benchmark, when there are any.
    void createMenu(ZrPropertyList* menu) override;

    /// Asks the area manager for the benchmark's area: false without an area manager or
    /// when the class is not an area.
    virtual bool jumpTo(BenchmarkInfo* benchmark);
    /// True when a live area of the benchmark's class (or one below it) has started.
    virtual bool isReady(BenchmarkInfo* benchmark);

    /// Registers a benchmark; without a name an area class gets the area manager's name
    /// for it, any other class its class name. Its index, or -1 past `BENCHMARK_MAX`.
    int32_t addBenchmark(ZrDTI* area, uint32_t measureFrames, const char* name);
    /// Starts a pass: -1 runs every benchmark from the first, any other index that one.
    void select(int32_t index);
    /// Whether the main system may quit: yes unless the kit is in control; then an idle
    /// machine goes back to the automation loop instead.
    bool allowQuit();

    [[nodiscard]] BenchmarkInfo* getBenchmark(uint32_t index) {
        return index < mBenchmarkNum ? &mBenchmarks[index] : nullptr;
    }
    /// The kit, or null when it does not run the program.
    [[nodiscard]] ZrPlatformAutomation* getAutomation() const { return mpAutomation.get(); }
    /// Puts `kit` in control, as a successful start from the command line does.
    void setAutomation(std::unique_ptr<ZrPlatformAutomation> kit);

    uint32_t mBenchmarkNum = 0;
    uint32_t mBenchmarkIndex = 0;
    bool mBenchmarkAll = false;
    bool mOAEnable = false;
    uint32_t mBenchmarkState = STATE_IDLE;
    float mFrameTime = 0;      ///< nominal frames measured in this pass
    uint32_t mMaxFrameTime = 0;
    uint32_t mFrameCount = 0;

private:
    void runAutomation();
    void getAllOptions();
    void getCurrentOptions();
    void setOptions();

    BenchmarkInfo mBenchmarks[BENCHMARK_MAX];
    bool mSavedFrameWait = false;
    float mSavedMaxFps = 0;
    std::unique_ptr<ZrPlatformAutomation> mpAutomation;
    static sBenchmark* spInstance;
};
