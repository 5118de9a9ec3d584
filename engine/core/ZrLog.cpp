#include "engine/core/ZrLog.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Colour index -> console colour. The indices are the writer's own: 0 grey
// (channel 0), 1 yellow (channel 2), 2 light red (channels 1 and 3), 3 light cyan (channel 4).
const char* const kColourEscape[4] = {"\x1b[37m", "\x1b[93m", "\x1b[91m", "\x1b[96m"};

int32_t defaultMessage(const char* text, uint32_t) {
    gZrLogOutput.write(text, 0);
    return 0;
}
int32_t defaultError(const char* text, uint32_t) { // channels 1 and 3
    gZrLogOutput.write(text, 2);
    return 0;
}
int32_t defaultWarning(const char* text, uint32_t) {
    gZrLogOutput.write(text, 1);
    return 0;
}
int32_t defaultInfo(const char* text, uint32_t) {
    gZrLogOutput.write(text, 3);
    return 0;
}

constexpr ZrLog::Callback kDefaults[ZrLog::CHANNEL_NUM] = {defaultMessage, defaultError, defaultWarning,
                                                           defaultError, defaultInfo};

// A channel's callback and user word may be replaced on one thread while other
// threads print: each is read and written whole.
ZrLog::Callback logCallbackOf(uint32_t channel) {
    return std::atomic_ref<ZrLog::Callback>(gZrLog.mCallback[channel]).load(std::memory_order_acquire);
}
uint32_t logUserWordOf(uint32_t channel) {
    return std::atomic_ref<uint32_t>(gZrLog.mUser[channel]).load(std::memory_order_acquire);
}

int32_t vprintChannel(uint32_t channel, const char* format, va_list args) {
    ZrLog::Callback cb = logCallbackOf(channel);
    if (!cb) return 0;
    char buffer[ZrLog::MAX_TEXT + 1];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return cb(buffer, logUserWordOf(channel));
}

void writeAll(int fd, const char* text, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, text, len);
        if (n <= 0) return; // write errors are ignored
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void copyLimited(char* dst, size_t cap, const char* src) {
    if (!src) src = "";
    std::strncpy(dst, src, cap - 1);
    dst[cap - 1] = 0;
}

// Opens the process's log file before ordinary static initialisers print.
struct LogOpener {
    LogOpener() { gZrLogOutput.open(ZrLogOpenInfo::query()); }
};
__attribute__((init_priority(101))) LogOpener sLogOpener;

} // namespace

constinit ZrLog gZrLog = {{defaultMessage, defaultError, defaultWarning, defaultError, defaultInfo},
                          {0, 0, 0, 0, 0}};
constinit ZrLogOutput gZrLogOutput;

int32_t ZrLog::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t r = vprintChannel(CHANNEL_ERROR, format, args);
    va_end(args);
    return r;
}

int32_t ZrLog::vprint(const char* format, va_list args) { return vprintChannel(CHANNEL_ERROR, format, args); }

int32_t ZrLog::printInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t r = vprintChannel(CHANNEL_INFO, format, args);
    va_end(args);
    return r;
}

void ZrLog::fatal(const char* format, ...) {
    // Formatted even without a callback, so the text is complete when one is installed late.
    char buffer[MAX_TEXT + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (Callback cb = logCallbackOf(CHANNEL_FATAL)) cb(buffer, logUserWordOf(CHANNEL_FATAL));
    std::exit(1);
}

void ZrLog::setCallback(uint32_t channel, Callback cb, uint32_t user) {
    if (channel >= CHANNEL_NUM) return;
    if (!cb) {
        cb = kDefaults[channel];
        user = 0;
    }
    std::atomic_ref<uint32_t>(gZrLog.mUser[channel]).store(user, std::memory_order_release);
    std::atomic_ref<Callback>(gZrLog.mCallback[channel]).store(cb, std::memory_order_release);
}

ZrLog::Callback ZrLog::getCallback(uint32_t channel) {
    return channel < CHANNEL_NUM ? logCallbackOf(channel) : nullptr;
}
uint32_t ZrLog::getUserWord(uint32_t channel) { return channel < CHANNEL_NUM ? logUserWordOf(channel) : 0; }
ZrLog::Callback ZrLog::getDefaultCallback(uint32_t channel) {
    return channel < CHANNEL_NUM ? kDefaults[channel] : nullptr;
}

// ---------------------------------------------------------------------------

ZrLogOpenInfo ZrLogOpenInfo::query() {
    ZrLogOpenInfo info;
    // A tracer (debugger) shows as a non-zero TracerPid.
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("TracerPid:", 0) == 0) {
                info.debuggerAttached = std::atoi(line.c_str() + 10) != 0;
                break;
            }
    }
    {
        std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(cmdline, arg, '\0')) info.args.push_back(arg);
    }
    if (const passwd* pw = getpwuid(geteuid())) info.userName = pw->pw_name ? pw->pw_name : "";
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) info.exePath.assign(buf, static_cast<size_t>(n));
    if (getcwd(buf, sizeof(buf))) info.currentDir = buf;
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &info.localTime);
    return info;
}

std::string ZrLogOutput::makeTag(const std::string& exePath) {
    // Walk back to the last separator, turning every '.' met on the way into '_'.
    size_t slash = exePath.find_last_of("/\\");
    std::string tag = exePath.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : tag)
        if (c == '.') c = '_';
    return tag;
}

