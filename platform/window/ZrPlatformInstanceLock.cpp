#include "platform/window/ZrPlatformInstanceLock.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr const char* kLockExtension = ".lock";
// A request names a window class; longer texts are cut by the reader.
constexpr size_t kRequestMax = 256;

// The listening socket lives in the abstract namespace under a name made from the
// lock file's path: it needs no file, vanishes with its holder, and long folders
// do not run into the address's size limit.
socklen_t makeAddress(const std::string& lockPath, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    char name[64];
    const int n = std::snprintf(name, sizeof(name), "zr-instance-%016zx", std::hash<std::string>{}(lockPath));
    std::memcpy(address->sun_path + 1, name, static_cast<size_t>(n));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
}
} // namespace

std::string ZrPlatformInstanceLock::makePath(const char* name, const char* folder, const char* extension) {
    std::string base;
    if (folder && *folder) {
        base = folder;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        base = runtime;
    } else if (const char* temp = std::getenv("TMPDIR"); temp && *temp) {
        base = temp;
    } else {
        base = "/tmp";
    }
    if (base.back() != '/') base += '/';
    // The name is one path element: separators would reach other folders.
    for (const char* p = name ? name : ""; *p; ++p) base += (*p == '/' || *p == '\\') ? '_' : *p;
    base += '-';
    base += std::to_string(static_cast<unsigned long>(getuid()));
    base += extension;
    return base;
}

bool ZrPlatformInstanceLock::acquire(const char* name, const char* folder) {
    release();
    const std::string lockPath = makePath(name, folder, kLockExtension);
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The lock belongs to this open file, so a second object of the same process is
    // refused like another process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    mLockFd = fd;

    sockaddr_un address;
    const socklen_t length = makeAddress(lockPath, &address);
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return true;
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listenFd, 4) != 0) {
        close(listenFd);
        return true;
    }
    mListenFd = listenFd;
    return true;
}

bool ZrPlatformInstanceLock::pollRaiseRequest(char* windowClass, size_t size) {
    if (mListenFd < 0) return false;
    const int fd = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    // The sender writes its text and closes; a silent peer is given up after a moment
    // rather than holding the message loop.
    timeval timeout{0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char text[kRequestMax];
    size_t length = 0;
    while (length < sizeof(text) - 1) {
        const ssize_t n = read(fd, text + length, sizeof(text) - 1 - length);
        if (n > 0) {
            length += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fd);
    text[length] = '\0';
    if (windowClass && size > 0) {
        const size_t copy = std::min(std::strlen(text), size - 1);
        std::memcpy(windowClass, text, copy);
        windowClass[copy] = '\0';
    }
    return true;
}

void ZrPlatformInstanceLock::release() {
    if (mListenFd >= 0) {
        close(mListenFd);
        mListenFd = -1;
    }
    if (mLockFd >= 0) {
        // The lock file itself stays: removing it could let two later starts lock two
        // different files of the same name.
        close(mLockFd);
        mLockFd = -1;
    }
}

bool ZrPlatformInstanceLock::requestRaise(const char* name, const char* folder, const char* windowClass) {
    sockaddr_un address;
    const socklen_t addressLength = makeAddress(makePath(name, folder, kLockExtension), &address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), addressLength) == 0) {
        const char* text = windowClass ? windowClass : "";
        const size_t length = std::min(std::strlen(text), kRequestMax - 1);
        size_t done = 0;
        while (done < length) {
            const ssize_t n = send(fd, text + done, length - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        sent = done == length;
    }
    close(fd);
    return sent;
}
