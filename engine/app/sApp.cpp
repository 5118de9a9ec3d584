#include "engine/app/sApp.h"

#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sMouse.h"
#include "engine/app/sPad.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrCharset.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPerformance.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrThread.h"
#include "engine/diagnostics/nAutomation.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/sRender.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/online/ZrPlatformOnline.h"
#include "platform/window/ZrPlatformWindow.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

ZR_DTI_DEFINE(sApp, cSystem, 0)

sApp* sApp::spInstance = nullptr;
int32_t sApp::sArgc = 0;
char** sApp::spArgv = nullptr;

namespace {
constexpr const char* kWindowSection = "Window";
constexpr const char* kConsoleTitle = "ZR ENGINE Console";
// How long one wait of the message loop lasts when nothing arrives. Requests of
// other threads wake it at once; the online callbacks run at least this often.
constexpr uint32_t kMessageWaitMs = 10;
// User messages of the application's own.
constexpr int64_t kMessageDestroyMain = 1;

std::string& commandLineOverride() {
    static std::string s;
    return s;
}
bool sbCommandLineSet = false;
std::string& lockFolder() {
    static std::string s;
    return s;
}

// The process's own arguments as one command line.
std::string readProcessCommandLine() {
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (!f) return std::string();
    std::vector<std::string> args(1);
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(c);
        }
    }
    std::fclose(f);
    // Every argument ends with a zero byte: the last entry is the empty one behind it.
    if (args.back().empty()) args.pop_back();
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return sApp::joinArguments(static_cast<int32_t>(argv.size()), argv.data());
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where the argument starting at `p` ends: at the first blank outside double quotes; a
// double-byte character is never cut.
const char* appArgumentEnd(const char* p) {
    bool quoted = false;
    while (*p && (quoted || !isBlank(*p))) {
        if (*p == '"') quoted = !quoted;
        p += (p[1] && ZrCharset::isSJISDoubleByte(p)) ? 2 : 1;
    }
    return p;
}

// Longest first line a response file may give: a command line, not a document.
constexpr size_t kAppResponseLineMax = 1u << 20;

// The first line of the response file `name` (a path as the command line gives it) into
// `line`; false, with one line printed, when the file cannot be used.
bool appReadResponseLine(const std::string& name, std::string* line) {
    line->clear();
    if (name.empty()) {
        ZrLog::print("sApp: \"@\" names no response file\n");
        return false;
    }
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
        const int error = errno;
        ZrLog::print("sApp: can't read the response file \"%s\": %s\n", name.c_str(),
                     ZrFile::getErrorText(error).c_str());
        return false;
    }
    // One byte more than a line may hold tells a line that is too long from one that fits.
    std::vector<char> buffer(kAppResponseLineMax + 1);
    size_t got = 0;
    while (got < buffer.size()) {
        const size_t n = std::fread(buffer.data() + got, 1, buffer.size() - got, f);
        if (n == 0) break;
        got += n;
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        ZrLog::print("sApp: can't read the response file \"%s\"\n", name.c_str());
        return false;
    }
    // The file's text ends at its first line break; a double-byte character is never cut
    // in two.
    size_t i = 0;
    while (i < got && buffer[i] != '\r' && buffer[i] != '\n' && buffer[i] != '\0') {
        i += (i + 1 < got && ZrCharset::isSJISDoubleByte(&buffer[i])) ? 2 : 1;
    }
    if (i > kAppResponseLineMax) {
        ZrLog::print("sApp: the first line of the response file \"%s\" is longer than 1 MiB; not used\n", name.c_str());
        return false;
    }
    line->assign(buffer.data(), i);
    return true;
}

// Case-blind substring test for ASCII letters.
bool containsNoCase(const char* text, const char* part) {
    const size_t n = std::strlen(part);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] &&
               std::tolower(static_cast<unsigned char>(p[i])) == std::tolower(static_cast<unsigned char>(part[i])))
            ++i;
        if (i == n) return true;
    }
    return false;
}
} // namespace

// The game thread: created waiting, resumed by `init`.
class sApp::GameThread : public ZrThread {
public:
    explicit GameThread(sApp* app) : ZrThread(0, 0, "GameThread"), mpApp(app) {}
    ~GameThread() override { stop(); }
    void run(int32_t) override { mpApp->gameThreadMain(); }

private:
    sApp* mpApp;
};

