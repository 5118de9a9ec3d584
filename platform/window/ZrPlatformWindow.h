#pragma once
// Windows and the message queue of the primary thread, over SDL2's video
// layer. Headless runs (the tests) pick SDL's "dummy" or "offscreen" driver
// through SDL_VIDEODRIVER.
//
// Only the primary thread creates, moves and destroys windows and takes
// messages; any thread may post the quit message, wake the queue or post a
// message of the application's own (`postUser`).
//
//   ZrPlatformWindow::initVideo();
//   ZrPlatformWindow* w = ZrPlatformWindow::create("Brannoc", 32, 32, 1280, 720, ZrPlatformWindow::STYLE_CAPTION, nullptr);
//   ZrPlatformMessage m;
//   while (ZrPlatformWindow::waitMessage(&m, 10) && m.mKind != ZrPlatformMessage::QUIT) { ... }
//   ZrPlatformWindow::destroy(w);

#include <cstdint>

/// One message taken from the queue.
struct ZrPlatformMessage {
    enum Kind : uint32_t {
        OTHER = 0,        ///< nothing the application handles (input events stay with SDL's state)
        CLOSE = 1,        ///< the user asked to close `mWindowId` (close box, window manager)
        APP_QUIT = 2,     ///< the session or a signal asks the program to end
        FOCUS_GAINED = 3, ///< `mWindowId` took the keyboard focus
        FOCUS_LOST = 4,
        MINIMIZED = 5,
        RESTORED = 6,
        PAINT = 7,        ///< `mWindowId` needs its picture again
        QUIT = 8,         ///< the posted quit message; `mParam` is its code
        WAKE = 9,         ///< posted by `postWake`: carries nothing
        USER = 10,        ///< posted by `postUser`: `mParam` and `mpData` are the poster's
        DROP_FILE = 11,   ///< a file was dropped on `mWindowId`
    };
    Kind mKind = OTHER;
    uint32_t mWindowId = 0;
    int64_t mParam = 0;
    void* mpData = nullptr;
};

class ZrPlatformWindow {
public:
    /// Style bits of `create`.
    enum Style : uint32_t {
        STYLE_CAPTION = 0x1,     ///< a title bar
        STYLE_SYSMENU = 0x2,     ///< the window menu with its close entry
        STYLE_MINIMIZEBOX = 0x4,
        STYLE_MAXIMIZEBOX = 0x8,
        STYLE_POPUP = 0x10,      ///< no frame (region windows)
        STYLE_RESIZABLE = 0x20,
    };

    /// Starts the video layer; false when no driver works. Primary thread.
    [[nodiscard]] static bool initVideo();
    /// Stops the video layer once the last `initVideo` is matched.
    static void quitVideo();

    /// Creates and shows nothing yet: a hidden window with the client area `width` x
    /// `height` at `x`, `y`, kept above `owner` when one is given, made for OpenGL while the
    /// OpenGL backend is chosen (`ZrGpuDevice::getChosenBackend`). Null on failure.
    [[nodiscard]] static ZrPlatformWindow* create(const char* title, int32_t x, int32_t y, int32_t width,
                                                  int32_t height, uint32_t style, ZrPlatformWindow* owner);
    /// Destroys the window; null does nothing.
    static void destroy(ZrPlatformWindow* window);

    void show(bool activate);
    void restore();
    void raise();
    void setTitle(const char* title);
    /// The window's left, top, width and height (client area) on the virtual screen.
    void getRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
    [[nodiscard]] bool isMinimized() const;
    /// Moves the window to `x`, `y` with a client area of `width` x `height`.
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height);
    /// Gives the window a frame with caption (true) or none (false, the full-screen style).
    void setFramed(bool framed);
    /// Attaches a named pointer to the window (null removes it).
    void setProperty(const char* name, void* value);
    /// The pointer attached under `name`, or null.
    [[nodiscard]] void* getProperty(const char* name) const;
    /// The id messages carry for this window.
    [[nodiscard]] uint32_t getId() const { return mId; }
    /// The SDL window, for the renderer's swap chain and the input layer.
    [[nodiscard]] void* getNativeHandle() const { return mpWindow; }

    /// Width and height of the rectangle that holds every display; false when unknown.
    static bool getVirtualScreenSize(int32_t* width, int32_t* height);
    /// Number of displays (0 when the video layer knows none); display 0 is the primary one.
    [[nodiscard]] static int32_t getDisplayNum();
    /// Left, top, width and height of display `index` on the virtual screen; false for an
    /// index the video layer does not know.
    static bool getDisplayRect(int32_t index, int32_t rect[4]);
    /// Why the last call of the video layer failed, in its own words.
    [[nodiscard]] static const char* getLastError();
    /// Turns the screen saver on or off.
    static void enableScreenSaver(bool on);
    /// Keeps the display from blanking for the screen saver's idle time from now (a
    /// player using a pad touches neither mouse nor keyboard). Any thread; counted.
    static void keepDisplayOn();
    /// Requests made through `keepDisplayOn` since the program started.
    [[nodiscard]] static uint32_t getKeepDisplayOnCount();
    /// Shows or hides the mouse cursor.
    static void showCursor(bool show);
    /// Lets the pointer leave the windows again.
    static void releaseCursorClip();
    /// Shows a message box over `owner` (may be null) and waits until it is closed.
    static void showMessageBox(const char* title, const char* text, ZrPlatformWindow* owner);

    /// Takes one message without waiting; false when the queue is empty.
    static bool peekMessage(ZrPlatformMessage* out);
    /// Takes one message, waiting up to `timeoutMs`; false when none arrived.
    static bool waitMessage(ZrPlatformMessage* out, uint32_t timeoutMs);
    /// Posts the quit message with `code`. Any thread.
    static void postQuit(int32_t code);
    /// Wakes a waiting `waitMessage`. Any thread.
    static void postWake();
    /// Posts a message of the application's own. Any thread; false when the queue is full.
    static bool postUser(int64_t param, void* data);

private:
    ZrPlatformWindow() = default;
    void* mpWindow = nullptr;
    uint32_t mId = 0;
};
