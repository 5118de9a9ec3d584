// The scene query objects, the candidate frame preparation and the candidate tests
// of the swept-shape queries, alone and through the sweeps in the demo box room.

#include "engine/app/sMain.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "tests/engine/collision/cDemoRoomFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float kNone = 3.4028235e38f;

void nearVec(const ZrVector3& a, const ZrVector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void nearBox(const ZrAABB& a, const ZrAABB& b, float tolerance = 1e-4f) {
    nearVec(a.minpos, b.minpos, tolerance);
    nearVec(a.maxpos, b.maxpos, tolerance);
}

/// A rotation of 90 degrees about y with a translation, as a world-to-local matrix.
ZrMatrix44 qoTurnAndShift() {
    ZrMatrix44 m;
    m.setRow(0, ZrVector4(0, 0, -1, 0));
    m.setRow(1, ZrVector4(0, 1, 0, 0));
    m.setRow(2, ZrVector4(1, 0, 0, 0));
    m.setRow(3, ZrVector4(5, -2, 7, 1));
    return m;
}

/// One triangle as a walk hands it to a test (world space).
sCollision::Candidate qoTriangle(const ZrVector3& a, const ZrVector3& b, const ZrVector3& c, uint32_t attribute = 1) {
    sCollision::Candidate t;
    t.mV[0][0] = a;
    t.mV[0][1] = b;
    t.mV[0][2] = c;
    t.mNormal[0] = (b - a).cross(c - a).normalized();
    t.mAttribute[0] = attribute;
    return t;
}

/// A large floor (normal +y) at height y, and a wall (normal +x) at x.
sCollision::Candidate qoFloorAt(float y) {
    return qoTriangle(ZrVector3(-1000, y, -1000), ZrVector3(0, y, 1000), ZrVector3(1000, y, -1000));
}
sCollision::Candidate qoWallAt(float x) {
    return qoTriangle(ZrVector3(x, -1000, -1000), ZrVector3(x, 1000, 0), ZrVector3(x, -1000, 1000));
}

/// A query of one shape kind driven against hand-made candidates.
struct QoBench {
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;
    sCollision::QueryContext ctx;
    ZrGeomSphere sphere, sphereLocal;
    ZrGeomCapsule capsule, capsuleLocal;
    ZrGeomAABB box;
    ZrGeomOBB boxLocal;

    void begin(sCollision::ScrCollisionInfoCastConvex& q) {
        ctx.begin(sys.get(), &param, 0);
        ctx.mpInfo = &q;
        q.mpParam = &param;
        q.resetStep();
        q.mEndPos = q.mPos + q.mMove;
        q.mpPos = &q.mPos;
        q.mpMove = &q.mMove;
        q.mpCurGeom = q.mpShape;
    }
};

}  // namespace

// ---- the query objects ------------------------------------------------------------------

TEST(ScrCollisionInfoFamily, TypeRecordsMakeEveryClassUnderItsParent) {
    struct Row {
        ZrDTI* dti;
        ZrDTI* parent;
    };
    const Row rows[] = {
        {&sCollision::ScrCollisionInfoBase::DTI, &ZrObject::DTI},
        {&sCollision::ScrCollisionInfo::DTI, &sCollision::ScrCollisionInfoBase::DTI},
        {&sCollision::ScrCollisionInfoFind::DTI, &sCollision::ScrCollisionInfo::DTI},
        {&sCollision::ScrCollisionInfoCastConvex::DTI, &sCollision::ScrCollisionInfoFind::DTI},
        {&sCollision::ScrCollisionInfoAdjustPosition::DTI, &sCollision::ScrCollisionInfoCastConvex::DTI},
        {&sCollision::ScrCollisionInfoGetAreaPoly::DTI, &sCollision::ScrCollisionInfo::DTI},
        {&sCollision::ScrCollisionInfoOriginal::DTI, &sCollision::ScrCollisionInfo::DTI},
        {&sCollision::ScrCollisionInfoPreTraverse::DTI, &sCollision::ScrCollisionInfo::DTI},
        {&sCollision::ScrCollisionInfoFind4::DTI, &sCollision::ScrCollisionInfoBase::DTI},
    };
    for (const Row& r : rows) {
        ZrObject* o = r.dti->newInstance();
        ASSERT_NE(o, nullptr) << r.dti->getName();
        EXPECT_EQ(o->getDTI(), r.dti);
        EXPECT_TRUE(o->isKindOf(r.parent)) << r.dti->getName();
        EXPECT_TRUE(o->isAlive());
        delete o;
    }
    // Made by its record, the cast query's contact has no distance and a second float 0.
    auto* cast = static_cast<sCollision::ScrCollisionInfoCastConvex*>(
        sCollision::ScrCollisionInfoCastConvex::DTI.newInstance());
    EXPECT_EQ(cast->mContact.dist, kNone);
    EXPECT_EQ(cast->mContact.travel, 0);
    EXPECT_EQ(cast->mbOption, 1);
    delete cast;
}