// --- construction and teardown ------------------------------------------------------

sApp::sApp() {
    ZrLog::setFatalCallback(&sApp::onFatalError, 0);
    spInstance = this;
    mPrimaryThread = std::this_thread::get_id();
    freeArguments();
    mWindowStyle = ZrPlatformWindow::STYLE_CAPTION | ZrPlatformWindow::STYLE_SYSMENU |
                   ZrPlatformWindow::STYLE_MINIMIZEBOX;
    initApp();
}

void sApp::initApp() {
    mbActive = false;
    mBackgroundMove = false;
    mbConsole = false;
    ZrPlatformWindow::enableScreenSaver(false);

    mLanguage = languageFromId(getUserDefaultLanguageId());

    if (sbCommandLineSet) {
        parseCommandLine(commandLineOverride().c_str());
    } else {
        parseCommandLine(readProcessCommandLine().c_str());
    }

    mbMultiDisplay = hasSwitch("multidisplay");
    if (hasSwitch("noconsole")) {
        // Debugger output: the error stream, beside the debug print's channels.
        std::fputs("Console window won't be shown. @ sApp::initApp()\n", stderr);
    } else {
        openConsole();
    }

    mbStopRequest = false;
    mbTornDown = false;
    mpGameThread = new GameThread(this);
}

void sApp::openConsole() {
    // The console is the terminal the program was started from; without one there is
    // none, and the program runs on.
    if (!isatty(STDOUT_FILENO)) return;
    mbConsole = true;
    std::printf("\033]0;%s\007", kConsoleTitle);
    std::fflush(stdout);
    // Terminals do not let a program place them; the rectangle is kept and written back.
    readConsoleRect(mConsoleRect);
}

void sApp::readConsoleRect(int32_t rect[4]) {
    const int32_t x = gZrRegistry.getInt(kWindowSection, "ConsoleX", 0);
    const int32_t y = gZrRegistry.getInt(kWindowSection, "ConsoleY", 0);
    const int32_t w = gZrRegistry.getInt(kWindowSection, "ConsoleW", 1024);
    const int32_t h = gZrRegistry.getInt(kWindowSection, "ConsoleH", 192);
    // Sums in 64 bits: stored values are outside input.
    if (int64_t{x} + w < 0 || int64_t{y} + h < 0 || w == 0 || h == 0) {
        rect[0] = 0;
        rect[1] = 0;
        rect[2] = 1024;
        rect[3] = 192;
        return;
    }
    rect[0] = x;
    rect[1] = y;
    rect[2] = w;
    rect[3] = h;
}

sApp::~sApp() {
    {
        std::lock_guard<std::mutex> guard(mDestroyLock);
        mbPumpStopped = true;
    }
    mDestroyDone.notify_all();
    delete mpGameThread;
    mpGameThread = nullptr;
    ZrPlatformWindow::destroy(mpSubWindow);
    mpSubWindow = nullptr;
    ZrPlatformWindow::destroy(mpMainWindow);
    mpMainWindow = nullptr;
    deleteItems();
    mbConsole = false;
    freeArguments();
    ZrPlatformWindow::enableScreenSaver(true);
    mbTornDown = true;
    if (mbStackSymbols) {
        releaseStackSymbols();
        mbStackSymbols = false;
    }
    mInstanceLock.release();
    nAutomation::shutdown();
    if (mbOnline) ZrPlatformOnline::shutdown();
    if (mbPads) ZrPlatformPad::shutdown();
    mbPads = false;
    if (mbVideo) ZrPlatformWindow::quitVideo();
    if (ZrLog::getCallback(ZrLog::CHANNEL_FATAL) == &sApp::onFatalError) ZrLog::setFatalCallback(nullptr, 0);
    if (spInstance == this) spInstance = nullptr;
}

// --- argument list ------------------------------------------------------------------

void sApp::setCommandLine(const char* text) {
    commandLineOverride() = text ? text : "";
    sbCommandLineSet = text != nullptr;
}

void sApp::setInstanceLockFolder(const char* folder) { lockFolder() = folder ? folder : ""; }

