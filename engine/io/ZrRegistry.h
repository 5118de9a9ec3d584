#pragma once
// The settings file: window positions, display and graphics switches, the
// chosen pad. One small text file of sections and "key=value" lines:
//
//   [Window]
//   MainX=32
//   [DISPLAY]
//   Resolution=1280x720
//
// Whatever its name ("config.ini", or "config.xml" for location 0), the file is
// always in this form. The registry keeps only the file's path: every read
// opens and scans the file, every write rewrites it, so a read always sees the
// latest write. A write reaches the disk as a whole file: the new text goes to
// a file beside it, is flushed, and then replaces the old one by renaming, so a
// crash leaves either the old or the new file, never half of one.
//
// Rules of the text, read as outside input:
// - A section begins at a line whose first non-blank character is '['; its
//   name runs to the next ']' or the end of the line. Key lines before the
//   first section belong to none. Of repeated sections, the first counts; of
//   repeated keys in it, the first.
// - Names are compared without regard to blanks around them or to the case of
//   ASCII letters (double-byte characters compare exactly).
// - A key line holds a '='; lines starting with ';' are comments. Lines end at
//   "\r\n", "\n" or "\r"; writes use "\r\n". Other lines are kept as they are.
// - A value arrives without blanks around it, cut to 255 characters; an empty
//   value counts as missing. A file above `MAX_FILE_SIZE` bytes counts as
//   unreadable and is never rewritten.
//
// Failures give the caller's default on reading and leave the file as it was
// on writing. A file without write permission (read-only to its owner even
// where the process could write it, as the superuser can) is left as it is;
// a file that is replaced keeps its permission bits. Each trouble (unreadable,
// too large, read-only, not writable) is printed once, with the host's path
// and the system's reason, not once for every key. Threads: any thread may
// read; writes are taken one at a time (the application's primary thread
// stores the window's place while the game thread may save the settings), so
// none is lost and none meets another's file beside.
//
//   gZrRegistry.setInt("Window", "MainX", 32);
//   const bool full = gZrRegistry.getBool("DISPLAY", "FullScreen", false);

#include "engine/core/ZrObject.h"
#include "engine/core/ZrString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class ZrRegistry : public ZrObject {
    ZR_DTI_DECLARE(ZrRegistry)

    /// Where the file lies, as given to `setLocation`.
    enum Location : int32_t {
        LOCATION_XML = 0,  ///< "config.xml" in a base folder
        LOCATION_INI = 1,  ///< "config.ini" in a base folder
        LOCATION_PATH = 2, ///< the caller's full path
    };
    /// Base folders of `setLocation`.
    enum Base : int32_t { BASE_CURRENT = 0, BASE_LOCAL_APP_DATA = 1 };

    /// Longest path; a longer one is refused and leaves the registry without a file.
    static constexpr uint32_t MAX_PATH_LENGTH = 260;
    /// Size of the buffer a value is read into: at most 255 characters arrive.
    static constexpr uint32_t VALUE_SIZE = 256;
    /// Largest settings file read or rewritten.
    static constexpr uint32_t MAX_FILE_SIZE = 1u << 20;

    /// "config.ini" in the current folder (location 1); the folders above it are created.
    ZrRegistry();

    /// Points the registry at its file (location 0 or 1: "config.xml" or "config.ini" in the
    /// base folder, below `folder` when one is given, creating missing folders; location 2:
    /// `folder` is the full path). A negative location only stores the number; other
    /// locations keep the path.
    void setLocation(int32_t location, const char* folder, int32_t base);

    /// The stored value, or `defaultValue` when the file, section or key is missing or
    /// the value is empty.
    [[nodiscard]] ZrString getString(const char* section, const char* key, const char* defaultValue) const;
    /// The stored value's leading decimal number (blanks and a sign allowed; 0 without
    /// digits; held at the 32-bit limits), or `defaultValue` when missing.
    [[nodiscard]] int32_t getInt(const char* section, const char* key, int32_t defaultValue) const;
    /// "on" and "true" give true, "off" and "false" false (any case); any other text
    /// gives true when its number is not 0; `defaultValue` when missing.
    [[nodiscard]] bool getBool(const char* section, const char* key, bool defaultValue) const;

    /// Stores the value, creating the file, the section and the key as needed. A null
    /// value stores an empty one. Refused (nothing written) when a name is empty, a name
    /// or the value holds a line break, the section name a ']' or the key a '=' or a
    /// leading '[' or ';': such text would change the file's lines.
    void setString(const char* section, const char* key, const char* value);
    /// Stores the value as "%d".
    void setInt(const char* section, const char* key, int32_t value);

    /// The platform tag the memory configuration picks entries by: "Win32".
    static const char* getPlatformName() { return "Win32"; }
    /// The build tag: "ROMRelease".
    static const char* getBuildConfigName() { return "ROMRelease"; }

    /// Full path of the settings file; empty when none could be formed.
    const char* getPath() const { return mPath; }
    int32_t getLocation() const { return mLocation; }

    // --- the text of the file (used by the operations above) -------------------------

    /// Finds the key's value in `text` (`size` bytes, any content) and copies it, trimmed
    /// and cut to 255 characters, into `value`. False when missing or empty.
    [[nodiscard]] static bool findValue(const char* text, size_t size, const char* section, const char* key,
                                        char (&value)[VALUE_SIZE]);
    /// Sets the key's value in `text`: replaces the key's line, adds the line to the end
    /// of the section, or appends the section. False, with `text` unchanged, for names
    /// or a value that `setString` refuses.
    [[nodiscard]] static bool editText(std::string& text, const char* section, const char* key, const char* value);
    /// The leading decimal number of `text` as `getInt` converts it.
    [[nodiscard]] static int32_t toInt(const char* text);

    /// What reading the whole file found.
    enum class Load { MISSING, OK, UNREADABLE, TOO_LARGE };

private:
    /// Troubles of the file that are not error codes of the system.
    static constexpr int32_t REPORT_TOO_LARGE = -1;
    static constexpr int32_t REPORT_READ_ONLY = -2;

    /// Reads the whole file into `text`, and reports an unreadable or oversized file.
    Load loadText(std::string& text) const;
    /// Prints the line unless `trouble` is the one `slot` reported last: a settings file
    /// read or written key by key would otherwise repeat one trouble for every key.
    void reportOnce(std::atomic<int32_t>& slot, int32_t trouble, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    /// Reads the value into `value`; false when missing.
    bool readValue(const char* section, const char* key, char (&value)[VALUE_SIZE]) const;
    /// Formats the path; a result longer than `MAX_PATH_LENGTH` is refused with a message
    /// and leaves the path empty. True when a path was stored.
    bool formatPath(const char* format, ...) __attribute__((format(printf, 2, 3)));

    char mPath[MAX_PATH_LENGTH + 1] = {};
    int32_t mLocation = LOCATION_INI;
    /// The trouble last reported on reading and on writing (a system error code or a
    /// REPORT_ value); 0 once the file reads or writes again. Reads may come from any thread.
    mutable std::atomic<int32_t> mReportedRead{0};
    mutable std::atomic<int32_t> mReportedWrite{0};
    /// Held from reading the file to replacing it by a write.
    std::mutex mWriteLock;
};

/// The engine's registry, made during static initialisation; it points at "config.ini"
/// in the starting folder until the game calls `setLocation`.
extern ZrRegistry gZrRegistry;
