#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cMotionSequenceSupport.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "tests/engine/collision/cCollisionTestUtil.h"
#include "tests/engine/collision/cJointModelRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

using namespace nCollision;

namespace {

constexpr float kHalfPi = 1.5707963f;

// An entry holding an owned shape of `kind` on `model`, in `mode`, on joint `joint`.
std::unique_ptr<cGeometryJoint> makeEntry(uint32_t kind, uModel* model, uint8_t mode,
                                          int32_t joint0, int32_t joint1 = -1) {
    auto e = std::make_unique<cGeometryJoint>();
    e->setGeometryType(kind);
    e->mAttachMode = mode;
    e->mJointNo[0] = joint0;
    e->mJointNo[1] = joint1;
    e->mpModel = model;
    return e;
}

ZrGeomSphere& sphereOf(cGeometryJoint& e) {
    return *static_cast<ZrGeomSphere*>(e.mpGeometry);
}

void expectBox(const ZrAABB& box, const ZrVector3& lo, const ZrVector3& hi) {
    expectVec3(box.minpos, lo);
    expectVec3(box.maxpos, hi);
}

} // namespace

TEST(cGeometryJointTest, SphereOnAJointTakesItsPositionAndTheModelScale) {
    cJointModelRig rig(4);
    rig.placeJoint(3, turnZThenMove(0, 5, 0, 0));
    rig.mUnit.mScale = ZrVector3(1, 3, 2);
    auto e = makeEntry(ZrGeometry::KIND_SPHERE, &rig.mUnit, cGeometryJoint::ATTACH_JOINT_POS, 3);
    sphereOf(*e).mSphere = ZrSphere(ZrVector3(0, 1, 0), 2);
    e->update();

    const auto* world = static_cast<const ZrGeomSphere*>(e->mpAttachGeometry);
    ASSERT_NE(world, nullptr);
    expectVec3(world->mSphere.pos(), {5, 1, 0});
    EXPECT_FLOAT_EQ(world->mSphere.r, 6.0f); // the largest scale component
    expectBox(e->mGeometryAABB, {-1, -5, -6}, {11, 7, 6});
    EXPECT_FLOAT_EQ(sphereOf(*e).mSphere.r, 2.0f); // the local shape stays

    e->mbScale = false;
    e->update();
    EXPECT_FLOAT_EQ(world->mSphere.r, 2.0f);
    expectVec3(world->mSphere.pos(), {5, 1, 0});
}

TEST(cGeometryJointTest, PointRuleOfEachAttachMode) {
    cJointModelRig rig(4);
    rig.placeJoint(2, turnZThenMove(kHalfPi, 5, 0, 0)); // local +y turns to -x
    rig.moveTo({10, 0, 0});                             // the unit's own frame for mode 0
    rig.placeJoint(2, turnZThenMove(kHalfPi, 5, 0, 0));
    struct Case {
        uint8_t mode;
        int32_t joint;
        ZrVector3 centre;
    };
    const Case cases[] = {
        {0, 2, {10, 1, 0}},  // the model: its rotation (none) and position
        {1, 2, {5, 1, 0}},   // local + the joint's position
        {2, 2, {4, 0, 0}},   // through the joint's matrix
        {3, 2, {5, 0, 0}},   // the joint's position alone
        {4, 2, {4, 0, 0}},   // a sphere in mode 4 as in mode 2
        {5, 2, {0, 1, 0}},   // no frame
        {1, -1, {10, 1, 0}}, // -1: the model's frame
        {2, -2, {10, 1, 0}}, // -2 too
        {1, 200, {0, 1, 0}}, // a joint the model lacks: the identity
        {3, 200, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " joint " << c.joint);
        auto e = makeEntry(ZrGeometry::KIND_SPHERE, &rig.mUnit, c.mode, c.joint);
        sphereOf(*e).mSphere = ZrSphere(ZrVector3(0, 1, 0), 1);
        e->update();
        expectVec3(e->getWorldSphere().pos(), c.centre);
        expectVec3(e->getWorldCenter(), c.centre);
        // Without a model the world shape is the local one, whatever the mode.
        e->mpModel = nullptr;
        expectVec3(e->getWorldSphere().pos(), {0, 1, 0});
    }
}

