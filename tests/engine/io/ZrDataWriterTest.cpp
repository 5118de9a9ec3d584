#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

/// A growing memory stream that remembers the size of every write handed to it.
class DataWriterRecordingStream : public ZrMemoryStream {
public:
    uint32_t write(const void* src, uint32_t count) override {
        mWrites.push_back(count);
        return ZrMemoryStream::write(src, count);
    }
    /// Everything written up to the furthest position reached.
    std::string bytes() const { return std::string(getBuffer(), mEnd > tellConst() ? mEnd : tellConst()); }
    uint32_t tellConst() const { return const_cast<DataWriterRecordingStream*>(this)->tell(); }
    uint32_t seek(uint32_t offset, uint32_t origin) override {
        mEnd = std::max(mEnd, tell());
        return ZrMemoryStream::seek(offset, origin);
    }
    std::vector<uint32_t> mWrites;
    uint32_t mEnd = 0;
};

/// The 32-bit words at the given positions (0 for a word beyond the end).
std::vector<uint32_t> wordsAt(const std::string& s, std::initializer_list<size_t> positions) {
    std::vector<uint32_t> words;
    for (size_t at : positions) {
        uint32_t v = 0;
        if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
        words.push_back(v);
    }
    return words;
}

void writeZeros(ZrDataWriter& out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) out.writeU8(0xEE);
}

} // namespace

TEST(ZrDataWriter, BuffersUntilFullAndWritesLargeBlocksDirectly) {
    DataWriterRecordingStream stream;
    {
        ZrDataWriter out(&stream, 4096, 16);
        // 4096 single bytes all stay pending; the 4097th flushes them in one piece.
        writeZeros(out, 4096);
        EXPECT_TRUE(stream.mWrites.empty());
        EXPECT_EQ(out.getPending(), 4096u);
        out.writeU8(1);
        EXPECT_EQ(stream.mWrites, std::vector<uint32_t>{4096});
        EXPECT_EQ(out.tell(), 4097u);

        // A block of the buffer's size goes straight to the stream, after a flush.
        const std::string big(4096, 'b');
        EXPECT_EQ(out.write(big.data(), 4096), 4096u);
        EXPECT_EQ(stream.mWrites, (std::vector<uint32_t>{4096, 1, 4096}));
        EXPECT_EQ(out.getPending(), 0u);

        // A block that makes the pending bytes reach the capacity exactly flushes first.
        const std::string part(4000, 'p');
        out.write(part.data(), 4000);
        out.write(part.data(), 96);
        EXPECT_EQ(stream.mWrites, (std::vector<uint32_t>{4096, 1, 4096, 4000}));
        EXPECT_EQ(out.getPending(), 96u);
        EXPECT_EQ(out.tell(), 4097u + 4096 + 4096);
        EXPECT_EQ(out.getSize(), stream.getSize()) << "pending bytes are not counted";
    }
    // The destructor hands over the rest.
    EXPECT_EQ(stream.mWrites.back(), 96u);
    EXPECT_EQ(stream.tell(), 4097u + 4096 + 4096);
}

