#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {

const ZrAABB kBoxBox{{-2, -1, -1}, {2, 1, 1}};

}  // namespace

TEST(ZrCollisionBox, Points) {
    Contact c = sentinelContact();
    // The centre of a box with half sizes (2, 1, 1): y and z tie, z wins.
    EXPECT_TRUE(hitAABBPoint(kBoxBox, {0, 0, 0}, &c));
    EXPECT_TRUE(sameContact(c, Contact({0, 0, 1}, {0, 0, 1}, -1, 0, true)));
    // Near the x minimum face inside.
    EXPECT_TRUE(hitAABBPoint(kBoxBox, {-1.8f, 0.1f, 0}, &c));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(-2, 0.1f, 0));
    EXPECT_EQ(c.normal, ZrVector3(-1, 0, 0));
    EXPECT_NEAR(c.dist, -0.2f, 1e-6f);
    // Outside by less than 3.45e-4: inside, dist a tiny positive number.
    EXPECT_TRUE(hitAABBPoint(kBoxBox, {2.0002f, 0, 0}, &c));
    EXPECT_TRUE(c.hit);
    EXPECT_NEAR(c.dist, 0.0002f, 1e-6f);
    EXPECT_EQ(c.normal, ZrVector3(1, 0, 0));
    // 3 beyond the x maximum face: the face point, (1, 0, 0), dist 3.
    c = sentinelContact();
    EXPECT_FALSE(hitAABBPoint(kBoxBox, {5, 0.5f, 0}, &c));
    EXPECT_TRUE(sameContact(c, Contact({2, 0.5f, 0}, {1, 0, 0}, 3, 0, false)));
    // Near a corner: the corner and the diagonal.
    EXPECT_FALSE(hitAABBPoint(kBoxBox, {3, 2, 2}, &c));
    EXPECT_EQ(c.pos, ZrVector3(2, 1, 1));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 1, 1).normalized());
    // Without a record the result stands; the outside contact alone writes nothing for an inside point.
    EXPECT_TRUE(hitAABBPoint(kBoxBox, {0, 0, 0}));
    EXPECT_FALSE(hitAABBPoint(kBoxBox, {3, 0, 0}));
    c = sentinelContact();
    EXPECT_TRUE(getOutsideContactAABBPoint(kBoxBox, {0, 0, 0}, &c));
    EXPECT_EQ(c.dist, -777);
}

TEST(ZrCollisionBox, LinesAndRays) {
    Contact c;
    float t = -1;
    // Through the box: the contact at the entry point, the entry parameter.
    EXPECT_TRUE(hitAABBLine(kBoxBox, {{-5, 0.5f, 0}, {1, 0, 0}}, &c, &t));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(-2, 0.5f, 0));
    EXPECT_EQ(c.normal, ZrVector3(-1, 0, 0));
    EXPECT_TRUE(c.hit);
    // Passing by: the closest pair.
    EXPECT_FALSE(hitAABBLine(kBoxBox, {{-5, 3, 0}, {1, 0, 0}}, &c, &t));
    EXPECT_FLOAT_EQ(c.dist, 2);
    EXPECT_EQ(c.normal, ZrVector3(0, 1, 0));
    EXPECT_FALSE(hitAABBLine(kBoxBox, {{-5, 3, 0}, {1, 0, 0}}));
    // A ray pointing away from the box: the origin's face contact, parameter 0.
    EXPECT_FALSE(hitAABBRay(kBoxBox, {{5, 0, 0}, {1, 0, 0}}, &c, &t));
    EXPECT_EQ(t, 0);
    EXPECT_FLOAT_EQ(c.dist, 3);
    EXPECT_TRUE(hitAABBRay(kBoxBox, {{5, 0, 0}, {-1, 0, 0}}, &c, &t));
    EXPECT_FLOAT_EQ(t, 3);
}

TEST(ZrCollisionBox, OrientedBoxes) {
    // Turned 90 degrees about z and moved: local x is world y.
    const ZrOBB turned = makeOBB(ZrMatrix44({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}), {2, 1, 1});
    Contact c;
    EXPECT_FALSE(hitOBBPoint(turned, {10, 5, 0}, &c));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(10, 2, 0));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(c.dist, 3);
    EXPECT_TRUE(hitOBBPoint(turned, {10.9f, 0, 0}, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 0, 0));
    EXPECT_NEAR(c.dist, -0.1f, 1e-5f);

    // A singular frame is tested as the identity.
    const ZrOBB flat = makeOBB(ZrMatrix44({1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}), {2, 1, 1});
    Contact a, b;
    EXPECT_EQ(hitOBBPoint(flat, {0.5f, 0, 0}, &a), hitAABBPoint(kBoxBox, {0.5f, 0, 0}, &b));
    EXPECT_TRUE(hitOBBPoint(flat, {0.5f, 0, 0}));

    // A frame scaling by 2: the line's parameter is a box-space length (half the
    // world one), the ray's stays in multiples of the turned direction.
    const ZrOBB scaled = makeOBB(ZrMatrix44({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}), {1, 1, 1});
    float t = -1;
    EXPECT_TRUE(hitOBBLine(scaled, {{-10, 0, 0}, {1, 0, 0}}, &c, &t));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(-2, 0, 0));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(-1, 0, 0));
    EXPECT_TRUE(hitOBBRay(scaled, {{-10, 0, 0}, {1, 0, 0}}, &c, &t));
    EXPECT_FLOAT_EQ(t, 8);
    EXPECT_FALSE(hitOBBRay(scaled, {{-10, 0, 0}, {-1, 0, 0}}, &c, &t));
    // A zero direction does not divide by its length.
    EXPECT_TRUE(hitOBBLine(scaled, {{0, 0, 0}, {0, 0, 0}}, &c, &t));
}

// Over seeded random points, lines and rays: an axis-aligned box and the same
// box as an oriented box without scale give the same result and record.
TEST(ZrCollisionBox, OrientedAndAxisAlignedAgree) {
    ZrRandomShapes rnd(17);
    for (int i = 0; i < 500; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrOBB obb = makeOBB(box);
        Contact a, b;
        const ZrVector3 p = rnd.point();
        EXPECT_EQ(hitOBBPoint(obb, p, &a), hitAABBPoint(box, p, &b));
        EXPECT_VEC_NEAR(a.pos, b.pos, 1e-5f);
        EXPECT_VEC_NEAR(a.normal, b.normal, 1e-5f);
        EXPECT_NEAR(a.dist, b.dist, 1e-5f);
        const ZrRay ray = rnd.ray();
        float ta = 0, tb = 0;
        EXPECT_EQ(hitOBBRay(obb, ray, &a, &ta), hitAABBRay(box, ray, &b, &tb));
        EXPECT_NEAR(ta, tb, 1e-4f);
        EXPECT_NEAR(a.dist, b.dist, 1e-4f);
        const ZrLine line{ray.from, ray.dir};
        EXPECT_EQ(hitOBBLine(obb, line, &a, &ta), hitAABBLine(box, line, &b, &tb));
        EXPECT_NEAR(ta, tb, 1e-4f);
    }
}