std::string sApp::expandResponseFile(const char* commandLine) {
    const char* p = commandLine ? commandLine : "";
    while (isBlank(*p)) ++p;
    // A real command line starts with the program's path: the file is named by the
    // argument after it. The path stays in front.
    std::string text;
    if (*p != '@') {
        const char* pathEnd = appArgumentEnd(p);
        const char* next = pathEnd;
        while (isBlank(*next)) ++next;
        if (*next != '@') return p;
        text.assign(p, pathEnd);
        text += ' ';
        p = next;
    }
    ++p;
    // A quoted name runs to its closing quote, so it may hold blanks; a bare one to the
    // first blank.
    const bool quoted = *p == '"';
    if (quoted) ++p;
    const char* nameStart = p;
    while (*p && (quoted ? *p != '"' : !isBlank(*p))) ++p;
    std::string name(nameStart, p);
    if (!name.empty() && name.back() == '"') name.pop_back();
    if (quoted && *p == '"') ++p;
    const char* rest = p;

    std::string line;
    if (appReadResponseLine(name, &line)) text += line;
    text += rest;
    return text;
}

std::string sApp::joinArguments(int32_t argc, const char* const* argv) {
    std::string text;
    for (int32_t i = 0; i < argc && argv && argv[i]; ++i) {
        const std::string arg = argv[i];
        if (i > 0) text += ' ';
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        // A response file's name is quoted behind its "@", where the rule looks for it.
        const size_t at = (quote && arg[0] == '@') ? 1 : 0;
        text.append(arg, 0, at);
        if (quote) text += '"';
        text.append(arg, at, std::string::npos);
        if (quote) text += '"';
    }
    return text;
}

void sApp::splitCommandLine(const char* text, std::vector<std::string>* args) {
    args->clear();
    const char* p = text ? text : "";
    for (;;) {
        while (isBlank(*p)) ++p;
        if (!*p) break;
        // Quotes stay part of the argument.
        const char* end = appArgumentEnd(p);
        std::string arg(p, end);
        p = end;
        if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
        args->push_back(std::move(arg));
    }
}

void sApp::parseCommandLine(const char* commandLine) {
    freeArguments();
    std::vector<std::string> args;
    splitCommandLine(expandResponseFile(commandLine).c_str(), &args);
    ZrAllocator* strings = gZrAllocatorTable[2];
    spArgv = static_cast<char**>(strings->allocate(static_cast<uint32_t>((args.size() + 1) * sizeof(char*)), 16));
    if (!spArgv) return;
    int32_t count = 0;
    for (const std::string& a : args) {
        char* copy = static_cast<char*>(strings->allocate(static_cast<uint32_t>(a.size() + 1), 4));
        if (!copy) break;
        std::memcpy(copy, a.c_str(), a.size() + 1);
        spArgv[count++] = copy;
    }
    spArgv[count] = nullptr;
    sArgc = count;
}

void sApp::freeArguments() {
    if (spArgv) {
        ZrAllocator* strings = gZrAllocatorTable[2];
        for (int32_t i = 0; i < sArgc; ++i) strings->free(spArgv[i]);
        strings->free(spArgv);
    }
    spArgv = nullptr;
    sArgc = 0;
}

bool sApp::hasSwitch(const char* name) {
    const std::string slash = std::string("/") + name;
    const std::string dash = std::string("-") + name;
    for (int32_t i = 0; i < sArgc; ++i) {
        if (containsNoCase(spArgv[i], slash.c_str()) || containsNoCase(spArgv[i], dash.c_str())) return true;
    }
    return false;
}

// --- language -----------------------------------------------------------------------

int32_t sApp::languageFromId(uint16_t languageId) {
    const uint16_t primary = languageId & 0x3FF;
    const uint16_t sub = languageId >> 10;
    switch (primary) {
    case 0x11: return 0;                       // Japanese
    case 0x09: return sub == 2 ? 21 : 1;       // English; United Kingdom
    case 0x0C: return 2;                       // French
    case 0x0A: return sub == 2 ? 23 : 3;       // Spanish; Mexico
    case 0x07: return 4;                       // German
    case 0x10: return 5;                       // Italian
    case 0x12: return 6;                       // Korean
    case 0x04: return languageId == 0x0404 ? 7 : 8; // Chinese; Taiwan
    case 0x16: return sub == 1 ? 20 : 9;       // Portuguese; Brazil
    case 0x19: return 10;                      // Russian
    case 0x15: return 11;                      // Polish
    case 0x13: return 12;                      // Dutch
    case 0x0B: return 13;                      // Finnish
    case 0x1D: return 14;                      // Swedish
    case 0x06: return 15;                      // Danish
    case 0x14: return 16;                      // Norwegian
    case 0x05: return 17;                      // Czech
    case 0x0E: return 18;                      // Hungarian
    case 0x1B: return 19;                      // Slovak
    case 0x1F: return 22;                      // Turkish
    default: return 24;
    }
}