TEST(ZrDataWriter, TypedValuesAreLittleEndianWithoutPadding) {
    DataWriterRecordingStream stream;
    {
        ZrDataWriter out(&stream, 64, 0);
        out.writeU8(0x01);
        out.writeU16(0x0302);
        out.writeU32(0x07060504);
        out.writeU64(0x0F0E0D0C0B0A0908ull);
        out.writeS16(-2);
        out.writeS32(-3);
        out.writeS64(-4);
        out.writeF32(1.5f);
        out.writeF64(-2.0);
        out.writeULong(0xA1A2A3A4);
        out.writeLong(-5);
        out.writeString("ab");
        out.writeString(nullptr);
        EXPECT_EQ(out.tell(), 1u + 2 + 4 + 8 + 2 + 4 + 8 + 4 + 8 + 4 + 4 + 3 + 1);
    }
    std::string expected("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 15);
    expected += std::string("\xFE\xFF", 2) + std::string("\xFD\xFF\xFF\xFF", 4) + std::string("\xFC\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    expected += std::string("\x00\x00\xC0\x3F", 4) + std::string("\x00\x00\x00\x00\x00\x00\x00\xC0", 8);
    expected += std::string("\xA4\xA3\xA2\xA1", 4) + std::string("\xFB\xFF\xFF\xFF", 4) + std::string("ab\0\0", 4);
    EXPECT_EQ(stream.bytes(), expected);
}

TEST(ZrDataWriter, ForwardReferenceIsPatchedWhenTheObjectIsDefined) {
    int object = 0;
    DataWriterRecordingStream stream;
    {
        ZrLogCapture log;
        // One table entry: a second reference to the defined object must not need another.
        ZrDataWriter out(&stream, 4096, 1);
        out.writeU32(0x11111111);
        out.writeReference(&object); // placeholder at 4
        writeZeros(out, 100);
        EXPECT_TRUE(out.markBlock(&object)); // the object begins at 108
        out.writeReference(&object);        // known now: written at once
        // Defining it again in the same block is refused and writes nothing.
        const uint32_t before = out.tell();
        EXPECT_FALSE(out.markBlock(&object));
        EXPECT_EQ(out.tell(), before);
        EXPECT_TRUE(log.all().empty());
    }
    const std::string bytes = stream.bytes();
    ASSERT_EQ(bytes.size(), 112u);
    EXPECT_EQ(wordsAt(bytes, {4, 108}), (std::vector<uint32_t>{108, 108}));
}

TEST(ZrDataWriter, NestedBlocksCountFromTheirBase) {
    int object = 0;
    DataWriterRecordingStream stream;
    {
        ZrDataWriter out(&stream, 4096, 8);
        writeZeros(out, 40);
        EXPECT_EQ(out.pushBlock(), 40u);
        EXPECT_EQ(out.getBlockDepth(), 1);
        out.writeReference(&object); // placeholder at 40
        writeZeros(out, 20);
        EXPECT_TRUE(out.markBlock(&object)); // at 64: 24 from the base
        out.popBlock();
        EXPECT_EQ(out.getBlockDepth(), 0);

        // The outer block knows nothing of the inner block's entries.
        out.writeReference(&object); // a fresh placeholder at 64
        writeZeros(out, 4);
        EXPECT_TRUE(out.markBlock(&object)); // at 72, a file position
        out.writeReference(&object);
    }
    const std::string bytes = stream.bytes();
    EXPECT_EQ(wordsAt(bytes, {40, 64, 72}), (std::vector<uint32_t>{24, 72, 72}));
}

TEST(ZrDataWriter, PlaceholderAlreadyInTheStreamIsReachedBySeeking) {
    int a = 0, b = 0;
    DataWriterRecordingStream stream;
    {
        ZrDataWriter out(&stream, 16, 8);
        out.writeReference(&a);
        out.writeReference(&b);
        writeZeros(out, 40); // the placeholders have gone to the stream
        ASSERT_GE(stream.tell(), 8u);
        EXPECT_TRUE(out.markBlock(&a));
        out.writeU32(0xAABBCCDD);
        EXPECT_TRUE(out.markBlock(&b));
        out.writeU32(0x99887766);
        EXPECT_EQ(out.tell(), 56u) << "the logical end is where it was";
    }
    const std::string bytes = stream.bytes();
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(wordsAt(bytes, {0, 4, 48, 52}), (std::vector<uint32_t>{48, 52, 0xAABBCCDD, 0x99887766}));
}

TEST(ZrDataWriter, FullTableAndDeepBlocksAreRefused) {
    int a = 0, b = 0;
    DataWriterRecordingStream stream;
    ZrLogCapture log;
    ZrDataWriter out(&stream, 64, 1);

    // Null objects: a 0 without a table entry.
    out.writeReference(nullptr);
    EXPECT_FALSE(out.markBlock(nullptr));
    out.writeReference(&a); // takes the only entry
    out.writeReference(&b);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"ZrDataWriter: reference table full (1 entries)\n"});
    EXPECT_FALSE(out.markBlock(&b)) << "no room for a new entry";
    EXPECT_TRUE(out.markBlock(&a));
    EXPECT_EQ(out.tell(), 12u);

    // 63 nested blocks fit; the 64th is refused, and its pop only undoes the refusal.
    log.clear();
    for (int i = 0; i < 63; ++i) out.pushBlock();
    EXPECT_EQ(out.getBlockDepth(), 63);
    EXPECT_EQ(out.pushBlock(), out.tell());
    EXPECT_EQ(out.pushBlock(), out.tell());
    EXPECT_EQ(out.getBlockDepth(), 63);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"ZrDataWriter: more than 63 nested blocks\n"});
    out.popBlock();
    out.popBlock();
    EXPECT_EQ(out.getBlockDepth(), 63);
    for (int i = 0; i < 70; ++i) out.popBlock();
    EXPECT_EQ(out.getBlockDepth(), 0) << "popping the outermost block does nothing";

    // A writer with no table at all.
    ZrDataWriter bare(&stream, 64, 0);
    bare.writeReference(&a);
    EXPECT_FALSE(bare.markBlock(&a));
}

