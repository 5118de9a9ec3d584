#include "engine/core/ZrRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<ZrRect> subtract(const ZrRect& a, const ZrRect& b) {
    ZrRect out[4];
    const int32_t n = ZrRect::subtract(a, b, out);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 4);
    return std::vector<ZrRect>(out, out + n);
}
int32_t area(const ZrRect& r) { return (r.right - r.left) * (r.bottom - r.top); }
}  // namespace

TEST(ZrRect, SubtractInsideGivesFourStripsInOrder) {
    const std::vector<ZrRect> expected = {{0, 0, 2, 10}, {4, 0, 10, 10}, {2, 0, 4, 2}, {2, 4, 4, 10}};
    EXPECT_EQ(subtract({0, 0, 10, 10}, {2, 2, 4, 4}), expected);
}

TEST(ZrRect, SubtractEdgeCases) {
    const ZrRect a{0, 0, 10, 10};
    EXPECT_EQ(subtract(a, {0, 0, 3, 10}), (std::vector<ZrRect>{{3, 0, 10, 10}}));
    EXPECT_EQ(subtract(a, {3, 3, 7, 10}), (std::vector<ZrRect>{{0, 0, 10, 3}, {0, 3, 3, 10}, {7, 3, 10, 10}}));
    EXPECT_EQ(subtract(a, {-5, -5, 20, 20}), std::vector<ZrRect>{});  // covered
    EXPECT_EQ(subtract(a, {10, 0, 12, 10}), std::vector<ZrRect>{a});  // touching edges do not overlap
    EXPECT_EQ(subtract(a, {3, -2, 6, 12}), (std::vector<ZrRect>{{0, 0, 3, 10}, {6, 0, 10, 10}}));
    // Empty and inverted rectangles inside a cover nothing and cut no empty strips.
    EXPECT_EQ(subtract(a, {3, 3, 3, 7}), std::vector<ZrRect>{a});
    EXPECT_EQ(subtract(a, {2, 5, 8, 5}), std::vector<ZrRect>{a});
    EXPECT_EQ(subtract(a, {7, 7, 3, 3}), std::vector<ZrRect>{a});
}

TEST(ZrRect, SubtractLeavesExactlyTheUncoveredArea) {
    // Every placement of a 3 x 3 rectangle around and over a 6 x 5 one: the
    // pieces are non-empty, inside A, outside B, disjoint, and fill A minus B.
    const ZrRect a{0, 0, 6, 5};
    for (int32_t x = -4; x <= 7; ++x) {
        for (int32_t y = -4; y <= 6; ++y) {
            const ZrRect b{x, y, x + 3, y + 3};
            SCOPED_TRACE(testing::Message() << "B at " << x << ", " << y);
            const std::vector<ZrRect> parts = subtract(a, b);
            int32_t cells = 0;
            for (int32_t py = a.top; py < a.bottom; ++py) {
                for (int32_t px = a.left; px < a.right; ++px) {
                    const bool inB = px >= b.left && px < b.right && py >= b.top && py < b.bottom;
                    int32_t covering = 0;
                    for (const ZrRect& p : parts)
                        covering += px >= p.left && px < p.right && py >= p.top && py < p.bottom;
                    EXPECT_EQ(covering, inB ? 0 : 1);
                    cells += !inB;
                }
            }
            int32_t total = 0;
            for (const ZrRect& p : parts) {
                EXPECT_GT(area(p), 0);
                EXPECT_GT(p.right, p.left);
                total += area(p);
            }
            EXPECT_EQ(total, cells);  // nothing outside A
        }
    }
}