TEST(ScrCollisionInfoFamily, ConstructorsAndResetStepSetTheEmptyBest) {
    ZrGeomSphere s;
    sCollision::TriangleInfo out;
    sCollision::ScrCollisionInfoCastConvex q(ZrVector3(1, 2, 3), ZrVector3(0, -4, 0), &s, &s, &out, 0.01f);
    nearVec(q.mPos, ZrVector3(1, 2, 3));
    nearVec(q.mLocalPos, ZrVector3(1, 2, 3));
    nearVec(q.mLocalMove, ZrVector3(0, -4, 0));
    EXPECT_EQ(q.mPos.w, 0);
    EXPECT_EQ(q.mHitTime, kNone);
    EXPECT_EQ(q.mHitDepth, kNone);
    EXPECT_EQ(q.mpResult, &out);
    EXPECT_EQ(q.mContact.dist, kNone);
    EXPECT_EQ(q.mContact.travel, kNone);
    EXPECT_FALSE(q.mContact.hit);
    EXPECT_EQ(q.mbOption, 1);
    EXPECT_EQ(q.mbFound, 0);
    EXPECT_FLOAT_EQ(q.mSkin, 0.01f);

    q.mbFound = 1;
    q.mbHit = 1;
    q.mHitTime = 0.5f;
    q.mHitDepth = -1;
    q.mContact.hit = true;
    q.mbEdgeHit = q.mbBehind = 1;
    q.resetStep();
    EXPECT_EQ(q.mbFound, 1);  // kept over the passes
    EXPECT_EQ(q.mbHit, 0);
    EXPECT_EQ(q.mHitTime, kNone);
    EXPECT_EQ(q.mHitDepth, kNone);
    EXPECT_FALSE(q.mContact.hit);
    EXPECT_EQ(q.mbEdgeHit, 0);
    EXPECT_EQ(q.mbBehind, 0);

    q.setMotion(ZrVector3(9, 9, 9), ZrVector3(1, 0, 0));
    nearVec(q.mLocalPos, ZrVector3(9, 9, 9));
    nearVec(q.mLocalMove, ZrVector3(1, 0, 0));
}

TEST(ScrCollisionInfoFamily, HitNormalOfAnUntransformedHitIsKeptBitForBit) {
    ZrGeomSphere s;
    sCollision::ScrCollisionInfoFind q(ZrVector3(), ZrVector3(), &s, &s, nullptr);
    q.mHitNormal = ZrVector3(0.1f, 0.7f, -0.3f);
    ZrVector3 out;
    q.getHitNormalWorld(&out, q.mHit);
    EXPECT_EQ(out.x, 0.1f);
    EXPECT_EQ(out.y, 0.7f);
    EXPECT_EQ(out.z, -0.3f);
    // Kept in a transformed part's frame: rotated back into the world and normalised.
    const ZrMatrix44 m = qoTurnAndShift();
    sCollision::SbcInfo info;
    info.mbHasMatrix = 1;
    info.mpMatrix[0] = &m;
    q.mbHitLocal = 1;
    q.mHitNormal = ZrVector3(2, 0, 0);
    q.getHitNormalWorld(&out, info);
    nearVec(out, ZrVector3(0, 0, -1));
}

TEST(ScrCollisionInfoFamily, AreaCollectionStopsAtCapacityAndFiltersByFacing) {
    ZrGeomSphere s;
    ZrVector3 store[2][3];
    const ZrVector3 tri[3] = {ZrVector3(0, 0, 0), ZrVector3(1, 0, 0), ZrVector3(0, 0, 1)};
    sCollision::ScrCollisionInfoGetAreaPoly none(ZrVector3(), ZrVector3(), &s, &s, 0, false, ZrVector3(), 0);
    none.mpTriangles = store;
    EXPECT_FALSE(none.collect(tri, ZrVector3(0, 1, 0)));
    EXPECT_EQ(none.mCount, 0u);

    sCollision::ScrCollisionInfoGetAreaPoly facing(ZrVector3(), ZrVector3(), &s, &s, 2, true, ZrVector3(0, 1, 0),
                                                   0.5f);
    facing.mpTriangles = store;
    EXPECT_FALSE(facing.collect(tri, ZrVector3(0, 0.5f, 0)));  // equal to the limit: skipped
    EXPECT_TRUE(facing.collect(tri, ZrVector3(1, 0, 0)));
    EXPECT_TRUE(facing.collect(tri, ZrVector3(0, -1, 0)));
    EXPECT_FALSE(facing.collect(tri, ZrVector3(1, 0, 0)));  // full
    EXPECT_EQ(facing.mCount, 2u);
    nearVec(store[1][1], ZrVector3(1, 0, 0));
}

namespace {

struct QoCallbackOwner : ZrObject {
    int32_t onHit(const sCollision::SbcInfo& info, uint32_t arg, int32_t flag) {
        mArgs.push_back(arg);
        return info.mPartNo + flag;
    }
    void onNode(void*, uint32_t arg) { mArgs.push_back(arg + 100); }
    std::vector<uint32_t> mArgs;
};

}  // namespace

TEST(ScrCollisionInfoFamily, OriginalCallsTheOwnersCallbacksWithItsArgument) {
    QoCallbackOwner owner;
    using Info = sCollision::ScrCollisionInfoOriginal;
    Info q(&owner, static_cast<Info::HitCallback>(&QoCallbackOwner::onHit), nullptr, 7);
    sCollision::SbcInfo hit;
    hit.mPartNo = 3;
    EXPECT_EQ(q.callHitCallback(hit, 1), 4);
    q.callPreCallback(nullptr);  // no pre-callback: nothing
    q.mPreCallback = static_cast<Info::PreCallback>(&QoCallbackOwner::onNode);
    q.callPreCallback(nullptr);
    EXPECT_EQ(owner.mArgs, (std::vector<uint32_t>{7, 107}));
    Info ownerless;
    EXPECT_EQ(ownerless.callHitCallback(hit, 1), 0);
}

