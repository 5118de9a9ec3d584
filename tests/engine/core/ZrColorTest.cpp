#include "engine/core/ZrColor.h"
#include "tests/support/ZrTestMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ZrColor, BytesInMemoryOrder) {
    const ZrColor c = ZrColor::fromWord(0x80402010);
    EXPECT_EQ(c, ZrColor(0x10, 0x20, 0x40, 0x80));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(bytes[0], 0x10);  // red first
    EXPECT_EQ(bytes[3], 0x80);  // alpha last
    EXPECT_EQ(c.toWord(), 0x80402010u);
}

TEST(ZrColor, ToFloat4) {
    EXPECT_TRUE(zrNear(ZrColor::toFloat4({255, 0, 128, 255}), ZrVector4(1, 0, 0.5019608f, 1), 1e-7f));
}

TEST(ZrColor, FromVectorClampsAboveOneAndWrapsBelowZero) {
    ZrColor c;
    EXPECT_EQ(&c.fromVector({2.0f, 0.5f, 0.0f, 1.0f}), &c);
    EXPECT_EQ(c, ZrColor(255, 127, 0, 255));  // 0.5 x 255 = 127.5, truncated
    c.fromVector({-0.1f, std::nanf(""), -1e20f, 0.999f});
    EXPECT_EQ(c, ZrColor(231, 0, 0, 254));  // -25 wraps to 231; NaN and out of range give 0
}

TEST(ZrColor, NamedColoursHaveFullAlpha) {
    EXPECT_EQ(ZrColor::sNamed[ZrColor::RED].toWord(), 0xFF0000FFu);
    EXPECT_EQ(ZrColor::sNamed[ZrColor::MAGENTA2], ZrColor::sNamed[ZrColor::MAGENTA]);
    EXPECT_EQ(ZrColor::sNamed[ZrColor::DARK_GREY].toWord(), 0xFF404040u);
    EXPECT_EQ(ZrColor::sNamed[ZrColor::SKY_BLUE].toWord(), 0xFFEBCE87u);
    EXPECT_EQ(ZrColor::sNamed[ZrColor::SEA_GREEN].toWord(), 0xFF578B2Eu);
    EXPECT_EQ(ZrColor::sNamed[ZrColor::BLACK].toWord(), 0xFF000000u);
    for (const ZrColor& c : ZrColor::sNamed) EXPECT_EQ(c.a, 255);
}
