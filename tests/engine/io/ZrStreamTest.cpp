#include "engine/io/ZrCipherStream.h"
#include "engine/io/ZrClipboardStream.h"
#include "engine/io/ZrMemoryStream.h"
#include "platform/clipboard/ZrPlatformClipboard.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

// A stream that only counts the reads asked of it and delivers nothing.
class cCountingStream : public ZrStream {
public:
    uint32_t read(void*, uint32_t count) override {
        mReads.push_back(count);
        return 0;
    }
    std::vector<uint32_t> mReads;
};

std::vector<unsigned char> pattern(size_t n) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

} // namespace

TEST(ZrStream, BaseAnswersNothing) {
    ZrStream s;
    char b[4];
    EXPECT_FALSE(s.isReadable());
    EXPECT_FALSE(s.isWritable());
    EXPECT_FALSE(s.isSeekable());
    EXPECT_EQ(s.read(b, 4), 0u);
    EXPECT_EQ(s.write(b, 4), 0u);
    EXPECT_EQ(s.seek(3, 0), 0u);
    EXPECT_EQ(s.getSize(), 0u);
    EXPECT_TRUE(s.isValid());
    ZrObject* created = ZrDTI::findByName("ZrStream")->newInstance();
    EXPECT_NE(created, nullptr) << "the base is creatable";
    delete created;
}

TEST(ZrStream, SkipReadsPiecesWithoutLookingAtWhatTheyDeliver) {
    cCountingStream s;
    s.skip(3000);
    EXPECT_EQ(s.mReads, (std::vector<uint32_t>{1024, 1024, 952}));
    s.mReads.clear();
    s.skip(0);
    s.skip(static_cast<uint32_t>(-5));
    EXPECT_TRUE(s.mReads.empty());

    // A seekable stream seeks instead.
    ZrMemoryStream m(100, ZrMemoryStream::MODE_READ, nullptr);
    m.skip(30);
    EXPECT_EQ(m.tell(), 30u);
}

// ---------------------------------------------------------------------------

TEST(ZrMemoryStream, DefaultStreamGrowsByDoubling) {
    ZrMemoryStream s;
    EXPECT_EQ(s.getSize(), 4096u);
    EXPECT_EQ(s.getMode(), 6u);
    const auto data = pattern(10000);
    EXPECT_EQ(s.write(data.data(), 10000), 10000u);
    EXPECT_EQ(s.getSize(), 16384u);
    EXPECT_EQ(s.tell(), 10000u);
    EXPECT_EQ(std::memcmp(s.getBuffer(), data.data(), 10000), 0);
    EXPECT_FALSE(s.isReadable()) << "write mode only";
    s.close();
    EXPECT_EQ(s.getSize(), 0u);
    EXPECT_EQ(s.getBuffer(), nullptr);
}

TEST(ZrMemoryStream, CallersBufferRefusesWhatDoesNotFit) {
    ZrLogCapture log;
    unsigned char buffer[16] = {};
    ZrMemoryStream s(buffer, sizeof(buffer), ZrMemoryStream::MODE_READ | ZrMemoryStream::MODE_WRITE);
    const auto data = pattern(17);
    EXPECT_EQ(s.write(data.data(), 17), 0u);
    EXPECT_EQ(s.getStatus() & ZrMemoryStream::STATUS_OVERFLOW, 1u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrMemoryStream::write() : buffer overflow[17 vs 16].\n"});
    EXPECT_EQ(s.tell(), 0u);
    EXPECT_EQ(s.write(data.data(), 16), 16u) << "writes that fit still work";
    EXPECT_EQ(std::memcmp(buffer, data.data(), 16), 0);

    // Reading back cuts at the capacity.
    s.seek(10, ZrStream::ORIGIN_BEGIN);
    unsigned char out[32];
    EXPECT_EQ(s.read(out, 32), 6u);
    EXPECT_EQ(std::memcmp(out, data.data() + 10, 6), 0);
    EXPECT_EQ(s.read(out, 32), 0u);
}

TEST(ZrMemoryStream, ExpandIsRefusedOverTheCallersMemory) {
    ZrLogCapture log;
    char buffer[8];
    ZrMemoryStream s(buffer, 8, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND);
    EXPECT_EQ(s.getMode(), ZrMemoryStream::MODE_WRITE);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"MODE_EXPAND can't be specified with ZrMemoryStream(void*, u32, u32)\n"});
    log.clear();
    ZrMemoryStream empty(nullptr, 0, ZrMemoryStream::MODE_EXPAND);
    EXPECT_TRUE(log.all().empty()) << "no message for an empty buffer";
    EXPECT_EQ(empty.write("x", 1), 0u);
}

