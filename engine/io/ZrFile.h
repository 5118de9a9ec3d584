#pragma once
// Files: the engine's only way to the system's files.
//
// One `ZrFile` per open file, with six open modes, plain and asynchronous
// reading, writing, seeking and sizing; static file-system operations beside
// it; the folder enumerator `ZrFile::FileInfo`; and the path routines every
// path passes through (`ZrFile::checkPath`, `normalizePath`).
//
// Paths inside the engine keep the system's own form: backslashes, Shift-JIS
// bytes (a byte of 0x80 or above is skipped together with the byte after it
// wherever a path is scanned for separators) and at most 260 characters. Only
// this layer turns them into the host's form: backslashes become '/', Shift-JIS
// becomes UTF-8, a leading separator means the root, and where an exact name
// is missing each path element falls back to a match that ignores the case of
// ASCII letters, as the original file system did. Names read back from the
// host (folder listings, the current folder) come back in the engine's form.
//
// The asynchronous-read mode (`MODE_READ_ASYNC`) moves whole 2,048-byte
// sectors: partial sectors go through a sector buffer from the temporary heap,
// the aligned middle straight into the caller's memory, and `readAsync` lets
// that middle transfer run while the caller goes on.
//
// Threads: one `ZrFile` belongs to one thread at a time; a background read is
// waited for (`wait`) on the thread that issued it. The static operations may
// be called from any thread; the kept current folder is written only by
// `setCurrentDirectory`.
//
//   ZrFile file("data\\stage.arc", ZrFile::MODE_READ);
//   if (file.isReadable()) n = file.read(buffer, file.getSize());

#include "engine/core/ZrObject.h"
#include "engine/core/ZrString.h"

#include <aio.h>
#include <cstdint>
#include <string>

/// A path split into its parts by `normalizePath`. Every part holds up to 260 characters.
struct ZrPath {
    static constexpr uint32_t SIZE = 261;
    char mFullPath[SIZE];
    char mFolder[SIZE];    ///< everything before the last backslash
    char mDrive[3];        ///< the text before ':' (at most two characters), or "\\\\" for a network path
    char mFileName[SIZE];  ///< after the last backslash
    char mBaseName[SIZE];  ///< the file name up to its first '.'
    char mExtension[SIZE]; ///< after that '.'
};

/// Makes `path` absolute against the kept current folder and clean (see ZrFile.cpp),
/// and splits it into `record`. A null path leaves the record unchanged; a result of
/// more than 260 characters fails with a message and leaves every part empty.
ZrPath* normalizePath(ZrPath* record, const char* path);

/// Routines of a content-package provider that serves whole files read-only. All null
/// until the provider installs them, and null again after it shuts down.
struct ZrFilePackageHooks {
    bool (*mIsPackagePath)(const char* path);
    int32_t (*mOpen)(const char* path); ///< package handle; negative when refused
    uint32_t (*mSize)(int32_t handle);
    uint32_t (*mRead)(int32_t handle, void* dst, uint32_t count);
    uint32_t (*mSeek)(int32_t handle, uint32_t offset, uint32_t origin); ///< origin 1 begin, 2 current, 3 end
    void (*mClose)(int32_t handle);
    uint32_t (*mReadBackground)(int32_t handle, void* dst, uint32_t count);
    void (*mWait)(int32_t handle);
};
/// Installs `hooks` (all null: uninstalls). Waits for every call through the hooks that
/// another thread is making, so a provider may drop its state once this returns.
void zrSetFilePackageHooks(const ZrFilePackageHooks& hooks);

/// The installed hooks, held for one call or a few: while an object of this class lives,
/// the provider cannot change or uninstall them (files are read on loader threads while
/// the provider may shut down on the game thread).
class ZrFilePackageCall {
public:
    ZrFilePackageCall();
    ~ZrFilePackageCall();
    ZrFilePackageCall(const ZrFilePackageCall&) = delete;
    ZrFilePackageCall& operator=(const ZrFilePackageCall&) = delete;

    [[nodiscard]] const ZrFilePackageHooks& hooks() const;
    /// True when every routine is installed.
    [[nodiscard]] bool isInstalled() const;
};

class ZrFile : public ZrObject {
    ZR_DTI_DECLARE(ZrFile)

    enum Mode : int32_t {
        MODE_NONE = 16,
        MODE_READ = 17,           ///< read; others may read; must exist
        MODE_READ_ASYNC = 18,     ///< as MODE_READ with sector transfers and background reads
        MODE_WRITE = 19,          ///< write; exclusive; always created anew
        MODE_WRITE_OPEN = 20,     ///< write; exclusive; opened or created, not truncated
        MODE_READWRITE = 21,      ///< read and write; exclusive; always created anew
        MODE_READWRITE_OPEN = 22, ///< read and write; exclusive; opened or created, not truncated
    };
    enum Origin : uint32_t { ORIGIN_BEGIN = 1, ORIGIN_CURRENT = 2, ORIGIN_END = 3 };