TEST(ZrDataWriter, FormatWalksOnePackedRecordArea) {
    int object = 0;
    // Per record: B W D Q {..} L = 1 + 2 + 4 + 8 + 4 + pointer.
    constexpr size_t recordSize = 19 + sizeof(void*);
    unsigned char records[2 * recordSize];
    for (int r = 0; r < 2; ++r) {
        unsigned char* p = records + r * recordSize;
        const uint8_t b = uint8_t(0x10 + r);
        const uint16_t w = uint16_t(0x2000 + r);
        const uint32_t d = 0x30000000u + r;
        const uint64_t q = 0x4000000000000000ull + r;
        const uint32_t brace = 0x50000000u + r;
        const void* ptr = r == 0 ? &object : nullptr;
        std::memcpy(p, &b, 1);
        std::memcpy(p + 1, &w, 2);
        std::memcpy(p + 3, &d, 4);
        std::memcpy(p + 7, &q, 8);
        std::memcpy(p + 15, &brace, 4);
        std::memcpy(p + 19, &ptr, sizeof(ptr));
    }
    DataWriterRecordingStream stream;
    {
        ZrDataWriter out(&stream, 256, 8);
        out.writeU32(0);
        out.markBlock(&object); // the object is at 4
        out.writeFormat(records, "bW x d Q{skipped D text}l", 2);
        // An unterminated brace ends the text after its value.
        const uint32_t lone = 0x12345678;
        out.writeFormat(&lone, "{DDDD", 1);
        out.writeFormat(nullptr, "D", 3);
        out.writeFormat(&lone, nullptr, 3);
    }
    std::string expected(4, '\0');
    for (int r = 0; r < 2; ++r) {
        const uint32_t reference = r == 0 ? 4 : 0;
        expected.append(reinterpret_cast<const char*>(records + r * recordSize), 19);
        expected.append(reinterpret_cast<const char*>(&reference), 4);
    }
    expected += std::string("\x78\x56\x34\x12", 4);
    EXPECT_EQ(stream.bytes(), expected);
}

TEST(ZrDataWriter, PadPutAndSeek) {
    DataWriterRecordingStream stream;
    {
        ZrDataWriter out(&stream, 64, 0);
        out.writeU8(7);
        out.pad(4);
        EXPECT_EQ(out.tell(), 4u);
        out.pad(4);
        out.pad(0);
        EXPECT_EQ(out.tell(), 4u);

        out.writeU32(0);
        out.writeU32(0);
        // Over pending bytes only.
        out.putU32(4, 0x01020304);
        out.putU32Pair(0, 0xA0A0A0A0, 0xB0B0B0B0);
        out.putU32(out.getPending() - 3, 0xDEAD);
        out.putU32Pair(out.getPending() - 4, 1, 2);
        out.putU32(0xFFFFFFFE, 1);

        // Seeking flushes first, then moves the stream.
        EXPECT_EQ(out.seek(8, ZrStream::ORIGIN_BEGIN), 8u);
        out.writeU32(0x0C0C0C0C);
    }
    EXPECT_EQ(stream.bytes(), std::string("\xA0\xA0\xA0\xA0\xB0\xB0\xB0\xB0\x0C\x0C\x0C\x0C", 12));
}

TEST(ZrDataWriter, WithoutStreamOrBufferNothingBreaks) {
    ZrDataWriter none(nullptr, 16, 4);
    int a = 0;
    none.writeU64(1);
    none.writeReference(&a);
    EXPECT_TRUE(none.markBlock(&a));
    none.flush();
    EXPECT_EQ(none.tell(), 0u);
    EXPECT_EQ(none.seek(4, ZrStream::ORIGIN_BEGIN), 0u);

    // A refused buffer: the values go straight to the stream.
    ZrRecordingAllocator refusing;
    refusing.mRefuse = true;
    DataWriterRecordingStream stream;
    {
        ZrLogCapture log;
        ZrScopedAllocatorSlot slot(ZrAllocator::CATEGORY_TEMPORARY, &refusing);
        ZrDataWriter out(&stream, 4096, 4096);
        out.writeU32(0x04030201);
        out.writeReference(&a);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "reference table full"));
        EXPECT_FALSE(out.markBlock(&a));
        out.write("xyz", 3);
    }
    EXPECT_EQ(stream.bytes(), std::string("\x01\x02\x03\x04\0\0\0\0xyz", 11));
}

TEST(ZrDataWriter, BuffersGoBackToTheHeapTheyCameFrom) {
    ZrRecordingAllocator heap;
    DataWriterRecordingStream stream;
    ZrDataWriter* out = nullptr;
    {
        ZrScopedAllocatorSlot slot(ZrAllocator::CATEGORY_TEMPORARY, &heap);
        out = new ZrDataWriter(&stream, 4096, 4096);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(heap.mAllocations, 2);
        EXPECT_EQ(heap.mLastAlignment, 16u);
    }
    out->writeU32(1);
    delete out; // the slot holds another heap by now
    EXPECT_EQ(heap.mFrees, 2);
    EXPECT_EQ(stream.bytes(), std::string("\x01\0\0\0", 4));
}