uint16_t sApp::getUserDefaultLanguageId() {
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale) locale = std::getenv("LANG");
    return languageIdFromLocale(locale);
}

uint16_t sApp::languageIdFromLocale(const char* locale) {
    if (!locale) return 0;
    // "ll_CC.codeset@modifier": the language and the country decide.
    char language[4] = {};
    char country[4] = {};
    size_t i = 0;
    while (i < 3 && std::isalpha(static_cast<unsigned char>(locale[i]))) {
        language[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
        ++i;
    }
    if (locale[i] == '_') {
        for (size_t j = 0; j < 3 && std::isalpha(static_cast<unsigned char>(locale[i + 1 + j])); ++j)
            country[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i + 1 + j])));
    }
    struct Language {
        const char* mpCode;
        uint16_t mPrimary;
    };
    static const Language kLanguages[] = {
        {"ja", 0x11}, {"en", 0x09}, {"fr", 0x0C}, {"es", 0x0A}, {"de", 0x07}, {"it", 0x10}, {"ko", 0x12},
        {"zh", 0x04}, {"pt", 0x16}, {"ru", 0x19}, {"pl", 0x15}, {"nl", 0x13}, {"fi", 0x0B}, {"sv", 0x1D},
        {"da", 0x06}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"cs", 0x05}, {"hu", 0x0E}, {"sk", 0x1B},
        {"tr", 0x1F},
    };
    uint16_t primary = 0;
    for (const Language& l : kLanguages) {
        if (std::strcmp(l.mpCode, language) == 0) primary = l.mPrimary;
    }
    if (primary == 0) return 0;
    // Sub-languages of the countries the table tells apart; 1 is each language's first.
    uint16_t sub = 1;
    const std::string c = country;
    if (primary == 0x09 && c == "GB") sub = 2;
    if (primary == 0x0A && c == "MX") sub = 2;
    if (primary == 0x16) sub = c == "BR" ? 1 : 2;
    if (primary == 0x04) sub = (c == "TW") ? 1 : 2;
    return static_cast<uint16_t>((sub << 10) | primary);
}

// --- start-up -----------------------------------------------------------------------

bool sApp::init(const char* title, const char* windowClass, const ZrDTI* mainSystem, void* instance,
                uint8_t systemMenu, int32_t minimizeMode, int32_t closeMode) {
    mpInstance = instance;
    std::snprintf(mStartupFolder, sizeof(mStartupFolder), "%s", ZrFile::getCurrentDirectory());
    std::snprintf(mWindowClass, sizeof(mWindowClass), "%s", windowClass ? windowClass : "");

    setStackSymbolService(&sApp::symbolService);
    setStackSymbolResolver(&sApp::resolveFrames);
    if (!mbStackSymbols) {
        acquireStackSymbols();
        mbStackSymbols = true;
    }

    nAutomation::startup(sArgc, spArgv);

    // The single-instance lock is named after the main system's class.
    std::snprintf(mLockName, sizeof(mLockName), "%s", mainSystem ? mainSystem->getName() : "sMain");
    const char* folder = lockFolder().empty() ? nullptr : lockFolder().c_str();
    if (!mInstanceLock.acquire(mLockName, folder)) {
        ZrPlatformInstanceLock::requestRaise(mLockName, folder, mWindowClass);
        mInitFailure = INIT_FAILURE_OTHER_INSTANCE;
        return false;
    }

    if (!ZrPlatformOnline::init()) {
        ZrLog::printInfo("SteamAPI_Init return false.\nClose App.");
        mInitFailure = INIT_FAILURE_ONLINE;
        return false;
    }
    mbOnline = true;

    if (!mbVideo) mbVideo = ZrPlatformWindow::initVideo();
    if (mbVideo) ZrPlatformWindow::enableScreenSaver(false);
    // The joystick layer is taken up here, on the thread that pumps the window's events
    // (which also updates the joysticks), before the game thread's pad system asks for it:
    // taken up or ended on the game thread, its lock would be made or destroyed under the
    // pump's feet.
    if (mbVideo && !mbPads) mbPads = ZrPlatformPad::init();
    if (!mbVideo || !createWindows(title, systemMenu, minimizeMode, closeMode)) {
        // Said once, with the way out: without a display nothing else would tell.
        ZrLog::print("sApp: can't open the window (%s); without a display run the program under xvfb-run, "
                     "or with SDL_VIDEODRIVER=offscreen\n",
                     ZrPlatformWindow::getLastError());
        mInitFailure = INIT_FAILURE_WINDOW;
        return false;
    }

    mMainSystemId = mainSystem ? mainSystem->getId() : 0;
    mpGameThread->start();
    return true;
}

