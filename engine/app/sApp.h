#pragma once
// The application system: the one object that owns the program's side of the
// desktop. It lives on the primary thread, which does nothing but take window
// messages and carry out the few window operations other threads may not do
// themselves (region windows, the cursor). It creates the main window (and,
// with "-multidisplay", a second one), the game thread that runs the whole
// game, and the single-instance lock; it holds the argument list, the user's
// language, the active state the input systems read, and the table of user
// settings (`sApp::Item`) that systems register and that is stored in the
// sections of the settings file.
//
// The program's entry point:
//
//   sApp app;                                   // argument list, switches, suspended game thread
//   if (app.init("Brannoc", "Brannoc", &sKaldoMain::DTI, nullptr, 1, 0, 0)) {
//       app.setBackgroundMove(true);
//       code = app.messageLoop();               // returns once the game thread has ended
//   }
//
// Threads. Primary thread: construction, `init`, message handling, the loop,
// the window requests, the save at exit and the teardown. Game thread
// (`gameThreadMain`): the main system and every system's frame, the setting
// items' reads and writes and the first load of the settings. The two meet
// only through the request words (region window, cursor), the main window's
// destroy request that `sMain::requestQuit` sends and waits for, and the stop
// request. The byte flags (active, frame active, stop request) are written by
// one thread and read by others without a lock.
//
// The message loop waits for messages with a short timeout instead of
// spinning; every request of another thread also wakes it, so a request is
// served within one pass.

#include "engine/app/cSystem.h"
#include "engine/core/ZrProperty.h"
#include "platform/window/ZrPlatformInstanceLock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ZrPlatformWindow;
struct ZrPlatformMessage;
class ZrThread;
struct ZrStackFrameInfo;

class sApp : public cSystem {
    ZR_DTI_DECLARE(sApp)

    static constexpr uint32_t ITEM_MAX = 256;
    static constexpr uint32_t CATEGORY_NUM = 8;
    static constexpr uint32_t CATEGORY_TEXT_SIZE = 512;
    static constexpr uint32_t PATH_SIZE = 260;

    /// Setting categories: bits of a 16-bit mask, each the section of the settings file
    /// its items are stored in.
    enum Category : uint16_t {
        CATEGORY_GAME = 0x01,
        CATEGORY_GRAPHICS = 0x02,
        CATEGORY_SOUNDS = 0x04,
        CATEGORY_DISPLAY = 0x08,
        CATEGORY_ETC = 0x10,
        CATEGORY_DEVELOP = 0x20,
        CATEGORY_CPU = 0x40,
        CATEGORY_JOYPAD = 0x80,
        CATEGORY_ALL = 0xFF,
    };
    /// One category of the table, in the order of saving, loading and the property list.
    struct CategoryInfo {
        const char* mpName;
        uint16_t mBit;
    };
    static const CategoryInfo CATEGORY_TABLE[CATEGORY_NUM];

    /// One entry of a choice item: the name shown and stored, and the value it sets.
    /// A table ends with a null name.
    struct Entry {
        const char* mpName;
        int32_t mValue;
    };
    /// Choice items: bit n allows the entry of value n.
    using AvailabilityCallback = uint32_t (*)(void* owner);
    /// False refuses every change of the item.
    using PermissionCallback = bool (*)(void* owner);

    /// A user setting over one property entry of its owner, stored in the settings file
    /// under its category's section with the entry's name as key.
    class Item : public ZrObject {
        ZR_DTI_DECLARE(Item)

        enum Kind : uint8_t { KIND_CHOICE = 1, KIND_REAL = 3, KIND_INT = 4, KIND_SWITCH = 5 };
        /// Longest value text, terminator included.
        static constexpr uint32_t TEXT_SIZE = 256;

        Item() = default;
        ~Item() override = default;

        /// Adds one entry named after the item, in accessor form over the item itself.
        void createProperty(ZrPropertyList* list) override;
        /// Adds the item to a menu: a page of choices for choice items, else the property.
        virtual void createMenu(ZrPropertyList* menu);

