#include "engine/io/ZrCipher.h"

#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

struct Vector {
    uint8_t key[8];
    uint8_t clear[8];
    uint8_t cipher[8];
};

// Published Blowfish test vectors whose keys hold no zero byte (keys are texts here).
const Vector kVectors[] = {
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     {0x51, 0x86, 0x6F, 0xD5, 0xB8, 0x5E, 0xCB, 0x8A}},
    {{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
     {0x24, 0x66, 0xDD, 0x87, 0x8B, 0x96, 0x3C, 0x9D}},
    {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
     {0x61, 0xF9, 0xC3, 0x80, 0x22, 0x81, 0xB0, 0x96}},
    {{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     {0x0A, 0xCE, 0xAB, 0x0F, 0xC6, 0xA0, 0xA2, 0x8D}},
    {{0x7C, 0xA1, 0x10, 0x45, 0x4A, 0x1A, 0x6E, 0x57}, {0x01, 0xA1, 0xD6, 0xD0, 0x39, 0x77, 0x67, 0x42},
     {0x59, 0xC6, 0x82, 0x45, 0xEB, 0x05, 0x28, 0x2B}},
    {{0x01, 0x31, 0xD9, 0x61, 0x9D, 0xC1, 0x37, 0x6E}, {0x5C, 0xD5, 0x4C, 0xA8, 0x3D, 0xEF, 0x57, 0xDA},
     {0xB1, 0xB8, 0xCC, 0x0B, 0x25, 0x0F, 0x09, 0xA0}},
    {{0x07, 0xA1, 0x13, 0x3E, 0x4A, 0x0B, 0x26, 0x86}, {0x02, 0x48, 0xD4, 0x38, 0x06, 0xF6, 0x71, 0x72},
     {0x17, 0x30, 0xE5, 0x77, 0x8B, 0xEA, 0x1D, 0xA4}},
    {{0x38, 0x49, 0x67, 0x4C, 0x26, 0x02, 0x31, 0x9E}, {0x51, 0x45, 0x4B, 0x58, 0x2D, 0xDF, 0x44, 0x0A},
     {0xA2, 0x5E, 0x78, 0x56, 0xCF, 0x26, 0x51, 0xEB}},
    {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x24, 0x59, 0x46, 0x88, 0x57, 0x54, 0x36, 0x9A}},
    {{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     {0x6B, 0x5C, 0x5A, 0x9C, 0x5D, 0x9E, 0x0A, 0x5A}},
};

std::string keyText(const uint8_t (&k)[8]) { return std::string(reinterpret_cast<const char*>(k), 8); }

} // namespace