void sApp::parseResolution(const char* text, int32_t* width, int32_t* height) {
    // Blanks, "_", "-" and letters only separate the numbers.
    std::string s = text ? text : "";
    for (char& c : s) {
        if (isBlank(c) || c == '_' || c == '-' || std::isalpha(static_cast<unsigned char>(c))) c = ' ';
    }
    int64_t numbers[2] = {1280, 720};
    const char* p = s.c_str();
    for (int i = 0; i < 2; ++i) {
        while (*p == ' ') ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) break;
        int64_t v = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            if (v < 100000000) v = v * 10 + (*p - '0');
            ++p;
        }
        numbers[i] = v;
    }
    *width = static_cast<int32_t>(std::clamp<int64_t>(numbers[0], 640, 8192));
    *height = static_cast<int32_t>(std::clamp<int64_t>(numbers[1], 480, 8192));
}

bool sApp::placeOnDisplay(int32_t* x, int32_t* y, int32_t width, int32_t height, const int32_t (*displays)[4],
                          int32_t displayNum) {
    if (displayNum <= 0) return false;
    // In 64 bits: a stored place near the 32-bit limits must not wrap onto a display.
    const int64_t left = *x, top = *y;
    const int64_t right = left + std::max(width, 1), bottom = top + std::max(height, 1);
    for (int32_t i = 0; i < displayNum; ++i) {
        const int64_t dl = displays[i][0], dt = displays[i][1];
        const int64_t dr = dl + displays[i][2], db = dt + displays[i][3];
        if (left < dr && dl < right && top < db && dt < bottom) return false;
    }
    *x = displays[0][0] + 32;
    *y = displays[0][1] + 32;
    return true;
}

namespace {
// Moves a window restored from the settings file onto the primary display when none of it
// would lie on any display, and says so.
void appPlaceRestoredWindow(const char* keyX, const char* keyY, int32_t* x, int32_t* y, int32_t width,
                            int32_t height) {
    constexpr int32_t kDisplayMax = 16;
    int32_t displays[kDisplayMax][4];
    int32_t count = 0;
    const int32_t known = std::min(ZrPlatformWindow::getDisplayNum(), kDisplayMax);
    for (int32_t i = 0; i < known; ++i) {
        if (ZrPlatformWindow::getDisplayRect(i, displays[count])) ++count;
    }
    const int32_t storedX = *x, storedY = *y;
    if (sApp::placeOnDisplay(x, y, width, height, displays, count)) {
        ZrLog::printInfo("sApp: the window's place %s=%d, %s=%d lies on no display; it opens at 32, 32 on the "
                         "primary display\n",
                         keyX, storedX, keyY, storedY);
    }
}
} // namespace

