#pragma once
// The "time" property value: a signed 64-bit count of seconds since 1970 (the
// standard library's calendar time), and the process-wide local-time cache.
//
// The cache holds one converted value and its broken-down fields; the calendar
// readers convert only when asked about a different value, so reading several
// fields of one time converts it once. The cache has no lock: it is used on
// the game thread only.

#include <cstdint>

struct ZrTime {
    int64_t mValue = 0;

    /// The broken-down local time of the cached value (fields as the standard library's).
    struct Local {
        int32_t second = 0, minute = 0, hour = 0, day = 0;
        int32_t month = 0;  ///< 0-11
        int32_t year = 0;   ///< years since 1900
        int32_t weekday = 0, yearDay = 0, daylight = 0;
    };

    /// Fills `out` with the current calendar time.
    static void now(ZrTime& out);
    /// Sets this value from a local calendar date (month 1-12), daylight saving off.
    /// A date the standard library cannot represent gives -1.
    void set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    /// Converts `t` into the cache, unless the cache already holds it. When the
    /// conversion fails the cache keeps what it held and false comes back.
    static bool toLocal(const ZrTime& t);
    /// The cache's fields (of the value last converted successfully).
    static const Local& getLocal();
    /// Calendar year (years since 1900 plus 1900) of `t`, through the cache.
    static int32_t getYear(const ZrTime& t);

    constexpr bool operator==(const ZrTime&) const = default;
};
static_assert(sizeof(ZrTime) == 8);
