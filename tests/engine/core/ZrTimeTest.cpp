#include "engine/core/ZrTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

TEST(ZrTime, SetAndReadBackThroughTheCache) {
    ZrTime t;
    t.set(2024, 1, 15, 10, 30, 45);
    ASSERT_NE(t.mValue, -1);
    EXPECT_TRUE(ZrTime::toLocal(t));
    const ZrTime::Local& f = ZrTime::getLocal();
    EXPECT_EQ(f.month, 0);  // January
    EXPECT_EQ(f.day, 15);
    EXPECT_EQ(f.hour, 10);
    EXPECT_EQ(f.minute, 30);
    EXPECT_EQ(f.second, 45);
    EXPECT_EQ(f.year, 124);
    EXPECT_EQ(f.weekday, 1);  // a Monday
    EXPECT_EQ(f.yearDay, 14);
    EXPECT_EQ(ZrTime::getYear(t), 2024);

    // A second later is one more in the count.
    ZrTime u;
    u.set(2024, 1, 15, 10, 30, 46);
    EXPECT_EQ(u.mValue, t.mValue + 1);
    EXPECT_EQ(ZrTime::getYear(u), 2024);
    EXPECT_EQ(ZrTime::getLocal().second, 46);
}

TEST(ZrTime, FailedConversionKeepsTheCache) {
    ZrTime t;
    t.set(1999, 12, 31, 23, 59, 58);
    ASSERT_TRUE(ZrTime::toLocal(t));
    const ZrTime huge{INT64_MAX};
    EXPECT_FALSE(ZrTime::toLocal(huge));
    EXPECT_EQ(ZrTime::getLocal().year, 99);
    EXPECT_EQ(ZrTime::getLocal().second, 58);
    EXPECT_EQ(ZrTime::getYear(huge), 1999);  // the previous breakdown
}

TEST(ZrTime, TimeZeroIsConvertedEvenThoughTheCacheStartsAtZero) {
    // The cache is shared; whatever it holds, asking for 0 must give 0's fields.
    const ZrTime zero{0};
    ASSERT_TRUE(ZrTime::toLocal(zero));
    const std::time_t z = 0;
    std::tm expected{};
    ASSERT_NE(localtime_r(&z, &expected), nullptr);
    EXPECT_EQ(ZrTime::getLocal().year, expected.tm_year);
    EXPECT_EQ(ZrTime::getLocal().day, expected.tm_mday);
    EXPECT_EQ(ZrTime::getLocal().hour, expected.tm_hour);
}

TEST(ZrTime, NowIsTheCalendarClock) {
    ZrTime t;
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    ZrTime::now(t);
    EXPECT_GE(t.mValue, before);
    EXPECT_LE(t.mValue, before + 2);
}