bool sApp::createWindows(const char* title, uint8_t systemMenu, int32_t minimizeMode, int32_t closeMode) {
    char caption[PATH_SIZE];
    std::snprintf(caption, sizeof(caption), "%s", title ? title : "");

    const ZrString resolution = gZrRegistry.getString("DISPLAY", "Resolution", "1280x720");
    int32_t width = 0, height = 0;
    parseResolution(resolution.getText(), &width, &height);
    if (!gZrRegistry.getBool("DISPLAY", "FullScreen", false)) {
        int32_t screenW = 0, screenH = 0;
        if (ZrPlatformWindow::getVirtualScreenSize(&screenW, &screenH) && (screenW < width || screenH < height)) {
            // The user's choice is replaced for good: say which and why.
            ZrLog::printInfo("sApp: \"Resolution\" %s of section \"DISPLAY\" is not used: it does not fit the "
                             "desktop's %dx%d; the window opens at 640x480, which is stored instead\n",
                             resolution.getText(), screenW, screenH);
            width = 640;
            height = 480;
            gZrRegistry.setString("DISPLAY", "Resolution", "640x480");
        }
    }
    int32_t x = gZrRegistry.getInt(kWindowSection, "MainX", 32);
    int32_t y = gZrRegistry.getInt(kWindowSection, "MainY", 32);
    appPlaceRestoredWindow("MainX", "MainY", &x, &y, width, height);

    if (systemMenu) {
        mWindowStyle |= ZrPlatformWindow::STYLE_SYSMENU;
        if (minimizeMode == 2) mWindowStyle &= ~uint32_t{ZrPlatformWindow::STYLE_MINIMIZEBOX};
    } else {
        mWindowStyle &= ~uint32_t{ZrPlatformWindow::STYLE_SYSMENU | ZrPlatformWindow::STYLE_MINIMIZEBOX |
                                  ZrPlatformWindow::STYLE_MAXIMIZEBOX};
    }
    // Without the close entry the close box does nothing.
    mCloseMode = systemMenu ? closeMode : 0;

    mpMainWindow = ZrPlatformWindow::create(caption, x, y, width, height, mWindowStyle, nullptr);
    if (!mpMainWindow) return false;

    if (mbMultiDisplay) {
        int32_t subX = gZrRegistry.getInt(kWindowSection, "SubX", 64);
        int32_t subY = gZrRegistry.getInt(kWindowSection, "SubY", 64);
        appPlaceRestoredWindow("SubX", "SubY", &subX, &subY, width, height);
        mpSubWindow = ZrPlatformWindow::create("SubDisplay", subX, subY, width, height, mWindowStyle, mpMainWindow);
    }

    mpMainWindow->show(true);
    if (mpSubWindow) mpSubWindow->show(true);
    return true;
}

// --- message loop -------------------------------------------------------------------

int32_t sApp::messageLoop() {
    // The system timer needs no raised resolution here: waits are precise to the
    // millisecond already.
    int32_t code = 0;
    bool quit = false;
    while (!quit) {
        ZrPlatformMessage message;
        if (ZrPlatformWindow::waitMessage(&message, kMessageWaitMs)) {
            do {
                if (message.mKind == ZrPlatformMessage::QUIT) {
                    quit = true;
                    code = static_cast<int32_t>(message.mParam);
                    break;
                }
                handleMessage(message);
            } while (ZrPlatformWindow::peekMessage(&message));
        }
        ZrPlatformOnline::runCallbacks();
        serveWindowRequests();
        pollRaiseRequests();
    }

    // The systems still exist: every item is read through its owner.
    saveSettings();
    mbStopRequest = true;

    // The game thread may still send requests while it finishes its frame.
    while (!isGameThreadEnded()) {
        ZrPlatformMessage message;
        if (ZrPlatformWindow::waitMessage(&message, 1) && message.mKind != ZrPlatformMessage::QUIT) {
            handleMessage(message);
        }
        serveWindowRequests();
    }

    deleteItems();
    delete mpGameThread;
    mpGameThread = nullptr;
    if (mbOnline) {
        ZrPlatformOnline::shutdown();
        mbOnline = false;
    }
    return code;
}

bool sApp::isGameThreadEnded() const {
    return !mpGameThread || mpGameThread->getState() != ZrThread::STATE_RUNNING;
}

void sApp::pollRaiseRequests() {
    char windowClass[PATH_SIZE];
    while (mInstanceLock.pollRaiseRequest(windowClass, sizeof(windowClass))) {
        if (mpMainWindow && std::strcmp(windowClass, mWindowClass) == 0) {
            mpMainWindow->restore();
            mpMainWindow->raise();
        }
    }
}

bool sApp::isMinimized() const { return mpMainWindow && mpMainWindow->isMinimized(); }