        [[nodiscard]] const char* getName() const { return mProperty.mName; }
        /// The value as an integer of the entry's type.
        [[nodiscard]] int32_t getValue() const;
        /// Stores `value` when `isAllowed` accepts it.
        void setValue(int32_t value);
        [[nodiscard]] bool getBool() const;
        /// Stores the switch unless the permission callback refuses.
        void setBool(bool value);
        [[nodiscard]] float getReal() const;
        /// Stores the value of a real item over an "f32" entry when permitted and within
        /// the item's range; anything else (NaN included) leaves it.
        void setReal(float value);
        /// Number of choice entries (0 without a table).
        [[nodiscard]] uint32_t getEnumNum() const;
        /// The choice entry at `index`; no range check.
        [[nodiscard]] const Entry& getEnumItem(uint32_t index) const { return mpEntries[index]; }
        /// The name of the entry holding the current value, "Unknown" when none does.
        [[nodiscard]] const char* getValueName() const;
        /// Whether `value` may be stored (see the rules in sAppSettings.cpp).
        [[nodiscard]] bool isAllowed(int32_t value) const;
        /// The value as the settings file stores it, into `out` (`size` bytes, terminated).
        void getValueText(char* out, uint32_t size) const;
        /// Sets the value from the settings file's text; text that fits nothing changes nothing.
        void setValueText(const char* text);

        uint16_t mCategory = 0;
        uint8_t mKind = 0;
        ZrProperty mProperty;
        AvailabilityCallback mpAvailability = nullptr;
        PermissionCallback mpPermission = nullptr;
        union {
            int32_t mIntMin;
            float mRealMin = 0;
        };
        union {
            int32_t mIntMax;
            float mRealMax = 0;
        };
        const Entry* mpEntries = nullptr;

    private:
        [[nodiscard]] bool isPermitted() const { return !mpPermission || mpPermission(mProperty.mpOwner); }
    };

    /// Builds the system base, installs the fatal-error routine, publishes the instance
    /// and runs `initApp`: language, argument list, switches, console, suspended game thread.
    sApp();
    /// Teardown: console, argument list, screen saver, stack symbols, single-instance lock,
    /// diagnostics.
    ~sApp() override;

    [[nodiscard]] static sApp* getInstance() { return spInstance; }

    /// Why `init` returned false.
    enum InitFailure : uint8_t {
        INIT_FAILURE_NONE = 0,
        INIT_FAILURE_OTHER_INSTANCE = 1, ///< another instance runs; its window was raised
        INIT_FAILURE_ONLINE = 2,         ///< the online service did not start
        INIT_FAILURE_WINDOW = 3,         ///< no window could be made (no display); said in one line
    };

    /// Single instance, online service, window class and windows, game thread start.
    /// False when another instance runs (its window is raised), the online service does not
    /// start or the main window cannot be made (`getInitFailure` tells which); the game
    /// thread then never runs.
    /// `systemMenu` 0 gives windows without the window menu; `minimizeMode` 2 removes the
    /// minimise box; `closeMode` 1 or 2 takes the close entry away (the close box is then
    /// ignored).
    [[nodiscard]] bool init(const char* title, const char* windowClass, const ZrDTI* mainSystem, void* instance,
                            uint8_t systemMenu, int32_t minimizeMode, int32_t closeMode);
    /// Any thread: the game thread reads it every frame.
    void setBackgroundMove(bool on) { mBackgroundMove.store(on); }
    /// Takes and handles messages until the quit message, then saves the settings, stops
    /// the game thread and waits for it, deletes the items and stops the online service.
    /// Returns the quit message's code.
    int32_t messageLoop();

    // --- services for other systems ------------------------------------------------

    /// Asks the primary thread for a region window over `rect` (left, top, right, bottom)
    /// and waits for it; `*window` receives it, null when creation failed. Any thread but
    /// the primary one.
    void requestRegionWindow(ZrPlatformWindow** window, const int32_t rect[4], bool activate);
    /// Asks the primary thread to destroy a region window; returns without waiting.
    void releaseRegionWindow(ZrPlatformWindow* window);
    /// Asks the primary thread to show or hide the cursor.
    void requestShowCursor(bool show);
    /// Carries out a pending region-window request and a pending cursor request. Primary
    /// thread (the message loop and the renderer's repaint).
    void serveWindowRequests();
    /// Destroys the main window as the main system's quit request asks, and returns once
    /// that has happened: at once on the primary thread, else by a message to it.
    void sendDestroyMainWindow();
    /// false: inactive (vibration stopped, screen saver on); true: as activation.
    void setActive(bool active);
    /// Handles one message as the window procedure does. Primary thread.
    void handleMessage(const ZrPlatformMessage& message);

