#include "platform/window/ZrPlatformWindow.h"

#include "platform/gpu/ZrGpuDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {
// Event types of the messages that the application posts itself.
std::atomic<uint32_t> sFirstUserEvent{0};
std::atomic<int32_t> sVideoUsers{0};
std::atomic<uint32_t> sKeepDisplayOnCount{0};

enum : uint32_t { EVENT_QUIT = 0, EVENT_WAKE = 1, EVENT_USER = 2, EVENT_NUM = 3 };

SDL_Window* sdl(const void* window) { return static_cast<SDL_Window*>(const_cast<void*>(window)); }

bool push(uint32_t which, int64_t param, void* data) {
    const uint32_t first = sFirstUserEvent.load();
    if (first == 0) return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = first + which;
    event.user.code = static_cast<int32_t>(param);
    event.user.data1 = data;
    // The full 64-bit parameter travels in the second pointer word.
    event.user.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(param));
    return SDL_PushEvent(&event) == 1;
}

void translate(const SDL_Event& event, ZrPlatformMessage* out) {
    *out = ZrPlatformMessage{};
    const uint32_t first = sFirstUserEvent.load();
    if (first != 0 && event.type >= first && event.type < first + EVENT_NUM) {
        const uint32_t which = event.type - first;
        out->mKind = which == EVENT_QUIT   ? ZrPlatformMessage::QUIT
                     : which == EVENT_WAKE ? ZrPlatformMessage::WAKE
                                           : ZrPlatformMessage::USER;
        out->mParam = static_cast<int64_t>(reinterpret_cast<intptr_t>(event.user.data2));
        out->mpData = event.user.data1;
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        out->mKind = ZrPlatformMessage::APP_QUIT;
        break;
    case SDL_DROPFILE:
        out->mKind = ZrPlatformMessage::DROP_FILE;
        out->mWindowId = event.drop.windowID;
        SDL_free(event.drop.file);
        break;
    case SDL_WINDOWEVENT:
        out->mWindowId = event.window.windowID;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out->mKind = ZrPlatformMessage::CLOSE; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out->mKind = ZrPlatformMessage::FOCUS_GAINED; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out->mKind = ZrPlatformMessage::FOCUS_LOST; break;
        case SDL_WINDOWEVENT_MINIMIZED: out->mKind = ZrPlatformMessage::MINIMIZED; break;
        case SDL_WINDOWEVENT_RESTORED: out->mKind = ZrPlatformMessage::RESTORED; break;
        case SDL_WINDOWEVENT_EXPOSED: out->mKind = ZrPlatformMessage::PAINT; break;
        default: break;
        }
        break;
    default:
        break;
    }
}
} // namespace

bool ZrPlatformWindow::initVideo() {
    // The window manager's close box must reach the application as a close message of
    // its window, not as the end of the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL falls back to a driver whose windows nobody sees, and the
    // program would run unseen for ever. Such a driver counts only when it was asked for
    // (SDL_VIDEODRIVER), as the tests and headless runs do.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!asked || !*asked) && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        const std::string fallback = driver;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display found, only the %s driver would start", fallback.c_str());
        return false;
    }
    if (sFirstUserEvent.load() == 0) {
        const uint32_t first = SDL_RegisterEvents(EVENT_NUM);
        if (first == static_cast<uint32_t>(-1)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        sFirstUserEvent.store(first);
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    ++sVideoUsers;
    return true;
}

void ZrPlatformWindow::quitVideo() {
    if (sVideoUsers.load() <= 0) return;
    --sVideoUsers;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ZrPlatformWindow* ZrPlatformWindow::create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height,
                                           uint32_t style, ZrPlatformWindow* owner) {
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (style & STYLE_POPUP) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    if (style & STYLE_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
    // The OpenGL backend draws into the window's own GL surface.
    if (ZrGpuDevice::getChosenBackend() == ZrGpuBackend::OPENGL) flags |= SDL_WINDOW_OPENGL;
    SDL_Window* window = SDL_CreateWindow(title ? title : "", x, y, std::max(width, 1), std::max(height, 1), flags);
    if (!window) return nullptr;
    if (owner && owner->mpWindow) SDL_SetWindowModalFor(window, sdl(owner->mpWindow));
    auto* result = new ZrPlatformWindow();
    result->mpWindow = window;
    result->mId = SDL_GetWindowID(window);
    return result;
}

void ZrPlatformWindow::destroy(ZrPlatformWindow* window) {
    if (!window) return;
    if (window->mpWindow) SDL_DestroyWindow(sdl(window->mpWindow));
    delete window;
}

void ZrPlatformWindow::show(bool activate) {
    SDL_ShowWindow(sdl(mpWindow));
    if (!activate) return;
    SDL_RaiseWindow(sdl(mpWindow));
    // The offscreen and dummy drivers have no window manager to hand the focus over: a
    // window shown there to be active gets it at once, as a desktop would give it, so that
    // a headless run reads its pads.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        event.window.windowID = SDL_GetWindowID(sdl(mpWindow));
        SDL_PushEvent(&event);
    }
}

void ZrPlatformWindow::restore() {
    SDL_ShowWindow(sdl(mpWindow));
    SDL_RestoreWindow(sdl(mpWindow));
}

void ZrPlatformWindow::raise() { SDL_RaiseWindow(sdl(mpWindow)); }

void ZrPlatformWindow::setTitle(const char* title) { SDL_SetWindowTitle(sdl(mpWindow), title ? title : ""); }

void ZrPlatformWindow::setProperty(const char* name, void* value) { SDL_SetWindowData(sdl(mpWindow), name, value); }

void* ZrPlatformWindow::getProperty(const char* name) const { return SDL_GetWindowData(sdl(mpWindow), name); }

void ZrPlatformWindow::getRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const {
    int px = 0, py = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl(mpWindow), &px, &py);
    SDL_GetWindowSize(sdl(mpWindow), &w, &h);
    if (x) *x = px;
    if (y) *y = py;
    if (width) *width = w;
    if (height) *height = h;
}

