#include "engine/io/sDLC.h"

#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Two entries over one memory image: "Alpha.dat" holds "0123456789", "Beta.bin" holds "XYZ".
class sDLCTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(mImage, "0123456789XYZ", 13);
        const sDLC::Entry entries[] = {{0, "Alpha.dat", 0}, {0, "Beta.bin", 10}};
        ASSERT_TRUE(mDlc.addPackage(&mStream, entries, 2, 13));
    }

    char mImage[13] = {};
    ZrMemoryStream mStream{mImage, sizeof(mImage), ZrMemoryStream::MODE_READ};
    sDLC mDlc;
};

TEST_F(sDLCTest, HooksFollowTheSystemsLife) {
    EXPECT_NE(ZrFilePackageCall().hooks().mOpen, nullptr);
    {
        // A second system takes the hooks over; its end clears them.
        sDLC other;
        EXPECT_NE(ZrFilePackageCall().hooks().mIsPackagePath, nullptr);
    }
    EXPECT_EQ(ZrFilePackageCall().hooks().mIsPackagePath, nullptr);
    EXPECT_EQ(ZrFilePackageCall().hooks().mWait, nullptr);
}

TEST_F(sDLCTest, NamesMatchAsCaseBlindSubstrings) {
    EXPECT_TRUE(mDlc.isPackagePath("data\\ALPHA.DAT"));
    EXPECT_TRUE(mDlc.isPackagePath("x\\myalpha.datfile"));
    EXPECT_TRUE(mDlc.isPackagePath("beta.BIN"));
    EXPECT_FALSE(mDlc.isPackagePath("alpha.da"));
    EXPECT_FALSE(mDlc.isPackagePath(nullptr));
    EXPECT_EQ(mDlc.open("nothing.here"), -1);
    EXPECT_EQ(mDlc.getHandleNum(), 0u); // a refused open leaves no record
}

TEST_F(sDLCTest, SlotsTellHandlesOfOneEntryApart) {
    const int32_t a = mDlc.open("alpha.dat");
    const int32_t b = mDlc.open("ALPHA.DAT");
    const int32_t other = mDlc.open("beta.bin");
    EXPECT_EQ(a, 0x00000000);
    EXPECT_EQ(b, 0x00010000);
    EXPECT_EQ(other, 0x00000001); // slot 0 of the second entry
    mDlc.close(a);
    EXPECT_EQ(mDlc.open("alpha.dat"), 0x00000000);
    EXPECT_EQ(mDlc.getHandleNum(), 3u);
}

TEST_F(sDLCTest, ReadAndSeekStayInsideTheEntry) {
    const int32_t id = mDlc.open("alpha.dat");
    EXPECT_EQ(mDlc.getSize(id), 10u);
    char buffer[32] = {};
    EXPECT_EQ(mDlc.read(id, buffer, 4, false), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // A read past the entry stops at its end instead of running into the next entry.
    EXPECT_EQ(mDlc.read(id, buffer, 32, false), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(mDlc.read(id, buffer, 1, false), 0u);

    struct Case {
        uint32_t offset, origin, expected;
    };
    const Case cases[] = {
        {3, 1, 3},            // from the start
        {2, 2, 5},            // forward from 3
        {100, 2, 10},         // never past the end
        {0xFFFFFFFDu, 2, 7},  // back by 3
        {0xFFFFFF00u, 2, 0},  // never before the start
        {4, 3, 6},            // from the end
        {10, 3, 0},           // the whole size back
        {50, 3, 0},           // more than the size
        {99, 1, 10},          // from the start, held at the end
    };
    for (const Case& c : cases) EXPECT_EQ(mDlc.seek(id, c.offset, c.origin), c.expected) << c.offset << "/" << c.origin;
    EXPECT_EQ(mDlc.seek(id, 8, 1), 8u);
    EXPECT_EQ(mDlc.read(id, buffer, 8, true), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
}

TEST_F(sDLCTest, UnknownHandlesAnswerNothing) {
    char buffer[4];
    EXPECT_EQ(mDlc.getSize(-1), 0u);
    EXPECT_EQ(mDlc.getSize(0x05000000), 0u); // no sixth package
    EXPECT_EQ(mDlc.read(0x00000000, buffer, 4, false), 0u); // not open
    EXPECT_EQ(mDlc.seek(0x00000000, 1, 1), 0u);
    mDlc.close(1234);
    mDlc.wait(-1);
}

TEST_F(sDLCTest, BrokenTablesAreRefused) {
    ZrLogCapture capture;
    const sDLC::Entry backwards[] = {{0, "a", 5}, {0, "b", 2}};
    EXPECT_FALSE(mDlc.addPackage(&mStream, backwards, 2, 13));
    const sDLC::Entry pastEnd[] = {{0, "a", 20}};
    EXPECT_FALSE(mDlc.addPackage(&mStream, pastEnd, 1, 13));
    const sDLC::Entry unnamed[] = {{0, "", 0}};
    EXPECT_FALSE(mDlc.addPackage(&mStream, unnamed, 1, 13));
    EXPECT_FALSE(mDlc.addPackage(nullptr, nullptr, 0, 0));
    EXPECT_EQ(mDlc.getPackageNum(), 1u);
}

TEST_F(sDLCTest, FilesOpenThroughThePackage) {
    ZrFile file;
    ASSERT_TRUE(file.open("any\\folder\\beta.bin", ZrFile::MODE_READ));
    EXPECT_TRUE(file.isPackageEntry());
    EXPECT_EQ(file.getSize(), 3u);
    char buffer[8] = {};
    EXPECT_EQ(file.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "XYZ");
    file.close();
    EXPECT_EQ(mDlc.getHandleNum(), 0u);
    // Package files are read-only.
    ZrFile write;
    EXPECT_FALSE(write.open("beta.bin", ZrFile::MODE_WRITE));
}

TEST(sDLCEmptyTest, WithoutPackagesNothingIsAPackagePath) {
    sDLC dlc;
    EXPECT_FALSE(ZrFilePackageCall().hooks().mIsPackagePath("data\\anything.arc"));
    EXPECT_EQ(ZrFilePackageCall().hooks().mOpen("anything"), -1);
    char path[8] = "x";
    EXPECT_FALSE(dlc.isReplaced(path, "a", "b"));
}

} // namespace
