#include "platform/window/ZrPlatformInstanceLock.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class ZrPlatformInstanceLockTest : public ZrTempDirTest {};

TEST_F(ZrPlatformInstanceLockTest, ASecondHolderIsRefusedAndItsRequestReachesTheFirst) {
    const std::string folder = mDir.string();
    ZrPlatformInstanceLock first;
    ASSERT_TRUE(first.acquire("cGame", folder.c_str()));
    char text[64] = {};
    EXPECT_FALSE(first.pollRaiseRequest(text, sizeof(text)));

    // The second start finds the lock taken and asks the first to show its window.
    ZrPlatformInstanceLock second;
    EXPECT_FALSE(second.acquire("cGame", folder.c_str()));
    EXPECT_FALSE(second.isHeld());
    EXPECT_TRUE(ZrPlatformInstanceLock::requestRaise("cGame", folder.c_str(), "GameWindow"));
    ASSERT_TRUE(first.pollRaiseRequest(text, sizeof(text)));
    EXPECT_STREQ(text, "GameWindow");
    EXPECT_FALSE(first.pollRaiseRequest(text, sizeof(text)));

    // A long class name is cut to the caller's buffer.
    EXPECT_TRUE(ZrPlatformInstanceLock::requestRaise("cGame", folder.c_str(), "ABCDEFGHIJ"));
    char small[4] = {};
    ASSERT_TRUE(first.pollRaiseRequest(small, sizeof(small)));
    EXPECT_STREQ(small, "ABC");

    // Other names are other locks.
    ZrPlatformInstanceLock other;
    EXPECT_TRUE(other.acquire("cOther", folder.c_str()));

    // Once the first lets go, the next start takes over.
    first.release();
    EXPECT_FALSE(ZrPlatformInstanceLock::requestRaise("cGame", folder.c_str(), "GameWindow"));
    EXPECT_TRUE(second.acquire("cGame", folder.c_str()));
    EXPECT_TRUE(ZrPlatformInstanceLock::requestRaise("cGame", folder.c_str(), "GameWindow"));
    EXPECT_TRUE(second.pollRaiseRequest(text, sizeof(text)));
}

TEST_F(ZrPlatformInstanceLockTest, LocksOfLongFoldersAndOddNames) {
    // A folder far longer than a socket address holds still works.
    const std::filesystem::path deep = mDir / std::string(120, 'd');
    std::filesystem::create_directories(deep);
    ZrPlatformInstanceLock lock;
    ASSERT_TRUE(lock.acquire("cGame", deep.string().c_str()));
    EXPECT_TRUE(ZrPlatformInstanceLock::requestRaise("cGame", deep.string().c_str(), "W"));
    char text[8] = {};
    EXPECT_TRUE(lock.pollRaiseRequest(text, sizeof(text)));
    EXPECT_STREQ(text, "W");
    // The same name in another folder is another lock.
    ZrPlatformInstanceLock other;
    EXPECT_TRUE(other.acquire("cGame", mDir.string().c_str()));
    // Names never leave the folder.
    EXPECT_EQ(ZrPlatformInstanceLock::makePath("a/../b", "/x", ".lock").rfind("/x/a_.._b-", 0), 0u);
    // Nothing is left but the lock files.
    lock.release();
    other.release();
    for (const auto& entry : std::filesystem::directory_iterator(deep)) {
        EXPECT_EQ(entry.path().extension(), ".lock") << entry.path();
    }
}

} // namespace
