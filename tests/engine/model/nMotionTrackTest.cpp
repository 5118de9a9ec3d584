#include "engine/model/nMotionTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Key bytes built field by field, little-endian, as the motion files store them.
struct KeyBytes {
    std::vector<uint8_t> mBytes;
    template <class T>
    KeyBytes& put(T v) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        mBytes.insert(mBytes.end(), b, b + sizeof(T));
        return *this;
    }
    KeyBytes& bytes(std::initializer_list<uint8_t> b) {
        mBytes.insert(mBytes.end(), b);
        return *this;
    }
};

MotionTrack makeTrack(uint8_t encoding, const std::vector<uint8_t>& keys, const MotionTrackBounds* bounds = nullptr) {
    MotionTrack t;
    t.mEncoding = encoding;
    t.mWeight = 0.75f;
    t.mpKeys = keys.data();
    t.mpKeysEnd = keys.data() + keys.size();
    t.mpBounds = bounds;
    return t;
}

struct Vec4 {
    float v[4];
};

Vec4 eval(MotionTrackSlot& slot, float frame) {
    Vec4 r;
    evalMotionTrack(r.v, slot, frame);
    return r;
}

// Bounds of scale 2 and bias 1 on every component.
const MotionTrackBounds kBounds = {{2.0f, 2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};

TEST(nMotionTrackTest, BindingPointsAtTheFirstKeyAndCopiesTheWeight) {
    std::vector<uint8_t> keys = KeyBytes().put(1.0f).put(2.0f).put(3.0f).put(0u).mBytes;
    MotionTrack track = makeTrack(3, keys);
    MotionTrackSlot slot;
    slot.mStartFrame = 7.0f;
    bindMotionTrack(slot, &track);
    EXPECT_EQ(slot.mpTrack, &track);
    EXPECT_EQ(slot.mpKey, keys.data());
    EXPECT_EQ(slot.mStartFrame, 0.0f);
    EXPECT_EQ(slot.mWeight, 0.75f);

    // No track: the identity, and a float slot without a track gives 0.
    bindMotionTrack(slot, nullptr);
    const Vec4 r = eval(slot, 3.0f);
    EXPECT_EQ(r.v[0], 0.0f);
    EXPECT_EQ(r.v[3], 1.0f);
    MotionFloatTrackSlot fslot;
    bindMotionFloatTrack(fslot, nullptr);
    EXPECT_EQ(evalMotionFloatTrack(fslot, 2.0f), 0.0f);
}

TEST(nMotionTrackTest, LinearKeysInterpolateAndTheLastKeyHolds) {
    // (0, 0, 0 | 10 frames), (10, 0, 0 | 0): the second ends the track.
    std::vector<uint8_t> keys =
        KeyBytes().put(0.0f).put(0.0f).put(0.0f).put(10u).put(10.0f).put(4.0f).put(0.0f).put(0u).mBytes;
    MotionTrack track = makeTrack(3, keys);
    MotionTrackSlot slot;
    bindMotionTrack(slot, &track);
    struct Case {
        float frame, x, y;
    } cases[] = {{5.0f, 5.0f, 2.0f}, {10.0f, 10.0f, 4.0f}, {20.0f, 10.0f, 4.0f}, {2.5f, 2.5f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const Vec4 r = eval(slot, c.frame);
        EXPECT_FLOAT_EQ(r.v[0], c.x) << c.frame;
        EXPECT_FLOAT_EQ(r.v[1], c.y) << c.frame;
        EXPECT_EQ(r.v[3], 0.0f) << c.frame;
    }
}

// Encoding 8: one key a frame, no lengths. Frames 30, 2 and 29 show the search rules
// through the cursor the slot keeps.
TEST(nMotionTrackTest, TheCursorWalksOnJumpsToTheStartWhenFarBackAndStepsBackWhenNear) {
    KeyBytes kb;
    for (int i = 0; i < 40; ++i) kb.put(static_cast<float>(i)).put(0.0f).put(0.0f);
    MotionTrack track = makeTrack(8, kb.mBytes);
    MotionTrackSlot slot;
    bindMotionTrack(slot, &track);

    EXPECT_FLOAT_EQ(eval(slot, 30.0f).v[0], 30.0f);
    EXPECT_EQ(slot.mpKey, kb.mBytes.data() + 30 * 12);
    EXPECT_FLOAT_EQ(slot.mStartFrame, 30.0f);

    EXPECT_FLOAT_EQ(eval(slot, 2.5f).v[0], 2.5f); // 30 - 2.5 > 2.5: from the first key
    EXPECT_EQ(slot.mpKey, kb.mBytes.data() + 2 * 12);

    EXPECT_FLOAT_EQ(eval(slot, 29.0f).v[0], 29.0f); // forward from key 2
    EXPECT_FLOAT_EQ(eval(slot, 20.25f).v[0], 20.25f); // 29 - 20.25 < 20.25: back step by step
    EXPECT_EQ(slot.mpKey, kb.mBytes.data() + 20 * 12);
    EXPECT_FLOAT_EQ(slot.mStartFrame, 20.0f);

    // Past the last key (no ending key): the last key holds, nothing past the track is read.
    EXPECT_FLOAT_EQ(eval(slot, 100.0f).v[0], 39.0f);
    EXPECT_EQ(slot.mpKey, kb.mBytes.data() + 39 * 12);
    // Before the first frame: the first key.
    EXPECT_FLOAT_EQ(eval(slot, -3.0f).v[0], 0.0f);
}

TEST(nMotionTrackTest, AQuantisedSixteenBitCodeSpansBiasToBiasPlusScale) {
    std::vector<uint8_t> keys = KeyBytes()
                                    .put<uint16_t>(8).put<uint16_t>(65528).put<uint16_t>(32768).put<uint16_t>(0)
                                    .mBytes;
    MotionTrack track = makeTrack(4, keys, &kBounds);
    MotionTrackSlot slot;
    bindMotionTrack(slot, &track);
    const Vec4 r = eval(slot, 0.0f);
    EXPECT_FLOAT_EQ(r.v[0], 1.0f);
    EXPECT_NEAR(r.v[1], 3.0f, 1e-6f);
    EXPECT_NEAR(r.v[2], 1.0f + 2.0f * (32760.0f / 65520.0f), 1e-6f);
    EXPECT_EQ(r.v[3], 0.0f);

    // A quantised track whose bounds record is missing decodes to zeros, not garbage.
    MotionTrack unbounded = makeTrack(4, keys);
    bindMotionTrack(slot, &unbounded);
    EXPECT_EQ(eval(slot, 0.0f).v[1], 0.0f);
}

float quatLength(const Vec4& q) {
    return std::sqrt(q.v[0] * q.v[0] + q.v[1] * q.v[1] + q.v[2] * q.v[2] + q.v[3] * q.v[3]);
}

// Each packed quaternion encoding, one key of known codes: the decoded components
// before normalising, compared after normalising.
TEST(nMotionTrackTest, PackedQuaternionKeysDecodeTheirFields) {
    struct Case {
        const char* name;
        uint8_t encoding;
        std::vector<uint8_t> key;
        Vec4 raw; // the components the fields give
    };
    const auto q = [](float scaleCode, float recip) { return 1.0f + 2.0f * (scaleCode - 8.0f) * recip; };
    const uint64_t enc6 = (uint64_t{0x3FFF & static_cast<uint64_t>(-2048)} << 42) | (uint64_t{1024} << 28) |
                          (uint64_t{0} << 14) | uint64_t{4096};
    const uint32_t enc7 = (120u << 21) | (8u << 14) | (64u << 7) | 100u;
    const uint32_t enc11 = 16376u | (8u << 14);
    const uint32_t enc12 = 8u | (16376u << 14);
    const uint32_t enc13 = 1000u | (2000u << 14);
    // Encoding 14: x = 2040, y = 8, z = 1024, w = 520.
    const uint16_t a = static_cast<uint16_t>(2040 | ((8 >> 6) << 11));
    const uint16_t b = static_cast<uint16_t>((8 & 0x3F) | ((1024 >> 1) << 6));
    const uint16_t c = static_cast<uint16_t>((1024 & 1) | (520 << 1));
    const Case cases[] = {
        {"6", 6, KeyBytes().put(enc6).mBytes, {{-0.5f, 0.25f, 0.0f, 1.0f}}},
        {"7", 7, KeyBytes().put(enc7).mBytes, {{q(120, 1 / 112.0f), q(8, 1 / 112.0f), q(64, 1 / 112.0f), q(100, 1 / 112.0f)}}},
        {"11", 11, KeyBytes().put(enc11).mBytes, {{q(16376, 1 / 16368.0f), 1.0f, 1.0f, q(8, 1 / 16368.0f)}}},
        {"12", 12, KeyBytes().put(enc12).mBytes, {{1.0f, q(8, 1 / 16368.0f), 1.0f, q(16376, 1 / 16368.0f)}}},
        {"13", 13, KeyBytes().put(enc13).mBytes, {{1.0f, 1.0f, q(1000, 1 / 16368.0f), q(2000, 1 / 16368.0f)}}},
        {"14", 14, KeyBytes().put(a).put(b).put(c).mBytes,
         {{q(2040, 1 / 2032.0f), q(8, 1 / 2032.0f), q(1024, 1 / 2032.0f), q(520, 1 / 2032.0f)}}},
        {"15", 15, KeyBytes().bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}).mBytes,
         {{q(511, 1 / 496.0f), q(511, 1 / 496.0f), q(511, 1 / 496.0f), q(511, 1 / 496.0f)}}},
    };
    for (const Case& k : cases) {
        MotionTrack track = makeTrack(k.encoding, k.key, &kBounds);
        MotionTrackSlot slot;
        bindMotionTrack(slot, &track);
        const Vec4 r = eval(slot, 3.0f);
        const float len = quatLength(k.raw);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.v[i], k.raw.v[i] / len, 1e-5f) << "encoding " << k.name << " " << i;
        EXPECT_NEAR(quatLength(r), 1.0f, 1e-5f) << k.name;
    }
    // Encoding 15's frame count sits in the top half of the fifth byte.
    std::vector<uint8_t> two = KeyBytes().bytes({0, 0, 0, 0, 0x40, 0x10, 0, 0, 0, 0x00}).mBytes;
    MotionTrack track = makeTrack(15, two, &kBounds);
    MotionTrackSlot slot;
    bindMotionTrack(slot, &track);
    eval(slot, 5.0f);
    EXPECT_EQ(slot.mpKey, two.data() + 5); // the first key spans 4 frames
}