TEST(ZrMemoryStream, SeekClampsToTheCapacity) {
    ZrMemoryStream s(100, ZrMemoryStream::MODE_READ, nullptr);
    struct Case {
        uint32_t start;
        int32_t offset;
        uint32_t origin;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 150, ZrStream::ORIGIN_BEGIN, 100},  {0, 40, ZrStream::ORIGIN_BEGIN, 40},
        {0, -1, ZrStream::ORIGIN_BEGIN, 100},   {0, 150, ZrStream::ORIGIN_END, 0},
        {0, -5, ZrStream::ORIGIN_END, 100},     {0, 30, ZrStream::ORIGIN_END, 70},
        {10, -20, ZrStream::ORIGIN_CURRENT, 100}, {10, 20, ZrStream::ORIGIN_CURRENT, 30},
        {10, 5, 7, 0},
    };
    for (const Case& c : cases) {
        s.seek(c.start, ZrStream::ORIGIN_BEGIN);
        EXPECT_EQ(s.seek(static_cast<uint32_t>(c.offset), c.origin), c.expected)
            << "from " << c.start << " by " << c.offset << " origin " << c.origin;
    }
}

TEST(ZrMemoryStream, ReserveAndRefusedGrowth) {
    ZrRecordingAllocator heap;
    {
        ZrMemoryStream s(16, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, &heap);
        s.write("0123456789", 10);
        s.reserve(8); // smaller: nothing
        EXPECT_EQ(s.getSize(), 16u);
        s.reserve(100);
        EXPECT_EQ(s.getSize(), 100u);
        EXPECT_EQ(std::string(s.getBuffer(), 10), "0123456789");

        ZrLogCapture log;
        heap.mRefuse = true;
        const auto data = pattern(200);
        EXPECT_EQ(s.write(data.data(), 200), 0u);
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  (std::vector<std::string>{"ZrMemoryStream::extendBuffer(u32) : memAlloc() returned NULL.\n",
                                            "ZrMemoryStream::write() : buffer overflow[210 vs 100].\n"}));
        EXPECT_EQ(std::string(s.getBuffer(), 10), "0123456789") << "the buffer survives a refused growth";
        heap.mRefuse = false;
    }
    EXPECT_EQ(heap.mAllocations - 1, heap.mFrees) << "every buffer given back (the refused one never existed)";

    // A fixed buffer the stream allocated itself is still freed with the stream.
    ZrRecordingAllocator fixed;
    { ZrMemoryStream s(64, ZrMemoryStream::MODE_READ, &fixed); }
    EXPECT_EQ(fixed.mAllocations, 1);
    EXPECT_EQ(fixed.mFrees, 1);
}

// ---------------------------------------------------------------------------

class ZrCipherStreamTest : public ::testing::Test {
protected:
    // Writes `data` through a cipher stream of block size `block` into mFile.
    void writeAll(const std::vector<unsigned char>& data, uint32_t block, uint32_t chunk) {
        ZrCipherStream out;
        ASSERT_TRUE(out.open(&mFile, ZrCipherStream::MODE_WRITE, 0, block));
        for (size_t at = 0; at < data.size(); at += chunk) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk, data.size() - at));
            ASSERT_EQ(out.write(data.data() + at, n), n);
        }
        out.flush();
    }
    ZrMemoryStream mFile{64, ZrMemoryStream::MODE_READ | ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND,
                         nullptr};
};

TEST_F(ZrCipherStreamTest, ThirteenBytesGoOutAsSixteenEnciphered) {
    const auto data = pattern(13);
    writeAll(data, 64, 13);
    EXPECT_EQ(mFile.tell(), 16u);
    EXPECT_NE(std::memcmp(mFile.getBuffer(), data.data(), 13), 0) << "enciphered";

    ZrCipher cipher;
    ASSERT_TRUE(cipher.schedule());
    unsigned char plain[16];
    cipher.decrypt(mFile.getBuffer(), plain, 16);
    EXPECT_EQ(std::memcmp(plain, data.data(), 13), 0);
    EXPECT_EQ(plain[13] | plain[14] | plain[15], 0) << "padding is zero";
}

TEST_F(ZrCipherStreamTest, RoundTripsAcrossBlocksInAnyPieces) {
    for (uint32_t block : {8u, 64u, 100u}) {
        for (uint32_t chunk : {1u, 7u, 64u, 1000u}) {
            mFile.seek(0, ZrStream::ORIGIN_BEGIN);
            const auto data = pattern(1000);
            writeAll(data, block, chunk);
            mFile.seek(0, ZrStream::ORIGIN_BEGIN);
            ZrCipherStream in;
            ASSERT_TRUE(in.open(&mFile, ZrCipherStream::MODE_READ, 1000, block));
            EXPECT_EQ(in.getBlockSize(), block & ~7u);
            std::vector<unsigned char> back(1000);
            uint32_t got = 0;
            while (got < 1000) {
                const uint32_t n = in.read(back.data() + got, std::min<uint32_t>(chunk, 1000 - got));
                ASSERT_GT(n, 0u);
                got += n;
            }
            EXPECT_EQ(back, data) << "block " << block << " chunk " << chunk;
            EXPECT_EQ(in.read(back.data(), 10), 0u) << "nothing beyond the size";
        }
    }
}

