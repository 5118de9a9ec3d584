// The movement matrix: codes of successive placements, the three slots and
// their inverses.

#include "engine/collision/cScrCollisionMoveMatrix.h"

#include "tests/engine/collision/cCollisionTestUtil.h"

#include <gtest/gtest.h>

using nCollision::cScrCollisionMoveMatrix;
using M = cScrCollisionMoveMatrix;

namespace {

void expectNear(const ZrMatrix44& a, const ZrMatrix44& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

ZrMatrix44 multiply(const ZrMatrix44& a, const ZrMatrix44& b) {
    ZrMatrix44 o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[r][k] * b.m[k][c];
            o.m[r][c] = s;
        }
    return o;
}

} // namespace

TEST(cScrCollisionMoveMatrixTest, CodesOfSuccessivePlacements) {
    M m;
    EXPECT_EQ(m.update(nullptr, false, true), M::CODE_NONE) << "never placed";
    const ZrMatrix44 a = translationMatrix(1, 2, 3), b = translationMatrix(2, 2, 3), c = translationMatrix(4, 2, 3);
    EXPECT_EQ(m.update(&a, false, true), M::CODE_FIRST_STILL) << "force still starts set";
    EXPECT_EQ(m.update(&a, false, true), M::CODE_NONE) << "the same placement is still";
    EXPECT_EQ(m.update(&b, false, true), M::CODE_STARTED);
    expectNear(m.getMatrix(M::SLOT_PREVIOUS), a);
    expectNear(m.getMatrix(M::SLOT_CURRENT), b);
    expectNear(m.getMatrix(M::SLOT_HALF), translationMatrix(1.5f, 2, 3));
    EXPECT_EQ(m.update(&c, false, true), M::CODE_NONE) << "moving after moving";
    expectNear(m.getMatrix(M::SLOT_PREVIOUS), b);
    EXPECT_EQ(m.update(&c, false, true), M::CODE_STOPPED);
    EXPECT_EQ(&m.getMatrix(M::SLOT_HALF), &m.getMatrix(M::SLOT_CURRENT)) << "still: one pair for all";
    EXPECT_EQ(&m.getInverse(M::SLOT_PREVIOUS), &m.getInverse(M::SLOT_CURRENT));
    EXPECT_EQ(m.update(&a, true, true), M::CODE_NONE) << "the hint decides";
    EXPECT_EQ(m.update(nullptr, false, true), M::CODE_REMOVED_STILL);
    EXPECT_FALSE(m.isSet());
    expectNear(m.getMatrix(M::SLOT_CURRENT), ZrMatrix44::identity());
    EXPECT_EQ(m.update(&b, false, false), M::CODE_FIRST_MOVING) << "without compare the hint alone";
    EXPECT_EQ(m.update(nullptr, false, false), M::CODE_REMOVED_MOVING);
}

TEST(cScrCollisionMoveMatrixTest, RigidAndGeneralInverses) {
    // A rotation about y with a translation: both inverses undo it.
    ZrMatrix44 r = ZrMatrix44::identity();
    r.m[0][0] = 0.6f;
    r.m[0][2] = -0.8f;
    r.m[2][0] = 0.8f;
    r.m[2][2] = 0.6f;
    r.m[3][0] = 5;
    r.m[3][1] = -2;
    r.m[3][2] = 1;
    expectNear(multiply(r, M::inverseRigid(r)), ZrMatrix44::identity());
    expectNear(multiply(r, M::inverseGeneral(r)), ZrMatrix44::identity());

    // A scaled matrix: the rigid formula is no true inverse, the general one is.
    ZrMatrix44 s = translationMatrix(1, 0, 0);
    s.m[0][0] = s.m[1][1] = s.m[2][2] = 2;
    M rigid;
    rigid.setSlot(s, 0);
    EXPECT_FLOAT_EQ(rigid.getInverse(0).m[0][0], 2.0f);
    M general;
    general.mbGeneralInverse = 1;
    general.setSlot(s, 0);
    expectNear(multiply(s, general.getInverse(0)), ZrMatrix44::identity());

    // A singular matrix: the identity as inverse.
    ZrMatrix44 flat = ZrMatrix44::identity();
    flat.m[1][1] = 0;
    general.setSlot(flat, 1);
    expectNear(general.getInverse(1), ZrMatrix44::identity(), 0);

    EXPECT_FALSE(general.allocSlot(0)) << "allocated already";
    general.reset();
    EXPECT_TRUE(general.allocSlot(0));
}
