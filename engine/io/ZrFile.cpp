#include "engine/io/ZrFile.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrCharset.h"
#include "engine/core/ZrLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <shared_mutex>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

ZR_DTI_DEFINE(ZrFile, ZrObject, 0)
ZR_DTI_DEFINE(ZrFile::FileInfo, ZrObject, 0)

namespace {
constinit ZrFilePackageHooks sZrFilePackageHooks = {};
/// Readers hold it shared for the time of a call, installs exclusively.
std::shared_mutex sZrFilePackageLock;
} // namespace

void zrSetFilePackageHooks(const ZrFilePackageHooks& hooks) {
    std::unique_lock<std::shared_mutex> hold(sZrFilePackageLock);
    sZrFilePackageHooks = hooks;
}

ZrFilePackageCall::ZrFilePackageCall() { sZrFilePackageLock.lock_shared(); }
ZrFilePackageCall::~ZrFilePackageCall() { sZrFilePackageLock.unlock_shared(); }
const ZrFilePackageHooks& ZrFilePackageCall::hooks() const { return sZrFilePackageHooks; }
bool ZrFilePackageCall::isInstalled() const {
    const ZrFilePackageHooks& h = sZrFilePackageHooks;
    return h.mIsPackagePath && h.mOpen && h.mSize && h.mRead && h.mSeek && h.mClose && h.mReadBackground &&
           h.mWait;
}

namespace {

// --- path text -------------------------------------------------------------------

/// A byte of 0x80 or above leads a double-byte character: the next byte belongs to it.
bool isFileLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool isSeparator(char c) { return c == '\\' || c == '/'; }

/// Index of the last backslash, scanning double-byte characters as pairs; -1 when none.
long findLastBackslash(const char* s) {
    long last = -1;
    for (long i = 0; s[i]; ++i) {
        if (isFileLeadByte(s[i])) {
            if (s[i + 1]) ++i;
            continue;
        }
        if (s[i] == '\\') last = i;
    }
    return last;
}

/// Index of the first `c` (an ASCII character), scanning double-byte characters as pairs; -1 when none.
long findFirst(const char* s, char c) {
    for (long i = 0; s[i]; ++i) {
        if (isFileLeadByte(s[i])) {
            if (s[i + 1]) ++i;
            continue;
        }
        if (s[i] == c) return i;
    }
    return -1;
}

void copyCut(char* dst, size_t size, const char* src, size_t length) {
    const size_t n = std::min(length, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void printTooLong(const char* path) { ZrLog::print("too long path: \n\t%s\n", path); }

/// Both texts equal when ASCII letters are folded; other bytes compare exactly.
bool equalNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
        if (!x) return true;
    }
}

/// Converts between Shift-JIS and UTF-8 through the engine's code page; false (and `out`
/// untouched) when the text does not convert.
bool convertText(bool toUtf8, const std::string& in, std::string& out) {
    const auto convert = toUtf8 ? &ZrCharset::convertSJISToUTF8 : &ZrCharset::convertUTF8ToSJIS;
    const int32_t length = static_cast<int32_t>(in.size());
    const int32_t need = convert(in.c_str(), length, nullptr, 0);
    if (need <= 0) return false;
    std::string result(static_cast<size_t>(need), '\0');
    const int32_t written = convert(in.c_str(), length, result.data(), need);
    if (written <= 0) return false;
    result.resize(static_cast<size_t>(written - 1)); // without the terminator
    out = std::move(result);
    return true;
}

bool isAscii(const std::string& s) { return ZrCharset::isAscii(s.c_str(), static_cast<int32_t>(s.size())); }

/// A host name in the engine's character set (unchanged when it does not convert).
std::string hostNameToEngine(const char* name) {
    std::string s(name);
    if (!isAscii(s)) convertText(false, s, s);
    return s;
}

bool hostExists(const std::string& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

/// Where an element of the path is missing, takes the entry whose name differs only in the
/// case of ASCII letters; the rest stays as given from the first element with no match.
std::string resolveCase(const std::string& host) {
    if (host.empty() || hostExists(host)) return host;
    std::string resolved = host[0] == '/' ? "/" : "";
    size_t i = 0;
    while (i < host.size()) {
        if (host[i] == '/') {
            ++i;
            continue;
        }
        const size_t end = std::min(host.find('/', i), host.size());
        const std::string element = host.substr(i, end - i);
        const std::string exact = resolved + element;
        if (element == "." || element == ".." || hostExists(exact)) {
            resolved = exact;
        } else {
            bool found = false;
            if (DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str())) {
                while (dirent* e = ::readdir(dir))
                    if (equalNoCase(e->d_name, element.c_str())) {
                        resolved += e->d_name;
                        found = true;
                        break;
                    }
                ::closedir(dir);
            }
            if (!found) return resolved + host.substr(i);
        }
        if (end < host.size()) resolved += '/';
        i = end + 1;
    }
    return resolved;
}

// --- the kept current folder ------------------------------------------------------

std::mutex sCurrentLock;
char sCurrentDir[ZrFile::MAX_PATH_LENGTH + 1];
char sLocalAppData[ZrFile::MAX_PATH_LENGTH + 1];
char sDocuments[ZrFile::MAX_PATH_LENGTH + 1];

// --- sector size ------------------------------------------------------------------

bool readNumber(const char* file, uint32_t* value) {
    FILE* f = std::fopen(file, "r");
    if (!f) return false;
    unsigned long v = 0;
    const bool ok = std::fscanf(f, "%lu", &v) == 1 && v > 0 && v <= 0xFFFFFFFFul;
    std::fclose(f);
    if (ok) *value = static_cast<uint32_t>(v);
    return ok;
}

/// The logical block size of the device holding the folder; 512 where no block device
/// stands behind it (memory and network file systems).
bool systemSectorSize(const char* hostFolder, uint32_t* bytesPerSector, int* error) {
    struct stat st;
    if (::stat(hostFolder, &st) != 0) {
        *error = errno;
        return false;
    }
    char file[128];
    const unsigned maj = major(st.st_dev), min = minor(st.st_dev);
    std::snprintf(file, sizeof(file), "/sys/dev/block/%u:%u/queue/logical_block_size", maj, min);
    if (readNumber(file, bytesPerSector)) return true;
    // A partition keeps its queue in the whole disk's folder.
    std::snprintf(file, sizeof(file), "/sys/dev/block/%u:%u/../queue/logical_block_size", maj, min);
    if (readNumber(file, bytesPerSector)) return true;
    *bytesPerSector = 512;
    return true;
}

constinit std::atomic<ZrFile::SectorSizeQuery> sSectorSizeQuery{&systemSectorSize};

// --- free space -----------------------------------------------------------------------

bool fileSystemFreeSpace(const char* hostFolder, uint64_t* bytes, int* error) {
    struct statvfs vfs;
    if (::statvfs(hostFolder, &vfs) != 0) {
        *error = errno;
        return false;
    }
    // Blocks free to unprivileged users, in the fragment size the counts are given in.
    *bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
    return true;
}

constinit std::atomic<ZrFile::FreeSpaceQuery> sFileFreeSpaceQuery{&fileSystemFreeSpace};

/// An XDG base folder: the variable when it holds an absolute path, else `fallback` below
/// the home folder; in the engine's form into `buffer` (empty when too long).
const char* fileUserFolder(char (&buffer)[ZrFile::MAX_PATH_LENGTH + 1], const char* variable, const char* fallback) {
    std::string host;
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/') {
        host = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0])
            if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
        host = std::string(home ? home : "") + fallback;
    }
    const std::string engine = ZrFile::fromHostPath(host.c_str());
    if (engine.size() > ZrFile::MAX_PATH_LENGTH) {
        printTooLong(engine.c_str());
        buffer[0] = 0;
    } else {
        copyCut(buffer, sizeof(buffer), engine.data(), engine.size());
    }
    return buffer;
}

