#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrShapeTypes.h"
#include "tests/support/ZrTestMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(ZrShapeTypes, Rect3DCollisionOnTheGround) {
    const ZrRect3DCollision r({0, 1, 0}, {0, 0, 0}, {2, 4});
    EXPECT_TRUE(zrNear(r.corner[0], ZrVector3(-1, 0, -2)));
    EXPECT_TRUE(zrNear(r.corner[1], ZrVector3(-1, 0, 2)));
    EXPECT_TRUE(zrNear(r.corner[2], ZrVector3(1, 0, -2)));
    EXPECT_TRUE(zrNear(r.corner[3], ZrVector3(1, 0, 2)));
    EXPECT_EQ(r.length1, 2.0f);
    EXPECT_EQ(r.length2, 4.0f);
    EXPECT_TRUE(zrNear(r.unit1, ZrVector3(1, 0, 0)));
    EXPECT_TRUE(zrNear(r.unit2, ZrVector3(0, 0, 1)));
    EXPECT_TRUE(zrNear(r.plane, ZrVector4(0, 1, 0, 0)));
}

TEST(ZrShapeTypes, Rect3DCollisionTurnedOntoItsNormal) {
    // A wall facing +x, and a ceiling facing -y (the half-turn case).
    const ZrVector3 center(3, 2, 1);
    const ZrRect3DCollision wall({1, 0, 0}, center, {2, 6});
    EXPECT_TRUE(zrNear(wall.plane, ZrVector4(1, 0, 0, -3)));
    EXPECT_TRUE(zrNear(ZrRect3DCollision::getCenter(wall), center));
    const ZrFloat2 size = ZrRect3DCollision::getSize(wall);
    EXPECT_NEAR(size.x, 2.0f, 1e-5f);
    EXPECT_NEAR(size.y, 6.0f, 1e-5f);
    for (const ZrVector3& c : wall.corner) EXPECT_NEAR(c.x, 3.0f, 1e-5f);  // all in the plane x = 3
    EXPECT_NEAR(wall.unit1.dot(wall.unit2), 0.0f, 1e-6f);

    const ZrRect3DCollision ceiling({0, -1, 0}, {0, 5, 0}, {2, 4});
    EXPECT_TRUE(zrNear(ceiling.plane, ZrVector4(0, -1, 0, 5)));
    for (const ZrVector3& c : ceiling.corner) EXPECT_NEAR(c.y, 5.0f, 1e-5f);
    EXPECT_NEAR(ceiling.length1, 2.0f, 1e-5f);
    EXPECT_NEAR(ceiling.length2, 4.0f, 1e-5f);
}

TEST(ZrShapeTypes, Rect3DCollisionCopyClearsFourthWords) {
    ZrRect3DCollision src({0, 1, 0}, {1, 2, 3}, {2, 4});
    for (ZrVector3& c : src.corner) c.w = 7;
    src.edge1.w = src.edge2.w = src.unit1.w = src.unit2.w = 7;
    src.plane.w = -9;
    src.unused[0] = src.unused[1] = 5;

    ZrRect3DCollision dst;
    dst.unused[0] = 1;
    dst.unused[1] = 2;
    ZrRect3DCollision::copy(dst, src);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(zrNear(dst.corner[i], ZrVector3(src.corner[i].x, src.corner[i].y, src.corner[i].z), 0));
    }
    EXPECT_EQ(dst.edge1.w, 0.0f);
    EXPECT_EQ(dst.unit2.w, 0.0f);
    EXPECT_EQ(dst.plane.w, -9.0f);  // the plane distance is a value, not a fourth word
    EXPECT_EQ(dst.length2, 4.0f);
    EXPECT_EQ(dst.unused[0], 1.0f);
    EXPECT_EQ(dst.unused[1], 2.0f);
}

TEST(ZrShapeTypes, Rect3DXZCornersAndBack) {
    const ZrRect3DXZ r({1, 2}, {4, 6}, 3);
    const float expected[4][2] = {{-1, -1}, {-1, 5}, {3, -1}, {3, 5}};
    EXPECT_EQ(std::memcmp(r.corner, expected, sizeof(expected)), 0);
    EXPECT_EQ(r.height, 3.0f);
    EXPECT_EQ(r.getCenter(), (ZrFloat2{1, 2}));
    EXPECT_EQ(r.getSize(), (ZrFloat2{4, 6}));
}

TEST(ZrShapeTypes, TwoPointValuesHaveZeroFourthWords) {
    ZrEllipsoid e(ZrVector3(1, 2, 3, 8), ZrVector3(4, 5, 6, 9));
    EXPECT_EQ(e.center.w, 0.0f);
    EXPECT_EQ(e.radii.w, 0.0f);
    e.center.w = 4;
    e.radii.w = 4;
    e.clearW();
    EXPECT_EQ(e.center, ZrVector3(1, 2, 3));
    EXPECT_EQ(e.center.w + e.radii.w, 0.0f);

    const ZrRect3D r({0, 1, 0}, {5, 6, 7}, {2, 3});
    const float words[8] = {0, 1, 0, 2, 5, 6, 7, 3};
    EXPECT_EQ(std::memcmp(&r, words, sizeof(words)), 0);

    // Capsule and cylinder: p0, p1 with their fourth words 0, the radius, three words 0.
    const float capsuleWords[12] = {1, 2, 3, 0, 4, 5, 6, 0, 0.5f, 0, 0, 0};
    const ZrCapsule capsule(ZrVector3(1, 2, 3, 7), ZrVector3(4, 5, 6, 7), 0.5f);
    EXPECT_EQ(std::memcmp(&capsule, capsuleWords, sizeof(capsuleWords)), 0);
    ZrCylinder cylinder(ZrVector3(1, 2, 3, 7), ZrVector3(4, 5, 6, 7), 0.5f);
    EXPECT_EQ(std::memcmp(&cylinder, capsuleWords, sizeof(capsuleWords)), 0);
    cylinder.p0.w = cylinder.p1.w = 3;
    cylinder.clearW();
    EXPECT_EQ(std::memcmp(&cylinder, capsuleWords, sizeof(capsuleWords)), 0);
    ZrLineSegment segment{ZrVector3(1, 2, 3, 7), ZrVector3(4, 5, 6, 7)};
    segment.clearW();
    EXPECT_EQ(std::memcmp(&segment, capsuleWords, sizeof(segment)), 0);
}