void sApp::handleMessage(const ZrPlatformMessage& message) {
    switch (message.mKind) {
    case ZrPlatformMessage::CLOSE:
        onClose(message.mWindowId);
        break;
    case ZrPlatformMessage::APP_QUIT:
        // The session or a signal asks to end: as the main window's close box.
        if (mpMainWindow) onClose(mpMainWindow->getId());
        break;
    case ZrPlatformMessage::FOCUS_GAINED:
        if (!isActive() && !isMinimized()) activate();
        mbFrameActive = true;
        break;
    case ZrPlatformMessage::FOCUS_LOST:
        mbFrameActive = false;
        setActive(false);
        // The movement that piles up while the focus is elsewhere is not the player's.
        if (sMouse* mouse = sMouse::getInstance()) mouse->mResetDelta = 1;
        ZrPlatformWindow::releaseCursorClip();
        break;
    case ZrPlatformMessage::PAINT:
        if (sRender* render = sRender::getInstance()) render->onPaint();
        break;
    case ZrPlatformMessage::USER:
        if (message.mParam == kMessageDestroyMain) {
            destroyWindow(mpMainWindow);
            {
                std::lock_guard<std::mutex> guard(mDestroyLock);
                ++mDestroyServed;
            }
            mDestroyDone.notify_all();
        }
        break;
    default:
        break;
    }
}

void sApp::onClose(uint32_t windowId) {
    if (mpMainWindow && windowId == mpMainWindow->getId()) {
        if (mCloseMode != 0) return;
        sMain* main = sMain::getInstance();
        if (main && main->isQuitAllowed()) main->requestQuit();
        return;
    }
    // Any other window of the application closes, which ends the loop.
    if (mpSubWindow && windowId == mpSubWindow->getId()) destroyWindow(mpSubWindow);
}

void sApp::destroyWindow(ZrPlatformWindow*& window) {
    if (!window) return;
    if (window == mpMainWindow && !window->isMinimized()) {
        int32_t x = 0, y = 0;
        window->getRect(&x, &y, nullptr, nullptr);
        gZrRegistry.setInt(kWindowSection, "MainX", x);
        gZrRegistry.setInt(kWindowSection, "MainY", y);
    }
    if (mpSubWindow) {
        int32_t x = 0, y = 0;
        mpSubWindow->getRect(&x, &y, nullptr, nullptr);
        gZrRegistry.setInt(kWindowSection, "SubX", x);
        gZrRegistry.setInt(kWindowSection, "SubY", y);
    }
    if (mbConsole) {
        gZrRegistry.setInt(kWindowSection, "ConsoleX", mConsoleRect[0]);
        gZrRegistry.setInt(kWindowSection, "ConsoleY", mConsoleRect[1]);
        gZrRegistry.setInt(kWindowSection, "ConsoleW", mConsoleRect[2]);
        gZrRegistry.setInt(kWindowSection, "ConsoleH", mConsoleRect[3]);
    }
    ZrPlatformWindow::destroy(window);
    window = nullptr;
    ZrPlatformWindow::postQuit(0);
}

void sApp::sendDestroyMainWindow() {
    if (std::this_thread::get_id() == mPrimaryThread) {
        destroyWindow(mpMainWindow);
        return;
    }
    std::unique_lock<std::mutex> guard(mDestroyLock);
    const uint64_t wanted = mDestroyServed + 1;
    if (mbPumpStopped || !ZrPlatformWindow::postUser(kMessageDestroyMain, nullptr)) return;
    // As a sent message: back once the primary thread has handled it.
    mDestroyDone.wait(guard, [&] { return mDestroyServed >= wanted || mbPumpStopped; });
}

void sApp::activate() {
    mbActive = true;
    if (sKeyboard* keyboard = sKeyboard::getInstance()) keyboard->setSystemKeys(false);
    ZrPlatformWindow::enableScreenSaver(false);
}

void sApp::setActive(bool active) {
    if (active) {
        activate();
        return;
    }
    mbActive = false;
    if (sPad* pads = sPad::getInstance()) pads->stopAllVibration();
    if (sKeyboard* keyboard = sKeyboard::getInstance()) keyboard->setSystemKeys(true);
    ZrPlatformWindow::enableScreenSaver(true);
}

// --- window requests ----------------------------------------------------------------

void sApp::requestRegionWindow(ZrPlatformWindow** window, const int32_t rect[4], bool activate) {
    while (mWindowRequest.load() != 0) ZrPerformance::sleep(1);
    mpRegionWindow = window ? *window : nullptr;
    std::memcpy(mRegionRect, rect, sizeof(mRegionRect));
    mbRegionActivate = activate;
    mWindowRequest = 1;
    // The primary thread cannot wait for itself: it serves its own request at once.
    if (std::this_thread::get_id() == mPrimaryThread) serveWindowRequests();
    ZrPlatformWindow::postWake();
    while (mWindowRequest.load() != 0) ZrPerformance::sleep(1);
    if (window) *window = mpRegionWindow.load();
}

