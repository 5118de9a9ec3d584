#pragma once
// The store's online service as the application sees it at start-up: a
// service that is started once on the primary thread, whose callbacks are run
// by the primary thread's message loop, and that is shut down after the game
// thread has ended.
//
// This first backend is local: start-up succeeds (unless a test makes it fail),
// and callbacks queued from any thread run on the thread that calls
// `runCallbacks`, in the order they were queued.
//
//   if (!ZrPlatformOnline::init()) return false;   // primary thread
//   ...
//   ZrPlatformOnline::runCallbacks();              // once per message-loop pass
//   ...
//   ZrPlatformOnline::shutdown();

#include <functional>
#include <string>

class ZrPlatformOnline {
public:
    /// Starts the service; false when it cannot run. Primary thread.
    [[nodiscard]] static bool init();
    /// Runs every queued callback on the calling thread (the primary thread), including
    /// callbacks queued by the callbacks themselves only on the next call.
    static void runCallbacks();
    /// Stops the service; queued callbacks are dropped. Primary thread.
    static void shutdown();
    /// True between a successful `init` and `shutdown`.
    [[nodiscard]] static bool isRunning();
    /// Queues a callback for the next `runCallbacks`; dropped while the service is not
    /// running. Any thread.
    static void queueCallback(std::function<void()> callback);
    /// The name of the language the user runs the game in, as the store names it
    /// ("english", "german", ...). The local backend answers "english" unless set.
    [[nodiscard]] static std::string getGameLanguage();
    /// Sets the name `getGameLanguage` answers (the local backend's store setting; tests).
    static void setGameLanguage(const char* name);
    /// Makes the next `init` calls fail (tests of the start-up failure path).
    static void setFailInit(bool fail);

    // Achievement stats. The local backend keeps the set achievements by name for the
    // process's life.
    /// Whether the user's stats can be read: false while the service is not running, or
    /// while a test makes it fail.
    [[nodiscard]] static bool requestStats();
    /// Marks achievement `name` as set; false while the stats cannot be read, or for a
    /// null or empty name.
    static bool setAchievement(const char* name);
    [[nodiscard]] static bool isAchievementSet(const char* name);
    /// Forgets every set achievement (the local store's reset; tests).
    static void clearAchievements();
    /// Makes `requestStats` and `setAchievement` fail (tests).
    static void setFailStats(bool fail);
};
