#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrPerformanceTimer.h"
#include "engine/network/sNetwork.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(sNetworkLogTest, TheClockCrossesTheMillisecondWrapWithoutAJump) {
    sNetwork::NetLog log("Net");
    const uint64_t start = log.getTime();
    log.update(0xFFFFFF00u);
    const uint64_t before = log.getTime();
    log.update(0x00000100u); // 0x200 ms later, past the wrap
    EXPECT_EQ(log.getTime() - before, 0x200u);
    log.update(0x00000100u);
    EXPECT_EQ(log.getTime() - before, 0x200u);
    (void)start;

    char header[64];
    sNetwork::NetLog fresh("Net");
    fresh.update(ZrPerformanceTimer::getTime());
    fresh.formatHeader(header, sizeof(header));
    EXPECT_EQ(std::string(header).rfind("Net<", 0), 0u);
}

TEST(sNetworkLogTest, LevelsFilterMessages) {
    sNetwork::NetLog& log = sNetwork::getLog();
    EXPECT_EQ(log.mLevel, 3);
    ZrLogCapture capture;
    EXPECT_TRUE(log.print(3, "cSession", "open", "hello\n"));
    EXPECT_FALSE(log.print(4, nullptr, nullptr, "quiet\n"));
    EXPECT_TRUE(log.print(-1, nullptr, nullptr, "loud\n"));
    EXPECT_TRUE(capture.contains(4, "cSession::open: hello"));
    EXPECT_FALSE(capture.contains(4, "quiet"));

    // "LogLevel" is the log's level.
    sNetwork net;
    ZrPropertyList list;
    net.createProperty(&list);
    ZrProperty* level = list.find("LogLevel");
    ASSERT_NE(level, nullptr);
    level->setInteger(-2);
    EXPECT_EQ(log.mLevel, -2);
    EXPECT_FALSE(log.print(-1, nullptr, nullptr, "now quiet\n"));
    level->setInteger(3);
    EXPECT_EQ(level->getInteger(), 3);
}

} // namespace