    static constexpr uint32_t SECTOR_SIZE = 2048;
    /// Longest path the engine accepts.
    static constexpr uint32_t MAX_PATH_LENGTH = 260;
    /// Size of the buffer `checkPath` fills.
    static constexpr uint32_t CHECK_BUFFER_SIZE = 261;

    /// The system's record of one transfer: its offset and the event word, 1 while a
    /// background read is pending.
    struct Request {
        uint32_t mOffset = 0;
        uint32_t mOffsetHigh = 0;
        uint32_t mInternal = 0;     ///< error code of the last completion
        uint32_t mInternalHigh = 0; ///< bytes moved by the last completion
        uint32_t mEvent = 0;
        struct aiocb mControl = {};
    };

    /// A closed file; opens `path` in `mode` when a path is given.
    explicit ZrFile(const char* path = nullptr, int32_t mode = MODE_READ);
    /// Closes.
    ~ZrFile() override;
    ZrFile(const ZrFile&) = delete;
    ZrFile& operator=(const ZrFile&) = delete;

    /// Closes what the object holds, then opens. False (and closed) on failure, which is
    /// reported in one line with the host's path and the system's reason.
    [[nodiscard]] virtual bool open(const char* path, int32_t mode);
    /// As `open`, but a failure is left to the caller to report: `*error` receives the
    /// system's error code (0 when the failure was already reported or needs no report).
    [[nodiscard]] bool tryOpen(const char* path, int32_t mode, int* error);
    /// Finishes a pending background read first, so its destination is no longer written.
    virtual void close();
    /// Bytes read (0 on failure or at the end).
    virtual uint32_t read(void* dst, uint32_t count);
    /// As `read`; in MODE_READ_ASYNC the aligned middle runs in the background and is
    /// valid only after `wait`. `dst` must stay alive until then. Returns the count.
    virtual uint32_t readAsync(void* dst, uint32_t count);
    virtual void wait();
    virtual bool isBusy();
    /// Bytes written.
    virtual uint32_t write(const void* src, uint32_t count);
    /// The new position; 0 for an unknown origin. Outside MODE_READ_ASYNC the offset is the
    /// system's signed 32-bit distance.
    virtual uint32_t seek(uint32_t offset, uint32_t origin);
    virtual uint32_t tell();
    virtual uint32_t getSize();
    /// Sets the end of the file at `length`; the position stays.
    virtual void setLength(uint32_t length);
    virtual bool isReadable() { return isReadMode(mMode); }
    virtual bool isWritable() { return isWriteMode(mMode); }
    virtual bool isAsync() { return isAsyncMode(mMode); }
    virtual bool isReadMode(int32_t mode) {
        return mode == MODE_READ || mode == MODE_READ_ASYNC || mode == MODE_READWRITE || mode == MODE_READWRITE_OPEN;
    }
    virtual bool isWriteMode(int32_t mode) {
        return mode == MODE_WRITE || mode == MODE_WRITE_OPEN || mode == MODE_READWRITE || mode == MODE_READWRITE_OPEN;
    }
    virtual bool isAsyncMode(int32_t mode) { return mode == MODE_READ_ASYNC; }

    int32_t getMode() const { return mMode; }
    const char* getPath() const { return mPath; }
    bool isPackageEntry() const { return mPackageHandle >= 0; }
    const Request& getRequest() const { return mRequest; }

    // --- file-system operations (every path goes through `checkPath`) ---------------

    static bool exists(const char* path);
    /// Overwrites an existing destination.
    static bool copy(const char* src, const char* dst);
    /// Fails when the destination exists.
    static bool move(const char* src, const char* dst);
    static bool remove(const char* path);
    /// False, silently, when the path already exists.
    static bool createDirectory(const char* path);
    static bool removeDirectory(const char* path);
    /// Creates every missing folder above a file path. True when the folder exists afterwards.
    static bool createDirectories(const char* filePath);
    /// Removes a folder with its contents, except entries whose names begin with '.', which
    /// stay (and then the folder stays too). True when nothing was there or all went away.
    static bool removeTree(const char* folder);