void sApp::releaseRegionWindow(ZrPlatformWindow* window) {
    while (mWindowRequest.load() != 0) ZrPerformance::sleep(1);
    mpRegionWindow = window;
    mWindowRequest = 2;
    ZrPlatformWindow::postWake();
}

void sApp::requestShowCursor(bool show) {
    mbCursorShow = show;
    mbCursorRequest = true;
    ZrPlatformWindow::postWake();
}

void sApp::serveWindowRequests() {
    const uint32_t request = mWindowRequest.load();
    if (request == 1) {
        const int32_t w = mRegionRect[2] - mRegionRect[0];
        const int32_t h = mRegionRect[3] - mRegionRect[1];
        ZrPlatformWindow* region = ZrPlatformWindow::create("ExternalRegion", mRegionRect[0], mRegionRect[1], w, h,
                                                            ZrPlatformWindow::STYLE_POPUP, mpMainWindow);
        if (region) {
            // The mark by which the renderer's procedure knows its region windows.
            region->setProperty("ExtRgnHandle", this);
            region->show(mbRegionActivate);
        }
        mpRegionWindow = region;
        mWindowRequest = 0;
    } else if (request == 2) {
        if (ZrPlatformWindow* region = mpRegionWindow.load()) region->setProperty("ExtRgnHandle", nullptr);
        ZrPlatformWindow::destroy(mpRegionWindow.load());
        mpRegionWindow = nullptr;
        mWindowRequest = 0;
    }
    if (mbCursorRequest.load()) {
        ZrPlatformWindow::showCursor(mbCursorShow);
        mbCursorRequest = false;
    }
}

// --- game thread --------------------------------------------------------------------

void sApp::gameThreadMain() {
    ZrDTI* dti = ZrDTI::from(mMainSystemId);
    ZrObject* object = (dti && dti->isKindOf(&sMain::DTI)) ? dti->newInstance() : nullptr;
    sMain* main = static_cast<sMain*>(object);
    if (!main) {
        // Without a main system nothing could ever end the program: close it now.
        ZrLog::print("sApp: main system 0x%08x cannot be created.\n", mMainSystemId);
        sendDestroyMainWindow();
        return;
    }

    loadSettings(CATEGORY_ALL);
    saveSettings();

    while (!mbStopRequest.load()) {
        if (!mBackgroundMove.load() && !isActive()) {
            ZrPerformance::sleep(1);
            continue;
        }
        sRender* render = sRender::getInstance();
        // Alt+Enter switches between full screen and the window, once per press of Enter.
        const sKeyboard* keyboard = sKeyboard::getInstance();
        if (render && keyboard && (keyboard->isOn(0xA4) || keyboard->isOn(0xA5)) && keyboard->isTrigger(0x0D)) {
            render->setScreenMode(!render->isFullScreen(), render->mBackBufferSize, false);
        }
        if (render) render->applyDisplayChanges();
        main->move();
    }
    delete main;
}

// --- diagnostics --------------------------------------------------------------------

int32_t sApp::onFatalError(const char* text, uint32_t) {
    ZrLog::print("Fatal error : %s\n", text);
    if (sMain::getInstance() && spInstance && spInstance->mpMainWindow) {
        ZrPlatformWindow::showMessageBox("Fatal error.", text, spInstance->mpMainWindow);
    }
    return 0;
}

void sApp::symbolService(int) {
    // The dynamic linker answers every lookup; there is nothing to load or unload.
}

bool sApp::resolveFrames(ZrStackFrameInfo* frames, uint32_t count) {
    bool all = true;
    for (uint32_t i = 0; i < count; ++i) {
        ZrStackFrameInfo& frame = frames[i];
        if (frame.isResolved()) continue;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(frame.mAddress), &info) == 0 || !info.dli_fname) {
            all = false;
            continue;
        }
        frame.setModule(info.dli_fname);
        if (info.dli_sname) frame.setSymbol(info.dli_sname);
        frame.setResolved(true);
    }
    return all;
}
