#include "engine/io/ZrReportWriter.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrTime.h"
#include "engine/io/ZrStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

ZrReportWriter::ZrReportWriter(ZrStream* stream, int32_t echo) : mpStream(stream), mEcho(echo) { mBuffer[0] = 0; }

void ZrReportWriter::print(const char* format, ...) {
    if (!format || !format[0]) return;
    char piece[BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    if (n <= 0) return;
    const uint32_t length = static_cast<uint32_t>(n) < BUFFER_SIZE ? static_cast<uint32_t>(n) : BUFFER_SIZE - 1;

    // The buffer keeps room for its terminator: a piece that would reach it pushes the pending text out.
    if (mCount > 0 && mCount + length >= BUFFER_SIZE) flush();
    std::memcpy(mBuffer + mCount, piece, length);
    mCount += length;
    mBuffer[mCount] = 0;
    if (mEcho == ECHO_INFO) ZrLog::printInfo("%s", piece);
}

void ZrReportWriter::flush() {
    if (mCount == 0) return;
    if (mpStream && mpStream->write(mBuffer, mCount) != mCount) mbWriteFailed = true;
    mCount = 0;
    mBuffer[0] = 0;
}

bool ZrReportWriter::finish() {
    flush();
    if (mpStream) mpStream->flush();
    return !mbWriteFailed;
}

uint32_t makeDumpFileName(char* buffer, uint32_t size, const char* name, const char* extension) {
    ZrTime now;
    ZrTime::now(now);
    return makeDumpFileName(buffer, size, name, extension, now);
}

uint32_t makeDumpFileName(char* buffer, uint32_t size, const char* name, const char* extension, const ZrTime& time) {
    if (!buffer || size == 0) return 0;
    // The conversion cache keeps its last value when this one fails; the name then carries that time.
    (void)ZrTime::toLocal(time);
    const ZrTime::Local& t = ZrTime::getLocal();
    std::snprintf(buffer, size, "%s_%d%d%d_%d%d%d.%s", name ? name : "", t.year + 1900, t.month + 1, t.day, t.hour,
                  t.minute, t.second, extension ? extension : "");
    uint32_t length = 0;
    for (; buffer[length]; ++length)
        if (buffer[length] == '/' || buffer[length] == ':') buffer[length] = '_';
    return length;
}