TEST(nMotionTrackTest, OppositeQuaternionKeysBlendTheShortWayRound) {
    // q = (0, 0, 0, 1) and -q over 4 frames: a plain blend would pass through zero at t = 0.5.
    std::vector<uint8_t> keys = KeyBytes().put(0.0f).put(0.0f).put(0.0f).put(1.0f).put(0.0f).put(0.0f).put(0.0f).put(-1.0f).mBytes;
    MotionTrack track = makeTrack(9, keys);
    MotionTrackSlot slot;
    bindMotionTrack(slot, &track);
    const Vec4 r = eval(slot, 0.5f);
    EXPECT_NEAR(std::fabs(r.v[3]), 1.0f, 1e-6f);
    EXPECT_NEAR(quatLength(r), 1.0f, 1e-6f);

    // Encoding 9 returns a stored key unchanged; encoding 6 normalises it.
    std::vector<uint8_t> big = KeyBytes().put(0.0f).put(0.0f).put(0.0f).put(2.0f).mBytes;
    MotionTrack stored = makeTrack(9, big);
    bindMotionTrack(slot, &stored);
    EXPECT_EQ(eval(slot, 0.0f).v[3], 2.0f);
    std::vector<uint8_t> six = KeyBytes().put(uint64_t{2048}).mBytes; // w = 0.5 before normalising
    MotionTrack packed = makeTrack(6, six);
    bindMotionTrack(slot, &packed);
    EXPECT_FLOAT_EQ(eval(slot, 0.0f).v[3], 1.0f);
}