TEST_F(ZrCipherStreamTest, SeekAndSkipLandOnTheRightBytes) {
    const auto data = pattern(500);
    writeAll(data, 64, 500);
    mFile.seek(0, ZrStream::ORIGIN_BEGIN);
    ZrCipherStream in;
    ASSERT_TRUE(in.open(&mFile, ZrCipherStream::MODE_READ, 500, 64));
    unsigned char b[10];
    EXPECT_EQ(in.seek(200, ZrStream::ORIGIN_BEGIN), 200u);
    ASSERT_EQ(in.read(b, 10), 10u);
    EXPECT_EQ(std::memcmp(b, data.data() + 200, 10), 0);
    EXPECT_EQ(in.seek(static_cast<uint32_t>(-150), ZrStream::ORIGIN_CURRENT), 60u);
    ASSERT_EQ(in.read(b, 10), 10u);
    EXPECT_EQ(std::memcmp(b, data.data() + 60, 10), 0);
    EXPECT_EQ(in.seek(10, ZrStream::ORIGIN_END), 490u);
    ASSERT_EQ(in.read(b, 10), 10u);
    EXPECT_EQ(std::memcmp(b, data.data() + 490, 10), 0);
    EXPECT_EQ(in.seek(static_cast<uint32_t>(-1000), ZrStream::ORIGIN_CURRENT), 0u) << "below 0 becomes 0";

    in.skip(130);
    ASSERT_EQ(in.read(b, 10), 10u);
    EXPECT_EQ(std::memcmp(b, data.data() + 130, 10), 0);
    in.skip(5); // inside the block
    ASSERT_EQ(in.read(b, 10), 10u);
    EXPECT_EQ(std::memcmp(b, data.data() + 145, 10), 0);
}

TEST_F(ZrCipherStreamTest, RewritingInsideExistingDataKeepsTheRest) {
    const auto data = pattern(200);
    writeAll(data, 64, 200);
    mFile.seek(0, ZrStream::ORIGIN_BEGIN);
    {
        ZrCipherStream edit;
        ASSERT_TRUE(edit.open(&mFile, ZrCipherStream::MODE_WRITE, 200, 64));
        edit.seek(70, ZrStream::ORIGIN_BEGIN);
        ASSERT_EQ(edit.write("HELLO", 5), 5u);
        edit.flush();
    }
    mFile.seek(0, ZrStream::ORIGIN_BEGIN);
    ZrCipherStream in;
    ASSERT_TRUE(in.open(&mFile, ZrCipherStream::MODE_READ, 200, 64));
    std::vector<unsigned char> back(200);
    ASSERT_EQ(in.read(back.data(), 200), 200u);
    auto expected = data;
    std::memcpy(expected.data() + 70, "HELLO", 5);
    EXPECT_EQ(back, expected);
}

TEST_F(ZrCipherStreamTest, WithoutAStreamOrPermissionNothingHappens) {
    ZrCipherStream s;
    char b[4] = {};
    EXPECT_EQ(s.read(b, 4), 0u);
    EXPECT_EQ(s.write(b, 4), 0u);
    EXPECT_EQ(s.seek(4, 0), 0u);
    s.flush();
    ASSERT_TRUE(s.open(&mFile, ZrCipherStream::MODE_READ, 0, 64));
    EXPECT_EQ(s.write(b, 4), 0u);
    ZrObject* created = ZrDTI::findByName("ZrCipherStream")->newInstance();
    EXPECT_NE(created, nullptr);
    delete created;
}

// ---------------------------------------------------------------------------

TEST(ZrClipboardStream, WrittenTextComesBackWithATerminator) {
    {
        ZrClipboardStream out;
        ASSERT_TRUE(out.openWrite(ZrPlatformClipboard::FORMAT_TEXT, 4));
        const std::string text(1000, 'q');
        EXPECT_EQ(out.write(text.data(), 1000), 1000u);
        EXPECT_GT(out.getSize(), 1000u) << "one byte stays free";
        EXPECT_EQ(out.seek(10, ZrStream::ORIGIN_BEGIN), 10u);
        EXPECT_EQ(out.seek(static_cast<uint32_t>(-5), ZrStream::ORIGIN_END), out.getSize());
        EXPECT_EQ(out.seek(1u << 30, ZrStream::ORIGIN_CURRENT), out.getSize()) << "never past the buffer";
        out.seek(1000, ZrStream::ORIGIN_BEGIN);
        out.write("!", 1);
        out.close();
    }
    ZrClipboardStream in;
    ASSERT_TRUE(in.openRead(ZrPlatformClipboard::FORMAT_TEXT));
    EXPECT_EQ(in.getSize(), 1002u);
    std::string back(1002, ' ');
    EXPECT_EQ(in.read(back.data(), 5000), 1002u);
    EXPECT_EQ(back, std::string(1000, 'q') + "!" + std::string(1, '\0'));
    EXPECT_EQ(in.read(back.data(), 1), 0u);
    // While this stream holds the clipboard, no one else opens it.
    EXPECT_FALSE(ZrPlatformClipboard::open());
    in.close();
    ASSERT_TRUE(ZrPlatformClipboard::open());
    ZrPlatformClipboard::close();

    ZrClipboardStream other;
    EXPECT_FALSE(other.openRead(77)) << "no data in that format";
}
