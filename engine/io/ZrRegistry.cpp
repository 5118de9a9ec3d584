#include "engine/io/ZrRegistry.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

ZR_DTI_DEFINE(ZrRegistry, ZrObject, 0)

ZrRegistry gZrRegistry;

namespace {

/// A piece of the file's text.
struct Span {
    const char* p = nullptr;
    size_t n = 0;
};

bool isRegistryBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

Span trim(Span s) {
    while (s.n && isRegistryBlank(s.p[0])) ++s.p, --s.n;
    while (s.n && isRegistryBlank(s.p[s.n - 1])) --s.n;
    return s;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool isRegistryLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

/// Compares two names, ignoring the case of ASCII letters. A double-byte character is
/// compared as it is: its second byte may look like a letter.
bool sameName(Span a, Span b) {
    if (a.n != b.n) return false;
    for (size_t i = 0; i < a.n; ++i) {
        if (isRegistryLeadByte(uint8_t(a.p[i])) && i + 1 < a.n) {
            if (a.p[i] != b.p[i] || a.p[i + 1] != b.p[i + 1]) return false;
            ++i;
            continue;
        }
        if (upper(a.p[i]) != upper(b.p[i])) return false;
    }
    return true;
}

Span nameSpan(const char* name) { return trim({name, std::strlen(name)}); }

/// One line of the text: its content and where the next begins.
struct Line {
    Span text;
    size_t next = 0; ///< offset of the following line
    bool terminated = false;
};

Line lineAt(const char* text, size_t size, size_t at) {
    size_t end = at;
    while (end < size && !isLineEnd(text[end])) ++end;
    Line line;
    line.text = {text + at, end - at};
    line.terminated = end < size;
    line.next = end;
    if (end < size) line.next += (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') ? 2 : 1;
    return line;
}

/// A section header's name, or false when the line is none.
bool sectionName(Span line, Span* name) {
    line = trim(line);
    if (!line.n || line.p[0] != '[') return false;
    const char* close = static_cast<const char*>(std::memchr(line.p + 1, ']', line.n - 1));
    const size_t length = close ? size_t(close - line.p - 1) : line.n - 1;
    *name = trim({line.p + 1, length});
    return true;
}

/// A key line's key and value, or false for blank, comment and other lines.
bool keyLine(Span line, Span* key, Span* value) {
    line = trim(line);
    if (!line.n || line.p[0] == ';') return false;
    const char* equal = static_cast<const char*>(std::memchr(line.p, '=', line.n));
    if (!equal) return false;
    *key = trim({line.p, size_t(equal - line.p)});
    *value = trim({equal + 1, line.n - size_t(equal - line.p) - 1});
    return true;
}

/// Where the first section of the name lies in the text.
struct SectionPlace {
    bool found = false;
    size_t keyStart = 0;   ///< start of the key's line, when `keyFound`
    size_t keyEnd = 0;     ///< end of its content (before the line end)
    bool keyFound = false;
    Span value;            ///< the key's value, when `keyFound`
    size_t insertAt = 0;   ///< just behind the section's last non-blank line
    bool insertTerminated = true; ///< that line ends with a line break
};

SectionPlace findSection(const char* text, size_t size, const char* section, const char* key) {
    const Span wantSection = nameSpan(section);
    const Span wantKey = nameSpan(key);
    SectionPlace place;
    for (size_t at = 0; at < size;) {
        const Line line = lineAt(text, size, at);
        Span name, k, v;
        if (sectionName(line.text, &name)) {
            if (place.found) break; // the first section of the name ends here
            if (sameName(name, wantSection)) {
                place.found = true;
                place.insertAt = line.next;
                place.insertTerminated = line.terminated;
            }
        } else if (place.found) {
            if (trim(line.text).n) {
                place.insertAt = line.next;
                place.insertTerminated = line.terminated;
            }
            if (!place.keyFound && keyLine(line.text, &k, &v) && sameName(k, wantKey)) {
                place.keyFound = true;
                place.keyStart = at;
                place.keyEnd = at + line.text.n;
                place.value = v;
            }
        }
        at = line.next;
    }
    return place;
}

bool hasAny(const char* text, const char* chars) { return std::strpbrk(text, chars) != nullptr; }

/// Names and values that would change the file's lines are refused.
bool writable(const char* section, const char* key, const char* value) {
    if (!section || !key) return false;
    const Span s = nameSpan(section);
    const Span k = nameSpan(key);
    if (!s.n || !k.n) return false;
    if (hasAny(section, "\r\n]") || hasAny(key, "\r\n=") || hasAny(value, "\r\n")) return false;
    return k.p[0] != '[' && k.p[0] != ';';
}

/// The whole settings file. A missing file is not an error; an unreadable or oversized
/// one leaves `text` empty, with the system's error code in `*error` for an unreadable one.
ZrRegistry::Load registryLoadText(const char* path, std::string& text, int* error) {
    text.clear();
    *error = 0;
    if (!path[0] || !ZrFile::exists(path)) return ZrRegistry::Load::MISSING;
    ZrFile file;
    if (!file.tryOpen(path, ZrFile::MODE_READ, error)) return ZrRegistry::Load::UNREADABLE;
    // Read until the end rather than trusting the size: the file may change meanwhile.
    char piece[16384];
    for (;;) {
        const uint32_t n = file.read(piece, sizeof(piece));
        if (n == 0) break;
        if (text.size() + n > ZrRegistry::MAX_FILE_SIZE) {
            text.clear();
            return ZrRegistry::Load::TOO_LARGE;
        }
        text.append(piece, n);
    }
    return ZrRegistry::Load::OK;
}

} // namespace

ZrRegistry::ZrRegistry() {
    formatPath("%s\\%s", ZrFile::getCurrentDirectory(), "config.ini");
    if (mPath[0]) ZrFile::createDirectories(mPath);
}

bool ZrRegistry::formatPath(const char* format, ...) {
    char buffer[MAX_PATH_LENGTH * 3 + 16];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // A path cut short would name another file: refuse it instead.
    if (n < 0 || uint32_t(n) > MAX_PATH_LENGTH) {
        ZrLog::print("ZrRegistry: too long path: \n\t%s\n", n < 0 ? "" : buffer);
        mPath[0] = 0;
        return false;
    }
    std::memcpy(mPath, buffer, size_t(n) + 1);
    return true;
}

void ZrRegistry::setLocation(int32_t location, const char* folder, int32_t base) {
    mLocation = location;
    // A new file has its own troubles to report.
    mReportedRead = 0;
    mReportedWrite = 0;
    if (location < 0) return;
    if (location == LOCATION_XML || location == LOCATION_INI) {
        char baseFolder[MAX_PATH_LENGTH];
        std::snprintf(baseFolder, sizeof(baseFolder), "%s",
                      base == BASE_LOCAL_APP_DATA ? ZrFile::getLocalAppDataPath() : ZrFile::getCurrentDirectory());
        const char* name = location == LOCATION_XML ? "config.xml" : "config.ini";
        const bool formed = folder ? formatPath("%s\\%s\\%s", baseFolder, folder, name)
                                   : formatPath("%s\\%s", baseFolder, name);
        if (formed) ZrFile::createDirectories(mPath);
    } else if (location == LOCATION_PATH) {
        formatPath("%s", folder ? folder : "");
    }
}

bool ZrRegistry::findValue(const char* text, size_t size, const char* section, const char* key,
                           char (&value)[VALUE_SIZE]) {
    value[0] = 0;
    if (!text || !section || !key) return false;
    const SectionPlace place = findSection(text, size, section, key);
    if (!place.keyFound) return false;
    // The value is a C text: it ends at a zero byte as well.
    size_t n = 0;
    while (n < place.value.n && n < VALUE_SIZE - 1 && place.value.p[n]) ++n;
    std::memcpy(value, place.value.p, n);
    value[n] = 0;
    return n > 0;
}

bool ZrRegistry::editText(std::string& text, const char* section, const char* key, const char* value) {
    if (!value) value = "";
    if (!writable(section, key, value)) return false;
    const SectionPlace place = findSection(text.data(), text.size(), section, key);
    std::string line = key;
    line += '=';
    line += value;
    if (place.keyFound) {
        text.replace(place.keyStart, place.keyEnd - place.keyStart, line);
    } else if (place.found) {
        text.insert(place.insertAt, place.insertTerminated ? line + "\r\n" : "\r\n" + line);
    } else {
        if (!text.empty() && !isLineEnd(text.back())) text += "\r\n";
        text += '[';
        text += section;
        text += "]\r\n";
        text += line;
        text += "\r\n";
    }
    return true;
}

int32_t ZrRegistry::toInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Held at the limits: the magnitude stops growing once it passes 2^31.
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (*p - '0');
    const int64_t v = negative ? -magnitude : magnitude;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

ZrRegistry::Load ZrRegistry::loadText(std::string& text) const {
    int error = 0;
    const Load load = registryLoadText(mPath, text, &error);
    if (load == Load::UNREADABLE) {
        reportOnce(mReportedRead, error, "ZrRegistry: can't read \"%s\": %s; the defaults stand and it is not written\n",
                   ZrFile::getShownPath(mPath).c_str(), ZrFile::getErrorText(error).c_str());
    } else if (load == Load::TOO_LARGE) {
        reportOnce(mReportedRead, REPORT_TOO_LARGE,
                   "ZrRegistry: \"%s\" is larger than 1 MiB; it is neither read nor written\n",
                   ZrFile::getShownPath(mPath).c_str());
    } else {
        mReportedRead = 0;
    }
    return load;
}

void ZrRegistry::reportOnce(std::atomic<int32_t>& slot, int32_t trouble, const char* format, ...) const {
    if (slot.exchange(trouble) == trouble) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    ZrLog::print("%s", line);
}

bool ZrRegistry::readValue(const char* section, const char* key, char (&value)[VALUE_SIZE]) const {
    value[0] = 0;
    std::string text;
    if (loadText(text) != Load::OK) return false;
    return findValue(text.data(), text.size(), section, key, value);
}

ZrString ZrRegistry::getString(const char* section, const char* key, const char* defaultValue) const {
    char value[VALUE_SIZE];
    return ZrString(readValue(section, key, value) ? value : defaultValue);
}

int32_t ZrRegistry::getInt(const char* section, const char* key, int32_t defaultValue) const {
    char value[VALUE_SIZE];
    return readValue(section, key, value) ? toInt(value) : defaultValue;
}

bool ZrRegistry::getBool(const char* section, const char* key, bool defaultValue) const {
    char value[VALUE_SIZE];
    if (!readValue(section, key, value)) return defaultValue;
    if (!strcasecmp(value, "on") || !strcasecmp(value, "true")) return true;
    if (!strcasecmp(value, "off") || !strcasecmp(value, "false")) return false;
    return toInt(value) != 0;
}

void ZrRegistry::setString(const char* section, const char* key, const char* value) {
    if (!mPath[0]) return;
    // Another thread's write between this read and this write would be lost, and two
    // writers would share the file beside.
    std::lock_guard<std::mutex> guard(mWriteLock);
    std::string text;
    const Load load = loadText(text);
    // Rewriting would lose what could not be read; the load has said so.
    if (load != Load::OK && load != Load::MISSING) return;

    // A file the user made read-only stays as it is. Decided by its permission bits as
    // well as by the access check: the superuser passes the check for any file.
    mode_t mode = 0;
    std::string host;
    struct stat st;
    if (load == Load::OK && ZrFile::toHostPath(mPath, host) && ::stat(host.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        if ((mode & 0222) == 0 || ::access(host.c_str(), W_OK) != 0) {
            reportOnce(mReportedWrite, REPORT_READ_ONLY,
                       "ZrRegistry: \"%s\" is read-only; it is kept as it is and settings are not saved\n",
                       host.c_str());
            return;
        }
    }
    if (!editText(text, section, key, value)) return;
    if (text.size() > MAX_FILE_SIZE) {
        reportOnce(mReportedWrite, REPORT_TOO_LARGE, "ZrRegistry: \"%s\" would grow beyond 1 MiB; not written\n",
                   ZrFile::getShownPath(mPath).c_str());
        return;
    }
    const int error = ZrFile::replaceContents(mPath, text.data(), text.size(), uint32_t(mode));
    if (error) {
        reportOnce(mReportedWrite, error, "ZrRegistry: can't write \"%s\": %s\n", ZrFile::getShownPath(mPath).c_str(),
                   ZrFile::getErrorText(error).c_str());
    } else {
        mReportedWrite = 0;
    }
}

void ZrRegistry::setInt(const char* section, const char* key, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    setString(section, key, text);
}