    /// Sets the process's current folder and the engine's kept copy (absolute, engine form).
    static bool setCurrentDirectory(const char* path);
    /// The kept current folder; the process's own until one is set.
    static const char* getCurrentDirectory();
    /// The user's local application-data folder, where the program keeps its configuration:
    /// $XDG_CONFIG_HOME, else ~/.config. In a static 260-character buffer (empty when the
    /// path is longer); the environment is read on every call.
    static const char* getLocalAppDataPath();
    /// The user's documents folder, where the program keeps its save files: $XDG_DATA_HOME,
    /// else ~/.local/share. In a static buffer as `getLocalAppDataPath`.
    static const char* getDocumentsPath();
    /// Bytes free to this user on the volume holding `folder` (an existing folder, engine
    /// form). False, with the system's error code in `*error` when given, when the volume
    /// cannot be asked.
    [[nodiscard]] static bool getFreeSpace(const char* folder, uint64_t* bytes, int* error = nullptr);
    /// Replaces the file at `path` by `size` bytes as a whole: written to a file beside it
    /// (same name, last character '~'), flushed to the disk, then renamed over it, so that a
    /// crash leaves the old file or the new one, never part of one. The new file takes the
    /// permission bits `mode` when it is not 0. 0 when done, else the system's error code
    /// (the file beside is removed again).
    [[nodiscard]] static int replaceContents(const char* path, const void* data, size_t size, uint32_t mode = 0);

    /// Copies `path` into `buffer` (261 characters) and returns it; an empty text when the
    /// path doubles a separator after a leading network pair, or is longer than 260 characters.
    static char* checkPath(char* buffer, const char* path);
    /// File time (seconds since 1970) through local time to local calendar seconds.
    static int64_t toCalendarTime(int64_t fileTime);

    /// The host's form of an engine path (separators, character set, case fallback of each
    /// element). False for a path that fails `checkPath`.
    [[nodiscard]] static bool toHostPath(const char* path, std::string& host);
    /// The engine's form of a host path.
    static std::string fromHostPath(const char* host);
    /// The path as messages show it: the host's form, or with '/' for '\\' where the path
    /// has none (too long, doubled separators).
    static std::string getShownPath(const char* path);
    /// The system's text for an error code ("Permission denied").
    static std::string getErrorText(int error);

    /// Replaces the query of a volume's sector size (tests). Null restores the system's.
    using SectorSizeQuery = bool (*)(const char* hostFolder, uint32_t* bytesPerSector, int* error);
    static void setSectorSizeQuery(SectorSizeQuery query);
    /// Replaces the query of the bytes free on a volume (tests). Null restores the system's.
    using FreeSpaceQuery = bool (*)(const char* hostFolder, uint64_t* bytes, int* error);
    static void setFreeSpaceQuery(FreeSpaceQuery query);

    /// An enumerator of folder entries.
    class FileInfo : public ZrObject {
        ZR_DTI_DECLARE(FileInfo)

        enum Attr : uint32_t {
            ATTR_FOLDER = 0x01,
            ATTR_ARCHIVE = 0x02,
            ATTR_HIDDEN = 0x04,
            ATTR_NORMAL = 0x08,
            ATTR_READONLY = 0x10,
            ATTR_SYSTEM = 0x20,
        };

        FileInfo() = default;
        ~FileInfo() override;
        FileInfo(const FileInfo&) = delete;
        FileInfo& operator=(const FileInfo&) = delete;

        /// With a pattern ("folder\\*", "folder\\*.txt"; '*' and '?' ignore case) starts a new
        /// search; with null continues the open one. True when an entry was found.
        [[nodiscard]] bool find(const char* pattern);
        void close();
        /// "Folder" for folders; otherwise the text after the first '.' of the name when that
        /// '.' is not the first character, else "".
        const char* getType() const;

        uint64_t mSize = 0;
        ZrString mName;
        uint32_t mAttr = 0;
        int64_t mCreation = 0;
        int64_t mLastAccess = 0;
        int64_t mLastWrite = 0;

    private:
        void* mpSearch = nullptr; ///< the host's open folder, null when no search is open
        std::string mHostFolder;
        std::string mPattern;     ///< the name pattern, engine form
    };

private:
    bool issueRead(void* dst, uint32_t count, uint32_t offset, int site);
    bool waitRequest();
    /// A transfer waited for at once: one positioned read, completed as a background one is.
    bool transfer(void* dst, uint32_t count, uint32_t offset);
    uint32_t readSectors(uint8_t* dst, uint32_t count, bool background);
    static void onReadComplete(Request* request);

    int mHandle = -1;
    int32_t mMode = MODE_NONE;
    uint32_t mSize = 0;
    uint32_t mPosition = 0;
    char mPath[MAX_PATH_LENGTH + 1] = {};
    Request mRequest;
    uint8_t* mpSectorBuffer = nullptr;
    int32_t mPackageHandle = -1;
};
