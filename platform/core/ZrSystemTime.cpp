#include "platform/core/ZrSystemTime.h"

#include "platform/core/ZrLittleEndian.h"

#include <chrono>
#include <ctime>

namespace {

bool systemTimeIsLeapYear(uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

uint32_t systemTimeDaysInMonth(uint32_t y, uint32_t m) {
    static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && systemTimeIsLeapYear(y) ? 29 : kDays[m - 1];
}

} // namespace

ZrSystemTime ZrSystemTime::getLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    ZrSystemTime t;
    t.wYear = uint16_t(local.tm_year + 1900);
    t.wMonth = uint16_t(local.tm_mon + 1);
    t.wDayOfWeek = uint16_t(local.tm_wday);
    t.wDay = uint16_t(local.tm_mday);
    t.wHour = uint16_t(local.tm_hour);
    t.wMinute = uint16_t(local.tm_min);
    // A leap second reads as the last ordinary one.
    t.wSecond = uint16_t(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.wMilliseconds = uint16_t(ms % 1000);
    return t;
}

bool ZrSystemTime::toFileTime(uint64_t* out) const {
    if (wYear < 1601 || wYear > 30827 || wMonth < 1 || wMonth > 12 || wDay < 1 ||
        wDay > systemTimeDaysInMonth(wYear, wMonth) || wHour > 23 || wMinute > 59 || wSecond > 59 ||
        wMilliseconds > 999)
        return false;
    // Days before the year since 1601, then before the month, then the day itself.
    const uint64_t y = wYear - 1601u;
    uint64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (uint32_t m = 1; m < wMonth; ++m) days += systemTimeDaysInMonth(wYear, m);
    days += wDay - 1u;
    const uint64_t ms = ((days * 24 + wHour) * 60 + wMinute) * 60000ull + wSecond * 1000ull + wMilliseconds;
    *out = ms * 10000ull;
    return true;
}

void ZrSystemTime::write(uint8_t* out) const {
    const uint16_t words[8] = {wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds};
    for (int i = 0; i < 8; ++i) ZrLittleEndian::put16(out + 2 * i, words[i]);
}

ZrSystemTime ZrSystemTime::read(const uint8_t* in) {
    ZrSystemTime t;
    t.wYear = ZrLittleEndian::get16(in);
    t.wMonth = ZrLittleEndian::get16(in + 2);
    t.wDayOfWeek = ZrLittleEndian::get16(in + 4);
    t.wDay = ZrLittleEndian::get16(in + 6);
    t.wHour = ZrLittleEndian::get16(in + 8);
    t.wMinute = ZrLittleEndian::get16(in + 10);
    t.wSecond = ZrLittleEndian::get16(in + 12);
    t.wMilliseconds = ZrLittleEndian::get16(in + 14);
    return t;
}