TEST(cGeometryJointTest, FollowsTheJointAsTheModelMoves) {
    cJointModelRig rig(4);
    rig.moveTo({0, 0, 0});
    const ZrVector3 start = rig.jointPos(2);
    auto e = makeEntry(ZrGeometry::KIND_CAPSULE, &rig.mUnit, cGeometryJoint::ATTACH_JOINT, 2, 3);
    static_cast<ZrGeomCapsule*>(e->mpGeometry)->mCapsule =
        ZrCapsule(ZrVector3(0, 0, 0), ZrVector3(0, 0, 0), 0.5f);
    e->update();
    expectVec3(e->getWorldCapsule().p0, start);
    expectVec3(e->getWorldCapsule().p1, rig.jointPos(3));

    for (const ZrVector3 pos : {ZrVector3(3, 0, 0), ZrVector3(3, 4, -2), ZrVector3(-7, 1, 9)}) {
        rig.moveTo(pos);
        e->update();
        const auto* world = static_cast<const ZrGeomCapsule*>(e->mpAttachGeometry);
        expectVec3(world->mCapsule.p0, start + pos);
        expectVec3(world->mCapsule.p1, rig.jointPos(3));
        EXPECT_NEAR(e->mGeometryAABB.minpos.x,
                    std::fmin(world->mCapsule.p0.x, world->mCapsule.p1.x) - 0.5f, 1e-4f);
    }
}