TEST(nMotionTrackTest, KeylessEncodingsGiveTheIdentityOrTheConstant) {
    MotionTrack track;
    track.mConstant[0] = 4.0f;
    track.mConstant[3] = 9.0f;
    MotionTrackSlot slot;
    const struct {
        uint8_t encoding;
        float x, w;
    } cases[] = {{0, 0.0f, 1.0f}, {10, 0.0f, 1.0f}, {1, 4.0f, 9.0f}, {2, 4.0f, 9.0f}, {16, 0.0f, 1.0f}, {255, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        track.mEncoding = c.encoding;
        bindMotionTrack(slot, &track);
        const Vec4 r = eval(slot, 12.0f);
        EXPECT_EQ(r.v[0], c.x) << int(c.encoding);
        EXPECT_EQ(r.v[3], c.w) << int(c.encoding);
    }
    EXPECT_EQ(getMotionKeySize(16), 0u);
    EXPECT_TRUE(isMotionEncodingQuantised(15));
    EXPECT_FALSE(isMotionEncodingQuantised(6));
}

// Broken tracks: keys cut short, a cursor left from another track, a non-finite frame.
TEST(nMotionTrackTest, BrokenTracksStayInsideTheirKeys) {
    std::vector<uint8_t> keys = KeyBytes().put(1.0f).put(0.0f).put(0.0f).put(5u).put(2.0f).mBytes; // second key cut
    MotionTrack track = makeTrack(3, keys);
    MotionTrackSlot slot;
    bindMotionTrack(slot, &track);
    EXPECT_FLOAT_EQ(eval(slot, 3.0f).v[0], 1.0f); // the only whole key holds
    EXPECT_EQ(slot.mpKey, keys.data());

    std::vector<uint8_t> other = KeyBytes().put(7.0f).put(0.0f).put(0.0f).put(0u).mBytes;
    slot.mpKey = other.data(); // a cursor into someone else's keys
    slot.mStartFrame = 50.0f;
    EXPECT_FLOAT_EQ(eval(slot, 1.0f).v[0], 1.0f);
    EXPECT_EQ(slot.mpKey, keys.data());

    EXPECT_FLOAT_EQ(eval(slot, std::nanf("")).v[0], 1.0f);

    track.mpKeysEnd = track.mpKeys + 3; // not even one key
    bindMotionTrack(slot, &track);
    EXPECT_EQ(eval(slot, 1.0f).v[3], 1.0f);
}

TEST(nMotionTrackTest, FloatTracksDecodeEachEncoding) {
    MotionFloatTrack track;
    track.mConstant = 1.0f; // also the bias
    track.mScale = 2.0f;
    MotionFloatTrackSlot slot;

    std::vector<uint8_t> bytes5 = KeyBytes().bytes({128, 0}).mBytes;
    track.mEncoding = 5;
    track.mpKeys = bytes5.data();
    track.mpKeysEnd = bytes5.data() + bytes5.size();
    bindMotionFloatTrack(slot, &track);
    EXPECT_FLOAT_EQ(evalMotionFloatTrack(slot, 0.0f), 2.0f);

    std::vector<uint8_t> bytes4 = KeyBytes().put<uint16_t>(8).put<uint16_t>(4).put<uint16_t>(65528).put<uint16_t>(0).mBytes;
    track.mEncoding = 4;
    track.mpKeys = bytes4.data();
    track.mpKeysEnd = bytes4.data() + bytes4.size();
    bindMotionFloatTrack(slot, &track);
    EXPECT_NEAR(evalMotionFloatTrack(slot, 1.0f), 1.5f, 1e-5f);
    EXPECT_NEAR(evalMotionFloatTrack(slot, 8.0f), 3.0f, 1e-5f);

    std::vector<uint8_t> bytes3 = KeyBytes().put(10.0f).put(2u).put(20.0f).put(0u).mBytes;
    track.mEncoding = 3;
    track.mpKeys = bytes3.data();
    track.mpKeysEnd = bytes3.data() + bytes3.size();
    bindMotionFloatTrack(slot, &track);
    EXPECT_FLOAT_EQ(evalMotionFloatTrack(slot, 0.5f), 12.5f);

    track.mEncoding = 2;
    EXPECT_FLOAT_EQ(evalMotionFloatTrack(slot, 0.5f), 1.0f);
    track.mEncoding = 0;
    EXPECT_EQ(evalMotionFloatTrack(slot, 0.5f), 0.0f);
    track.mEncoding = 6;
    EXPECT_EQ(evalMotionFloatTrack(slot, 0.5f), 0.0f);
}

} // namespace