void ZrPlatformWindow::setRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    SDL_SetWindowPosition(sdl(mpWindow), x, y);
    SDL_SetWindowSize(sdl(mpWindow), std::max(width, 1), std::max(height, 1));
}

void ZrPlatformWindow::setFramed(bool framed) { SDL_SetWindowBordered(sdl(mpWindow), framed ? SDL_TRUE : SDL_FALSE); }

bool ZrPlatformWindow::isMinimized() const {
    return (SDL_GetWindowFlags(sdl(mpWindow)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool ZrPlatformWindow::getVirtualScreenSize(int32_t* width, int32_t* height) {
    const int count = SDL_GetNumVideoDisplays();
    if (count <= 0) return false;
    SDL_Rect all{};
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        if (all.w == 0 && all.h == 0) {
            all = r;
        } else {
            SDL_UnionRect(&all, &r, &all);
        }
    }
    if (all.w <= 0 || all.h <= 0) return false;
    *width = all.w;
    *height = all.h;
    return true;
}

int32_t ZrPlatformWindow::getDisplayNum() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    return std::max(SDL_GetNumVideoDisplays(), 0);
}

bool ZrPlatformWindow::getDisplayRect(int32_t index, int32_t rect[4]) {
    SDL_Rect r;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayBounds(index, &r) != 0) return false;
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.w;
    rect[3] = r.h;
    return true;
}

const char* ZrPlatformWindow::getLastError() { return SDL_GetError(); }

void ZrPlatformWindow::enableScreenSaver(bool on) {
    if (on) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

void ZrPlatformWindow::keepDisplayOn() {
    sKeepDisplayOnCount.fetch_add(1, std::memory_order_relaxed);
    // SDL has no call that only restarts the idle time, and its screen-saver calls belong
    // to the thread of the video layer: while that layer runs SDL keeps the screen saver
    // off by itself (unless `enableScreenSaver` allowed it), so the request is counted.
}

uint32_t ZrPlatformWindow::getKeepDisplayOnCount() { return sKeepDisplayOnCount.load(std::memory_order_relaxed); }

void ZrPlatformWindow::showCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void ZrPlatformWindow::releaseCursorClip() {
    // Without the video layer no window can hold the pointer (and SDL must not be asked).
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (SDL_Window* grabbed = SDL_GetGrabbedWindow()) SDL_SetWindowGrab(grabbed, SDL_FALSE);
}

void ZrPlatformWindow::showMessageBox(const char* title, const char* text, ZrPlatformWindow* owner) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", text ? text : "",
                             owner ? sdl(owner->mpWindow) : nullptr);
}

bool ZrPlatformWindow::peekMessage(ZrPlatformMessage* out) {
    SDL_Event event;
    if (SDL_PollEvent(&event) != 1) return false;
    translate(event, out);
    return true;
}

bool ZrPlatformWindow::waitMessage(ZrPlatformMessage* out, uint32_t timeoutMs) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMs)) != 1) return false;
    translate(event, out);
    return true;
}

void ZrPlatformWindow::postQuit(int32_t code) { push(EVENT_QUIT, code, nullptr); }

void ZrPlatformWindow::postWake() { push(EVENT_WAKE, 0, nullptr); }

bool ZrPlatformWindow::postUser(int64_t param, void* data) { return push(EVENT_USER, param, data); }