ZrAllocator* temporaryHeap() { return gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]; }

} // namespace

// --- paths --------------------------------------------------------------------------

char* ZrFile::checkPath(char* buffer, const char* path) {
    buffer[0] = 0;
    if (!path) return buffer;
    const size_t length = std::strlen(path);
    if (length > MAX_PATH_LENGTH) {
        printTooLong(path);
        return buffer;
    }
    std::memcpy(buffer, path, length + 1);
    // A leading pair of backslashes names a network path.
    size_t i = (buffer[0] == '\\' && buffer[1] == '\\') ? 2 : 0;
    for (; buffer[i]; ++i) {
        if (isFileLeadByte(buffer[i])) {
            if (buffer[i + 1]) ++i;
            continue;
        }
        if (isSeparator(buffer[i]) && isSeparator(buffer[i + 1])) {
            ZrLog::print("duplicated backslash: \n\t%s\n", buffer);
            buffer[0] = 0;
            return buffer;
        }
    }
    return buffer;
}

bool ZrFile::toHostPath(const char* path, std::string& host) {
    char checked[CHECK_BUFFER_SIZE];
    if (!checkPath(checked, path)[0]) return false;
    std::string s;
    s.reserve(std::strlen(checked));
    for (size_t i = 0; checked[i]; ++i) {
        if (isFileLeadByte(checked[i])) {
            s += checked[i];
            if (checked[i + 1]) s += checked[++i];
            continue;
        }
        s += checked[i] == '\\' ? '/' : checked[i];
    }
    if (!isAscii(s)) convertText(true, s, s);
    host = resolveCase(s);
    return true;
}

std::string ZrFile::getShownPath(const char* path) {
    if (!path) return "";
    std::string host;
    if (toHostPath(path, host)) return host;
    host = path;
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

std::string ZrFile::getErrorText(int error) {
    char buffer[256];
    // The GNU form: the result may be a static text rather than the buffer.
    return strerror_r(error, buffer, sizeof(buffer));
}

std::string ZrFile::fromHostPath(const char* host) {
    std::string s = hostNameToEngine(host ? host : "");
    // Trail bytes of double-byte characters are never '/', so every '/' is a separator.
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

const char* ZrFile::getCurrentDirectory() {
    std::lock_guard<std::mutex> guard(sCurrentLock);
    if (!sCurrentDir[0]) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof(cwd))) {
            const std::string engine = fromHostPath(cwd);
            if (engine.size() <= MAX_PATH_LENGTH) copyCut(sCurrentDir, sizeof(sCurrentDir), engine.data(), engine.size());
        }
    }
    return sCurrentDir;
}

