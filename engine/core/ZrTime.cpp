#include "engine/core/ZrTime.h"

#include <ctime>

namespace {
struct LocalCache {
    int64_t key = 0;
    // Set by the first successful conversion: an empty cache must not pass for
    // the conversion of time 0.
    bool valid = false;
    ZrTime::Local fields;
};
LocalCache gLocalCache;
}  // namespace

void ZrTime::now(ZrTime& out) { out.mValue = static_cast<int64_t>(std::time(nullptr)); }

void ZrTime::set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = 0;
    mValue = static_cast<int64_t>(std::mktime(&tm));
}

bool ZrTime::toLocal(const ZrTime& t) {
    if (gLocalCache.valid && gLocalCache.key == t.mValue) return true;
    const std::time_t value = static_cast<std::time_t>(t.mValue);
    std::tm tm{};
    if (localtime_r(&value, &tm) == nullptr) return false;
    Local& f = gLocalCache.fields;
    f.second = tm.tm_sec;
    f.minute = tm.tm_min;
    f.hour = tm.tm_hour;
    f.day = tm.tm_mday;
    f.month = tm.tm_mon;
    f.year = tm.tm_year;
    f.weekday = tm.tm_wday;
    f.yearDay = tm.tm_yday;
    f.daylight = tm.tm_isdst;
    gLocalCache.key = t.mValue;
    gLocalCache.valid = true;
    return true;
}

const ZrTime::Local& ZrTime::getLocal() { return gLocalCache.fields; }

int32_t ZrTime::getYear(const ZrTime& t) {
    (void)toLocal(t);
    return gLocalCache.fields.year + 1900;
}
