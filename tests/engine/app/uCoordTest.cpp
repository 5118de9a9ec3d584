#include "engine/app/uCoord.h"
#include "engine/core/ZrMath.h"
#include "engine/core/ZrPropertyList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class cCoordUnit : public uCoord {
    ZR_DTI_DECLARE(cCoordUnit)
};

} // namespace

ZR_DTI_DEFINE(cCoordUnit, uCoord, 0)

namespace {

void expectNear(const ZrMatrix44& a, const ZrMatrix44& b, float eps = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "element " << r << "," << c;
}

TEST(uCoordTest, Defaults) {
    cCoordUnit u;
    EXPECT_TRUE(uCoord::DTI.isAbstract());
    EXPECT_EQ(uCoord::DTI.getParent(), &cUnit::DTI);
    EXPECT_EQ(u.getParent(), nullptr);
    EXPECT_EQ(u.mParentNo, -1);
    EXPECT_EQ(u.mOrder, 4);
    EXPECT_EQ(u.mParentFlags, 3);
    EXPECT_EQ(u.mPos, ZrVector3(0, 0, 0));
    EXPECT_EQ(u.mQuat, ZrQuaternion(0, 0, 0, 1));
    EXPECT_EQ(u.mScale, ZrVector3(1, 1, 1));
}

TEST(uCoordTest, AnglesRoundTripInEveryOrder) {
    const ZrVector3 angles(0.3f, -0.7f, 1.1f);
    for (uint16_t order = 0; order < 6; ++order) {
        SCOPED_TRACE(order);
        cCoordUnit u;
        u.mOrder = order;
        u.setAngle(ZrVector3(0, 0, 0));
        EXPECT_EQ(u.mQuat, ZrQuaternion(0, 0, 0, 1));

        u.setAngle(angles);
        EXPECT_GE(u.mQuat.w, 0.0f);
        // The quaternion's matrix is the product of the elementary rotations in this order.
        expectNear(uCoord::rotationOf(u.mQuat), uCoord::rotationOf(order, angles));
        const ZrVector3 back = u.getAngle();
        EXPECT_NEAR(back.x, angles.x, 1e-5f);
        EXPECT_NEAR(back.y, angles.y, 1e-5f);
        EXPECT_NEAR(back.z, angles.z, 1e-5f);
        EXPECT_EQ(back.w, 0.0f);

        u.setAngleY(0.25f);
        EXPECT_NEAR(u.getAngle().y, 0.25f, 1e-5f);
        EXPECT_NEAR(u.getAngle().x, angles.x, 1e-5f);
    }
    // Order 0 applies X first: Rx x Ry x Rz.
    cCoordUnit u;
    u.mOrder = uCoord::ORDER_XYZ;
    u.setAngle(ZrVector3(0, ZrMath::HALF_PI, 0));
    const ZrVector3 pole = u.getAngle();
    EXPECT_NEAR(pole.y, ZrMath::HALF_PI, 1e-3f);
    EXPECT_EQ(pole.z, 0.0f);
}

TEST(uCoordTest, UnknownOrderGivesIdentity) {
    cCoordUnit u;
    u.mQuat = ZrQuaternion(0, 0.6f, 0, 0.8f);
    u.mOrder = 7;
    EXPECT_EQ(u.getAngle(), ZrVector3(0, 0, 0));
    u.setAngle(ZrVector3(1, 2, 3));
    EXPECT_EQ(u.mQuat, ZrQuaternion(0, 0, 0, 1));
}

TEST(uCoordTest, WorldMatrixFollowsTheParentByMode) {
    cCoordUnit parent;
    parent.mPos = ZrVector3(10, 0, 0);
    parent.mScale = ZrVector3(2, 2, 2);
    parent.setAngle(ZrVector3(0, 0, ZrMath::HALF_PI)); // order ZXY: a quarter turn about Z
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();

    cCoordUnit child;
    child.mPos = ZrVector3(1, 0, 0);
    child.setAngle(ZrVector3(0.4f, 0, 0));
    child.mScale = ZrVector3(1, 3, 1);
    child.setParent(&parent, -1);
    child.updateLocalMatrix();

    // Mode 3: the whole product, then the child's scale.
    child.updateWorldMatrix();
    ZrMatrix44 full = child.mLocalMatrix * parent.mWorldMatrix;
    for (int r = 0; r < 3; ++r) full.setRow(r, full.row(r) * child.mScale[r]);
    expectNear(child.mWorldMatrix, full);
    // (1, 0, 0) turned a quarter about Z is (0, 1, 0), scaled by 2, moved by 10.
    EXPECT_NEAR(child.getWorldPos().x, 10.0f, 1e-5f);
    EXPECT_NEAR(child.getWorldPos().y, 2.0f, 1e-5f);

    // Mode 0: position only; the rotation rows are the identity times the child's scale.
    child.mParentFlags = uCoord::PARENT_POSITION;
    child.updateWorldMatrix();
    expectNear(child.mWorldMatrix, ZrMatrix44({1, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, full.row(3)));

    // Mode 1: rotation without the parent's scale: unit rows, then the child's scale.
    child.mParentFlags = uCoord::PARENT_ROTATION;
    child.updateWorldMatrix();
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(child.mWorldMatrix.row(r).length(), child.mScale[r], 1e-5f);

    // Mode 2: scale without rotation: diagonal rows.
    child.mParentFlags = uCoord::PARENT_SCALE;
    child.updateWorldMatrix();
    expectNear(child.mWorldMatrix, ZrMatrix44({2, 0, 0, 0}, {0, 6, 0, 0}, {0, 0, 2, 0}, full.row(3)));
}

TEST(uCoordTest, AnEndedParentIsDroppedForGood) {
    cCoordUnit parent;
    parent.mPos = ZrVector3(5, 0, 0);
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    cCoordUnit child;
    child.mPos = ZrVector3(0, 1, 0);
    child.mScale = ZrVector3(2, 2, 2);
    child.setParent(&parent, -1);
    child.updateLocalMatrix();
    child.updateWorldMatrix();
    EXPECT_EQ(child.getWorldPos(), ZrVector3(5, 1, 0));

    parent.die();
    child.updateWorldMatrix();
    EXPECT_EQ(child.getParent(), nullptr);
    EXPECT_EQ(child.getWorldPos(), ZrVector3(0, 1, 0));
    EXPECT_EQ(child.mWorldMatrix.m[0][0], 2.0f); // scale still applied
    parent.setState(cUnit::STATE_ACTIVE);
    child.updateWorldMatrix();
    EXPECT_EQ(child.getParent(), nullptr);
}

TEST(uCoordTest, AddPosMovesTheWorldPositionAndTheLocalOneWithoutParent) {
    cCoordUnit parent;
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    cCoordUnit u;
    u.updateLocalMatrix();
    u.updateWorldMatrix();
    u.addPos(ZrVector3(1, 2, 3), 0);
    EXPECT_EQ(u.mPos, ZrVector3(1, 2, 3));
    EXPECT_EQ(u.getWorldPos(), ZrVector3(1, 2, 3));

    cCoordUnit child;
    child.setParent(&parent, -1);
    child.updateLocalMatrix();
    child.updateWorldMatrix();
    child.addPos(ZrVector3(4, 0, 0), 0);
    EXPECT_EQ(child.mPos, ZrVector3(0, 0, 0));
    EXPECT_EQ(child.getWorldPos(), ZrVector3(4, 0, 0));
    child.updateWorldMatrix();
    EXPECT_EQ(child.getWorldPos(), ZrVector3(0, 0, 0));
}

TEST(uCoordTest, Properties) {
    cCoordUnit u;
    ZrPropertyList list;
    u.createProperty(&list);
    ASSERT_NE(list.find("Move"), nullptr); // the unit's entries come first
    ZrProperty* angle = list.find("mAngle");
    ASSERT_NE(angle, nullptr);
    angle->setVector4(ZrVector4(0, 0.5f, 0, 0));
    EXPECT_NEAR(u.getAngle().y, 0.5f, 1e-5f);
    EXPECT_NEAR(angle->getVector4().y, 0.5f, 1e-5f);
    list.find("mOrder")->setU32(0x10002);
    EXPECT_EQ(u.mOrder, 2);
    list.find("mParentFlags")->setU32(0x10001);
    EXPECT_EQ(u.mParentFlags, 1);
    cCoordUnit parent;
    list.find("mpParent")->setObject(&parent);
    EXPECT_EQ(u.getParent(), &parent);
    EXPECT_EQ(list.find("mpParent")->mAttr, 0x0010);
}

} // namespace
