#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/ZrMemoryCachedStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fileStreamReadHostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string bytes(size_t n, int seed) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
    return s;
}

} // namespace

class ZrFileStreamTest : public ZrTempDirTest {};

TEST_F(ZrFileStreamTest, ForwardsToTheFile) {
    const std::string path = (mDir / "data.bin").string();
    {
        ZrFile file(path.c_str(), ZrFile::MODE_WRITE);
        ZrFileStream out(&file);
        EXPECT_TRUE(out.isWritable());
        EXPECT_FALSE(out.isReadable());
        EXPECT_TRUE(out.isSeekable());
        char b[4];
        EXPECT_EQ(out.read(b, 4), 0u) << "no read permission";
        EXPECT_EQ(out.write("hello world", 11), 11u);
        EXPECT_EQ(out.tell(), 11u);
    }
    ZrFile file(path.c_str(), ZrFile::MODE_READ);
    ZrFileStream in(&file);
    EXPECT_EQ(in.getSize(), 11u);
    EXPECT_EQ(in.write("x", 1), 0u) << "no write permission";
    EXPECT_EQ(in.seek(6, ZrStream::ORIGIN_BEGIN), 6u);
    char word[5];
    ASSERT_EQ(in.read(word, 5), 5u);
    EXPECT_EQ(std::string(word, 5), "world");
    EXPECT_EQ(in.seek(static_cast<uint32_t>(-5), ZrStream::ORIGIN_END), 6u) << "the file counts from its end forwards";
    EXPECT_EQ(in.seek(static_cast<uint32_t>(-3), ZrStream::ORIGIN_CURRENT), 3u);
    EXPECT_EQ(in.seek(1, 9), 0u) << "unknown origin";
    in.skip(2);
    EXPECT_EQ(in.tell(), 5u);
    in.close();
    EXPECT_EQ(in.getFile(), nullptr);
    EXPECT_FALSE(file.isReadable()) << "closing the stream closes the file";

    ZrFileStream none;
    char b[2];
    EXPECT_FALSE(none.isSeekable());
    EXPECT_EQ(none.read(b, 2), 0u);
    EXPECT_EQ(none.tell(), 0u);
    none.close();
}

TEST_F(ZrFileStreamTest, MemoryCachedStreamWritesWholeBlocksAndReadsBack) {
    const std::string path = (mDir / "cache.bin").string();
    const std::string data = bytes(1000, 1);
    ZrMemoryCachedStream s;
    s.open(path.c_str(), 64);
    EXPECT_TRUE(s.isReadable()) << "readable before the file exists";
    EXPECT_TRUE(s.isWritable());
    EXPECT_FALSE(std::filesystem::exists(mDir / "cache.bin")) << "nothing created yet";

    EXPECT_EQ(s.write(data.data(), 1000), 1000u);
    EXPECT_EQ(s.getSize(), 1000u);
    EXPECT_EQ(s.tell(), 1000u);
    ASSERT_TRUE(std::filesystem::exists(mDir / "cache.bin"));
    EXPECT_EQ(std::filesystem::file_size(mDir / "cache.bin") % 64, 0u) << "whole blocks";

    // Back to the start across blocks.
    EXPECT_EQ(s.seek(0, ZrStream::ORIGIN_BEGIN), 0u);
    std::string back(1000, ' ');
    EXPECT_EQ(s.read(back.data(), 1000), 1000u);
    EXPECT_EQ(back, data);
    EXPECT_EQ(s.read(back.data(), 10), 0u) << "at the size";

    // A target beyond the size leaves the position; the end and negative offsets work.
    EXPECT_EQ(s.seek(2000, ZrStream::ORIGIN_BEGIN), 1000u);
    EXPECT_EQ(s.seek(100, ZrStream::ORIGIN_END), 900u);
    EXPECT_EQ(s.seek(static_cast<uint32_t>(-2000), ZrStream::ORIGIN_CURRENT), 900u);

    // Overwrite in the middle, then read around it.
    s.seek(130, ZrStream::ORIGIN_BEGIN);
    EXPECT_EQ(s.write("XYZ", 3), 3u);
    s.seek(128, ZrStream::ORIGIN_BEGIN);
    char around[7];
    ASSERT_EQ(s.read(around, 7), 7u);
    EXPECT_EQ(std::string(around, 7), data.substr(128, 2) + "XYZ" + data.substr(133, 2));

    s.close();
    std::string expected = data;
    expected.replace(130, 3, "XYZ");
    EXPECT_EQ(fileStreamReadHostFile(mDir / "cache.bin"), expected) << "cut to the size on close";
    EXPECT_EQ(s.getSize(), 0u);
}

TEST_F(ZrFileStreamTest, MemoryCachedStreamWithoutAFolderFails) {
    ZrLogCapture log;
    const std::string path = (mDir / "missing" / "cache.bin").string();
    ZrMemoryCachedStream s;
    s.open(path.c_str(), 16);
    const std::string data = bytes(40, 2);
    // The first block fills, then the file cannot be created to take it.
    EXPECT_LT(s.write(data.data(), 40), 40u);
    EXPECT_FALSE(log.lines(ZrLog::CHANNEL_ERROR).empty());
    s.close();
}