// ---- frame preparation ------------------------------------------------------------------

TEST(CandidatePreparation, IdentityFrameGivesTheWorldBoxesAndZeroMoveTheStartBox) {
    ZrGeomSphere sphere, sphereLocal;
    sphere.mSphere = ZrSphere(ZrVector3(0, 10, 0), 5);
    ZrGeomCapsule capsule, capsuleLocal;
    capsule.mCapsule = ZrCapsule(ZrVector3(0, 10, 0), ZrVector3(0, 40, 0), 5);
    ZrGeomAABB box;
    ZrGeomOBB boxLocal;
    box.mAABB = ZrAABB{ZrVector3(-1, 0, -2), ZrVector3(1, 4, 2)};
    const ZrMatrix44 identity;
    using Prepare = int32_t (*)(const ZrMatrix44*, const ZrMatrix44*, sCollision::ScrCollisionInfo&, ZrAABB*);
    struct Row {
        ZrGeometry* shape;
        ZrGeometry* local;
        Prepare world;
        Prepare inFrame;
        float extra;  ///< the capsule's frame box keeps 0.001 more
    };
    const Row rows[] = {
        {&sphere, &sphereLocal, &sCollision::prepareSphereWorld, &sCollision::prepareSphereLocal, 0},
        {&capsule, &capsuleLocal, &sCollision::prepareCapsuleWorld, &sCollision::prepareCapsuleLocal, 0.001f},
        {&capsule, &capsuleLocal, &sCollision::prepareCapsuleWorld, &sCollision::prepareCapsuleMoving, 0.001f},
        {&box, &boxLocal, &sCollision::prepareBoxWorld, &sCollision::prepareBoxLocal, 0},
    };
    for (const ZrVector3& move : {ZrVector3(3, -20, 1), ZrVector3()}) {
        for (const Row& r : rows) {
            sCollision::ScrCollisionInfo q(ZrVector3(100, 0, 50), move, r.shape, r.local);
            q.mEndPos = q.mPos + q.mMove;
            ZrAABB world, local;
            EXPECT_EQ(r.world(&identity, &identity, q, &world), 0);
            EXPECT_EQ(q.mpPos, &q.mPos);
            EXPECT_EQ(q.mpCurGeom, r.shape);
            EXPECT_EQ(r.inFrame(&identity, &identity, q, &local), 0);
            EXPECT_EQ(q.mpPos, &q.mLocalPos);
            EXPECT_EQ(q.mpMove, &q.mLocalMove);
            EXPECT_EQ(q.mpCurGeom, r.local);
            const ZrVector3 e(r.extra, r.extra, r.extra);
            nearBox(local, ZrAABB{world.minpos - e, world.maxpos + e});
            if (move.lengthSq() == 0) {
                ZrAABB shapeBox;
                r.shape->getAABB(&shapeBox);
                nearBox(world, ZrAABB{shapeBox.minpos + q.mPos, shapeBox.maxpos + q.mPos}, 1e-3f);
            }
        }
    }
}

TEST(CandidatePreparation, ShapesAreCarriedIntoTheCandidatesFrame) {
    const ZrMatrix44 m = qoTurnAndShift();
    const ZrVector3 start(10, 1, 2), move(4, 0, 0);
    ZrGeomSphere sphere, sphereLocal;
    sphere.mSphere = ZrSphere(ZrVector3(1, 0, 0), 2);
    sCollision::ScrCollisionInfo s(start, move, &sphere, &sphereLocal);
    ZrAABB box;
    sCollision::prepareSphereLocal(&m, nullptr, s, &box);
    nearVec(s.mLocalPos, m.transformPoint(start));
    nearVec(s.mLocalMove, ZrVector3(0, 0, -4));
    nearVec(sphereLocal.mSphere.pos(), ZrVector3(0, 0, -1));  // a vector: not translated
    EXPECT_FLOAT_EQ(sphereLocal.mSphere.r, 2);
    const ZrVector3 c = s.mLocalPos + sphereLocal.mSphere.pos();
    nearBox(box, ZrAABB{c - ZrVector3(2, 2, 6), c + ZrVector3(2, 2, 2)});

    // The moving form: start and shape by the second matrix, the end by the first.
    ZrMatrix44 before = m;
    before.setRow(3, ZrVector4(0, 0, 0, 1));
    ZrGeomCapsule capsule, capsuleLocal;
    capsule.mCapsule = ZrCapsule(ZrVector3(0, 0, 0), ZrVector3(0, 3, 0), 1);
    sCollision::ScrCollisionInfo c2(start, move, &capsule, &capsuleLocal);
    c2.mEndPos = start + move;
    sCollision::prepareCapsuleMoving(&m, &before, c2, nullptr);
    nearVec(c2.mLocalPos, before.transformPoint(start));
    nearVec(c2.mLocalMove, m.transformPoint(start + move) - before.transformPoint(start));
    nearVec(capsuleLocal.mCapsule.p1, ZrVector3(0, 3, 0));

    // The box becomes an oriented box with the matrix's rows as axes.
    ZrGeomAABB aabb;
    ZrGeomOBB obb;
    aabb.mAABB = ZrAABB{ZrVector3(0, 0, 0), ZrVector3(2, 4, 6)};
    sCollision::ScrCollisionInfo b(start, ZrVector3(), &aabb, &obb);
    sCollision::prepareBoxLocal(&m, nullptr, b, &box);
    nearVec(obb.mOBB.extent, ZrVector3(1, 2, 3));
    nearVec(obb.mOBB.coord.axis(0), ZrVector3(0, 0, -1));
    nearVec(obb.mOBB.coord.translation(), ZrVector3(1, 2, 3));
    // Corners of the box about centre (1, 2, 3) with axes (0,0,-1), (0,1,0), (1,0,0).
    nearBox(box, ZrAABB{b.mLocalPos + ZrVector3(-2, 0, 2), b.mLocalPos + ZrVector3(4, 4, 4)});
}