bool ZrLogOutput::hasLogSwitch(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (strcasecmp(a.c_str(), "--log") == 0 || strcasecmp(a.c_str(), "/log") == 0) return true;
    return false;
}

bool ZrLogOutput::open(const ZrLogOpenInfo& info) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mFile >= 0) {
        ::close(mFile);
        mFile = -1;
    }
    if (info.debuggerAttached && !hasLogSwitch(info.args)) return false;

    const std::string tag = makeTag(info.exePath);
    const std::string logs = info.currentDir + "/Logs";
    ::mkdir(logs.c_str(), 0777); // existing folders are fine
    ::mkdir((logs + "/" + tag).c_str(), 0777);

    const std::tm& t = info.localTime;
    std::snprintf(mPath, sizeof(mPath), "%s/%s/%s/log_%d%02d%02d_%02d%02d%02d.txt", info.currentDir.c_str(),
                  "Logs", tag.c_str(), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // Always created anew: a second start within the same second truncates the first file.
    mFile = ::open(mPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mFile < 0) {
        mPath[0] = 0;
        return false;
    }
    size_t slash = info.exePath.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : info.exePath.substr(0, slash + 1);

    char line[512];
    auto put = [&](int len) { writeAll(mFile, line, std::min<size_t>(static_cast<size_t>(len), sizeof(line) - 1)); };
    put(std::snprintf(line, sizeof(line), "System information:\n"));
    put(std::snprintf(line, sizeof(line), "   User name: %s\n", info.userName.c_str()));
    put(std::snprintf(line, sizeof(line), "   Launch path: %s\n", folder.c_str()));
    put(std::snprintf(line, sizeof(line), "   Time: %d%02d%02d %02d:%02d:%02d\n\n\n\n", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec));
    return true;
}

void ZrLogOutput::closeFile() {
    std::lock_guard<std::mutex> guard(mLock);
    if (mFile >= 0) ::close(mFile);
    mFile = -1;
}

ZrLogOutput::~ZrLogOutput() { closeFile(); }

void ZrLogOutput::write(const char* text, uint32_t colour) {
    if (!text) return;
    const size_t len = std::strlen(text);
    // No lock: each text reaches the file in one system call.
    int fd = mFile;
    if (fd >= 0) writeAll(fd, text, len);
    static const bool colourTerminal = ::isatty(STDOUT_FILENO) == 1;
    if (colourTerminal) {
        const char* esc = kColourEscape[colour & 3];
        writeAll(STDOUT_FILENO, esc, std::strlen(esc));
        writeAll(STDOUT_FILENO, text, len);
        writeAll(STDOUT_FILENO, "\x1b[0m", 4);
    } else {
        writeAll(STDOUT_FILENO, text, len);
    }
}

// ---------------------------------------------------------------------------

void ZrStackFrameInfo::clear() {
    mFlags = 0;
    mAddress = 0;
    mLine = 0;
    mFile[0] = mSymbol[0] = mModule[0] = 0;
}
void ZrStackFrameInfo::set(uintptr_t address) {
    clear();
    mAddress = address;
}
void ZrStackFrameInfo::setFile(const char* s) { copyLimited(mFile, sizeof(mFile), s); }
void ZrStackFrameInfo::setSymbol(const char* s) { copyLimited(mSymbol, sizeof(mSymbol), s); }
void ZrStackFrameInfo::setModule(const char* s) { copyLimited(mModule, sizeof(mModule), s); }

namespace {
std::atomic<ZrStackSymbolResolver> sResolver{nullptr};
std::atomic<ZrStackSymbolService> sService{nullptr};
std::atomic<int> sSymbolUsers{0};
std::atomic<ZrStackCaptureRoutine> sCapture{nullptr};

uint16_t captureBackTrace(uint32_t skip, uint32_t count, void** frames, uint32_t* hash) {
    void* all[256];
    int n = ::backtrace(all, 256);
    uint32_t first = skip + 1; // leave this routine out
    uint32_t got = 0;
    uint32_t h = 0;
    for (uint32_t i = first; i < static_cast<uint32_t>(n) && got < count; ++i, ++got) {
        frames[got] = all[i];
        h += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(all[i]));
    }
    if (hash) *hash = h;
    return static_cast<uint16_t>(got);
}
} // namespace

void setStackSymbolResolver(ZrStackSymbolResolver resolver) { sResolver = resolver; }
void setStackSymbolService(ZrStackSymbolService service) { sService = service; }

void acquireStackSymbols() {
    ZrStackSymbolService service = sService;
    if (!service) return;
    if (sSymbolUsers.fetch_add(1) + 1 == 1) {
        if (!sCapture) sCapture = captureBackTrace;
        service(1);
    }
}

void releaseStackSymbols() {
    ZrStackSymbolService service = sService;
    if (!service) return;
    if (sSymbolUsers.fetch_sub(1) - 1 == 0) service(0);
}

bool resolveStackFrames(ZrStackFrameInfo* frames, uint32_t count) {
    ZrStackSymbolResolver resolver = sResolver;
    return resolver ? resolver(frames, count) : false;
}

ZrStackCaptureRoutine getStackCaptureRoutine() { return sCapture; }
