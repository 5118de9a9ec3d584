#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DataReaderBytes {
    std::string mBytes;
};

/// A read-only stream over its own copy of some bytes that remembers the size of every
/// read asked of it. With `mOverstate` set it claims more bytes than it was asked for.
class DataReaderRecordingStream : private DataReaderBytes, public ZrMemoryStream {
public:
    explicit DataReaderRecordingStream(std::string bytes)
        : DataReaderBytes{std::move(bytes)}, ZrMemoryStream(mBytes.data(), uint32_t(mBytes.size()), MODE_READ) {}
    uint32_t read(void* dst, uint32_t count) override {
        mReads.push_back(count);
        const uint32_t n = ZrMemoryStream::read(dst, count);
        return mOverstate ? n + 1000 : n;
    }
    std::vector<uint32_t> mReads;
    bool mOverstate = false;
};

/// DataReaderBytes 0, 1, 2, ... of a given length.
std::string counting(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(i & 0xFF);
    return s;
}

} // namespace

TEST(ZrDataReader, ValueNotThereInFullReadsAsZeroAndConsumesNothing) {
    DataReaderRecordingStream stream(std::string("\x01\x02\x03\x04\x05\x06", 6));
    ZrDataReader in(&stream, 4096);
    EXPECT_EQ(in.readU32(), 0x04030201u);
    EXPECT_EQ(in.readU32(), 0u);
    EXPECT_EQ(in.readU64(), 0u);
    EXPECT_EQ(in.readF64(), 0.0);
    ZrFloat3 f3{1, 2, 3};
    in.readFloat3(&f3);
    EXPECT_EQ(f3, (ZrFloat3{0, 0, 0}));
    EXPECT_EQ(in.tell(), 4u);
    EXPECT_EQ(in.readU16(), 0x0605u) << "the two bytes are still there";
    EXPECT_EQ(in.readU8(), 0u);
    EXPECT_EQ(in.readU16(), 0u);
    EXPECT_EQ(in.tell(), 6u);
}