    [[nodiscard]] bool isActive() const { return mbActive.load(std::memory_order_relaxed); }
    [[nodiscard]] bool isFrameActive() const { return mbFrameActive; }
    [[nodiscard]] bool isMultiDisplay() const { return mbMultiDisplay; }
    [[nodiscard]] bool hasConsole() const { return mbConsole; }
    [[nodiscard]] bool isCaptionDrag() const { return mbCaptionDrag; }
    [[nodiscard]] bool isBackgroundMove() const { return mBackgroundMove.load(); }
    [[nodiscard]] const char* getStartupFolder() const { return mStartupFolder; }
    [[nodiscard]] ZrPlatformWindow* getMainWindow() const { return mpMainWindow; }
    [[nodiscard]] ZrPlatformWindow* getSubWindow() const { return mpSubWindow; }
    [[nodiscard]] uint32_t getWindowStyle() const { return mWindowStyle; }
    [[nodiscard]] uint32_t getMainSystemId() const { return mMainSystemId; }
    [[nodiscard]] InitFailure getInitFailure() const { return mInitFailure; }
    /// True once the game thread has ended (or never ran).
    [[nodiscard]] bool isGameThreadEnded() const;

    // --- argument list -------------------------------------------------------------

    /// The command line `initApp` reads; without one it is made from the process's own
    /// arguments. Set it before construction (tests, and programs that build their own).
    static void setCommandLine(const char* text);
    /// Folder of the single-instance lock; null for the system's default.
    static void setInstanceLockFolder(const char* folder);
    [[nodiscard]] static int32_t getArgc() { return sArgc; }
    [[nodiscard]] static char** getArgv() { return spArgv; }
    /// The command line after the response-file rule: an argument starting with "@" names a
    /// file whose first line stands in its place, in front of the rest of the text. The
    /// argument is the first one after the program's path, or the text's first one when the
    /// text starts with "@" (after blanks). A file that cannot be read is reported in one
    /// line and leaves the rest of the text.
    static std::string expandResponseFile(const char* commandLine);
    /// One command line of the arguments, each quoted where it holds a blank or is empty.
    static std::string joinArguments(int32_t argc, const char* const* argv);
    /// Splits a command line into arguments: blanks outside double quotes separate, quotes
    /// stay part of an argument, and an argument quoted at both ends loses those quotes.
    static void splitCommandLine(const char* text, std::vector<std::string>* args);
    /// True when some argument contains "/name" or "-name", letters compared without case.
    static bool hasSwitch(const char* name);
    /// The game's language number for a user language identifier (primary language in
    /// bits 0-9, sub-language in bits 10-15).
    [[nodiscard]] static int32_t languageFromId(uint16_t languageId);
    /// The user language identifier of a locale name such as "en_GB.UTF-8"; 0 when unknown.
    [[nodiscard]] static uint16_t languageIdFromLocale(const char* locale);
    /// The user's default language identifier, from the locale of messages ($LC_ALL, else
    /// $LC_MESSAGES, else $LANG); read anew on every call.
    [[nodiscard]] static uint16_t getUserDefaultLanguageId();
    /// The client size the "Resolution" text asks for: the first two numbers separated by
    /// blanks, "_", "-" or letters (1280 and 720 for missing ones), clamped to
    /// 640..8192 x 480..8192.
    static void parseResolution(const char* text, int32_t* width, int32_t* height);
    /// Where a window of `width` x `height` restored at `*x`, `*y` opens: where it was when
    /// some of it lies on one of `displayNum` displays (left, top, width, height each), else
    /// 32, 32 from the top left of display 0, the primary one. True when it was moved. With
    /// no display known the place stays.
    static bool placeOnDisplay(int32_t* x, int32_t* y, int32_t width, int32_t height, const int32_t (*displays)[4],
                               int32_t displayNum);
    /// The console rectangle of section "Window" (x, y, width, height), with the default
    /// 0, 0, 1024, 192 for one that is off screen or empty.
    static void readConsoleRect(int32_t rect[4]);

    // --- settings ------------------------------------------------------------------

    /// The item at `index`; no range check.
    [[nodiscard]] Item* getItem(uint32_t index) const { return mpItems[index]; }
    [[nodiscard]] uint32_t getItemNum() const { return mItemNum; }
    /// Index of the first item of a category in `mask` named `name` (any case), or -1.
    [[nodiscard]] int32_t findItem(const char* name, uint16_t mask) const;
    bool addChoiceItem(uint16_t category, const ZrProperty& property, const Entry* entries,
                       AvailabilityCallback availability, PermissionCallback permission);
    bool addRealItem(uint16_t category, const ZrProperty& property, float minimum, float maximum,
                     PermissionCallback permission);
    bool addIntItem(uint16_t category, const ZrProperty& property, int32_t minimum, int32_t maximum,
                    PermissionCallback permission);
    bool addSwitchItem(uint16_t category, const ZrProperty& property, PermissionCallback permission);
    /// Copies `text` (at most 511 characters) into the note of every category in `mask`.
    void setCategoryText(uint16_t mask, const char* text);
    /// The note of category `index` of the table.
    [[nodiscard]] const char* getCategoryText(uint32_t index) const {
        return index < CATEGORY_NUM ? mCategoryText[index] : "";
    }
    /// Reads every item of the categories in `mask` from the settings file.
    void loadSettings(uint16_t mask);
    /// Writes every item to the settings file.
    void saveSettings();
    /// Deletes every item and empties the table.
    void deleteItems();
    /// Deletes the items whose property belongs to `owner` (a system going away before the
    /// application); the others keep their order.
    void deleteItems(const void* owner);

