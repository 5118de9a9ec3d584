#include "engine/core/ZrCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

// The hash is the CRC-32 register without the final complement.
TEST(ZrCrc32, KnownValues) {
    EXPECT_EQ(calcCrc32String("abc", 0xFFFFFFFFu), 0xCADBBE3Du);
    EXPECT_EQ(calcCrc32String("abc", 0xFFFFFFFFu) ^ 0xFFFFFFFFu, 0x352441C2u);
    EXPECT_EQ(calcCrc32StringConst("abc", 0xFFFFFFFFu), 0xCADBBE3Du);
    static_assert(calcCrc32StringConst("abc", 0xFFFFFFFFu) == 0xCADBBE3Du);
}

TEST(ZrCrc32, EmptyTextReturnsStart) {
    EXPECT_EQ(calcCrc32String("", 0x12345678u), 0x12345678u);
    EXPECT_EQ(calcCrc32String(nullptr, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(ZrCrc32, TableIsZlibs) {
    const z_crc_t* zt = get_crc_table();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(gCrc32Table.v[i], zt[i]) << i;
}

// Every length around the 8-byte step and every byte value above 0x7F must hash
// as the standard CRC-32 of the same bytes, complemented.
TEST(ZrCrc32, MatchesZlibForAllLengthsAndHighBytes) {
    std::mt19937 rng(7);
    for (size_t len = 0; len < 80; ++len) {
        for (int round = 0; round < 8; ++round) {
            std::string s(len, '\0');
            for (char& c : s) c = static_cast<char>(1 + rng() % 255); // no zero inside the text
            const uint32_t expected =
                ~static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(len)));
            ASSERT_EQ(calcCrc32String(s.c_str(), 0xFFFFFFFFu), expected) << "length " << len;
            ASSERT_EQ(calcCrc32StringConst(s.c_str(), 0xFFFFFFFFu), expected) << "length " << len;
        }
    }
}

TEST(ZrCrc32, ContinuesFromAStartValue) {
    const uint32_t whole = calcCrc32String("resource\\path", 0xFFFFFFFFu);
    EXPECT_EQ(calcCrc32String("\\path", calcCrc32String("resource", 0xFFFFFFFFu)), whole);
}
