#pragma once
// The single-instance rule of a program: one lock file that only one process
// can hold, and beside it a local socket on which the holder listens, so that a
// second start can ask the first one to show its window before it exits.
//
//   ZrPlatformInstanceLock lock;
//   if (!lock.acquire("sKaldoMain", nullptr)) {
//       ZrPlatformInstanceLock::requestRaise("sKaldoMain", nullptr, "Brannoc");
//       return false;                            // the second start ends here
//   }
//   ...
//   char windowClass[256];
//   if (lock.pollRaiseRequest(windowClass, sizeof(windowClass))) raiseMainWindow();
//
// The lock is an advisory whole-file lock held for the life of the object; the
// system drops it when the process ends in any way, so a crashed first
// instance never blocks the next start. The socket has no file: its name in
// the abstract namespace is made from the lock file's path, and it vanishes
// with its holder.
//
// The lock file lies in `folder`, or in $XDG_RUNTIME_DIR, or in the temporary
// folder, as "<name>-<user id>.lock". Threads: one thread uses an object.

#include <cstddef>
#include <string>

class ZrPlatformInstanceLock {
public:
    ZrPlatformInstanceLock() = default;
    /// Releases the lock.
    ~ZrPlatformInstanceLock() { release(); }
    ZrPlatformInstanceLock(const ZrPlatformInstanceLock&) = delete;
    ZrPlatformInstanceLock& operator=(const ZrPlatformInstanceLock&) = delete;

    /// Takes the lock named `name` and starts listening for raise requests. False when
    /// another holder has it (or the lock file cannot be made); the object then holds
    /// nothing. A holder that cannot listen keeps the lock and answers no requests.
    [[nodiscard]] bool acquire(const char* name, const char* folder);
    /// True when this object holds its lock.
    [[nodiscard]] bool isHeld() const { return mLockFd >= 0; }
    /// Takes one pending raise request without waiting: true and the window class it
    /// names (cut to `size` - 1 characters) when one arrived.
    [[nodiscard]] bool pollRaiseRequest(char* windowClass, size_t size);
    /// Drops the lock and stops listening.
    void release();

    /// Asks the holder of `name` to raise its window of class `windowClass`; true when
    /// the request was delivered. Any thread.
    static bool requestRaise(const char* name, const char* folder, const char* windowClass);

    /// The path of a file for `name` in `folder` (see above).
    static std::string makePath(const char* name, const char* folder, const char* extension);

private:
    int mLockFd = -1;
    int mListenFd = -1;
};
