#include "engine/core/ZrMath.h"
#include "engine/core/ZrVector.h"
#include "tests/support/ZrTestMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

ZrMatrix44 rotX(float a) {
    return ZrMatrix44({1, 0, 0, 0}, {0, std::cos(a), std::sin(a), 0}, {0, -std::sin(a), std::cos(a), 0}, {0, 0, 0, 1});
}
ZrMatrix44 rotY(float a) {
    return ZrMatrix44({std::cos(a), 0, -std::sin(a), 0}, {0, 1, 0, 0}, {std::sin(a), 0, std::cos(a), 0}, {0, 0, 0, 1});
}
ZrMatrix44 rotZ(float a) {
    return ZrMatrix44({std::cos(a), std::sin(a), 0, 0}, {-std::sin(a), std::cos(a), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

// One rotation order: how to build its matrix and how to take it apart again.
struct EulerOrder {
    const char* name;
    ZrMatrix44 (*build)(const ZrVector3& a);
    ZrVector3 (ZrMatrix44::*convert)() const;
    int middle;  // component of the middle angle (the one that reaches the poles)
};

const EulerOrder kOrders[] = {
    {"XYZ", [](const ZrVector3& a) { return rotX(a.x) * rotY(a.y) * rotZ(a.z); }, &ZrMatrix44::toEulerAngleXYZ, 1},
    {"XZY", [](const ZrVector3& a) { return rotX(a.x) * rotZ(a.z) * rotY(a.y); }, &ZrMatrix44::toEulerAngleXZY, 2},
    {"YXZ", [](const ZrVector3& a) { return rotY(a.y) * rotX(a.x) * rotZ(a.z); }, &ZrMatrix44::toEulerAngleYXZ, 0},
    {"YZX", [](const ZrVector3& a) { return rotY(a.y) * rotZ(a.z) * rotX(a.x); }, &ZrMatrix44::toEulerAngleYZX, 2},
    {"ZXY", [](const ZrVector3& a) { return rotZ(a.z) * rotX(a.x) * rotY(a.y); }, &ZrMatrix44::toEulerAngle, 0},
    {"ZYX", [](const ZrVector3& a) { return rotZ(a.z) * rotY(a.y) * rotX(a.x); }, &ZrMatrix44::toEulerAngleZYX, 1},
};

}  // namespace

TEST(ZrMath, SineTableIsFilledBeforeMain) {
    EXPECT_EQ(ZrMath::sinTable[0], 0.0f);
    EXPECT_NEAR(ZrMath::sinTable[1024], 1.0f, 1e-7f);
    EXPECT_NEAR(ZrMath::sinTable[2048], 0.0f, 1e-6f);
    EXPECT_NEAR(ZrMath::sinTable[3072], -1.0f, 1e-7f);
    EXPECT_NEAR(ZrMath::sinTable[512], std::sqrt(0.5f), 1e-6f);
    // The cosine a quarter turn further on.
    EXPECT_NEAR(ZrMath::sinTable[(100 + 1024) & ZrMath::SIN_TABLE_MASK], std::cos(100 * ZrMath::TWO_PI / 4096), 1e-6f);
}

TEST(ZrMath, EulerAnglesRoundTripInEveryOrder) {
    const ZrVector3 angles(0.3f, -0.7f, 1.1f);
    for (const EulerOrder& order : kOrders) {
        SCOPED_TRACE(order.name);
        const ZrMatrix44 m = order.build(angles);
        EXPECT_TRUE(zrNear((m.*order.convert)(), angles));
    }
}

TEST(ZrMath, EulerAnglesAtThePolesRebuildTheSameRotation) {
    // At a pole only the sum or difference of the outer angles is defined: the
    // conversion sets the last one to 0 and must still give back the same matrix.
    for (const EulerOrder& order : kOrders) {
        for (float pole : {ZrMath::HALF_PI, -ZrMath::HALF_PI}) {
            SCOPED_TRACE(std::string(order.name) + (pole > 0 ? " +pole" : " -pole"));
            ZrVector3 angles(0.4f, 0.9f, -0.6f);
            angles[order.middle] = pole;
            const ZrMatrix44 m = order.build(angles);
            const ZrVector3 back = (m.*order.convert)();
            EXPECT_NEAR(std::fabs(back[order.middle]), ZrMath::HALF_PI, 1e-6f);
            EXPECT_TRUE(zrNear(order.build(back), m, 1e-5f));
        }
    }
}

TEST(ZrMath, EulerAngleNaNTakesThePlusPole) {
    ZrMatrix44 m;
    m.m[0][2] = std::nanf("");
    EXPECT_EQ(m.toEulerAngleXYZ().y, -ZrMath::HALF_PI);
    EXPECT_EQ(m.toEulerAngleXYZ().z, 0.0f);
}

TEST(ZrMath, RotationBuildersComposeXYZ) {
    const ZrVector3 angles(0.3f, -0.7f, 1.1f);
    const ZrVector3 t(1, 2, 3);
    ZrMatrix44 expected = rotX(angles.x) * rotY(angles.y) * rotZ(angles.z);
    expected.setRow(3, {1, 2, 3, 1});
    EXPECT_TRUE(zrNear(ZrMatrix44::makeRotationXYZ(angles, t), expected));

    ZrMatrix44 scaled;
    scaled.m[0][0] = 2;
    scaled.applyRotationXYZ(angles, t);
    ZrMatrix44 twice;
    twice.m[0][0] = 2;
    EXPECT_TRUE(zrNear(scaled, twice * expected));
}

TEST(ZrMath, Projections) {
    const ZrMatrix44 p = ZrMatrix44::perspective(1, 100, ZrMath::HALF_PI, 2);
    EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[2][2], -100.0f / 99.0f, 1e-6f);
    EXPECT_NEAR(p.m[3][2], -100.0f / 99.0f, 1e-6f);
    EXPECT_EQ(p.m[2][3], -1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p.m[0][1], 0.0f);

    const ZrMatrix44 lh = ZrMatrix44::perspectiveLH(1, 100, ZrMath::HALF_PI, 2);
    EXPECT_NEAR(lh.m[2][2], 100.0f / 99.0f, 1e-6f);
    EXPECT_EQ(lh.m[2][3], 1.0f);

    // A point on the near plane maps to depth 0 and one on the far plane to depth 1.
    const ZrMatrix44 f = ZrMatrix44::frustum(2, 1, 1, 10);
    for (float z : {1.0f, 10.0f}) {
        const ZrVector4 c = f.transform({0.5f, 0.25f, -z, 1});
        EXPECT_NEAR(c.z / c.w, z == 1 ? 0.0f : 1.0f, 1e-6f);
        EXPECT_NEAR(c.x / c.w, 0.5f / z, 1e-6f);
    }
    const ZrMatrix44 flh = ZrMatrix44::frustumLH(2, 1, 1, 10);
    const ZrVector4 c = flh.transform({0, 0, 10, 1});
    EXPECT_NEAR(c.z / c.w, 1.0f, 1e-6f);

    const ZrMatrix44 o = ZrMatrix44::ortho(4, 2, 1, 11);
    EXPECT_TRUE(zrNear(o.transform({2, 1, -1, 1}), ZrVector4(1, 1, 0, 1)));
    EXPECT_TRUE(zrNear(o.transform({-2, -1, -11, 1}), ZrVector4(-1, -1, 1, 1)));
    const ZrMatrix44 olh = ZrMatrix44::orthoLH(4, 2, 1, 11);
    EXPECT_TRUE(zrNear(olh.transform({0, 0, 1, 1}), ZrVector4(0, 0, 0, 1)));
    EXPECT_TRUE(zrNear(olh.transform({0, 0, 11, 1}), ZrVector4(0, 0, 1, 1)));
    EXPECT_NEAR(olh.m[3][2], -0.1f, 1e-6f);
    EXPECT_NEAR(olh.m[2][2], 0.1f, 1e-6f);
}

TEST(ZrMath, LookAtPutsTheTargetOnTheViewAxis) {
    const ZrVector3 eye(1, 2, 3), target(4, 2, -1), up(0, 1, 0);
    // Right-handed: the camera looks down -z.
    const ZrMatrix44 rh = ZrMatrix44::lookAt(eye, target, up);
    EXPECT_TRUE(zrNear(rh.transformPoint(eye), ZrVector3(0, 0, 0)));
    EXPECT_TRUE(zrNear(rh.transformPoint(target), ZrVector3(0, 0, -5)));
    EXPECT_TRUE(zrNear(rh.transformDir(up), ZrVector3(0, 1, 0)));
    // Left-handed: down +z.
    const ZrMatrix44 lh = ZrMatrix44::lookAtLH(eye, target, up);
    EXPECT_TRUE(zrNear(lh.transformPoint(target), ZrVector3(0, 0, 5)));
    EXPECT_TRUE(zrNear(lh.transformPoint(eye), ZrVector3(0, 0, 0)));
}

TEST(ZrMath, MakeFromDirection) {
    // Near-vertical directions build against the X axis.
    const ZrMatrix44 up = ZrMatrix44::makeFromDirection({5, 6, 7}, {0, 1, 0});
    EXPECT_TRUE(zrNear(up.row(1), ZrVector4(0, 0, -1, 0)));
    EXPECT_TRUE(zrNear(up.row(0), ZrVector4(1, 0, 0, 0)));
    EXPECT_TRUE(zrNear(up.row(2), ZrVector4(0, 1, 0, 0)));
    EXPECT_TRUE(zrNear(up.row(3), ZrVector4(5, 6, 7, 1)));
    // Others against the Y axis.
    const ZrMatrix44 fwd = ZrMatrix44::makeFromDirection({0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(zrNear(fwd.row(0), ZrVector4(-1, 0, 0, 0)));
    EXPECT_TRUE(zrNear(fwd.row(1), ZrVector4(0, 1, 0, 0)));
}

TEST(ZrMath, Reflect) {
    // The plane y = 2, given with a normal of length 2: (0, 2, 0, -4).
    const ZrMatrix44 r = ZrMatrix44::reflect({0, 2, 0, -4});
    EXPECT_TRUE(zrNear(r.transformPoint({1, 5, 3}), ZrVector3(1, -1, 3)));
    EXPECT_TRUE(zrNear(r.transformDir({1, 1, 0}), ZrVector3(1, -1, 0)));
    // A degenerate plane gives a finite matrix (the identity) instead of NaNs.
    EXPECT_TRUE(zrNear(ZrMatrix44::reflect({0, 0, 0, 3}), ZrMatrix44()));
}

TEST(ZrMath, Blend) {
    ZrMatrix44 a = ZrMatrix44::makeRotationXYZ({0, 0.5f, 0}, {1, 2, 3});
    ZrMatrix44 b = ZrMatrix44::makeRotationXYZ({0.2f, -0.4f, 0.1f}, {-3, 0, 5});
    for (int i = 0; i < 3; ++i) b.setRow(i, b.row(i) * float(i + 2));  // axis lengths 2, 3, 4
    // Skew row 1 of B: the blend rebuilds it from rows 2 and 0.
    ZrMatrix44 skewed = b;
    skewed.setRow(1, skewed.row(1) + skewed.row(0) * 0.5f);

    ZrMatrix44 r;
    ZrMatrix44::blend(r, a, skewed, 0.0f);
    EXPECT_TRUE(zrNear(r.row(0), b.row(0)));
    EXPECT_TRUE(zrNear(r.row(2), b.row(2)));
    EXPECT_TRUE(zrNear(r.row(3), b.row(3)));
    EXPECT_NEAR(r.row(1).length(), skewed.row(1).length(), 1e-5f);
    EXPECT_NEAR(r.axis(1).dot(r.axis(0)), 0.0f, 1e-5f);
    EXPECT_TRUE(zrNear(r.axis(1).normalized(), b.axis(1).normalized()));

    // Half way: translation midway, axes orthogonal, lengths blended; the result may alias an input.
    ZrMatrix44 half = a;
    ZrMatrix44::blend(half, half, b, 0.5f);
    EXPECT_TRUE(zrNear(half.row(3), ZrVector4(-1, 1, 4, 1)));
    EXPECT_NEAR(half.axis(0).dot(half.axis(1)), 0.0f, 1e-5f);
    EXPECT_NEAR(half.axis(0).dot(half.axis(2)), 0.0f, 1e-5f);
    EXPECT_NEAR(half.axis(2).length(), 2.5f, 1e-5f);
    EXPECT_NEAR(half.axis(0).length(), 1.5f, 1e-5f);
}

TEST(ZrMath, QuaternionRotate) {
    // A quarter turn about Y: (sin 45 deg) in y, (cos 45 deg) in w.
    const float h = std::sqrt(0.5f);
    const ZrQuaternion q(0, h, 0, h);
    EXPECT_TRUE(zrNear(q.rotate({1, 0, 0}), ZrVector3(0, 0, -1)));
    EXPECT_TRUE(zrNear(q.rotate({0, 0, 1}), ZrVector3(1, 0, 0)));
}

TEST(ZrMatrix44, MakeFrame) {
    ZrMatrix44 m;
    // Looking down +Z with Y up at the origin is the identity.
    EXPECT_EQ(ZrMatrix44::makeFrame(&m, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}), &m);
    EXPECT_EQ(m, ZrMatrix44::identity());
    // Looking along +X: X axis (0,0,-1), Y up, Z the direction; the position in row 3.
    ZrMatrix44::makeFrame(&m, {1, 0, 0}, {0, 1, 0}, {3, 4, 5});
    EXPECT_EQ(m.row(0), ZrVector4(0, 0, -1, 0));
    EXPECT_EQ(m.row(1), ZrVector4(0, 1, 0, 0));
    EXPECT_EQ(m.row(2), ZrVector4(1, 0, 0, 0));
    EXPECT_EQ(m.row(3), ZrVector4(3, 4, 5, 1));
    // An up tilted toward the direction keeps only its perpendicular part, right-handed.
    const ZrVector3 z = ZrVector3(1, 2, 2).normalized();
    ZrMatrix44::makeFrame(&m, z, {0.3f, 1, 0}, {0, 0, 0});
    EXPECT_NEAR(m.axis(0).dot(z), 0, 1e-6);
    EXPECT_NEAR(m.axis(1).dot(z), 0, 1e-6);
    EXPECT_NEAR(m.axis(0).cross(m.axis(1)).dot(z), 1, 1e-5);
    // A direction parallel to up still gives a finite orthonormal frame.
    for (const ZrVector3& d : {ZrVector3(0, 1, 0), ZrVector3(0, -2, 0)}) {
        ZrMatrix44::makeFrame(&m, d, {0, 1, 0}, {0, 0, 0});
        EXPECT_NEAR(m.axis(0).length(), 1, 1e-6);
        EXPECT_NEAR(m.axis(0).dot(d), 0, 1e-6);
        EXPECT_TRUE(std::isfinite(m.axis(1).x) && std::isfinite(m.axis(1).y) && std::isfinite(m.axis(1).z));
    }
    ZrMatrix44::makeFrame(&m, {3, 0, 0}, {1, 0, 0}, {0, 0, 0});
    EXPECT_NEAR(m.axis(0).length(), 1, 1e-6);
}