bool ZrFile::setCurrentDirectory(const char* path) {
    std::string host;
    if (!toHostPath(path, host) || ::chdir(host.c_str()) != 0) return false;
    ZrPath np;
    normalizePath(&np, path);
    std::lock_guard<std::mutex> guard(sCurrentLock);
    std::memcpy(sCurrentDir, np.mFullPath, sizeof(sCurrentDir));
    return true;
}

const char* ZrFile::getLocalAppDataPath() { return fileUserFolder(sLocalAppData, "XDG_CONFIG_HOME", "/.config"); }

const char* ZrFile::getDocumentsPath() { return fileUserFolder(sDocuments, "XDG_DATA_HOME", "/.local/share"); }

ZrPath* normalizePath(ZrPath* record, const char* path) {
    if (!record || !path) return record;
    std::memset(record, 0, sizeof(*record));

    // Network paths, paths with a drive and rooted paths are absolute; others hang below
    // the kept current folder.
    std::string joined;
    if ((path[0] == '\\' && path[1] == '\\') || findFirst(path, ':') >= 0 || isSeparator(path[0])) {
        joined = path;
    } else {
        joined = ZrFile::getCurrentDirectory();
        joined += '\\';
        joined += path;
    }

    // Clean up: leading backslashes stay, '/' becomes '\', doubled backslashes become one,
    // and "..\" at the start of an element removes itself and the folder before it.
    // Element starts are kept on a stack: scanning backwards through double-byte text
    // could mistake a trail byte for a separator.
    std::string out;
    const size_t n = joined.size();
    size_t i = 0;
    while (i < n && joined[i] == '\\') out += joined[i++];
    const size_t floor = out.size();
    std::vector<size_t> starts{floor};
    bool afterSeparator = floor > 0;
    while (i < n) {
        const char c = joined[i];
        if (isFileLeadByte(c)) {
            out += c;
            if (i + 1 < n) out += joined[i + 1];
            i += 2;
            afterSeparator = false;
            continue;
        }
        if (isSeparator(c)) {
            if (!afterSeparator) {
                out += '\\';
                starts.push_back(out.size());
            }
            afterSeparator = true;
            ++i;
            continue;
        }
        // Only a backslash after the dots counts; "../" stays as written.
        if (c == '.' && i + 2 < n && joined[i + 1] == '.' && joined[i + 2] == '\\' &&
            (afterSeparator || out.size() == floor)) {
            if (starts.size() > 1) {
                starts.pop_back();
                out.resize(starts.back());
            }
            afterSeparator = out.size() > floor || floor > 0;
            i += 3;
            continue;
        }
        out += c;
        afterSeparator = false;
        ++i;
    }
    if (out.size() > ZrFile::MAX_PATH_LENGTH) {
        printTooLong(out.c_str());
        return record;
    }

    const char* full = out.c_str();
    copyCut(record->mFullPath, ZrPath::SIZE, full, out.size());
    const long slash = findLastBackslash(full);
    if (slash >= 0) copyCut(record->mFolder, ZrPath::SIZE, full, size_t(slash));
    const char* name = full + slash + 1;
    copyCut(record->mFileName, ZrPath::SIZE, name, std::strlen(name));
    if (full[0] == '\\' && full[1] == '\\') {
        copyCut(record->mDrive, sizeof(record->mDrive), "\\\\", 2);
    } else if (const long colon = findFirst(full, ':'); colon >= 0) {
        copyCut(record->mDrive, sizeof(record->mDrive), full, size_t(colon));
    }
    const long dot = findFirst(name, '.');
    if (dot >= 0) {
        copyCut(record->mBaseName, ZrPath::SIZE, name, size_t(dot));
        copyCut(record->mExtension, ZrPath::SIZE, name + dot + 1, std::strlen(name + dot + 1));
    } else {
        copyCut(record->mBaseName, ZrPath::SIZE, name, std::strlen(name));
    }
    return record;
}

int64_t ZrFile::toCalendarTime(int64_t fileTime) {
    const time_t t = static_cast<time_t>(fileTime);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return 0;
    return static_cast<int64_t>(std::mktime(&local));
}

void ZrFile::setSectorSizeQuery(SectorSizeQuery query) { sSectorSizeQuery.store(query ? query : &systemSectorSize); }

void ZrFile::setFreeSpaceQuery(FreeSpaceQuery query) { sFileFreeSpaceQuery.store(query ? query : &fileSystemFreeSpace); }

bool ZrFile::getFreeSpace(const char* folder, uint64_t* bytes, int* error) {
    int dummy = 0;
    int* err = error ? error : &dummy;
    *err = 0;
    std::string host;
    if (!folder || !bytes || !toHostPath(folder, host)) {
        *err = ENOENT;
        return false;
    }
    return sFileFreeSpaceQuery.load()(host.c_str(), bytes, err);
}

