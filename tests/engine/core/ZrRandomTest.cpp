#include "engine/core/ZrRandom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The state after seeding is fixed by the seeding routine: the program's random
// sequences (and so replays and effect patterns) depend on these exact values.
constexpr ZrRandom kSeeded4357{4357};
static_assert(kSeeded4357.mX == 0xCAB55256u && kSeeded4357.mY == 0x08501947u &&
              kSeeded4357.mZ == 0x5C500E44u && kSeeded4357.mW == 0xD9A8FDA2u);

// A generator whose next `rand` returns `value`: with x = 0 the step gives w ^ (w >> 21),
// and w = v ^ (v >> 21) undoes that shift (applied twice it shifts past 32 bits).
ZrRandom generatorReturning(uint32_t value) {
    ZrRandom r;
    r.mX = 0;
    r.mW = value ^ (value >> 21);
    return r;
}
} // namespace

TEST(ZrRandom, KnownSequences) {
    ZrRandom r(4357);
    const uint32_t expected[] = {0xBC0F4C1Cu, 0xB8B3E92Fu, 0xE676C24Au, 0x4B78A701u, 0x50D9FD87u};
    for (uint32_t v : expected) EXPECT_EQ(r.rand(), v);

    ZrRandom zero(0);
    EXPECT_EQ(zero.rand(), 0x3910EE3Au);
    EXPECT_EQ(zero.rand(), 0x25E6E2EFu);
    EXPECT_EQ(zero.rand(), 0xEA8E25B1u);
}

TEST(ZrRandom, SeedingIsRepeatable) {
    ZrRandom a(12345), b(12345), byDefault, seeded(4357), other(12346);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t v = a.rand();
        ASSERT_EQ(v, b.rand());
        ASSERT_EQ(byDefault.rand(), seeded.rand());
        differs |= v != other.rand();
    }
    EXPECT_TRUE(differs);

    // Re-seeding restarts the sequence.
    a.seed(12345);
    ZrRandom fresh(12345);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.rand(), fresh.rand());
}

// Taken during static initialisation, before any test draws from the global generator.
const ZrRandom gRandomAtStart = gRandom;

TEST(ZrRandom, GlobalGeneratorStartsSeededWith4357) {
    EXPECT_EQ(gRandomAtStart.mX, kSeeded4357.mX);
    EXPECT_EQ(gRandomAtStart.mY, kSeeded4357.mY);
    EXPECT_EQ(gRandomAtStart.mZ, kSeeded4357.mZ);
    EXPECT_EQ(gRandomAtStart.mW, kSeeded4357.mW);
    static_assert(ZrRandom{}.mW == kSeeded4357.mW, "the default seed is 4357");
}

TEST(ZrRandom, RandomFloatEdges) {
    struct Case {
        uint32_t value;
        float expected;
    };
    const Case cases[] = {
        {0u, 0.0f},
        {0x80000000u, 0.5f},
        {1u, 0x1p-32f},
        {0xFFFFFF7Fu, std::nextafter(1.0f, 0.0f)}, // just below the 128 largest values
        {0xFFFFFF80u, 1.0f},                       // 2^32 - 128 rounds up
        {0xFFFFFFFFu, 1.0f},
    };
    for (const Case& c : cases) {
        ZrRandom r = generatorReturning(c.value);
        EXPECT_EQ(r.randomFloat(), c.expected) << std::hex << c.value;
    }
}

TEST(ZrRandom, RangesUseTheGlobalGenerator) {
    const ZrRandom saved = gRandom;

    gRandom = generatorReturning(0);
    EXPECT_EQ(getRandomPlusMinus(2.0f), -2.0f);
    gRandom = generatorReturning(0x80000000u);
    EXPECT_EQ(getRandomPlusMinus(2.0f), 0.0f);
    gRandom = generatorReturning(0xC0000000u);
    EXPECT_EQ(getRandomRange(10.0f, 20.0f), 17.5f);
    gRandom = generatorReturning(0);
    EXPECT_EQ(getRandomRange(10.0f, 20.0f), 10.0f);

    // Over many draws the values stay inside their ranges.
    gRandom.seed(99);
    for (int i = 0; i < 10000; ++i) {
        const float v = getRandomPlusMinus(3.0f);
        ASSERT_GE(v, -3.0f);
        ASSERT_LE(v, 3.0f);
        const float w = getRandomRange(-1.0f, 5.0f);
        ASSERT_GE(w, -1.0f);
        ASSERT_LE(w, 5.0f);
    }
    gRandom = saved;
}