    void createProperty(ZrPropertyList* list) override;
    /// The "Settings" pages.
    void createMenu(ZrPropertyList* menu) override;

    /// Frames run even while the application is inactive. Set by the primary thread (and the
    /// settings), read by the game thread each frame.
    std::atomic<bool> mBackgroundMove{false};
    int32_t mLanguage = 24;       ///< the game's language number

private:
    class GameThread;

    /// Language, argument list, switches, console and the suspended game thread.
    void initApp();
    /// Builds the argument list from the command line.
    void parseCommandLine(const char* commandLine);
    void freeArguments();
    void openConsole();
    bool createWindows(const char* title, uint8_t systemMenu, int32_t minimizeMode, int32_t closeMode);
    /// What the destruction of a window of the application does: store its place, post the
    /// quit message. `window` is destroyed and cleared.
    void destroyWindow(ZrPlatformWindow*& window);
    /// Activation: active, system keys off, screen saver off.
    void activate();
    /// A close request of a window (close box, window manager, session end).
    void onClose(uint32_t windowId);
    [[nodiscard]] bool isMinimized() const;
    void pollRaiseRequests();
    /// A new item of the table's kind, or null when the table is full or memory ran out.
    Item* newItem(uint16_t category, uint8_t kind, const ZrProperty& property, PermissionCallback permission);
    /// Appends `item` (deleted when the table is full); false for null or a full table.
    bool addItem(Item* item);

    void gameThreadMain();
    static int32_t onFatalError(const char* text, uint32_t user);
    static void symbolService(int start);
    static bool resolveFrames(ZrStackFrameInfo* frames, uint32_t count);

    ZrPlatformInstanceLock mInstanceLock;
    ZrPlatformWindow* mpMainWindow = nullptr;
    ZrPlatformWindow* mpSubWindow = nullptr;
    void* mpInstance = nullptr;
    bool mbConsole = false;
    int32_t mConsoleRect[4] = {};
    uint32_t mWindowStyle = 0;
    int32_t mCloseMode = 0;
    Item* mpItems[ITEM_MAX] = {};
    uint32_t mItemNum = 0;
    char mCategoryText[CATEGORY_NUM][CATEGORY_TEXT_SIZE] = {};
    std::atomic<bool> mbActive{false};
    char mStartupFolder[PATH_SIZE] = {};
    char mWindowClass[PATH_SIZE] = {};
    char mLockName[PATH_SIZE] = {};
    bool mbMultiDisplay = false;
    bool mbFrameActive = false;
    uint32_t mMainSystemId = 0;
    InitFailure mInitFailure = INIT_FAILURE_NONE;
    ZrThread* mpGameThread = nullptr;
    std::atomic<bool> mbStopRequest{false};
    bool mbTornDown = false;
    bool mbVideo = false;
    bool mbPads = false; ///< the joystick layer taken up by this thread for the pads
    bool mbOnline = false;
    bool mbStackSymbols = false;
    std::thread::id mPrimaryThread;

    // Region-window and cursor requests: plain words polled by the requester.
    std::atomic<ZrPlatformWindow*> mpRegionWindow{nullptr};
    int32_t mRegionRect[4] = {};
    bool mbRegionActivate = true;
    std::atomic<uint32_t> mWindowRequest{0};
    bool mbCursorShow = true;
    std::atomic<bool> mbCursorRequest{false};
    bool mbCaptionDrag = false;

    // The settings table: systems add their items on the game thread while the primary
    // thread may read or save the table (a start that ends early saves at once).
    mutable std::recursive_mutex mItemLock;

    // The main window's destroy request of another thread, answered through the condition.
    std::mutex mDestroyLock;
    std::condition_variable mDestroyDone;
    uint64_t mDestroyServed = 0;
    bool mbPumpStopped = false;

    static sApp* spInstance;
    static int32_t sArgc;
    static char** spArgv;
};
