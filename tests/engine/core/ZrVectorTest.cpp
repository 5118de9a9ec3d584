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

TEST(ZrVector, Matrix33StoredForm) {
    // Stored rows (m00, m01, 0, 0), (m10, m11, 0, 0), (tx, ty, 1, 0); held as a 4 x 4 matrix.
    ZrMatrix33 s;
    s.m[0][0] = 2;
    s.m[0][1] = 3;
    s.m[1][0] = 4;
    s.m[1][1] = 5;
    s.m[2][0] = 6;
    s.m[2][1] = 7;
    const ZrMatrix44 held = s.toMatrix44();
    EXPECT_EQ(held, ZrMatrix44({2, 3, 0, 0}, {4, 5, 0, 0}, {0, 0, 1, 0}, {6, 7, 0, 1}));
    EXPECT_EQ(held.transformPoint({1, 1, 0}), ZrVector3(12, 15, 0));
    const ZrMatrix33 back = ZrMatrix33::fromMatrix44(held);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(back.m[r][c], s.m[r][c]);
    EXPECT_EQ(back.m[2][2], 1.0f);
}