TEST(CandidatePreparation, SphereQueryBoundsWidenByTheMargin) {
    ZrGeomSphere s;
    sCollision::ScrCollisionInfo q(ZrVector3(), ZrVector3(), &s, &s);
    sCollision::setSphereQueryBounds(ZrSphere(ZrVector3(1, 2, 3), 4), q);
    nearVec(q.mBoundMin, ZrVector3(-3.01f, -2.01f, -1.01f));
    nearVec(q.mBoundMax, ZrVector3(5.01f, 6.01f, 7.01f));
    nearVec(q.mBoundExtent, ZrVector3(4, 4, 4));
}

// ---- candidate tests ----------------------------------------------------------------------

TEST(CandidateTests, SphereRestingExactlyOnATriangleIsAnOverlapOfTheMargin) {
    QoBench t;
    t.sphere.mSphere = ZrSphere(ZrVector3(), 1);
    sCollision::ScrCollisionInfoCastConvex q(ZrVector3(0, 1, 0), ZrVector3(0, -1, 0), &t.sphere, &t.sphere, nullptr,
                                             0.01f);
    t.begin(q);
    sCollision::Candidate f = qoFloorAt(0);
    EXPECT_EQ(sCollision::testSphereTriangle(t.ctx, f), 1);
    EXPECT_FLOAT_EQ(q.mHitDepth, -0.001f);
    EXPECT_EQ(q.mHitTime, 0);
    EXPECT_FLOAT_EQ(q.mContact.travel, 0);
    EXPECT_TRUE(q.mContact.hit);
    EXPECT_EQ(q.mbFound, 1);
    nearVec(q.mHitNormal, ZrVector3(0, 1, 0));
}

TEST(CandidateTests, AnOverlapInFrontReplacesOneBehindEvenWhenShallower) {
    QoBench t;
    t.sphere.mSphere = ZrSphere(ZrVector3(), 1);
    // Centre at y 0: 0.5 behind a floor at 0.5 (deep), 0.8 in front of a floor at -0.8.
    sCollision::ScrCollisionInfoCastConvex q(ZrVector3(), ZrVector3(), &t.sphere, &t.sphere, nullptr, 0.01f);
    t.begin(q);
    sCollision::Candidate behind = qoFloorAt(0.5f), front = qoFloorAt(-0.8f);
    ASSERT_EQ(sCollision::testSphereTriangle(t.ctx, behind), 1);
    EXPECT_EQ(q.mbBehind, 1);
    const float deep = q.mHitDepth;
    EXPECT_EQ(sCollision::testSphereTriangle(t.ctx, front), 1);
    EXPECT_EQ(q.mbBehind, 0);
    EXPECT_GT(q.mHitDepth, deep);
    EXPECT_NEAR(q.mHitDepth, -0.2f - 0.001f, 1e-4f);
    // Now in front, a shallower overlap no longer replaces it.
    sCollision::Candidate shallow = qoFloorAt(-0.9f);
    EXPECT_EQ(sCollision::testSphereTriangle(t.ctx, shallow), 0);
}

TEST(CandidateTests, CapsuleTouchingAtTheStartIsTakenAtDistanceZero) {
    QoBench t;
    t.capsule.mCapsule = ZrCapsule(ZrVector3(0, 1, 0), ZrVector3(0, 3, 0), 1);
    sCollision::ScrCollisionInfoCastConvex q(ZrVector3(), ZrVector3(0, -2, 0), &t.capsule, &t.capsule, nullptr,
                                             0.01f);
    t.begin(q);
    sCollision::Candidate f = qoFloorAt(0);
    ASSERT_EQ(sCollision::testCapsuleTriangle(t.ctx, f), 1);
    EXPECT_EQ(q.mContact.dist, 0);
    EXPECT_EQ(q.mHitTime, 0);
    EXPECT_EQ(q.mHitDepth, kNone);  // a touch, not an overlap
    // A capsule overlapping by 0.25 keeps the depth less the margin.
    sCollision::ScrCollisionInfoCastConvex deep(ZrVector3(0, -0.25f, 0), ZrVector3(), &t.capsule, &t.capsule,
                                                nullptr, 0.01f);
    t.begin(deep);
    ASSERT_EQ(sCollision::testCapsuleTriangle(t.ctx, f), 1);
    EXPECT_NEAR(deep.mHitDepth, -0.251f, 1e-4f);
}