// The block operation is standard Blowfish when its words come from the vectors' bytes in
// big-endian order; decryption undoes it.
TEST(ZrCipher, BlockReproducesPublishedVectors) {
    for (const Vector& v : kVectors) {
        const std::string key = keyText(v.key);
        ZrCipher cipher;
        cipher.setKey(key.c_str());
        ASSERT_TRUE(cipher.schedule());
        uint32_t l = be32(v.clear), r = be32(v.clear + 4);
        cipher.encryptBlock(l, r);
        EXPECT_EQ(l, be32(v.cipher)) << std::hex << be32(v.key);
        EXPECT_EQ(r, be32(v.cipher + 4)) << std::hex << be32(v.key);
        cipher.decryptBlock(l, r);
        EXPECT_EQ(l, be32(v.clear));
        EXPECT_EQ(r, be32(v.clear + 4));
    }
    // A text key longer than eight bytes wraps through the schedule.
    ZrCipher cipher;
    cipher.setKey("abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(cipher.schedule());
    uint32_t l = 0x424C4F57u, r = 0x46495348u; // "BLOWFISH"
    cipher.encryptBlock(l, r);
    EXPECT_EQ(l, 0x324ED0FEu);
    EXPECT_EQ(r, 0xF413A203u);
}

// The buffer operations read each half as a little-endian word, so the same bytes give
// another result than the published vectors.
TEST(ZrCipher, BufferTakesWordsLittleEndian) {
    const Vector& v = kVectors[3];
    const std::string key = keyText(v.key);
    ZrCipher cipher;
    cipher.setKey(key.c_str());
    ASSERT_TRUE(cipher.schedule());

    uint8_t out[8];
    ASSERT_EQ(cipher.encrypt(v.clear, out, 8), 8u);
    EXPECT_NE(std::memcmp(out, v.cipher, 8), 0);
    uint32_t l = le32(v.clear), r = le32(v.clear + 4);
    cipher.encryptBlock(l, r);
    EXPECT_EQ(le32(out), l);
    EXPECT_EQ(le32(out + 4), r);
}

TEST(ZrCipher, PartialBlockIsPaddedAndCutOnTheWayBack) {
    ZrCipher cipher;
    ASSERT_TRUE(cipher.schedule());
    const uint8_t clear[13] = {'t', 'h', 'i', 'r', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e'};

    uint8_t enc[24];
    std::memset(enc, 0xEE, sizeof(enc));
    EXPECT_EQ(cipher.encrypt(clear, enc, 13), 16u);
    for (int i = 16; i < 24; ++i) EXPECT_EQ(enc[i], 0xEE) << "wrote past the rounded length at " << i;

    // The second block is the last five bytes and three zeros.
    uint8_t padded[8] = {};
    std::memcpy(padded, clear + 8, 5);
    uint8_t encPadded[8];
    ASSERT_EQ(cipher.encrypt(padded, encPadded, 8), 8u);
    EXPECT_EQ(std::memcmp(enc + 8, encPadded, 8), 0);

    uint8_t dec[16];
    std::memset(dec, 0xEE, sizeof(dec));
    cipher.decrypt(enc, dec, 13);
    EXPECT_EQ(std::memcmp(dec, clear, 13), 0);
    for (int i = 13; i < 16; ++i) EXPECT_EQ(dec[i], 0xEE) << "wrote past the length at " << i;
}

TEST(ZrCipher, InPlaceRoundTripOfManyLengths) {
    ZrCipher cipher;
    cipher.setKey("another key text");
    ASSERT_TRUE(cipher.schedule());
    std::mt19937 rng(11);
    for (uint32_t len = 0; len <= 70; ++len) {
        std::vector<uint8_t> clear(len);
        for (auto& b : clear) b = uint8_t(rng());
        std::vector<uint8_t> buf((len + 7) & ~7u, 0);
        if (len) std::memcpy(buf.data(), clear.data(), len);
        ASSERT_EQ(cipher.encrypt(buf.data(), buf.data(), len), buf.size());
        if (len >= 8) {
            EXPECT_NE(std::memcmp(buf.data(), clear.data(), 8), 0);
        }
        cipher.decrypt(buf.data(), buf.data(), len);
        ASSERT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + len), clear) << "length " << len;
    }
}

// Electronic-codebook mode: a block deciphers alone, and equal blocks encipher equally.
TEST(ZrCipher, BlocksAreIndependent) {
    ZrCipher cipher;
    ASSERT_TRUE(cipher.schedule());
    uint8_t clear[24] = "ABCDEFGHABCDEFGHxyzxyzx";
    uint8_t enc[24];
    ASSERT_EQ(cipher.encrypt(clear, enc, 24), 24u);
    EXPECT_EQ(std::memcmp(enc, enc + 8, 8), 0);
    uint8_t third[8];
    cipher.decrypt(enc + 16, third, 8);
    EXPECT_EQ(std::memcmp(third, clear + 16, 8), 0);
}