TEST(cGeometryJointTest, CapsuleBetweenTwoJointsEndsAtThemOrCentresOnTheirMidpoint) {
    cJointModelRig rig(4);
    struct Case {
        float gap;
        ZrVector3 p0, p1;
    };
    // Radius 1: joints 10 apart give the points one radius in from each joint; joints 1
    // apart would cross, so a segment of length 2 around the midpoint stands in.
    const Case cases[] = {
        {10, {1, 0, 0}, {9, 0, 0}}, {1, {-0.5f, 0, 0}, {1.5f, 0, 0}}, {2, {1, 0, 0}, {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        rig.placeJoint(0, turnZThenMove(0, 0, 0, 0));
        rig.placeJoint(1, turnZThenMove(0, c.gap, 0, 0));
        auto e = makeEntry(ZrGeometry::KIND_CAPSULE, &rig.mUnit, cGeometryJoint::ATTACH_TWO_JOINTS,
                           0, 1);
        static_cast<ZrGeomCapsule*>(e->mpGeometry)->mCapsule =
            ZrCapsule(ZrVector3(7, 7, 7), ZrVector3(8, 8, 8), 1);
        const ZrCapsule w = e->getWorldCapsule();
        expectVec3(w.p0, c.p0);
        expectVec3(w.p1, c.p1);
        EXPECT_FLOAT_EQ(w.r, 1.0f);
    }
}

TEST(cGeometryJointTest, BoxHalfSizesFollowTheScaleAndItsBoundsTheTurnedCorners) {
    cJointModelRig rig(4);
    rig.placeJoint(1, turnZThenMove(kHalfPi, 0, 0, 10));
    rig.mUnit.mScale = ZrVector3(2, 2, 2);
    auto e = makeEntry(ZrGeometry::KIND_OBB, &rig.mUnit, cGeometryJoint::ATTACH_JOINT, 1);
    ZrOBB& local = static_cast<ZrGeomOBB*>(e->mpGeometry)->mOBB;
    local.coord = ZrMatrix44::identity();
    local.extent = ZrVector3(1, 2, 3);
    e->update();
    const ZrOBB w = e->getWorldOBB();
    expectVec3(w.extent, {2, 4, 6});
    expectVec3(w.coord.translation(), {0, 0, 10});
    expectVec3(w.coord.axis(0), {0, 1, 0});
    // The x half size lies along y now, and the y half size along x.
    expectBox(e->mGeometryAABB, {-4, -2, 4}, {4, 2, 16});
    expectVec3(local.extent, {1, 2, 3});

    // Mode 3 keeps the local axes and puts the centre on the joint.
    e->mAttachMode = cGeometryJoint::ATTACH_JOINT_ORIGIN;
    local.coord.setRow(3, ZrVector4(5, 5, 5, 1));
    e->update();
    expectBox(e->mGeometryAABB, {-2, -4, 4}, {2, 4, 16});
}

TEST(cGeometryJointTest, SweptSphereSpansTheEndPointsOfOneStep) {
    cJointModelRig rig(4);
    rig.moveTo({0, 0, 0});
    const ZrVector3 joint = rig.jointPos(1);
    auto e =
        makeEntry(ZrGeometry::KIND_SWEPT_SPHERE, &rig.mUnit, cGeometryJoint::ATTACH_JOINT_POS, 1);
    static_cast<ZrGeomCapsule*>(e->mpGeometry)->mCapsule =
        ZrCapsule(ZrVector3(0, 0, 0), ZrVector3(0, 0, 0), 0.5f);

    // First attached: no sweep yet.
    e->resetSweep();
    auto* world = static_cast<const ZrGeomCapsule*>(e->mpAttachGeometry);
    expectVec3(world->mCapsule.p0, joint);
    expectVec3(world->mCapsule.p1, joint);
    expectVec3(e->mBeforeAttachPos0, joint);

    const ZrVector3 v(3, 0, 4);
    rig.moveTo(v);
    e->update();
    expectVec3(world->mCapsule.p0, joint);
    expectVec3(world->mCapsule.p1, joint + v);
    expectBox(e->mGeometryAABB, joint - ZrVector3(0.5f, 0.5f, 0.5f),
              joint + v + ZrVector3(0.5f, 0.5f, 0.5f));

    // A step without motion: the sweep closes on the end point.
    e->update();
    expectVec3(world->mCapsule.p0, joint + v);
    expectVec3(world->mCapsule.p1, joint + v);
    expectVec3(e->getWorldSweptSphereEnd().pos(), joint + v);

    // Setting the end point: read back at once, a zero-length sweep there (its start is kept
    // as a world point), the local end relative to the joint.
    e->setWorldSweptSphereEnd(ZrSphere(ZrVector3(1, 2, 3), 0.25f));
    const ZrCapsule set = e->getWorldSweptSphere();
    expectVec3(set.p0, {1, 2, 3});
    expectVec3(set.p1, {1, 2, 3});
    EXPECT_FLOAT_EQ(set.r, 0.25f);
    expectVec3(static_cast<ZrGeomCapsule*>(e->mpGeometry)->mCapsule.p1, ZrVector3(1, 2, 3) - (joint + v));
}

TEST(cGeometryJointTest, WorldShapeWrittenBackLeavesTheLocalShape) {
    cJointModelRig rig(4);
    rig.moveTo({2, -1, 3});
    rig.mUnit.mQuat = ZrQuaternion(0, 0, std::sin(0.3f), std::cos(0.3f));
    rig.mUnit.mScale = ZrVector3(1.5f, 1, 1);
    rig.placeJoint(1, turnZThenMove(0.7f, 4, 5, 6));
    rig.placeJoint(2, turnZThenMove(-1.1f, -3, 2, 0));
    const char* const names[] = {"WorldGeometry[Sphere]", "WorldGeometry[Capsule]",
                                 "WorldGeometry[OBB]", "WorldGeometry[Cylinder]"};
    const uint32_t kinds[] = {ZrGeometry::KIND_SPHERE, ZrGeometry::KIND_CAPSULE,
                              ZrGeometry::KIND_OBB, ZrGeometry::KIND_CYLINDER};
    for (uint32_t k = 0; k < 4; ++k) {
        for (uint8_t mode = 0; mode <= 2; ++mode) {
            SCOPED_TRACE(testing::Message() << names[k] << " mode " << int(mode));
            auto e = makeEntry(kinds[k], &rig.mUnit, mode, 1, 2);
            e->mpGeometry->transform(turnZThenMove(0.2f, 1, 2, 3)); // away from the defaults
            ZrAABB before;
            e->mpGeometry->getAABB(&before);
            ZrPropertyList list;
            e->createProperty(&list);
            ZrProperty* p = list.find(names[k]);
            ASSERT_NE(p, nullptr);
            alignas(16) unsigned char value[ZrProperty::VALUE_MAX] = {};
            ASSERT_TRUE(p->getValue(value));
            p->setValue(value);
            ZrAABB after;
            e->mpGeometry->getAABB(&after);
            expectBox(after, before.minpos, before.maxpos);
        }
    }

    // Mode 3 puts the local centre on the joint itself.
    auto e = makeEntry(ZrGeometry::KIND_SPHERE, &rig.mUnit, cGeometryJoint::ATTACH_JOINT_ORIGIN, 1);
    sphereOf(*e).mSphere = ZrSphere(ZrVector3(1, 2, 3), 4);
    e->setWorldSphere(e->getWorldSphere());
    expectVec3(sphereOf(*e).mSphere.pos(), {0, 0, 0});
    EXPECT_FLOAT_EQ(sphereOf(*e).mSphere.r, 4.0f);
}

TEST(cGeometryJointTest, EnablingBringsTheWorldCopyUpAtOnceAndTheBoxAtTheNextUpdate) {
    cJointModelRig rig(4);
    rig.placeJoint(1, turnZThenMove(0, 1, 0, 0));
    auto e = makeEntry(ZrGeometry::KIND_SPHERE, &rig.mUnit, cGeometryJoint::ATTACH_JOINT_POS, 1);
    sphereOf(*e).mSphere = ZrSphere(ZrVector3(0, 0, 0), 1);
    e->update();
    e->setEnable(false);
    rig.placeJoint(1, turnZThenMove(0, 20, 0, 0));
    e->update(); // disabled: nothing follows
    const auto* world = static_cast<const ZrGeomSphere*>(e->mpAttachGeometry);
    expectVec3(world->mSphere.pos(), {1, 0, 0});
    e->setEnable(false); // already off: still nothing
    expectVec3(world->mSphere.pos(), {1, 0, 0});

    e->setEnable(true);
    expectVec3(world->mSphere.pos(), {20, 0, 0});
    expectBox(e->mGeometryAABB, {0, -1, -1}, {2, 1, 1}); // the box waits for the update
    e->update();
    expectBox(e->mGeometryAABB, {19, -1, -1}, {21, 1, 1});
}

TEST(cGeometryJointTest, WorldCentreMovesTheWorldShapeAndKeepsItsSize) {
    cJointModelRig rig(4);
    rig.placeJoint(1, turnZThenMove(kHalfPi, 5, 0, 0));
    rig.mUnit.mScale = ZrVector3(3, 3, 3);
    for (uint8_t mode : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(mode));
        auto e = makeEntry(ZrGeometry::KIND_SPHERE, &rig.mUnit, mode, 1);
        sphereOf(*e).mSphere = ZrSphere(ZrVector3(0, 1, 0), 2);
        e->update();
        e->setWorldCenter({-4, 8, 1});
        e->update();
        expectVec3(e->getWorldCenter(), {-4, 8, 1});
        EXPECT_FLOAT_EQ(e->getWorldSphere().r, 6.0f);
        EXPECT_FLOAT_EQ(sphereOf(*e).mSphere.r, 2.0f);
    }
    // No world copy: nothing moves.
    cGeometryJoint bare;
    bare.setWorldCenter({1, 1, 1});
    EXPECT_EQ(bare.mpGeometry, nullptr);
    expectVec3(bare.getWorldCenter(), {0, 0, 0});
}

TEST(cGeometryJointTest, GettersOfAnotherKindGiveDefaults) {
    cGeometryJoint none;
    EXPECT_FLOAT_EQ(none.getWorldSphere().r, 0.1f);
    expectVec3(none.getWorldCapsule().p1, {1, 1, 1});
    expectVec3(none.getWorldOBB().extent, {0.1f, 0.1f, 0.1f});
    auto box = makeEntry(ZrGeometry::KIND_AABB, nullptr, 0, -1);
    EXPECT_FLOAT_EQ(box->getWorldSphere().r, 1.0f);
    EXPECT_FLOAT_EQ(box->getWorldCylinder().r, 1.0f);
    expectVec3(box->getWorldOBB().extent, {1, 1, 1});
    expectVec3(box->getWorldSweptSphere().p0, {0, 0, 0});
    // Setters of another kind leave the shape alone.
    const ZrAABB before = static_cast<ZrGeomAABB*>(box->mpGeometry)->mAABB;
    box->setWorldSphere(ZrSphere(ZrVector3(9, 9, 9), 9));
    expectBox(static_cast<ZrGeomAABB*>(box->mpGeometry)->mAABB, before.minpos, before.maxpos);
}

TEST(cGeometryJointTest, OtherKindsAreCarriedAsTheyAre) {
    cJointModelRig rig(4);
    rig.placeJoint(1, turnZThenMove(0, 50, 0, 0));
    auto e = makeEntry(ZrGeometry::KIND_AABB, &rig.mUnit, cGeometryJoint::ATTACH_JOINT_POS, 1);
    auto* local = static_cast<ZrGeomAABB*>(e->mpGeometry);
    local->mAABB = ZrAABB{ZrVector3(0, 0, 0), ZrVector3(1, 2, 3)};
    e->update();
    ASSERT_NE(e->mpAttachGeometry, nullptr);
    EXPECT_EQ(e->mpAttachGeometry->getDTI(), &ZrGeomAABB::DTI);
    expectBox(static_cast<ZrGeomAABB*>(e->mpAttachGeometry)->mAABB, {0, 0, 0}, {1, 2, 3});
    expectBox(e->mGeometryAABB, {0, 0, 0}, {1, 2, 3});
}

TEST(cGeometryJointTest, ShapeKindsAndTheWorldCopyClass) {
    cGeometryJoint e;
    e.setGeometryType(ZrGeometry::KIND_CAPSULE);
    ZrGeometry* first = e.mpGeometry;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(e.mLocalAllocate);
    EXPECT_EQ(e.mpAttachGeometry->getDTI(), &ZrGeomCapsule::DTI);
    e.setGeometryType(ZrGeometry::KIND_CAPSULE); // owned already: kept
    EXPECT_EQ(e.mpGeometry, first);
    e.setGeometryType(ZrGeometry::KIND_SWEPT_SPHERE);
    EXPECT_EQ(e.mpAttachGeometry->getDTI(), &ZrGeomLineSweptSphere::DTI);
    e.setGeometryType(12); // no shape of this kind: none, and no world copy
    EXPECT_EQ(e.mpGeometry, nullptr);
    EXPECT_EQ(e.mpAttachGeometry, nullptr);
    EXPECT_TRUE(e.mLocalAllocate);

    // A borrowed shape of another kind: the old world copy is never written through as the
    // new kind; the next world step makes one of the right class.
    e.setGeometryType(ZrGeometry::KIND_SPHERE);
    ZrGeomCylinder borrowed;
    borrowed.mCylinder = ZrCylinder(ZrVector3(0, 0, 0), ZrVector3(0, 4, 0), 1);
    e.setGeometry(&borrowed, false);
    EXPECT_EQ(e.mpAttachGeometry->getDTI(), &ZrGeomSphere::DTI);
    e.update();
    ASSERT_EQ(e.mpAttachGeometry->getDTI(), &ZrGeomCylinder::DTI);
    expectVec3(static_cast<ZrGeomCylinder*>(e.mpAttachGeometry)->mCylinder.p1, {0, 4, 0});
    e.releaseGeometry();
}

TEST(cGeometryJointTest, CopyTakesTheAttachmentAndTheFreeObject) {
    cJointModelRig rig(4);
    auto src = makeEntry(ZrGeometry::KIND_OBB, &rig.mUnit, cGeometryJoint::ATTACH_JOINT, 2, 3);
    src->mbScale = false;
    src->Free0 = 7;
    src->Free3 = 9;
    src->mpFreeObject = new cTrackedUserObject;
    src->update();

    auto dst = makeEntry(ZrGeometry::KIND_SPHERE, nullptr, 0, -1);
    dst->copy(src.get());
    EXPECT_EQ(dst->getGeometryType(), uint32_t(ZrGeometry::KIND_OBB));
    ASSERT_NE(dst->mpAttachGeometry, nullptr);
    EXPECT_EQ(dst->mpAttachGeometry->getDTI(), &ZrGeomOBB::DTI);
    EXPECT_EQ(static_cast<ZrGeomOBB*>(dst->mpAttachGeometry)->mOBB.coord,
              static_cast<ZrGeomOBB*>(src->mpAttachGeometry)->mOBB.coord);
    EXPECT_EQ(dst->mAttachMode, cGeometryJoint::ATTACH_JOINT);
    EXPECT_EQ(dst->mJointNo[0], 2);
    EXPECT_EQ(dst->mJointNo[1], 3);
    EXPECT_FALSE(dst->mbScale);
    EXPECT_EQ(dst->mpModel, &rig.mUnit);
    EXPECT_EQ(dst->Free0, 0u); // the free words only through copyAttach
    ASSERT_NE(dst->mpFreeObject, nullptr);
    EXPECT_NE(dst->mpFreeObject, src->mpFreeObject); // a clone of its own
    EXPECT_EQ(dst->mpFreeObject->getDTI(), &cTrackedUserObject::DTI);

    // Copied again: the free object of the same class is kept and copied into.
    ZrObject* kept = dst->mpFreeObject;
    dst->copyAttach(src.get(), true, true);
    EXPECT_EQ(dst->mpFreeObject, kept);
    EXPECT_EQ(dst->Free0, 7u);
    EXPECT_EQ(dst->Free3, 9u);

    // From an entry without a shape or free object: both go.
    cGeometryJoint empty;
    cTrackedUserObject::sDeleted = 0;
    dst->copy(&empty);
    EXPECT_EQ(dst->mpGeometry, nullptr);
    EXPECT_EQ(dst->mpAttachGeometry, nullptr);
    EXPECT_EQ(dst->mpFreeObject, nullptr);
    EXPECT_EQ(cTrackedUserObject::sDeleted, 1);

    // A plain entry is not a geometry joint: nothing changes.
    cGeometry plain;
    plain.setGeometryType(ZrGeometry::KIND_SPHERE);
    src->copy(&plain);
    EXPECT_EQ(src->getGeometryType(), uint32_t(ZrGeometry::KIND_OBB));
}

TEST(cGeometryJointTest, FreeObjectClass) {
    cGeometryJoint e;
    e.setFreeObjectClass(nullptr); // both absent
    EXPECT_EQ(e.mpFreeObject, nullptr);
    e.setFreeObjectClass(&cTrackedUserObject::DTI);
    ASSERT_NE(e.mpFreeObject, nullptr);
    ZrObject* first = e.mpFreeObject;
    e.setFreeObjectClass(&cTrackedUserObject::DTI); // the same class: kept
    EXPECT_EQ(e.mpFreeObject, first);
    cTrackedUserObject::sDeleted = 0;
    e.setFreeObjectClass(nullptr);
    EXPECT_EQ(e.mpFreeObject, nullptr);
    EXPECT_EQ(cTrackedUserObject::sDeleted, 1);
}

TEST(cGeometryJointTest, DeletingTheEntryDeletesItsWorldCopyAndFreeObject) {
    cTrackedUserObject::sDeleted = 0;
    cTrackedShape::sDeleted = 0;
    auto* e = static_cast<cGeometryJoint*>(cGeometryJoint::DTI.newInstance());
    ASSERT_NE(e, nullptr);
    e->mpFreeObject = new cTrackedUserObject;
    e->mpAttachGeometry = new cTrackedShape;
    delete e;
    EXPECT_EQ(cTrackedUserObject::sDeleted, 1);
    EXPECT_EQ(cTrackedShape::sDeleted, 1);
}

TEST(cGeometryJointTest, RecordRoundTripsAsAnEntryRecord) {
    cJointModelRig rig(4);
    auto e = makeEntry(ZrGeometry::KIND_CAPSULE, &rig.mUnit, cGeometryJoint::ATTACH_JOINT, 1, 2);
    static_cast<ZrGeomCapsule*>(e->mpGeometry)->mCapsule =
        ZrCapsule(ZrVector3(1, 2, 3), ZrVector3(4, 5, 6), 0.5f);
    e->update();
    bool ok = false;
    const std::vector<uint8_t> bytes = storeObject(*e, &ok);
    ASSERT_TRUE(ok);

    // A plain entry's record (the joint members are not stored); the box is the world one.
    cGeometry plain;
    plain.copy(e.get());
    const std::vector<uint8_t> plainBytes = storeObject(plain);
    ASSERT_EQ(plainBytes.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end() - 32, plainBytes.begin()));

    cGeometryJoint back;
    ASSERT_TRUE(loadObject(back, bytes));
    ASSERT_NE(back.mpGeometry, nullptr);
    const ZrCapsule& c = static_cast<ZrGeomCapsule*>(back.mpGeometry)->mCapsule;
    expectVec3(c.p0, {1, 2, 3});
    expectVec3(c.p1, {4, 5, 6});
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    ASSERT_NE(back.mpAttachGeometry, nullptr); // made with the shape
    EXPECT_EQ(back.mpAttachGeometry->getDTI(), &ZrGeomCapsule::DTI);
    EXPECT_EQ(back.mAttachMode, cGeometryJoint::ATTACH_MODEL);
    EXPECT_EQ(back.mJointNo[0], -1);
    expectBox(back.mGeometryAABB, e->mGeometryAABB.minpos, e->mGeometryAABB.maxpos);

    // Cut anywhere, the record is refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        cGeometryJoint shortOne;
        EXPECT_FALSE(loadObject(shortOne, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)))
            << cut;
    }
    // A class id that names no geometry class.
    std::vector<uint8_t> bad = bytes;
    bad[1] ^= 0x5A;
    cGeometryJoint refused;
    EXPECT_FALSE(loadObject(refused, bad));
    EXPECT_EQ(refused.mpAttachGeometry, nullptr);
}

