#pragma once
// Debug print: one global record of five print channels.
//
// Every module reports problems and information through `ZrLog`. Each channel
// is a replaceable callback with a user word; the defaults hand the text to
// the one global writer, `ZrLogOutput`, which appends it to the log file and
// prints it on standard output in the channel's colour. Any thread may print.
// The record is constant-initialised, so static initialisers can print too.
//
//   ZrLog::print("File not found(Physical) %s\n", path);     // channel 1
//   ZrLog::printInfo("loaded %d entries\n", n);              // channel 4
//   ZrLog::fatal("ERR02 : ...");                             // channel 3, exits with 1

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

class ZrLog {
public:
    /// A channel routine: receives the formatted text and the channel's user word.
    using Callback = int32_t (*)(const char* text, uint32_t user);

    enum Channel : uint32_t {
        CHANNEL_MESSAGE = 0,
        CHANNEL_ERROR = 1,
        CHANNEL_WARNING = 2,
        CHANNEL_FATAL = 3,
        CHANNEL_INFO = 4,
        CHANNEL_NUM = 5,
    };

    /// Longest text a print delivers; longer output is cut (the buffer is 1,024 bytes).
    static constexpr size_t MAX_TEXT = 1023;

    /// General diagnostic print on channel 1. Returns the callback's result, or 0
    /// (without formatting) when the channel has no callback.
    static int32_t print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int32_t vprint(const char* format, va_list args);
    /// Information on channel 4 (allocator reports, load notices, profile results).
    static int32_t printInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// Channel 3, then ends the process through the normal exit with code 1
    /// (static destructors run, so the log file is closed).
    [[noreturn]] static void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

    /// Install a channel's routine. A null routine restores the default and sets the user word to 0.
    static void setMessageCallback(Callback cb, uint32_t user) { setCallback(CHANNEL_MESSAGE, cb, user); }
    static void setErrorCallback(Callback cb, uint32_t user) { setCallback(CHANNEL_ERROR, cb, user); }
    static void setWarningCallback(Callback cb, uint32_t user) { setCallback(CHANNEL_WARNING, cb, user); }
    static void setFatalCallback(Callback cb, uint32_t user) { setCallback(CHANNEL_FATAL, cb, user); }
    static void setInfoCallback(Callback cb, uint32_t user) { setCallback(CHANNEL_INFO, cb, user); }
    static void setCallback(uint32_t channel, Callback cb, uint32_t user);

    static Callback getCallback(uint32_t channel);
    static uint32_t getUserWord(uint32_t channel);
    /// The routine a channel starts with (and returns to when set to null).
    static Callback getDefaultCallback(uint32_t channel);

    Callback mCallback[CHANNEL_NUM];
    uint32_t mUser[CHANNEL_NUM];
};

/// The global channel record.
extern constinit ZrLog gZrLog;

/// Facts about the running process that decide whether and where the log file is written.
struct ZrLogOpenInfo {
    bool debuggerAttached = false;
    std::vector<std::string> args; ///< command-line arguments, program name first
    std::string userName;
    std::string exePath;           ///< full path of the running executable
    std::string currentDir;
    std::tm localTime{};

    /// Reads the facts of this process.
    static ZrLogOpenInfo query();
};

/// The single sink of all default output: the log file and standard output.
class ZrLogOutput {
public:
    constexpr ZrLogOutput() = default;
    ~ZrLogOutput();
    ZrLogOutput(const ZrLogOutput&) = delete;
    ZrLogOutput& operator=(const ZrLogOutput&) = delete;

    /// Opens the log file when the process asks for one: always without a
    /// debugger, with one only for "--log" or "/log" (any case). The file is
    /// "Logs/<exe tag>/log_%d%02d%02d_%02d%02d%02d.txt" below the current folder,
    /// created anew. Returns whether a file is open. Failures report nothing.
    bool open(const ZrLogOpenInfo& info);
    /// Closes the log file under the lock; later output still reaches standard output.
    void closeFile();
    /// Appends the text unchanged to the file (one write) and prints it on
    /// standard output in the colour of `colour` (0 grey, 1 yellow, 2 red, 3 cyan).
    void write(const char* text, uint32_t colour);

    bool isOpen() const { return mFile >= 0; }
    const char* getPath() const { return mPath; }

    /// The executable tag: the file name of the executable with its dots turned into underscores.
    static std::string makeTag(const std::string& exePath);
    /// True when the arguments ask for a log file ("--log" or "/log", any case).
    static bool hasLogSwitch(const std::vector<std::string>& args);

private:
    int mFile = -1;
    char mPath[1024] = {};
    std::mutex mLock;
};

/// The global writer, opened during static initialisation.
extern constinit ZrLogOutput gZrLogOutput;

/// One resolved stack frame.
struct ZrStackFrameInfo {
    uint32_t mFlags = 0;     ///< bit 0: resolved
    uintptr_t mAddress = 0;  ///< code address (pointer-sized on this platform)
    uint32_t mLine = 0;
    char mFile[260] = {};
    char mSymbol[128] = {};
    char mModule[260] = {};

    void clear();
    void set(uintptr_t address);
    bool isResolved() const { return (mFlags & 1) != 0; }
    void setResolved(bool resolved) { mFlags = resolved ? (mFlags | 1) : (mFlags & ~1u); }
    const char* getFile() const { return mFile; }
    const char* getSymbol() const { return mSymbol; }
    const char* getModule() const { return mModule; }
    void setFile(const char* s);     ///< keeps at most 259 characters
    void setSymbol(const char* s);   ///< keeps at most 127 characters
    void setModule(const char* s);   ///< keeps at most 259 characters
};

/// Four slots that seed a stack walk: 0 instruction, 1 frame, 2 stack address.
struct ZrStackStart {
    uintptr_t mSlot[4] = {};
    void set(uint32_t index, uintptr_t value) { if (index < 4) mSlot[index] = value; }
    uintptr_t get(uint32_t index) const { return index < 4 ? mSlot[index] : 0; }
};

/// Resolves frames in place; true when every frame resolved.
using ZrStackSymbolResolver = bool (*)(ZrStackFrameInfo* frames, uint32_t count);
/// Starts (1) or stops (0) the symbol service.
using ZrStackSymbolService = void (*)(int start);
/// Captures the return addresses of the calling thread; returns how many were written.
using ZrStackCaptureRoutine = uint16_t (*)(uint32_t skip, uint32_t count, void** frames, uint32_t* hash);

void setStackSymbolResolver(ZrStackSymbolResolver resolver);
void setStackSymbolService(ZrStackSymbolService service);
/// Brackets any use of back traces; nested use is counted. Nothing happens without a service.
void acquireStackSymbols();
void releaseStackSymbols();
/// Forwards to the resolver; false when none is installed.
bool resolveStackFrames(ZrStackFrameInfo* frames, uint32_t count);
/// The capture routine found by the first `acquireStackSymbols`, or null.
ZrStackCaptureRoutine getStackCaptureRoutine();