TEST(ZrCipher, ScheduleIsRepeatableAndFollowsTheKey) {
    ZrCipher cipher;
    EXPECT_FALSE(cipher.hasSchedule());
    EXPECT_STREQ(cipher.getKey(), ZrCipher::sSettings.mDefaultKey);
    EXPECT_EQ(cipher.getKeyLength(), ZrCipher::Settings::KEY_LENGTH);

    ASSERT_TRUE(cipher.schedule());
    std::vector<uint32_t> p(cipher.getPArray(), cipher.getPArray() + ZrCipher::P_WORDS);
    std::vector<uint32_t> s(cipher.getSBoxes(), cipher.getSBoxes() + ZrCipher::S_WORDS);
    ASSERT_TRUE(cipher.schedule());
    EXPECT_EQ(std::vector<uint32_t>(cipher.getPArray(), cipher.getPArray() + ZrCipher::P_WORDS), p);
    EXPECT_EQ(std::vector<uint32_t>(cipher.getSBoxes(), cipher.getSBoxes() + ZrCipher::S_WORDS), s);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cipher.getPArray()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cipher.getSBoxes()) % 16, 0u);

    cipher.setKey("a different key");
    ASSERT_TRUE(cipher.schedule());
    EXPECT_NE(std::vector<uint32_t>(cipher.getPArray(), cipher.getPArray() + ZrCipher::P_WORDS), p);
}

TEST(ZrCipher, EmptyKeyBuildsNoSchedule) {
    ZrLogCapture log;
    ZrCipher cipher;
    cipher.setKey("");
    EXPECT_FALSE(cipher.schedule());
    EXPECT_FALSE(cipher.hasSchedule());
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "empty key"));
}

// The default key is a setting: a cipher made after a change starts with the new key.
TEST(ZrCipher, DefaultKeyComesFromTheSettings) {
    const ZrCipher::Settings saved = ZrCipher::sSettings;
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t withDefault[8], withChanged[8];
    {
        ZrCipher cipher;
        ASSERT_TRUE(cipher.schedule());
        cipher.encrypt(block, withDefault, 8);
    }
    std::memcpy(ZrCipher::sSettings.mDefaultKey, "01234567890123456789", 21);
    {
        ZrCipher cipher;
        EXPECT_STREQ(cipher.getKey(), "01234567890123456789");
        ASSERT_TRUE(cipher.schedule());
        cipher.encrypt(block, withChanged, 8);
    }
    ZrCipher::sSettings = saved;
    EXPECT_NE(std::memcmp(withDefault, withChanged, 8), 0);
}

namespace {
std::vector<uint32_t> digestOf(const std::string& s) {
    std::vector<uint32_t> r(5);
    ZrCipher::digest(s.data(), static_cast<uint32_t>(s.size()), r.data());
    return r;
}
} // namespace

// With the default constants the digest is SHA-1, which gives known answers; padding
// needs one block below 56 remaining bytes and two from 56 on.
TEST(ZrCipher, DigestWithDefaultConstants) {
    EXPECT_EQ(digestOf(""), (std::vector<uint32_t>{0xDA39A3EE, 0x5E6B4B0D, 0x3255BFEF, 0x95601890, 0xAFD80709}));
    EXPECT_EQ(digestOf("abc"), (std::vector<uint32_t>{0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D}));
    EXPECT_EQ(digestOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              (std::vector<uint32_t>{0x84983E44, 0x1C3BD26E, 0xBAAE4AA1, 0xF95129E5, 0xE54670F1}));
    EXPECT_EQ(digestOf(std::string(1000000, 'a')),
              (std::vector<uint32_t>{0x34AA973C, 0xD4C4DAA4, 0xF61EEB2B, 0xDBAD2731, 0x6534016F}));
}

TEST(ZrCipher, DigestConstantsAreSettings) {
    const ZrCipher::Settings saved = ZrCipher::sSettings;
    const auto before = digestOf("abc");
    ZrCipher::sSettings.mDigestInit[0] ^= 1;
    const auto changedInit = digestOf("abc");
    ZrCipher::sSettings = saved;
    ZrCipher::sSettings.mDigestRound[3] ^= 1;
    const auto changedRound = digestOf("abc");
    ZrCipher::sSettings = saved;
    EXPECT_NE(changedInit, before);
    EXPECT_NE(changedRound, before);
    EXPECT_EQ(digestOf("abc"), before);
}
