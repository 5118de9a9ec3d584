#include "engine/core/ZrSphericalHarmonics.h"

#include <gtest/gtest.h>

namespace {

constexpr float kS = 2.956793f;

TEST(ZrSphericalHarmonicsTest, WhiteLightAlongZ) {
    // Records 12 words apart; the three words behind the nine stay as they were.
    float records[3][12];
    for (auto& r : records)
        for (float& w : r) w = 99.0f;
    projectDirectionalSH({0, 0, 1}, {1, 1, 1}, records[0], records[1], records[2]);
    for (const auto& r : records) {
        const float expected[9] = {0.282095f * kS, 0, 0.488603f * kS, 0, 0, 0, 0.630784f * kS, 0, 0};
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], expected[i], 1e-5f) << i;
        for (int i = 9; i < 12; ++i) EXPECT_EQ(r[i], 99.0f);
    }
}

TEST(ZrSphericalHarmonicsTest, DirectionalSignsAndChannels) {
    // A diagonal direction reaches every coefficient; each channel scales by its colour.
    const float d = 0.57735026f;
    float r[9], g[9], b[9];
    projectDirectionalSH({d, d, d}, {1, 0.5f, 0}, r, g, b);
    EXPECT_LT(r[1], 0.0f); // -y
    EXPECT_GT(r[2], 0.0f); // +z
    EXPECT_LT(r[3], 0.0f); // -x
    EXPECT_GT(r[4], 0.0f);
    EXPECT_LT(r[5], 0.0f);
    EXPECT_NEAR(r[6], 0.0f, 1e-5f); // 3z^2 - 1 = 0
    EXPECT_NEAR(r[8], 0.0f, 1e-6f); // x^2 - y^2 = 0
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(g[i], r[i] * 0.5f) << i;
        EXPECT_EQ(b[i], 0.0f) << i;
    }
}

TEST(ZrSphericalHarmonicsTest, Hemisphere) {
    float r[9], g[9], b[9];
    for (float& w : r) w = 7.0f;
    // Equal colours: only L00.
    projectHemisphereSH({0, 1, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, r, g, b);
    EXPECT_NEAR(r[0], 0.5f * 5.317363f, 1e-5f);
    for (int i = 1; i < 9; ++i) EXPECT_EQ(r[i], 0.0f) << i;

    // Sky over ground along +y: L1-1 = (A - B)/2 * -y * k.
    projectHemisphereSH({0, 1, 0}, {1, 1, 1}, {0, 0, 0}, r, g, b);
    const float k = 2.0466514f * 1.5000013f;
    EXPECT_NEAR(r[0], 0.5f * 5.317363f, 1e-5f);
    EXPECT_NEAR(r[1], -0.5f * k, 1e-5f);
    EXPECT_EQ(r[2], 0.0f);
    EXPECT_EQ(r[3], 0.0f);
}

} // namespace