TEST(cGeometryJointTest, PropertyListOrder) {
    cGeometryJoint e;
    e.setGeometryType(ZrGeometry::KIND_SPHERE);
    e.mpFreeObject = new cMotionSequenceSupport; // a free object with entries of its own
    ZrPropertyList list;
    e.createProperty(&list);
    using P = ZrProperty;
    constexpr uint16_t A = P::ATTR_ACCESSOR, N = P::ATTR_NOSTORE, H = P::ATTR_HEADER;
    const ZrPropertyRow head[] = {
        {"ID ", P::TYPE_U32, P::ATTR_READONLY},
        {"Type", P::TYPE_U32, A | N},
        {"mAttachMode", P::TYPE_U8, A | N},
        {"Joint", P::TYPE_GROUP, N | H},
        {"mJointNo", P::TYPE_U32, P::ATTR_ARRAY},
        {"", P::TYPE_GROUPEND, N},
        {"WorldGeometry", P::TYPE_PAGEBEGIN, N | H},
        {"WorldGeometry[Sphere]", P::TYPE_SPHERE, A | N},
        {"WorldCenter", P::TYPE_VECTOR3, A | N | P::ATTR_NOBINARY},
        {"", P::TYPE_PAGEEND, N},
        {"FreeInfo", P::TYPE_PAGEBEGIN, N | H},
        {"FreeFlag", P::TYPE_GROUP, N | H},
        {"Free0", P::TYPE_U32, 0},
        {"Free1", P::TYPE_U32, 0},
        {"Free2", P::TYPE_U32, 0},
        {"Free3", P::TYPE_U32, 0},
        {"", P::TYPE_GROUPEND, N},
        {"mpFreeObject", P::TYPE_CLASSREF, 0},
        {"", P::TYPE_PAGEEND, N},
        {"SystemInfo", P::TYPE_PAGEBEGIN, N},
        {"Type", P::TYPE_U32, A | N},
        {"Active", P::TYPE_BOOL, 0},
        {"LocalAllocate", P::TYPE_BOOL, P::ATTR_READONLY},
        {"GeometryAABB", P::TYPE_AABB, P::ATTR_NOBINARY},
        {"Geometry", P::TYPE_CLASSREF, A | N},
        {"mAttachModeIO", P::TYPE_U8, A},
        {"mpAttachGeometry", P::TYPE_CLASSREF, N},
        {"mBeforeAttachPos0", P::TYPE_VECTOR3, P::ATTR_NOBINARY},
        {"ListUI(nCollision::cGeometryJoint)", P::TYPE_PAGEBEGIN, N},
        {"Attach", P::TYPE_U8, A | N},
        {"Joint0", P::TYPE_U32, N},
        {"Joint1", P::TYPE_U32, N},
    };
    expectPropertyRun(list, 0, head);
    // The free object's entries follow, shown but never stored, then the two page ends.
    ZrPropertyList own;
    e.mpFreeObject->createProperty(&own);
    ASSERT_EQ(list.getCount(), std::size(head) + own.getCount() + 2);
    for (uint32_t i = 0; i < own.getCount(); ++i) {
        const ZrProperty* shown = list.getAt(uint32_t(std::size(head)) + i);
        EXPECT_STREQ(shown->mName, own.getAt(i)->mName);
        EXPECT_EQ(shown->mAttr, own.getAt(i)->mAttr | P::ATTR_NOSTORE | P::ATTR_NOBINARY)
            << shown->mName;
    }
    EXPECT_EQ(list.getAt(list.getCount() - 1)->mType, P::TYPE_PAGEEND);

    // A borrowed shape greys "Type" out.
    ZrGeomSphere borrowed;
    e.setGeometry(&borrowed, false);
    ZrPropertyList again;
    e.createProperty(&again);
    EXPECT_EQ(again.getAt(1)->mAttr, A | N | P::ATTR_READONLY);
    e.releaseGeometry();
}

