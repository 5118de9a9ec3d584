#include "engine/core/ZrVector.h"

#include <gtest/gtest.h>

TEST(ZrVector, RowVectorConvention) {
    // Translation lives in row 3 and applies to points, not to directions.
    ZrMatrix44 t;
    t.setRow(3, {5, 6, 7, 1});
    EXPECT_EQ(t.transformPoint({1, 2, 3}), ZrVector3(6, 8, 10));
    EXPECT_EQ(t.transformDir({1, 2, 3}), ZrVector3(1, 2, 3));

    // A x B applies A first: scale by 2, then translate.
    ZrMatrix44 s;
    s.m[0][0] = s.m[1][1] = s.m[2][2] = 2;
    EXPECT_EQ((s * t).transformPoint({1, 1, 1}), ZrVector3(7, 8, 9));
    EXPECT_EQ((t * s).transformPoint({1, 1, 1}), ZrVector3(12, 14, 16));
}

TEST(ZrVector, NormalizeLeavesTinyVectorsAlone) {
    EXPECT_EQ(ZrVector3(3, 0, 4).normalized(), ZrVector3(0.6f, 0, 0.8f));
    EXPECT_EQ(ZrVector3(1e-8f, 0, 0).normalized(), ZrVector3(1e-8f, 0, 0));
    EXPECT_EQ(ZrVector3(1, 0, 0).cross({0, 1, 0}), ZrVector3(0, 0, 1));
    EXPECT_EQ((ZrVector3(1, 2, 3, 9) + ZrVector3(1, 1, 1, 9)).w, 0.0f);
}
