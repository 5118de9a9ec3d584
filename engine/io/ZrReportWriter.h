#pragma once
// Report text for files and the debug print: a buffered writer that collects
// formatted lines and hands them to a stream in pieces of up to 1,023
// characters, and the rule that names dump and report files after the local
// time. The allocator dumps and the exception report share both.
//
//   ZrFile file(path, ZrFile::MODE_WRITE);
//   ZrFileStream stream(&file);
//   ZrReportWriter out(&stream, ZrReportWriter::ECHO_INFO);
//   out.print("%s: %d\n", name, value);
//   bool ok = out.finish();
//
// A writer without a stream writes nothing but still echoes: that is how the
// allocators print their dump logs on the info channel.
//
// Threads: a writer belongs to one thread. Its buffer lives inside the object
// (about 1 KB), so keep writers on the stack of the reporting function only.

#include <cstdint>

class ZrStream;
struct ZrTime;

class ZrReportWriter {
public:
    /// Echo modes.
    enum Echo : int32_t {
        ECHO_NONE = 0,
        ECHO_INFO = 2, ///< every printed piece goes to the info channel as well
    };
    static constexpr uint32_t BUFFER_SIZE = 1024;

    /// `stream` may be null; the writer does not own it.
    ZrReportWriter(ZrStream* stream, int32_t echo);
    ZrReportWriter(const ZrReportWriter&) = delete;
    ZrReportWriter& operator=(const ZrReportWriter&) = delete;

    /// Formats at most 1,023 characters and appends them; the pending text goes to the
    /// stream first when both together would not fit. A null or empty format does nothing.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Writes the pending text, if any, and empties the buffer.
    void flush();
    /// Flushes, then flushes the stream. False when any write to the stream fell short.
    [[nodiscard]] bool finish();

    /// Characters pending in the buffer.
    uint32_t getCount() const { return mCount; }

private:
    ZrStream* mpStream;
    char mBuffer[BUFFER_SIZE];
    uint32_t mCount = 0;
    int32_t mEcho;
    bool mbWriteFailed = false;
};

/// Writes "<name>_<year><month><day>_<hour><minute><second>.<extension>" for the current
/// local time into `buffer` (at most `size` - 1 characters; longer names are cut). The
/// numbers are not zero-padded; every '/' and ':' becomes '_'. Returns the length written.
uint32_t makeDumpFileName(char* buffer, uint32_t size, const char* name, const char* extension);
/// As above for the local time of `time`.
uint32_t makeDumpFileName(char* buffer, uint32_t size, const char* name, const char* extension,
                          const ZrTime& time);