TEST(ZrDataReader, TypedValuesAreLittleEndian) {
    std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 15);
    bytes += std::string("\xFE\xFF", 2) + std::string("\xFD\xFF\xFF\xFF", 4) + std::string("\xFC\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    bytes += std::string("\x00\x00\xC0\x3F", 4) + std::string("\x00\x00\x00\x00\x00\x00\x00\xC0", 8);
    bytes += std::string("\xA4\xA3\xA2\xA1", 4) + std::string("\xFB\xFF\xFF\xFF", 4);
    const float floats[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    bytes.append(reinterpret_cast<const char*>(floats), sizeof(floats));
    DataReaderRecordingStream stream(bytes);
    // A small buffer, so that values straddle refills.
    ZrDataReader in(&stream, 5);
    EXPECT_EQ(in.readU8(), 0x01u);
    EXPECT_EQ(in.readU16(), 0x0302u);
    EXPECT_EQ(in.readU32(), 0x07060504u);
    EXPECT_EQ(in.readU64(), 0x0F0E0D0C0B0A0908ull);
    EXPECT_EQ(in.readS16(), -2);
    EXPECT_EQ(in.readS32(), -3);
    EXPECT_EQ(in.readS64(), -4);
    EXPECT_EQ(in.readF32(), 1.5f);
    EXPECT_EQ(in.readF64(), -2.0);
    EXPECT_EQ(in.readULong(), 0xA1A2A3A4u);
    EXPECT_EQ(in.readLong(), -5);
    ZrFloat2 f2;
    ZrFloat3 f3;
    ZrVector4 f4;
    in.readFloat2(&f2);
    in.readFloat3(&f3);
    in.readFloat4(&f4);
    EXPECT_EQ(f2, (ZrFloat2{1, 2}));
    EXPECT_EQ(f3, (ZrFloat3{3, 4, 5}));
    EXPECT_EQ(f4.x, 6.0f);
    EXPECT_EQ(f4.w, 9.0f);
    EXPECT_EQ(in.tell(), uint32_t(bytes.size()));
    in.readFloat4(&f4);
    EXPECT_EQ(f4.x, 0.0f) << "all zero at the end";
    EXPECT_EQ(f4.w, 0.0f);
}

TEST(ZrDataReader, StringsAreCutButConsumedWhole) {
    DataReaderRecordingStream stream(std::string("abcdef\0gh\0\0tail", 15));
    ZrDataReader in(&stream, 4096);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(in.readString(buffer, 4), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(in.tell(), 7u) << "behind the zero";
    EXPECT_EQ(in.readString(buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(in.tell(), 10u);
    EXPECT_EQ(in.readString(buffer, 4), 0u) << "an empty text";
    EXPECT_EQ(in.tell(), 11u);
    // A text that the end of the data cuts off ends there.
    EXPECT_EQ(in.readString(buffer, 4), 3u);
    EXPECT_STREQ(buffer, "tai");
    EXPECT_EQ(in.tell(), 15u);
    EXPECT_EQ(in.readString(buffer, 4), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(in.readString(nullptr, 4), 0u);

    // A long text over a small buffer spans several fills.
    const std::string longText(100, 'L');
    DataReaderRecordingStream longStream(longText + std::string(1, '\0') + "Z");
    ZrDataReader small(&longStream, 16);
    char big[200];
    EXPECT_EQ(small.readString(big, sizeof(big)), 100u);
    EXPECT_EQ(std::string(big), longText);
    EXPECT_EQ(small.readU8(), 'Z');
}

TEST(ZrDataReader, LeavesTheStreamBehindTheLastConsumedByte) {
    DataReaderRecordingStream stream(counting(8000));
    {
        ZrDataReader in(&stream, 4096);
        EXPECT_EQ(in.readU32(), 0x03020100u);
        EXPECT_EQ(in.readU16(), 0x0504u);
        char four[4];
        EXPECT_EQ(in.read(four, 4), 4u);
        EXPECT_EQ(stream.mReads, std::vector<uint32_t>{4096});
        EXPECT_EQ(stream.tell(), 4096u);
        EXPECT_EQ(in.tell(), 10u);
    }
    EXPECT_EQ(stream.tell(), 10u);

    // The next reader goes on from there.
    ZrDataReader next(&stream, 4096);
    EXPECT_EQ(next.readU8(), 10u);
    next.close();
    EXPECT_EQ(stream.tell(), 11u);
    EXPECT_EQ(next.readU32(), 0u) << "a closed reader finds no data";
    EXPECT_EQ(stream.tell(), 11u);
}

TEST(ZrDataReader, LargeReadsGoStraightToTheDestination) {
    const std::string data = counting(300);
    DataReaderRecordingStream stream(data);
    ZrDataReader in(&stream, 16);
    EXPECT_EQ(in.readU32(), 0x03020100u);
    std::string out(1000, '\0');
    // 12 bytes from the buffer, 88 from the stream, then a refill of the buffer.
    EXPECT_EQ(in.read(out.data(), 100), 100u);
    EXPECT_EQ(out.substr(0, 100), data.substr(4, 100));
    EXPECT_EQ(stream.mReads, (std::vector<uint32_t>{16, 88, 16}));
    EXPECT_EQ(in.tell(), 104u);
    // A read smaller than what is buffered stays in the buffer.
    EXPECT_EQ(in.read(out.data(), 15), 15u);
    EXPECT_EQ(stream.mReads.size(), 3u);
    // Beyond the end: a short count.
    EXPECT_EQ(in.read(out.data(), 1000), 300u - 119);
    EXPECT_EQ(out.substr(0, 181), data.substr(119));
    EXPECT_EQ(in.read(out.data(), 10), 0u);
    EXPECT_EQ(in.read(nullptr, 10), 0u);
}

TEST(ZrDataReader, SkipAlignTellAndSeek) {
    DataReaderRecordingStream stream(counting(100));
    ZrDataReader in(&stream, 16);
    in.skip(5);
    EXPECT_EQ(in.tell(), 5u);
    in.skipToAlignment(4);
    EXPECT_EQ(in.tell(), 8u);
    in.skipToAlignment(4);
    in.skipToAlignment(0);
    EXPECT_EQ(in.readU8(), 8u);

    // From the logical position, not the stream's.
    EXPECT_EQ(in.seek(uint32_t(-4), ZrStream::ORIGIN_CURRENT), 5u);
    EXPECT_EQ(in.readU8(), 5u);
    EXPECT_EQ(in.seek(30, ZrStream::ORIGIN_BEGIN), 30u);
    EXPECT_EQ(in.readU8(), 30u);
    EXPECT_EQ(in.seek(uint32_t(-1000), ZrStream::ORIGIN_CURRENT), 0u) << "held at the beginning";
    EXPECT_EQ(in.readU8(), 0u);
    EXPECT_EQ(in.seek(0x7FFFFFF0, ZrStream::ORIGIN_CURRENT), 100u) << "the stream holds it at its end";

    // Skipping stops quietly at the end, however far it was asked to go.
    in.seek(90, ZrStream::ORIGIN_BEGIN);
    in.skip(0xFFFFFFFF);
    EXPECT_EQ(in.tell(), 100u);
    in.skipToAlignment(64);
    EXPECT_EQ(in.tell(), 100u);
}

TEST(ZrDataReader, StreamsThatMisbehaveCannotOverrunTheBuffer) {
    // A stream claiming more bytes than it was asked for.
    DataReaderRecordingStream lying(counting(64));
    lying.mOverstate = true;
    ZrDataReader in(&lying, 16);
    uint32_t total = 0;
    for (int i = 0; i < 40; ++i) total += in.readU32();
    EXPECT_GT(total, 0u);
    char out[64];
    EXPECT_LE(in.read(out, 40), 40u);

    // No stream, and no buffer.
    ZrDataReader none(nullptr, 16);
    EXPECT_EQ(none.readU32(), 0u);
    EXPECT_EQ(none.read(out, 8), 0u);
    EXPECT_EQ(none.tell(), 0u);
    EXPECT_EQ(none.seek(4, ZrStream::ORIGIN_BEGIN), 0u);

    ZrRecordingAllocator refusing;
    refusing.mRefuse = true;
    DataReaderRecordingStream stream(counting(64));
    ZrScopedAllocatorSlot slot(ZrAllocator::CATEGORY_TEMPORARY, &refusing);
    ZrDataReader bare(&stream, 4096);
    EXPECT_EQ(bare.readU32(), 0u);
    EXPECT_EQ(bare.readString(out, sizeof(out)), 0u);
    bare.skip(10);
    EXPECT_EQ(bare.tell(), 0u);
}

class ZrDataFileTest : public ZrTempDirTest {};

TEST_F(ZrDataFileTest, WriterAndReaderMeetThroughAFile) {
    const std::string path = (mDir / "data.bin").string();
    int node = 0;
    {
        ZrFile file(path.c_str(), ZrFile::MODE_WRITE);
        ZrFileStream stream(&file);
        ZrDataWriter out(&stream, 64, 16);
        out.writeU32(0x00534342); // a magic
        out.writeReference(&node);
        out.writeString("name");
        out.pad(16);
        out.markBlock(&node);
        for (uint32_t i = 0; i < 100; ++i) out.writeU32(i * 3);
    }
    ZrFile file(path.c_str(), ZrFile::MODE_READ);
    ZrFileStream stream(&file);
    {
        ZrDataReader in(&stream, 64);
        EXPECT_EQ(in.readU32(), 0x00534342u);
        const uint32_t at = in.readU32();
        EXPECT_EQ(at, 16u);
        char name[8];
        EXPECT_EQ(in.readString(name, sizeof(name)), 4u);
        EXPECT_STREQ(name, "name");
        in.seek(at, ZrStream::ORIGIN_BEGIN);
        in.skip(4 * 50);
        EXPECT_EQ(in.readU32(), 150u);
    }
    EXPECT_EQ(stream.tell(), 16u + 4 * 51);
    EXPECT_EQ(stream.getSize(), 16u + 400);
}
