#include "engine/geometry/ZrCollisionFrustum.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

TEST(ZrCollisionBounds, Frustum) {
    Frustum f;
    f.setPerspective(1.5707964f, 1, 1, 10);  // 90 degrees: |x|, |y| <= -z
    EXPECT_EQ(f.kind, Frustum::KIND_FULL);
    EXPECT_TRUE(f.isHitSphere(ZrSphere({0, 0, -5}, 0.1f)));
    EXPECT_FALSE(f.isHitSphere(ZrSphere({0, 0, -12}, 1)));
    // Touching the far plane from outside counts as outside.
    EXPECT_FALSE(f.isHitSphere(ZrSphere({0, 0, -11}, 1)));
    EXPECT_TRUE(f.isHitSphere(ZrSphere({0, 0, -10.99f}, 1)));
    EXPECT_FALSE(f.isHitSphere(ZrSphere({8, 0, -5}, 1)));
    // Without a far plane the box test never culls by distance; the sphere test still does.
    Frustum open;
    open.setPerspectiveNoFar(1.5707964f, 1, 1);
    EXPECT_EQ(open.kind, Frustum::KIND_NO_FAR);
    ZrMatrix44 at;
    at.setRow(3, ZrVector4(0, 0, -500, 1));
    EXPECT_TRUE(open.isHitOBB(makeOBB(at, {1, 1, 1})));
    EXPECT_FALSE(f.isHitOBB(makeOBB(at, {1, 1, 1})));
    EXPECT_FALSE(open.isHitSphere(ZrSphere({0, 0, -500}, 1)));
    at.setRow(3, ZrVector4(8, 0, -5, 1));
    EXPECT_TRUE(f.isHitOBB(makeOBB(at, {2, 1, 1})));
    EXPECT_FALSE(f.isHitOBB(makeOBB(at, {1, 1, 1})));
    // A copy is always of the full kind.
    Frustum copied;
    copied.copy(open);
    EXPECT_EQ(copied.kind, Frustum::KIND_FULL);
    EXPECT_EQ(copied.planes[Frustum::LEFT].x, open.planes[Frustum::LEFT].x);
    // Moved to the world: the light at (100, 0, 0) looking along -z.
    ZrMatrix44 light;
    light.setRow(3, ZrVector4(100, 0, 0, 1));
    f.transform(light);
    EXPECT_TRUE(f.isHitSphere(ZrSphere({100, 0, -5}, 0.1f)));
    EXPECT_FALSE(f.isHitSphere(ZrSphere({0, 0, -5}, 0.1f)));
    EXPECT_NEAR(f.planes[Frustum::NEAR].normal().length(), 1, 1e-6f);
    // A frame scaled by 2: the planes stay unit planes, so radii keep world units.
    Frustum scaled;
    scaled.setPerspective(1.5707964f, 1, 1, 10);
    ZrMatrix44 twice;
    for (int k = 0; k < 3; ++k) twice.m[k][k] = 2;
    scaled.transform(twice);
    EXPECT_NEAR(scaled.planes[Frustum::FAR].normal().length(), 1, 1e-6f);
    EXPECT_NEAR(scaled.planes[Frustum::FAR].d, 20, 1e-4f);
    EXPECT_FALSE(scaled.isHitSphere(ZrSphere({0, 0, -21.5f}, 1.4f)));
    EXPECT_TRUE(scaled.isHitSphere(ZrSphere({0, 0, -21.5f}, 1.6f)));
}

TEST(ZrCollisionBounds, RectCylinderAndTriangle) {
    const RectXZ rect{1, 2, 1, 6, 5, 2, 5, 6, 0};
    float size[2], centre[2];
    rect.getSize(size);
    rect.getCenter(centre);
    EXPECT_EQ(size[0], 4);
    EXPECT_EQ(size[1], 4);
    EXPECT_EQ(centre[0], 3);
    EXPECT_EQ(centre[1], 4);
    ZrAABB box;
    getAABBCylinder({{1, 1, 1}, {1, 1, 1}, 0.5f}, box);
    EXPECT_EQ(box.minpos, ZrVector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(box.maxpos, ZrVector3(1.5f, 1.5f, 1.5f));
    getAABBCylinder({{0, 3, 0}, {2, -1, 0}, 1}, box);
    EXPECT_EQ(box.minpos, ZrVector3(-1, -2, -1));
    EXPECT_EQ(box.maxpos, ZrVector3(3, 4, 1));
    // A right triangle: the midpoint of the hypotenuse, half its length.
    ZrSphere s;
    getCircumsphereTriangle({{0, 0, 0}, {6, 0, 0}, {0, 8, 0}}, s);
    EXPECT_VEC_NEAR(s.pos(), ZrVector3(3, 4, 0), 1e-5f);
    EXPECT_NEAR(s.r, 5, 1e-5f);
}

TEST(ZrCollisionBounds, FittedBoxes) {
    float m[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
    float axes[3][3];
    diagonalizeSymmetric33(m, axes);
    EXPECT_NEAR(std::fabs(m[0][1]) + std::fabs(m[0][2]) + std::fabs(m[1][2]), 0, 1e-5f);
    EXPECT_NEAR(m[0][0] + m[1][1] + m[2][2], 9, 1e-4f);
    for (int k = 0; k < 3; ++k) {
        const ZrVector3 a(axes[k][0], axes[k][1], axes[k][2]);
        EXPECT_NEAR(a.length(), 1, 1e-5f);
    }
    // Points of a box turned 45 degrees about z: the fit finds its axes and size.
    const float h = std::sqrt(0.5f);
    const ZrVector3 u(h, h, 0), v(-h, h, 0), w(0, 0, 1);
    ZrVector3 pts[8];
    int n = 0;
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            for (int k = -1; k <= 1; k += 2) pts[n++] = ZrVector3(5, 1, 0) + u * (4.0f * i) + v * (1.0f * j) + w * (2.0f * k);
    ZrOBB box;
    fitOBBPoints(box, pts, n);
    EXPECT_VEC_NEAR(box.coord.translation(), ZrVector3(5, 1, 0), 1e-4f);
    float extents[3] = {box.extent.x, box.extent.y, box.extent.z};
    std::sort(extents, extents + 3);
    EXPECT_NEAR(extents[0], 1, 1e-4f);
    EXPECT_NEAR(extents[1], 2, 1e-4f);
    EXPECT_NEAR(extents[2], 4, 1e-4f);
    for (const ZrVector3& p : pts) EXPECT_TRUE(isHitOBBPoint(box, p + (ZrVector3(5, 1, 0) - p) * 1e-4f));
    // No points: the empty box at the origin, no division.
    fitOBBPoints(box, pts, 0);
    EXPECT_EQ(box.extent, ZrVector3());
}