TEST(cGeometryJointTest, AWorldShapeTheLocalFrameCannotHoldLeavesTheLocalShape) {
    cJointModelRig rig(4);
    rig.placeJoint(1, turnZThenMove(0, 1, 2, 3));
    // A near-zero scale component would make the local half size infinite.
    rig.mUnit.mScale = ZrVector3(1e-38f, 1, 1);
    auto box = makeEntry(ZrGeometry::KIND_OBB, &rig.mUnit, cGeometryJoint::ATTACH_JOINT, 1);
    const ZrOBB before = static_cast<ZrGeomOBB*>(box->mpGeometry)->mOBB;
    ZrOBB world = box->getWorldOBB();
    world.extent = ZrVector3(5, 5, 5);
    box->setWorldOBB(world);
    const ZrOBB& after = static_cast<ZrGeomOBB*>(box->mpGeometry)->mOBB;
    EXPECT_EQ(after.coord, before.coord);
    expectVec3(after.extent, before.extent);

    // A value that is not a number, as an editor might set it, with or without a model.
    auto sphere = makeEntry(ZrGeometry::KIND_SPHERE, &rig.mUnit, cGeometryJoint::ATTACH_JOINT_POS, 1);
    sphereOf(*sphere).mSphere = ZrSphere(ZrVector3(1, 1, 1), 2);
    for (uModel* model : {&rig.mUnit, static_cast<uModel*>(nullptr)}) {
        sphere->mpModel = model;
        sphere->setWorldSphere(ZrSphere(ZrVector3(std::nanf(""), 0, 0), 1));
        expectVec3(sphereOf(*sphere).mSphere.pos(), {1, 1, 1});
        EXPECT_FLOAT_EQ(sphereOf(*sphere).mSphere.r, 2.0f);
    }
    // Still a record that reads back.
    cGeometryJoint back;
    EXPECT_TRUE(loadObject(back, storeObject(*box)));
}