int ZrFile::replaceContents(const char* path, const void* data, size_t size, uint32_t mode) {
    // The file beside has the same length of name, so it fits wherever the path does:
    // the last character becomes '~' ("config.in~").
    std::string temporary = path ? path : "";
    if (temporary.empty() || temporary.back() == '\\' || temporary.back() == '/') return EISDIR;
    if (size > 0xFFFFFFFFu) return EFBIG;
    temporary.back() = temporary.back() == '~' ? '_' : '~';

    std::string hostPath, hostTemporary;
    if (!toHostPath(path, hostPath) || !toHostPath(temporary.c_str(), hostTemporary)) return ENOENT;
    int error = 0;
    {
        ZrFile out;
        if (!out.tryOpen(temporary.c_str(), MODE_WRITE, &error)) return error ? error : EIO;
        // A short write has been reported by the file layer.
        if (out.write(data, uint32_t(size)) != size) error = EIO;
    }
    if (!error) {
        // The file class has no flush to the disk; the host's is called on the file beside.
        const int fd = ::open(hostTemporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || (mode != 0 && ::fchmod(fd, mode_t(mode)) != 0) || ::fsync(fd) != 0) error = errno;
        if (fd >= 0) ::close(fd);
    }
    // Renaming replaces the old file in one step; the file class's move refuses an
    // existing destination.
    if (!error && std::rename(hostTemporary.c_str(), hostPath.c_str()) != 0) error = errno;
    if (error) ::unlink(hostTemporary.c_str());
    return error;
}

// --- the file object ------------------------------------------------------------------

ZrFile::ZrFile(const char* path, int32_t mode) {
    if (path) (void)open(path, mode);
}

ZrFile::~ZrFile() { close(); }

namespace {
/// What an open in `mode` was for, as the failure message says it.
std::string fileOpenPurpose(int32_t mode) {
    switch (mode) {
    case ZrFile::MODE_READ:
    case ZrFile::MODE_READ_ASYNC: return "for reading";
    case ZrFile::MODE_WRITE:
    case ZrFile::MODE_WRITE_OPEN: return "for writing";
    case ZrFile::MODE_READWRITE:
    case ZrFile::MODE_READWRITE_OPEN: return "for reading and writing";
    default: return "in mode " + std::to_string(mode);
    }
}
} // namespace

bool ZrFile::open(const char* path, int32_t mode) {
    int error = 0;
    if (tryOpen(path, mode, &error)) return true;
    // Paths of the Japanese variant are tried where they may be missing: no message.
    if (error != 0 && !std::strstr(path, "_jpn")) {
        ZrLog::print("ZrFile: can't open \"%s\" %s: %s\n", getShownPath(path).c_str(), fileOpenPurpose(mode).c_str(),
                     getErrorText(error).c_str());
    }
    return false;
}