TEST(CandidateTests, ABoxMovingAwayFromAFaceNeverHitsIt) {
    QoBench t;
    t.box.mAABB = ZrAABB{ZrVector3(-1, -1, -1), ZrVector3(1, 1, 1)};
    sCollision::Candidate f = qoFloorAt(0);
    sCollision::ScrCollisionInfoCastConvex away(ZrVector3(0, 0.5f, 0), ZrVector3(0, 3, 0), &t.box, &t.box, nullptr,
                                                0.01f);
    t.begin(away);
    EXPECT_EQ(sCollision::testBoxTriangle(t.ctx, f), 0);  // overlapping, but leaving
    EXPECT_FALSE(away.mContact.hit);
    sCollision::ScrCollisionInfoCastConvex down(ZrVector3(0, 5, 0), ZrVector3(0, -8, 0), &t.box, &t.box, nullptr,
                                                0.01f);
    t.begin(down);
    ASSERT_EQ(sCollision::testBoxTriangle(t.ctx, f), 1);
    // The bottom face at y 4 travels about 4, less the cast's margins on both shapes.
    EXPECT_NEAR(down.mHitTime * 8, 4 - 2 * 0.04f, 0.05f);
}

TEST(CandidateTests, OfTwoSweepHitsWithinAThousandthTheFloorWinsInEitherOrder) {
    QoBench t;
    t.sphere.mSphere = ZrSphere(ZrVector3(), 1);
    // Moving down and left: the floor at y -9 and a wall at x -9.0005 are met 0.0005 apart.
    const ZrVector3 move(-10, -10, 0);
    for (const bool floorFirst : {true, false}) {
        for (const float wallX : {-9.0005f, -8.9995f}) {
            sCollision::ScrCollisionInfoCastConvex q(ZrVector3(1, 1, 0), move, &t.sphere, &t.sphere, nullptr,
                                                     0.01f);
            t.begin(q);
            sCollision::Candidate f = qoFloorAt(-9), w = qoWallAt(wallX - 1);
            if (floorFirst) {
                sCollision::testSphereTriangle(t.ctx, f);
                sCollision::testSphereTriangle(t.ctx, w);
            } else {
                sCollision::testSphereTriangle(t.ctx, w);
                sCollision::testSphereTriangle(t.ctx, f);
            }
            EXPECT_NEAR(q.mHitNormal.y, 1, 1e-5f) << floorFirst << " " << wallX;
        }
    }
    // Clearly earlier, the wall wins.
    sCollision::ScrCollisionInfoCastConvex q(ZrVector3(1, 1, 0), move, &t.sphere, &t.sphere, nullptr, 0.01f);
    t.begin(q);
    sCollision::Candidate f = qoFloorAt(-9), w = qoWallAt(-8);
    sCollision::testSphereTriangle(t.ctx, f);
    EXPECT_EQ(sCollision::testSphereTriangle(t.ctx, w), 1);
    EXPECT_NEAR(q.mHitNormal.x, 1, 1e-5f);
}

TEST(CandidateTests, ACellWithoutTrianglesIsNeverHit) {
    QoBench t;
    t.sphere.mSphere = ZrSphere(ZrVector3(), 1);
    sCollision::ScrCollisionInfoCastConvex q(ZrVector3(0, 2, 0), ZrVector3(0, -4, 0), &t.sphere, &t.sphere, nullptr,
                                             0.01f);
    t.begin(q);
    sCollision::Candidate cell = qoFloorAt(0);
    cell.mHeightField = 0;
    cell.mTriangleNum = 0;
    EXPECT_EQ(sCollision::testSphereHeightField(t.ctx, cell), 0);
    cell.mTriangleNum = 1;
    EXPECT_EQ(sCollision::testSphereHeightField(t.ctx, cell), 1);
    EXPECT_NEAR(q.mHitTime, 0.25f, 1e-4f);
    // Cells keep a hit at the same time (the later candidate wins the tie).
    EXPECT_EQ(sCollision::testSphereHeightField(t.ctx, cell), 1);
    // A capsule query is not the sphere cell test's.
    sCollision::ScrCollisionInfoCastConvex c(ZrVector3(0, 2, 0), ZrVector3(0, -4, 0), &t.capsule, &t.capsule,
                                             nullptr, 0.01f);
    t.begin(c);
    EXPECT_EQ(sCollision::testSphereHeightField(t.ctx, cell), 0);
}

// ---- sweeps through the room ----------------------------------------------------------------

using RoomQueries = cDemoRoomFixture;

