#pragma once
// A calendar time in the shape of the Windows SYSTEMTIME record, as save files
// store it: eight 16-bit words (year, month 1-12, day of week 0-6 from Sunday,
// day 1-31, hour, minute, second, milliseconds), 16 bytes little-endian.
//
//   ZrSystemTime now = ZrSystemTime::getLocalTime();
//   uint64_t stamp;
//   if (now.toFileTime(&stamp)) ...   // 100 ns units since 1601-01-01
//
// Plain value; any thread.

#include <cstdint>

#pragma pack(push, 1)
struct ZrSystemTime {
    static constexpr uint32_t SIZE = 16;

    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;

    /// The local time now, from the host clock and time zone.
    [[nodiscard]] static ZrSystemTime getLocalTime();

    /// The time as a file time: 100-nanosecond steps since 1601-01-01 00:00. False, with
    /// `*out` untouched, for a field outside its range (year 1601 to 30827, month 1 to 12,
    /// a day the month has, hour below 24, minute and second below 60, milliseconds below
    /// 1000); the day of the week is not checked.
    [[nodiscard]] bool toFileTime(uint64_t* out) const;

    /// Writes the 16 bytes of the record, field by field.
    void write(uint8_t* out) const;
    /// Reads the 16 bytes of the record; any values are taken.
    static ZrSystemTime read(const uint8_t* in);

    bool operator==(const ZrSystemTime&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(ZrSystemTime) == ZrSystemTime::SIZE);
