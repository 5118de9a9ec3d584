#pragma once
// Our benchmark automation kit, the stand-in for the one the benchmark mode
// talks to when the program is started with "-openautomate". Its start text
// names a command file; each line of it is one command for the game:
//
//   # a comment; blank lines are skipped too
//   get_all_options
//   get_current_options
//   set_option enum Resolution = 1280x720     (int, real, enum or bool; one set
//   set_option bool VSync = 1                  of options per run of such lines)
//   get_benchmarks
//   run_benchmark bench1                       (the rest of the line is the name)
//   run
//   exit
//
// After the last command every query answers Exit. What the game reports
// (options, current values, benchmark names, errors, benchmark start and end,
// frame marks and result values such as "AvgFPS") goes, one line each, to a
// results file beside the command file: its path with ".results" added. A bad
// command line is reported there ("error: line N: ...") and skipped.
//
//   ZrPlatformAutomation kit;
//   if (!kit.start(path)) fail;               // the file could not be read
//   for (;;) switch (kit.getNextCommand(&name)) { ... }
//
// Threads: one object, one thread (the game thread).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ZrPlatformAutomation {
public:
    /// Commands, in the order the benchmark mode knows them.
    enum Command : uint32_t {
        COMMAND_EXIT = 0,
        COMMAND_RUN = 1,
        COMMAND_GET_ALL_OPTIONS = 2,
        COMMAND_GET_CURRENT_OPTIONS = 3,
        COMMAND_SET_OPTIONS = 4,
        COMMAND_GET_BENCHMARKS = 5,
        COMMAND_RUN_BENCHMARK = 6,
    };
    /// Data types of options and values.
    enum Type : uint32_t { TYPE_INT = 0, TYPE_REAL = 1, TYPE_ENUM = 2, TYPE_BOOL = 3 };

    /// An option the game offers: its name and type, and the enumerated value or the range.
    struct Option {
        Type mType = TYPE_INT;
        std::string mName;
        std::string mEnumValue; ///< TYPE_ENUM: one allowed value
        double mMin = 0;        ///< TYPE_INT, TYPE_REAL
        double mMax = 0;
    };
    /// An option's value, reported by the game or handed to it.
    struct Value {
        Type mType = TYPE_INT;
        std::string mName;
        int64_t mInt = 0;
        double mReal = 0;
        std::string mEnum;
        bool mBool = false;
    };

    /// The longest command file read, and the longest line.
    static constexpr size_t FILE_MAX = 1u << 20;
    static constexpr size_t COMMAND_LINE_MAX = 1024;

    ZrPlatformAutomation() = default;
    ~ZrPlatformAutomation();
    ZrPlatformAutomation(const ZrPlatformAutomation&) = delete;
    ZrPlatformAutomation& operator=(const ZrPlatformAutomation&) = delete;

    /// Reads the command file `initText` names and opens the results file beside it. False,
    /// with nothing running, when the file cannot be read or is larger than `FILE_MAX`, or
    /// the results file cannot be written.
    [[nodiscard]] bool start(const char* initText);
    /// Takes commands from `text` instead of a file; results go to `results` (may be null,
    /// then they are only kept in `getReport`). For tests and the fuzz target.
    void startFromText(const char* text, size_t size, std::FILE* results);
    /// True from a successful start until the Exit command has been handed out.
    [[nodiscard]] bool isRunning() const { return mbRunning; }

    /// The next command; `benchmark` receives the name of a run-benchmark command. Exit when
    /// the commands are used up or nothing runs (the kit then stops running).
    Command getNextCommand(std::string* benchmark);

    void addOption(const Option& option);
    void addOptionValue(const Value& value);
    /// The next option of the current set-options command; false when there is none left.
    bool getNextOption(Value* value);
    void addBenchmark(const char* name);
    void sendError(const char* text);
    void benchmarkStart();
    /// One measured frame; `elapsed` is the measured time so far.
    void benchmarkFrame(double elapsed);
    void addResultValue(const char* name, double value);
    void benchmarkEnd();

    /// Every line reported so far, in order (the results file holds the same).
    [[nodiscard]] const std::vector<std::string>& getReport() const { return mReport; }
    /// Command lines refused while reading.
    [[nodiscard]] uint32_t getBadLineNum() const { return mBadLineNum; }

private:
    struct Entry {
        Command mCommand = COMMAND_EXIT;
        std::string mText;          ///< run-benchmark: the name
        std::vector<Value> mValues; ///< set-options: the options
    };

    void parse(const char* text, size_t size);
    bool parseOption(const std::string& rest, Value* value);
    void report(const std::string& line);
    void stop();

    std::vector<Entry> mEntries;
    size_t mNext = 0;
    size_t mNextOption = 0;
    const Entry* mpCurrent = nullptr;
    std::vector<std::string> mReport;
    std::FILE* mpResults = nullptr;
    bool mbOwnsResults = false;
    bool mbRunning = false;
    uint32_t mBadLineNum = 0;
};