TEST_F(RoomQueries, CachedSweepsWalkTheirListOrTheSceneOnFallback) {
    const ZrSphere ball(ZrVector3(), 30);
    const ZrCapsule body(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
    const ZrVector3 start(10, 100, 20);
    sCollision::CandidateList fallback;
    fallback.mbFallback = 1;
    sCollision::CandidateList empty;

    ZrVector3 plain(10, -100, 20), cached = plain, none = plain;
    const int32_t code = sys->sweepSphere(plain, start, ball, nullptr, param);
    EXPECT_EQ(sys->sweepSphereCached(cached, start, ball, fallback, nullptr, param), code);
    nearVec(cached, plain);
    EXPECT_EQ(sys->sweepSphereCached(none, start, ball, empty, nullptr, param), 0);
    nearVec(none, ZrVector3(10, -100, 20));

    ZrVector3 a(10, -100, 20), b = a, c = a;
    const int32_t capsuleCode = sys->sweepCapsule(a, start, body, nullptr, param);
    EXPECT_EQ(capsuleCode, static_cast<int32_t>(sCollision::CLASS_FLOOR));
    EXPECT_EQ(sys->sweepCapsuleCached(b, start, body, fallback, nullptr, param), capsuleCode);
    nearVec(b, a);
    // Still candidates: the moving form lands where the plain one does.
    EXPECT_EQ(sys->sweepCapsuleMovingNoResult(c, start, body, param), capsuleCode);
    nearVec(c, a);
    nearVec(a, ZrVector3(10, 0.1f, 20), 1e-3f);
}

TEST_F(RoomQueries, SweepResultRecordCarriesThePlaneThroughTheHitPoint) {
    const ZrSphere ball(ZrVector3(), 30);
    ZrVector3 end(-3000, 500, 0);
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->sweepSphere(end, ZrVector3(0, 500, 0), ball, &hit, param),
              static_cast<int32_t>(sCollision::CLASS_WALL));
    nearVec(hit.mDir, ZrVector3(1, 0, 0));
    EXPECT_NEAR(hit.mPlane.x, 1, 1e-5f);
    EXPECT_NEAR(hit.mPlane.x * hit.mHitPos.x + hit.mPlane.w, 0, 1e-2f);
    nearVec(end, ZrVector3(-2000 + 30 + 0.1f, 500, 0), 1e-2f);
}

// ---- dynamic-part contact, ground gathering on parts, landing, back sides ---------------------

namespace {

/// A 100-wide box part with its top at y 0.
ZrGeomAABB qoPartBox() {
    ZrGeomAABB part;
    part.mAABB = ZrAABB{ZrVector3(-50, -100, -50), ZrVector3(50, 0, 50)};
    return part;
}

}  // namespace

TEST(CandidateTests, ConvexPartSweepsAndAStaticContactBeatsAnEarlierSweepHit) {
    QoBench t;
    t.sphere.mSphere = ZrSphere(ZrVector3(), 5);
    const ZrGeomAABB part = qoPartBox();
    sCollision::SbcInfo record;
    record.mPartNo = 3;
    sCollision::ScrCollisionInfoCastConvex q(ZrVector3(0, 20, 0), ZrVector3(0, -30, 0), &t.sphere, &t.sphere,
                                             nullptr, 0.01f);
    t.begin(q);
    ASSERT_EQ(sCollision::testConvexPart(t.ctx, record, part, q), 1);
    EXPECT_NEAR(q.mHitTime * 30, 15, 0.2f);  // the sphere's bottom meets the top after about 15
    EXPECT_EQ(q.mbContactHit, 1);
    EXPECT_EQ(q.mHit.mPartNo, 3);
    EXPECT_GT(q.mHitNormal.y, 0.99f);  // facing the query
    EXPECT_NEAR(q.mHitPlane.x * q.mHitPoint.x + q.mHitPlane.y * q.mHitPoint.y + q.mHitPlane.z * q.mHitPoint.z +
                    q.mHitPlane.w,
                0, 1e-3f);

    // Overlapping and still: a static contact at time 0 beats a sweep hit kept at 0.3.
    sCollision::ScrCollisionInfoCastConvex still(ZrVector3(0, 3, 0), ZrVector3(), &t.sphere, &t.sphere, nullptr,
                                                 0.01f);
    t.begin(still);
    still.mHitTime = 0.3f;
    ASSERT_EQ(sCollision::testConvexPart(t.ctx, record, part, still), 1);
    EXPECT_EQ(still.mHitTime, 0);
    // Apart and still: nothing.
    sCollision::ScrCollisionInfoCastConvex apart(ZrVector3(0, 30, 0), ZrVector3(), &t.sphere, &t.sphere, nullptr,
                                                 0.01f);
    t.begin(apart);
    EXPECT_EQ(sCollision::testConvexPart(t.ctx, record, part, apart), 0);
}

TEST(GroundContact, ProbesFindThePartsTopAsAFloor) {
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;
    ZrGeomCapsule body;
    const ZrGeomAABB part = qoPartBox();
    {
        sCollision::ScrCollisionInfoAdjustPosition q(ZrVector3(), ZrVector3(0, -10, 0), &body, &body, nullptr, 0.1f,
                                                     0, 1);
        q.mpParam = &param;
        q.mProbeMode = 1;
        q.mProbeSegment.p0 = ZrVector3(0, 30, 0);
        q.mProbeSegment.p1 = ZrVector3(0, -30, 0);
        EXPECT_EQ(q.gatherGroundContact(*sys, part), static_cast<uint32_t>(sCollision::CLASS_FLOOR));
        EXPECT_NEAR(q.mGroundDist, 0.5f, 0.01f);
        EXPECT_NEAR(q.mGroundPlane.y, 1, 1e-3f);
        EXPECT_NEAR(q.mGroundPlane.w, 0, 0.1f);
        EXPECT_EQ(q.mGround2Kind, static_cast<uint32_t>(sCollision::CLASS_FLOOR));
        EXPECT_EQ(q.mbGroundNew, 1);
        // A farther contact does not replace a kept nearer one.
        q.mProbeSegment.p0 = ZrVector3(0, 50, 0);
        q.mProbeSegment.p1 = ZrVector3(0, -10, 0);
        EXPECT_EQ(q.gatherGroundContact(*sys, part), 0u);
    }
    {
        sCollision::ScrCollisionInfoAdjustPosition q(ZrVector3(), ZrVector3(), &body, &body, nullptr, 0.1f, 0, 1);
        q.mpParam = &param;
        q.mProbeMode = 2;
        q.mProbeSphere = ZrSphere(ZrVector3(0, 20, 0), 5);
        q.mProbeMove = ZrVector3(0, -30, 0);
        EXPECT_EQ(q.gatherGroundContact(*sys, part), static_cast<uint32_t>(sCollision::CLASS_FLOOR));
        EXPECT_NEAR(q.mGroundDist, 0.5f, 0.01f);  // 15 of the 30
        EXPECT_NEAR(q.mGround2Dist, 20.0f / 35.0f, 0.01f);  // the centre's path, 35 long
        // No probe: nothing.
        q.mProbeMode = 0;
        EXPECT_EQ(q.gatherGroundContact(*sys, part), 0u);
    }
}