bool ZrFile::tryOpen(const char* path, int32_t mode, int* errorOut) {
    close();
    *errorOut = 0;
    if (!path) return false;

    if (mode == MODE_READ_ASYNC) {
        ZrPath np;
        normalizePath(&np, path);
        std::string hostFolder;
        uint32_t bytesPerSector = 0;
        int error = ENOENT;
        const char* folder = np.mFolder[0] ? np.mFolder : "\\";
        if (!toHostPath(folder, hostFolder) || !sSectorSizeQuery.load()(hostFolder.c_str(), &bytesPerSector, &error))
            ZrLog::print("ZrFile: can't find the sector size for \"%s\": %s\n", getShownPath(folder).c_str(),
                         getErrorText(error).c_str());
        else if (bytesPerSector > SECTOR_SIZE)
            mode = MODE_READ;
    }

    bool packaged = false;
    {
        // The hooks are held only for their own calls: nothing else runs under their lock.
        const ZrFilePackageCall package;
        packaged = package.isInstalled() && package.hooks().mIsPackagePath(path);
    }
    if (packaged) {
        // Package entries are read-only.
        if (mode != MODE_READ && mode != MODE_READ_ASYNC) return false;
        const size_t length = std::strlen(path);
        if (length > MAX_PATH_LENGTH) {
            printTooLong(path);
            return false;
        }
        if (mode == MODE_READ_ASYNC) {
            mpSectorBuffer = static_cast<uint8_t*>(temporaryHeap()->allocate(SECTOR_SIZE, 16));
            if (!mpSectorBuffer) return false;
        }
        int32_t handle = -1;
        uint32_t size = 0;
        {
            const ZrFilePackageCall package;
            if (package.isInstalled()) {
                handle = package.hooks().mOpen(path);
                if (handle >= 0) size = package.hooks().mSize(handle);
            }
        }
        if (handle < 0) {
            if (mpSectorBuffer) {
                temporaryHeap()->free(mpSectorBuffer);
                mpSectorBuffer = nullptr;
            }
            return false;
        }
        std::memcpy(mPath, path, length + 1);
        mPackageHandle = handle;
        mSize = size;
        mPosition = 0;
        mMode = mode;
        return true;
    }

    // A path that fails the separator check has been reported by it.
    if (!checkPath(mPath, path)[0]) return false;
    int fd = -1;
    int& error = *errorOut;
    if (mode < MODE_READ || mode > MODE_READWRITE_OPEN) {
        error = EINVAL;
    } else if (std::string host; !toHostPath(mPath, host)) {
        error = ENOENT;
    } else {
        const bool writing = isWriteMode(mode);
        int flags = O_CLOEXEC;
        if (mode == MODE_READ || mode == MODE_READ_ASYNC)
            flags |= O_RDONLY;
        else
            flags |= (mode == MODE_WRITE || mode == MODE_WRITE_OPEN ? O_WRONLY : O_RDWR) | O_CREAT;
        fd = ::open(host.c_str(), flags, 0644);
        error = errno;
        // Sharing: readers admit other readers, writers nobody. The lock comes before any
        // truncation, so a refused writer destroys nothing.
        if (fd >= 0 && ::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
        if (fd >= 0 && (mode == MODE_WRITE || mode == MODE_READWRITE) && ::ftruncate(fd, 0) != 0) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
        if (fd >= 0 && mode == MODE_READ_ASYNC) {
            struct stat st;
            if (::fstat(fd, &st) != 0 || st.st_size > 0xFFFFFFFFll) {
                error = st.st_size > 0xFFFFFFFFll ? EFBIG : errno;
                ::close(fd);
                fd = -1;
            } else {
                mSize = static_cast<uint32_t>(st.st_size);
                mpSectorBuffer = static_cast<uint8_t*>(temporaryHeap()->allocate(SECTOR_SIZE, 16));
                if (!mpSectorBuffer) {
                    error = ENOMEM;
                    ::close(fd);
                    fd = -1;
                }
            }
        }
    }
    if (fd < 0) {
        mPath[0] = 0;
        mSize = 0;
        return false;
    }
    error = 0;
    mHandle = fd;
    mMode = mode;
    mPosition = 0;
    if (mode != MODE_READ_ASYNC) mSize = 0;
    return true;
}

void ZrFile::close() {
    // A transfer still running would write into memory the caller may free next.
    if (mRequest.mEvent) waitRequest();
    if (mPackageHandle >= 0) {
        const ZrFilePackageCall package;
        if (package.hooks().mClose) package.hooks().mClose(mPackageHandle);
    } else if (mHandle >= 0 && ::close(mHandle) != 0) {
        const int error = errno;
        ZrLog::print("ZrFile: can't close \"%s\": %s\n", getShownPath(mPath).c_str(), getErrorText(error).c_str());
    }
    mHandle = -1;
    mPackageHandle = -1;
    mPath[0] = 0;
    mMode = MODE_NONE;
    mPosition = 0;
    mSize = 0;
    if (mpSectorBuffer) temporaryHeap()->free(mpSectorBuffer);
    mpSectorBuffer = nullptr;
}

void ZrFile::onReadComplete(Request* request) {
    if (request->mInternal != 0 || request->mInternalHigh == 0)
        ZrLog::print("ZrFile: background read at 0x%08x failed: %s\n", request->mOffset,
                     request->mInternal != 0 ? getErrorText(static_cast<int>(request->mInternal)).c_str()
                                             : "no bytes read");
    request->mEvent = 0;
}

bool ZrFile::issueRead(void* dst, uint32_t count, uint32_t offset, int site) {
    mRequest.mOffset = offset;
    mRequest.mOffsetHigh = 0;
    mRequest.mInternal = 0;
    mRequest.mInternalHigh = 0;
    aiocb& cb = mRequest.mControl;
    std::memset(&cb, 0, sizeof(cb));
    cb.aio_fildes = mHandle;
    cb.aio_buf = dst;
    cb.aio_nbytes = count;
    cb.aio_offset = offset;
    cb.aio_sigevent.sigev_notify = SIGEV_NONE;
    mRequest.mEvent = 1;
    if (::aio_read(&cb) != 0) {
        const int error = errno;
        mRequest.mEvent = 0;
        ZrLog::print("ZrFile: can't start reading %u bytes at 0x%08x of \"%s\": %s (site %d)\n", count, offset,
                     getShownPath(mPath).c_str(), getErrorText(error).c_str(), site);
        return false;
    }
    return true;
}

bool ZrFile::waitRequest() {
    if (!mRequest.mEvent) return true;
    aiocb& cb = mRequest.mControl;
    const aiocb* list[1] = {&cb};
    while (::aio_error(&cb) == EINPROGRESS) ::aio_suspend(list, 1, nullptr);
    const int error = ::aio_error(&cb);
    const ssize_t n = ::aio_return(&cb);
    mRequest.mInternal = static_cast<uint32_t>(error);
    mRequest.mInternalHigh = n > 0 ? static_cast<uint32_t>(n) : 0;
    onReadComplete(&mRequest);
    return error == 0 && n > 0;
}

bool ZrFile::transfer(void* dst, uint32_t count, uint32_t offset) {
    // Handing a transfer to the background and waiting at once costs two thread switches;
    // a positioned read moves the same bytes on this thread.
    mRequest.mOffset = offset;
    mRequest.mOffsetHigh = 0;
    uint32_t done = 0;
    int error = 0;
    while (done < count) {
        const ssize_t n = ::pread(mHandle, static_cast<uint8_t*>(dst) + done, count - done, off_t(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    mRequest.mInternal = static_cast<uint32_t>(error);
    mRequest.mInternalHigh = done;
    onReadComplete(&mRequest);
    return error == 0 && done > 0;
}

uint32_t ZrFile::readSectors(uint8_t* dst, uint32_t count, bool background) {
    waitRequest();
    if (mPosition >= mSize) return 0;
    count = std::min(count, mSize - mPosition);
    if (count == 0) return 0;

    const uint32_t pos = mPosition;
    const uint32_t end = pos + count; // within the size, so no overflow
    const uint32_t head = pos % SECTOR_SIZE;
    const uint32_t tail = end % SECTOR_SIZE;
    const uint32_t first = head ? pos - head + SECTOR_SIZE : pos; // first whole sector
    const uint32_t last = end - tail;                            // end of the last whole sector
    uint8_t* buffer = mpSectorBuffer;

    // A failed transfer fails the whole read: nothing counts as read, the position stays.
    if (head) {
        if (!transfer(buffer, SECTOR_SIZE, pos - head)) return 0;
        std::memcpy(dst, buffer + head, std::min(count, SECTOR_SIZE - head));
        if (end <= pos - head + SECTOR_SIZE) {
            mPosition = end;
            return count;
        }
    }
    uint8_t* middle = dst + (first - pos);
    if (background) {
        // Both partial sectors first, through the one request; then the middle runs on.
        if (tail && !transfer(buffer, SECTOR_SIZE, last)) return 0;
        if (tail) std::memcpy(dst + (last - pos), buffer, tail);
        if (last > first && !issueRead(middle, last - first, first, 4)) return 0;
        mPosition = end;
        return count;
    }
    if (last > first) {
        if (reinterpret_cast<uintptr_t>(middle) % 4 == 0) {
            if (!transfer(middle, last - first, first)) return 0;
        } else {
            for (uint32_t off = first; off < last; off += SECTOR_SIZE) {
                if (!transfer(buffer, SECTOR_SIZE, off)) return 0;
                std::memcpy(middle + (off - first), buffer, SECTOR_SIZE);
            }
        }
    }
    if (tail) {
        if (!transfer(buffer, SECTOR_SIZE, last)) return 0;
        std::memcpy(dst + (last - pos), buffer, tail);
    }
    mPosition = end;
    return count;
}

uint32_t ZrFile::read(void* dst, uint32_t count) {
    if (mPackageHandle >= 0) {
        if (mPosition >= mSize) return 0;
        count = std::min(count, mSize - mPosition);
        const ZrFilePackageCall package;
        const uint32_t n = package.hooks().mRead ? package.hooks().mRead(mPackageHandle, dst, count) : 0;
        mPosition += n;
        return n;
    }
    if (mMode == MODE_READ_ASYNC) return readSectors(static_cast<uint8_t*>(dst), count, false);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(mHandle, static_cast<uint8_t*>(dst) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ZrLog::print("ZrFile: can't read \"%s\": %s\n", getShownPath(mPath).c_str(), getErrorText(error).c_str());
            break;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

uint32_t ZrFile::readAsync(void* dst, uint32_t count) {
    if (mPackageHandle >= 0 && mMode == MODE_READ_ASYNC) {
        if (mPosition >= mSize) return 0;
        count = std::min(count, mSize - mPosition);
        const ZrFilePackageCall package;
        if (!package.isInstalled()) return 0;
        package.hooks().mWait(mPackageHandle);
        const uint32_t n = package.hooks().mReadBackground(mPackageHandle, dst, count);
        mPosition += count;
        return n;
    }
    if (mMode != MODE_READ_ASYNC || mPackageHandle >= 0) return read(dst, count);
    return readSectors(static_cast<uint8_t*>(dst), count, true);
}

void ZrFile::wait() {
    if (mPackageHandle >= 0) {
        const ZrFilePackageCall package;
        if (mMode == MODE_READ_ASYNC && package.hooks().mWait) package.hooks().mWait(mPackageHandle);
        return;
    }
    waitRequest();
}

bool ZrFile::isBusy() {
    if (!mRequest.mEvent) return false;
    if (::aio_error(&mRequest.mControl) == EINPROGRESS) return true;
    waitRequest(); // finished: complete it here
    return false;
}

uint32_t ZrFile::write(const void* src, uint32_t count) {
    if (mPackageHandle >= 0) {
        ZrLog::print("ZrFile: \"%s\" is DLC.\n", mPath);
        return 0;
    }
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(mHandle, static_cast<const uint8_t*>(src) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ZrLog::print("ZrFile: can't write \"%s\": %s\n", getShownPath(mPath).c_str(), getErrorText(error).c_str());
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    return done;
}

uint32_t ZrFile::seek(uint32_t offset, uint32_t origin) {
    if (mPackageHandle >= 0) {
        // The kept position follows the provider's, so reads keep clamping correctly.
        const ZrFilePackageCall package;
        if (package.hooks().mSeek) mPosition = package.hooks().mSeek(mPackageHandle, offset, origin);
        return mPosition;
    }
    if (mMode == MODE_READ_ASYNC) {
        switch (origin) {
        case ORIGIN_BEGIN: mPosition = offset; break;
        case ORIGIN_CURRENT: mPosition = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(mPosition) + offset, mSize)); break;
        case ORIGIN_END: mPosition = offset < mSize ? mSize - offset : 0; break;
        default: return 0;
        }
        return mPosition;
    }
    off_t distance;
    int whence;
    switch (origin) {
    case ORIGIN_BEGIN: whence = SEEK_SET; distance = static_cast<off_t>(offset); break;
    case ORIGIN_CURRENT: whence = SEEK_CUR; distance = static_cast<int32_t>(offset); break;
    case ORIGIN_END: whence = SEEK_END; distance = static_cast<int32_t>(offset); break;
    default: return 0;
    }
    const off_t at = ::lseek(mHandle, distance, whence);
    return at < 0 ? 0 : static_cast<uint32_t>(at);
}

uint32_t ZrFile::tell() {
    if (mPackageHandle >= 0 || mMode == MODE_READ_ASYNC) return mPosition;
    return seek(0, ORIGIN_CURRENT);
}

uint32_t ZrFile::getSize() {
    if (mPackageHandle >= 0) {
        const ZrFilePackageCall package;
        return package.hooks().mSize ? package.hooks().mSize(mPackageHandle) : 0;
    }
    if (mMode == MODE_READ_ASYNC) return mSize;
    struct stat st;
    if (mHandle < 0 || ::fstat(mHandle, &st) != 0) return 0;
    return static_cast<uint32_t>(std::min<int64_t>(st.st_size, 0xFFFFFFFFll));
}

void ZrFile::setLength(uint32_t length) {
    if (mPackageHandle >= 0) {
        ZrLog::print("ZrFile: can't set length for file \"%s\".\n", mPath);
        return;
    }
    const uint32_t remembered = tell();
    seek(length, ORIGIN_BEGIN);
    if (mHandle >= 0) (void)::ftruncate(mHandle, static_cast<off_t>(length));
    seek(remembered, ORIGIN_BEGIN);
}

// --- file-system operations -----------------------------------------------------------------

bool ZrFile::exists(const char* path) {
    std::string host;
    return toHostPath(path, host) && hostExists(host);
}

namespace {
/// Copies a regular file's bytes and permission bits; refuses to copy a file onto itself.
bool copyHostFile(const std::string& src, const std::string& dst) {
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st, dstSt;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) ||
        (::stat(dst.c_str(), &dstSt) == 0 && dstSt.st_dev == st.st_dev && dstSt.st_ino == st.st_ino)) {
        ::close(in);
        return false;
    }
    const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    constexpr uint32_t kChunk = 65536;
    uint8_t* buffer = static_cast<uint8_t*>(temporaryHeap()->allocate(kChunk, 16));
    bool ok = buffer != nullptr;
    while (ok) {
        const ssize_t n = ::read(in, buffer, kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
    }
    if (buffer) temporaryHeap()->free(buffer);
    ::close(in);
    if (::close(out) != 0) ok = false;
    return ok;
}
} // namespace

bool ZrFile::copy(const char* src, const char* dst) {
    std::string hostSrc, hostDst;
    return toHostPath(src, hostSrc) && toHostPath(dst, hostDst) && copyHostFile(hostSrc, hostDst);
}

bool ZrFile::move(const char* src, const char* dst) {
    std::string hostSrc, hostDst;
    int error = ENOENT;
    if (toHostPath(src, hostSrc) && toHostPath(dst, hostDst)) {
        // An existing destination is never replaced.
        if (::renameat2(AT_FDCWD, hostSrc.c_str(), AT_FDCWD, hostDst.c_str(), RENAME_NOREPLACE) == 0) return true;
        error = errno;
        if (error == EXDEV && !hostExists(hostDst) && copyHostFile(hostSrc, hostDst)) {
            if (::unlink(hostSrc.c_str()) == 0) return true;
            error = errno;
            ::unlink(hostDst.c_str());
        }
    }
    ZrLog::print("ZrFile: can't move \"%s\" to \"%s\": %s\n", getShownPath(src).c_str(), getShownPath(dst).c_str(),
                 getErrorText(error).c_str());
    return false;
}

namespace {
/// Runs `op` on the host form of `path`: 0 when it succeeded, else the system's error code.
template <class Op>
int onHost(const char* path, Op op) {
    std::string host;
    if (!ZrFile::toHostPath(path, host)) return ENOENT;
    return op(host) ? 0 : errno;
}

/// Makes one folder: 0 when made, else the system's error code.
int fileMakeFolder(const char* path) {
    return onHost(path, [](const std::string& h) { return ::mkdir(h.c_str(), 0755) == 0; });
}
} // namespace

bool ZrFile::remove(const char* path) {
    const int error = onHost(path, [](const std::string& h) { return ::unlink(h.c_str()) == 0; });
    if (!error) return true;
    ZrLog::print("ZrFile: can't remove \"%s\": %s\n", getShownPath(path).c_str(), getErrorText(error).c_str());
    return false;
}

bool ZrFile::createDirectory(const char* path) {
    if (exists(path)) return false;
    const int error = fileMakeFolder(path);
    if (!error) return true;
    ZrLog::print("ZrFile: can't create the folder \"%s\": %s\n", getShownPath(path).c_str(), getErrorText(error).c_str());
    return false;
}

bool ZrFile::removeDirectory(const char* path) {
    const int error = onHost(path, [](const std::string& h) { return ::rmdir(h.c_str()) == 0; });
    if (!error) return true;
    ZrLog::print("ZrFile: can't remove the folder \"%s\": %s\n", getShownPath(path).c_str(),
                 getErrorText(error).c_str());
    return false;
}

bool ZrFile::createDirectories(const char* filePath) {
    ZrPath np;
    normalizePath(&np, filePath);
    const std::string folder = np.mFolder;
    if (folder.empty()) return false;
    // Walk from the deepest level upwards; create the first missing level, and after each
    // creation start again from the full folder, so the levels appear from the top down.
    // A level whose parent is missing fails on the way; only the failure that stops the
    // whole walk is reported: the highest level tried last, with its reason.
    std::string level = folder;
    std::string failedLevel;
    int failure = 0;
    for (;;) {
        if (!exists(level.c_str())) {
            const int error = fileMakeFolder(level.c_str());
            if (!error) {
                level = folder;
                continue;
            }
            failedLevel = level;
            failure = error;
        }
        const long slash = findLastBackslash(level.c_str());
        if (slash <= 0) break;
        level.resize(size_t(slash));
    }
    if (exists(folder.c_str())) return true;
    if (failure) {
        ZrLog::print("ZrFile: can't create the folder \"%s\": %s\n", getShownPath(failedLevel.c_str()).c_str(),
                     getErrorText(failure).c_str());
    }
    return false;
}

bool ZrFile::removeTree(const char* folder) {
    if (!exists(folder)) return true;
    char pattern[MAX_PATH_LENGTH * 2 + 8];
    std::snprintf(pattern, sizeof(pattern), "%s\\*", folder);
    FileInfo info;
    for (bool found = info.find(pattern); found; found = info.find(nullptr)) {
        const char* name = info.mName.getText();
        if (name[0] == '.') continue;
        char child[MAX_PATH_LENGTH * 2 + 8];
        std::snprintf(child, sizeof(child), "%s\\%s", folder, name);
        if (info.mAttr & FileInfo::ATTR_FOLDER)
            removeTree(child);
        else
            remove(child);
    }
    if (!exists(folder)) return false;
    info.close();
    return removeDirectory(folder);
}

// --- folder enumeration ------------------------------------------------------------------

namespace {
/// Windows-style wildcards: '*' any run, '?' one character (a double-byte pair counts as
/// one); ASCII letters match either case. "*.*" matches every name.
bool matchWild(const char* p, const char* s) {
    if (std::strcmp(p, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    while (*s) {
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p == '?' || (*p && fold(*p) == fold(*s))) {
            if (*p == '?' && isFileLeadByte(*s) && s[1]) ++s;
            ++p;
            ++s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}
} // namespace

ZrFile::FileInfo::~FileInfo() { close(); }

void ZrFile::FileInfo::close() {
    if (mpSearch) ::closedir(static_cast<DIR*>(mpSearch));
    mpSearch = nullptr;
}

bool ZrFile::FileInfo::find(const char* pattern) {
    if (pattern) {
        close();
        char checked[CHECK_BUFFER_SIZE];
        if (!checkPath(checked, pattern)[0]) return false;
        const long slash = findLastBackslash(checked);
        std::string folder = slash >= 0 ? std::string(checked, size_t(slash)) : std::string();
        mPattern = checked + slash + 1;
        std::string host = ".";
        if (slash == 0)
            host = "/";
        else if (slash > 0 && !toHostPath(folder.c_str(), host))
            return false;
        DIR* dir = ::opendir(host.c_str());
        if (!dir) return false;
        mpSearch = dir;
        mHostFolder = host;
    } else if (!mpSearch) {
        return false;
    }
    while (dirent* e = ::readdir(static_cast<DIR*>(mpSearch))) {
        const std::string name = hostNameToEngine(e->d_name);
        if (!matchWild(mPattern.c_str(), name.c_str())) continue;
        const std::string full = mHostFolder + "/" + e->d_name;
        struct statx sx;
        if (::statx(AT_FDCWD, full.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) continue;
        char checked[CHECK_BUFFER_SIZE];
        mName = ZrString(checkPath(checked, name.c_str()));
        mSize = sx.stx_size;
        mAttr = 0;
        if (S_ISDIR(sx.stx_mode)) mAttr |= ATTR_FOLDER;
        if (name[0] == '.' && name != "." && name != "..") mAttr |= ATTR_HIDDEN;
        if (!(sx.stx_mode & S_IWUSR)) mAttr |= ATTR_READONLY;
        if (mAttr == 0) mAttr = ATTR_NORMAL;
        // Without a recorded birth time the last status change stands in for creation.
        const int64_t created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        mCreation = toCalendarTime(created);
        mLastAccess = toCalendarTime(sx.stx_atime.tv_sec);
        mLastWrite = toCalendarTime(sx.stx_mtime.tv_sec);
        return true;
    }
    return false;
}

const char* ZrFile::FileInfo::getType() const {
    if (mAttr & ATTR_FOLDER) return "Folder";
    const char* name = mName.getText();
    const long dot = findFirst(name, '.');
    return dot > 0 ? name + dot + 1 : "";
}