TEST_F(RoomQueries, LandingFixSetsAFallingBodyOnTheFloorItsProbeFound) {
    const ZrCapsule body(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
    const ZrVector3 pos(1000, 40, 1000);
    param.mProbeMode = 1;
    param.mProbeSegment[0] = pos + ZrVector3(0, 30, 0);
    param.mProbeSegment[1] = pos + ZrVector3(0, -60, 0);
    ZrVector3 goal(1000, 25, 1000);  // stops 25 above the floor
    sys->castCapsule(goal, pos, body, param);
    EXPECT_NEAR(goal.y, 25, 1e-3f);
    param.mbLandingFix = 1;
    goal = ZrVector3(1000, 25, 1000);
    const int32_t r = sys->castCapsule(goal, pos, body, param);
    EXPECT_EQ((r >> 20) & 0xF, static_cast<int32_t>(sCollision::CLASS_FLOOR));
    EXPECT_NEAR(goal.y, 0.1f, 1e-3f);
    EXPECT_NEAR(goal.x, 1000, 1e-3f);
    // Rising bodies are left where the passes put them.
    goal = ZrVector3(1000, 60, 1000);
    sys->castCapsule(goal, pos, body, param);
    EXPECT_NEAR(goal.y, 60, 1e-3f);
}

TEST(CandidateTests, RejectingBackSidesIgnoresShapesCentredBehindTheFace) {
    QoBench t;
    t.sphere.mSphere = ZrSphere(ZrVector3(), 1);
    t.capsule.mCapsule = ZrCapsule(ZrVector3(0, -0.6f, 0), ZrVector3(0, -0.2f, 0), 0.5f);
    sCollision::Candidate f = qoFloorAt(0);
    for (const uint8_t reject : {0, 1}) {
        t.param.mbRejectBackSide = reject;
        sCollision::ScrCollisionInfoCastConvex s(ZrVector3(0, -0.3f, 0), ZrVector3(), &t.sphere, &t.sphere, nullptr,
                                                 0.01f);
        t.begin(s);
        EXPECT_EQ(sCollision::testSphereTriangle(t.ctx, f), reject ? 0 : 1);
        sCollision::ScrCollisionInfoCastConvex c(ZrVector3(), ZrVector3(), &t.capsule, &t.capsule, nullptr, 0.01f);
        t.begin(c);
        EXPECT_EQ(sCollision::testCapsuleTriangle(t.ctx, f), reject ? 0 : 1);
    }
}

// ---- node hits and threads ------------------------------------------------------------------

namespace {

/// A walk that hands one floor triangle of a collision node to the sweep's test, as the
/// node walk fills its record.
int32_t qoNodeFloorWalk(sCollision*, const ZrGeometry&, sCollision::QueryContext& ctx) {
    sCollision::Candidate f = qoFloorAt(0);
    const int32_t kept = ctx.current().mGeometryTest(ctx, f);
    if (kept) ctx.mpInfo->mHit.setNodeHit(nullptr, 0, 0, 0);
    return kept;
}

}  // namespace

TEST(CandidateTests, ASweepOntoANodeTriangleAddsTheNodeBit) {
    QoBench t;
    t.sphere.mSphere = ZrSphere(ZrVector3(), 1);
    t.ctx.begin(t.sys.get(), &t.param, 0);
    t.ctx.mCallback[0].mGeometryTest = &sCollision::testSphereTriangle;
    t.ctx.mCallback[0].mPrepareWorld = &sCollision::prepareSphereWorld;
    const ZrVector3 start(0, 5, 0);
    ZrVector3 end(0, -5, 0);
    sCollision::ScrCollisionInfoCastConvex q(start, end - start, &t.sphere, &t.sphere, nullptr, 0.01f);
    const int32_t code = t.sys->sweepConvex(end, start, nullptr, t.param, t.ctx, q, &qoNodeFloorWalk);
    EXPECT_EQ(code, static_cast<int32_t>(sCollision::CLASS_FLOOR | 0x20));
    nearVec(end, ZrVector3(0, 1.1f, 0), 1e-3f);
}

namespace {

struct QoSweepBatch {
    sCollision* mpSystem = nullptr;
    const sCollision::Param* mpParam = nullptr;
    std::vector<ZrVector3> mFrom, mTo;
    std::vector<int32_t> mCode;
    std::vector<ZrVector3> mEnd;
    void runOne(uint32_t i) {
        const ZrCapsule body(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
        sCollision::CandidateList all;
        all.mbFallback = 1;
        ZrVector3 a = mTo[i], b = mTo[i], c = mFrom[i];
        ZrAABB box{ZrVector3(-20, 0, -20), ZrVector3(20, 60, 20)};
        const int32_t capsule = mpSystem->sweepCapsuleCached(a, mFrom[i], body, all, nullptr, *mpParam);
        const int32_t boxed = mpSystem->sweepBox(b, mFrom[i], box, nullptr, *mpParam);
        const int32_t pushed = mpSystem->pushOutCapsule(c, body, ZrVector3(0, -1, 0), *mpParam);
        mCode[i] = capsule | boxed << 8 | pushed << 16;
        mEnd[i] = a + b + c;
    }
    void run(sMain::Word arg) { runOne(static_cast<uint32_t>(arg)); }
};

}  // namespace

TEST_F(RoomQueries, JobWorkersRunTheSweepsLikeOneThread) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-1950, 3950), v(-20, 400);
    QoSweepBatch batch, alone;
    constexpr uint32_t N = 192;
    for (uint32_t i = 0; i < N; ++i) {
        batch.mFrom.push_back(ZrVector3(u(rng), v(rng), u(rng)));
        batch.mTo.push_back(ZrVector3(u(rng), v(rng) - 200, u(rng)));
    }
    alone.mFrom = batch.mFrom;
    alone.mTo = batch.mTo;
    for (QoSweepBatch* b : {&batch, &alone}) {
        b->mpSystem = sys.get();
        b->mpParam = &param;
        b->mCode.assign(N, -1);
        b->mEnd.assign(N, ZrVector3());
    }
    for (uint32_t i = 0; i < N; ++i) alone.runOne(i);
    for (uint32_t i = 0; i < N; ++i) main.addJob(&batch, sMain::method<&QoSweepBatch::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    uint32_t hits = 0, pushes = 0;
    for (uint32_t i = 0; i < N; ++i) {
        EXPECT_EQ(batch.mCode[i], alone.mCode[i]) << i;
        EXPECT_EQ(batch.mEnd[i], alone.mEnd[i]) << i;
        hits += (alone.mCode[i] & 0xFF) != 0;
        pushes += (alone.mCode[i] >> 16) != 0;
    }
    EXPECT_GT(hits, N / 4);
    EXPECT_GT(pushes, 0u);
}

TEST(CandidateTests, DegenerateNodeTrianglesAreTheThinOnes) {
    struct Row {
        ZrVector3 a, b, c;
        bool record;
        float kept;
        bool degenerate;
    };
    const Row rows[] = {
        {ZrVector3(0, 0, 0), ZrVector3(10, 0, 0), ZrVector3(0, 0, 10), false, 0, false},
        {ZrVector3(0, 0, 0), ZrVector3(0, 0, 0), ZrVector3(0, 0, 10), false, 0, true},      // a point edge
        {ZrVector3(0, 0, 0), ZrVector3(5, 0, 0), ZrVector3(10, 0, 0), false, 0, true},      // in line
        {ZrVector3(0, 0, 0), ZrVector3(0.01f, 0, 0), ZrVector3(0, 0, 0.005f), false, 0, true},  // tiny area
        {ZrVector3(0, 0, 0), ZrVector3(10, 0, 0), ZrVector3(0, 0, 10), true, -0.5f, true},  // record, overlap kept
        {ZrVector3(0, 0, 0), ZrVector3(10, 0, 0), ZrVector3(0, 0, 10), true, 0.5f, false},
    };
    for (const Row& r : rows) {
        const ZrVector3 tri[3] = {r.a, r.b, r.c};
        EXPECT_EQ(nCollisionQuery::isDegenerateTriangle(tri, r.record, r.kept), r.degenerate) << r.b.x << " " << r.c.z;
    }
    // Only node triangles follow the rule: a mesh triangle, however thin, is tested.
    sCollision::Candidate mesh = qoTriangle(ZrVector3(0, 0, 0), ZrVector3(5, 0, 0), ZrVector3(10, 0, 0.0001f));
    mesh.mHandle = 0;
    EXPECT_FALSE(nCollisionQuery::isDegenerateCandidate(mesh, 0));
}

TEST(CandidatePreparation, ScratchCopiesRefuseRaysAndCylinders) {
    std::unique_ptr<sCollision> sys{new sCollision()};
    ZrGeomRay ray;
    ZrGeomCylinder cylinder;
    EXPECT_EQ(sys->getScratchGeometry(ray, 0, ZrVector3(1, 0, 0)), nullptr);
    EXPECT_EQ(sys->getScratchGeometry(cylinder, 0, ZrVector3(1, 0, 0)), nullptr);
}

TEST_F(RoomQueries, ACapsuleRisingOutOfTheFloorMeetsNothing) {
    const ZrCapsule body(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
    const ZrVector3 start(500, -5, 500);  // 5 into the floor
    ZrVector3 goal(500, 100, 500);
    EXPECT_EQ(sys->castCapsule(goal, start, body, param) & 0xFFFFF, 0);
    nearVec(goal, ZrVector3(500, 100, 500), 1e-3f);
    // Sinking further, the same overlap is met and pushed out of.
    goal = ZrVector3(500, -20, 500);
    EXPECT_NE(sys->castCapsule(goal, start, body, param) & sCollision::CLASS_FLOOR, 0);
    EXPECT_GT(goal.y, 0);
}
