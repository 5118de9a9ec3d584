// The collision nodes of the scene walks: a scroll-collision unit's node placed
// by its movement matrix and a skinned mesh's node in world space, found by
// segments, casts and overlaps; the walks restricted to one node or one part;
// the face-normal helpers of the hit record.

#include "engine/app/sMain.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include "tests/engine/collision/cNodeRoomFixture.h"
#include "tests/engine/collision/cQueryBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

ZrLineSegment nodeSeg(const ZrVector3& a, const ZrVector3& b) {
    ZrLineSegment s;
    s.p0 = a;
    s.p1 = b;
    return s;
}

struct NodeRoom : cNodeRoomFixture {};

const ZrCapsule kNodeBody{ZrVector3(0, 60, 0), ZrVector3(0, 140, 0), 50};

}  // namespace

// ---- segments and casts ----------------------------------------------------------------

TEST_F(NodeRoom, SegmentHitsTheNodePlacedByItsMatrix) {
    place(translationMatrix(1000, 500, 1000), true);
    sCollision::TriangleInfo hit;
    const int32_t code = sys->checkLineSegment(nodeSeg(ZrVector3(1200, 1500, 900), ZrVector3(1200, -100, 900)), 0, &hit, param);
    EXPECT_EQ(code, 0x21) << "a floor, marked as a node hit";
    EXPECT_NEAR(hit.mHitPos.y, 500, 1e-3);
    EXPECT_EQ(hit.mpNode, &node);
    EXPECT_EQ(hit.mbNodeHit, 1);
    EXPECT_EQ(hit.mSbcNo, -1);
    EXPECT_EQ(hit.mbHasMatrix, 1);
    EXPECT_NEAR(hit.mPlane.y, 1, 1e-6);
    EXPECT_NEAR(hit.mPlane.w, -500, 1e-3);

    // Outside the square (its local x-z extent moved by the matrix) the floor below answers.
    EXPECT_EQ(sys->checkLineSegment(nodeSeg(ZrVector3(1600, 1500, 1000), ZrVector3(1600, -100, 1000)), 0, &hit, param), 1);
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-3);
    EXPECT_EQ(hit.mpNode, nullptr);

    // From below the node is a back face: the one-sided test passes through it.
    EXPECT_EQ(sys->checkLineSegment(nodeSeg(ZrVector3(1000, 300, 1000), ZrVector3(1000, 900, 1000)), 0, &hit, param), 0);
    EXPECT_EQ(sys->checkLineSegment(nodeSeg(ZrVector3(1000, 300, 1000), ZrVector3(1000, 900, 1000)), 1, &hit, param), 0x21);
}

TEST_F(NodeRoom, NodeSwitchesOfTheParameters) {
    place(translationMatrix(1000, 500, 1000), true);
    const ZrLineSegment down = nodeSeg(ZrVector3(1000, 1500, 1000), ZrVector3(1000, -100, 1000));
    struct Case {
        const char* name;
        uint32_t kindFlags;
        uint8_t nodes;
        uint32_t kindMask;
        uint32_t groupMask;
        float height;
    } cases[] = {
        {"everything", 15, 1, 0x7FFFFFFF, 1, 500},
        {"node switch off", 15, 0, 0x7FFFFFFF, 1, 0},
        {"kinds without nodes", 7, 1, 0x7FFFFFFF, 1, 0},
        {"nodes only", 8, 1, 0x7FFFFFFF, 1, 500},
        {"another group", 15, 1, 0x7FFFFFFF, 2, -1},
    };
    for (const Case& k : cases) {
        sCollision::Param p(k.kindMask, 0x3FFFFFFF, 0, 0, 10, 0, 1, k.groupMask, 0, 1);
        p.mKindFlags = k.kindFlags;
        p.mbNodes = k.nodes;
        sCollision::TriangleInfo hit;
        const int32_t code = sys->checkLineSegment(down, 0, &hit, p);
        if (k.height < 0) {
            EXPECT_EQ(code, 0) << k.name;
            continue;
        }
        EXPECT_NE(code, 0) << k.name;
        EXPECT_NEAR(hit.mHitPos.y, k.height, 1e-3) << k.name;
    }
    // The node's kind bits must meet the kind mask; an excluded node is skipped.
    node.Attribute = 0x2;
    sCollision::Param p(0x1, 0x3FFFFFFF, 0, 0, 10, 0, 1, 1, 0, 1);
    sCollision::TriangleInfo hit;
    sys->checkLineSegment(down, 0, &hit, p);
    EXPECT_EQ(hit.mpNode, nullptr);
    node.Attribute = 0xFFFFFFFF;
    param.mExcludeKind = 2;
    param.mpExclude = &node;
    sys->checkLineSegment(down, 0, &hit, param);
    EXPECT_EQ(hit.mpNode, nullptr);
}

TEST_F(NodeRoom, TurnedPlacementMakesTheSquareAWall) {
    // Turned about z the square stands as a wall at x = 1000 facing -x.
    place(turnedAboutZ(1000, 1000, 1000), true);
    sCollision::TriangleInfo hit;
    const int32_t code = sys->checkLineSegment(nodeSeg(ZrVector3(0, 1000, 1000), ZrVector3(3000, 1000, 1000)), 0, &hit, param);
    EXPECT_EQ(code, 0x24);
    EXPECT_NEAR(hit.mHitPos.x, 1000, 1e-3);
    EXPECT_NEAR(hit.mPlane.x, -1, 1e-6);

    // The face normal as stored is the square's own up; in the world it faces -x.
    ZrVector3 n;
    hit.getFaceNormal(&n);
    EXPECT_NEAR(n.y, 1, 1e-6);
    hit.getFaceNormalWorld(&n);
    EXPECT_NEAR(n.x, -1, 1e-6);
    EXPECT_NEAR(n.y, 0, 1e-6);
    ZrTriangle t{};
    ASSERT_TRUE(sCollision::SbcInfo::getTriangleWorldInto(&t, hit));
    for (const ZrVector3& p : {t.p0, t.p1, t.p2}) EXPECT_NEAR(p.x, 1000, 1e-3);
}

TEST_F(NodeRoom, CapsuleCastLandsOnTheNodeAndSlidesAlongIt) {
    place(translationMatrix(1000, 500, 1000), true);
    // Dropped onto the square: it comes to rest on it, not on the room's floor.
    ZrVector3 goal(1000, 200, 1000);
    const int32_t r = sys->castCapsule(goal, ZrVector3(1000, 800, 1000), kNodeBody, param);
    EXPECT_NE(r & 1, 0);
    EXPECT_GT(goal.y + 10, 500);
    EXPECT_LT(goal.y + 10, 503);

    // Turned into a wall, a cast towards it at an angle slides along it.
    place(turnedAboutZ(1000, 1000, 1000), false);
    goal = ZrVector3(1400, 800, 1400);
    sys->castCapsule(goal, ZrVector3(800, 800, 1000), kNodeBody, param);
    EXPECT_LT(goal.x, 1000 - 49);
    EXPECT_GT(goal.z, 1200);
}

TEST_F(NodeRoom, OverlapsFindNodeTrianglesAndOtherEntries) {
    place(translationMatrix(1000, 500, 1000), true);
    EXPECT_TRUE(sys->isHitSphere(ZrSphere(ZrVector3(1000, 520, 1000), 30), param));
    EXPECT_FALSE(sys->isHitSphere(ZrSphere(ZrVector3(1000, 560, 1000), 30), param));
    // An entry that is not a triangle: a sphere of radius 50 at the node's origin.
    ZrGeomSphere ball;
    ball.mSphere = ZrSphere(ZrVector3(0, 200, 0), 50);
    ASSERT_GE(node.registGeometry(&ball, 0, 0, nullptr, true, false), 0);
    node.update();
    unit.mLocalBox = node.mBoundingAABB;
    place(translationMatrix(1000, 500, 1000), true);
    EXPECT_TRUE(sys->isHitSphere(ZrSphere(ZrVector3(1000, 760, 1000), 20), param));
    EXPECT_TRUE(sys->isHitLineSegment(nodeSeg(ZrVector3(900, 700, 1000), ZrVector3(1100, 700, 1000)), param));
    EXPECT_FALSE(sys->isHitSphere(ZrSphere(ZrVector3(1000, 800, 1000), 20), param));
}

TEST_F(NodeRoom, CastsStopAtNodeEntriesThatAreNotTriangles) {
    // A box entry 400 wide and 100 high on the node's origin, the node at height 500.
    nCollision::cCollisionNodeObject block;
    ZrGeomAABB box;
    box.mAABB = ZrAABB{ZrVector3(-200, 0, -200), ZrVector3(200, 100, 200)};
    ASSERT_GE(block.registGeometry(&box, 0, 0, nullptr, true, false), 0);
    block.update();
    unit.mpCollisionNode = &block;
    unit.mLocalBox = block.mBoundingAABB;
    place(translationMatrix(1000, 500, 1000), true);
    // Dropped onto it: the capsule stands on its top (y 600).
    ZrVector3 goal(1000, 200, 1000);
    const int32_t r = sys->castCapsule(goal, ZrVector3(1000, 900, 1000), kNodeBody, param);
    EXPECT_NE(r & 1, 0);
    EXPECT_GT(goal.y + 10, 600);
    EXPECT_LT(goal.y + 10, 603);
    // A single sweep into its side stops in front of it, marked as a node hit.
    ZrVector3 end(1600, 520, 1000);
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->sweepCapsule(end, ZrVector3(600, 520, 1000), kNodeBody, &hit, param), 0x24);
    EXPECT_NEAR(end.x + kNodeBody.r, 800, 0.2f);
    EXPECT_EQ(hit.mpNode, &block);
    // The closest hit of a segment: the box's top, facing up, before the room's floor.
    EXPECT_EQ(sys->checkLineSegment(nodeSeg(ZrVector3(1100, 900, 1000), ZrVector3(1100, -100, 1000)), 0, &hit, param), 0x21);
    EXPECT_NEAR(hit.mHitPos.y, 600, 1e-2);
    EXPECT_NEAR(hit.mPlane.y, 1, 1e-5);
    EXPECT_EQ(hit.mpNode, &block);
    // Sideways into it: a wall.
    EXPECT_EQ(sys->checkLineSegment(nodeSeg(ZrVector3(0, 550, 1000), ZrVector3(2000, 550, 1000)), 0, &hit, param), 0x24);
    EXPECT_NEAR(hit.mHitPos.x, 800, 1e-2);
    unit.mpCollisionNode = &node;
}

TEST_F(NodeRoom, DegenerateTriangleOfALiveUnitIsNeverHit) {
    // A sliver: twice its area is 0.005, its squared cross product below 1e-4.
    nCollision::cCollisionNodeObject sliver;
    ZrGeomTriangle g;
    g.mTriangle = ZrTriangle{ZrVector3(-0.5f, 0, 0), ZrVector3(0.5f, 0, 0), ZrVector3(0, 0, 0.005f)};
    ASSERT_GE(sliver.registGeometry(&g, 0, 0, nullptr, true, false), 0);
    sliver.update();
    unit.mpCollisionNode = &sliver;
    unit.mLocalBox = ZrAABB{ZrVector3(-1, -1, -1), ZrVector3(1, 1, 1)};
    place(translationMatrix(1000, 500, 1000), true);
    const ZrLineSegment down = nodeSeg(ZrVector3(1000, 1000, 1000.002f), ZrVector3(1000, 100, 1000.002f));
    // Owned by a unit that is alive: skipped.
    cUnit owner;
    owner.setState(cUnit::STATE_ACTIVE);
    sliver.Owner = &owner;
    EXPECT_FALSE(sys->isHitLineSegment(down, param));
    // Without a living owner the triangle is tested as it is (and the segment crosses it
    // within the edge tolerance).
    sliver.Owner = nullptr;
    EXPECT_TRUE(sys->isHitLineSegment(down, param));
    unit.mpCollisionNode = &node;
}

TEST_F(NodeRoom, SkinnedMeshNodeIsFoundInWorldSpace) {
    nCollision::cCollisionNodeObject skinNode;
    addFloorSquare(skinNode, 300);
    skinNode.update();
    uDynamicSbc skin;
    skin.setState(cUnit::STATE_ACTIVE);
    skin.mpCollisionNode = &skinNode;
    ASSERT_TRUE(skin.registCollision(sys->getSkinMesh()));
    skin.setBox(skinNode.mBoundingAABB);
    sys->getSkinMesh()->updateAll();
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->checkLineSegment(nodeSeg(ZrVector3(100, 100, 100), ZrVector3(100, -100, 100)), 0, &hit, param), 0x21);
    EXPECT_EQ(hit.mpNode, &skinNode);
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-3);
    EXPECT_EQ(hit.mbHasMatrix, 0);
    param.mbSkinMeshes = 0;
    EXPECT_EQ(sys->checkLineSegment(nodeSeg(ZrVector3(100, 100, 100), ZrVector3(100, -100, 100)), 0, &hit, param), 1);
    EXPECT_EQ(hit.mpNode, nullptr);
    skin.releaseCollision();
}

// ---- restricted walks ----------------------------------------------------------------------

namespace {

struct Seen {
    uint32_t mNodes = 0, mMesh = 0;
};

/// A query info that counts the candidates it is offered.
struct CountingInfo : sCollision::ScrCollisionInfo {
    CountingInfo(ZrGeometry* shape) : ScrCollisionInfo(ZrVector3(), ZrVector3(), shape, shape) {}
    Seen mSeen;
};

int32_t countCandidate(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    Seen& seen = static_cast<CountingInfo*>(ctx.mpInfo)->mSeen;
    (c.mpNode ? seen.mNodes : seen.mMesh) += 1;
    return 0;
}

}  // namespace

TEST_F(NodeRoom, NodeOnlyAndPartOnlyWalksSkipEachOther) {
    place(translationMatrix(1000, 500, 1000), true);
    // A box over the whole room meets both the square and every room face.
    ZrGeomAABB all;
    all.mAABB = ZrAABB{ZrVector3(-3000, -100, -3000), ZrVector3(5000, 2100, 5000)};
    CountingInfo info(&all);
    Seen& seen = info.mSeen;
    sCollision::QueryContext ctx;
    ctx.begin(sys.get(), &param, sCollision::getThreadIndex());
    ctx.mCallback[0].mGeometryTest = &countCandidate;
    ctx.mpInfo = &info;
    ctx.mpFilterNode = &node;
    ctx.mpFilterNodeFrame = &unit.mMoveMatrix;
    ctx.mFilterSbc = 0;
    ctx.mFilterPart = 0;

    sCollision::testNodeOnly(sys.get(), all, ctx);
    EXPECT_EQ(seen.mNodes, 2u);
    EXPECT_EQ(seen.mMesh, 0u);

    seen = Seen();
    sCollision::testSbcPartOnly(sys.get(), all, ctx);
    EXPECT_EQ(seen.mNodes, 0u);
    EXPECT_EQ(seen.mMesh, 12u);

    // Without kinds bit 8 the node walk answers nothing; a mesh the kind mask drops
    // neither.
    seen = Seen();
    sCollision::Param p(param);
    p.mKindFlags = 7;
    ctx.mpParam = &p;
    sCollision::testNodeOnly(sys.get(), all, ctx);
    p.mKindMask = 0x2;
    sCollision::testSbcPartOnly(sys.get(), all, ctx);
    EXPECT_EQ(seen.mNodes + seen.mMesh, 0u);
    // Handles and parts that do not exist are refused.
    ctx.mpParam = &param;
    ctx.mFilterSbc = 7;
    EXPECT_EQ(sCollision::testSbcPartOnly(sys.get(), all, ctx), 0);
    EXPECT_EQ(sys->traversePart(all, 0, 99, ctx), 0);
    EXPECT_EQ(seen.mMesh, 0u);
}

// ---- threads -----------------------------------------------------------------------------


TEST_F(NodeRoom, QueriesFromEveryWorkerMatchOneThread) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    place(turnedAboutZ(1000, 1000, 1000), false);
    place(turnedAboutZ(1000, 1000, 1010), false);  // moving: in the moving tree
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1900, 3900), v(10, 1900);
    cQueryBatch batch, alone;
    constexpr uint32_t N = 200;
    for (uint32_t i = 0; i < N; ++i) {
        // Half of them aimed across the node's wall.
        const float x = i % 2 ? u(rng) : 600;
        alone.mFrom.push_back(ZrVector3(x, v(rng), u(rng) / 4 + 700));
        alone.mTo.push_back(ZrVector3(i % 2 ? u(rng) : 1400, v(rng) - 500, u(rng) / 4 + 700));
    }
    for (cQueryBatch* b : {&batch, &alone}) {
        b->mpSystem = sys.get();
        b->mpParam = &param;
        b->mCapsule = kNodeBody;
        b->mFrom = alone.mFrom;
        b->mTo = alone.mTo;
        b->mCodes.assign(N, -1);
        b->mReached.assign(N, ZrVector3());
    }
    for (uint32_t i = 0; i < N; ++i) alone.runOne(i);
    for (uint32_t i = 0; i < N; ++i) main.addJob(&batch, sMain::method<&cQueryBatch::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    uint32_t nodeHits = 0;
    for (uint32_t i = 0; i < N; ++i) {
        EXPECT_EQ(batch.mCodes[i], alone.mCodes[i]) << i;
        EXPECT_EQ(batch.mReached[i], alone.mReached[i]) << i;
        if ((alone.mCodes[i] >> 16) & 0x20) ++nodeHits;
    }
    EXPECT_GT(nodeHits, 10u) << "the node was met often enough to tell";
}

// ---- face normals of a placed part -----------------------------------------------------------

TEST_F(cDemoRoomFixture, FaceNormalOfAPartPlacedByItsMatrix) {
    // The mesh is moved far away, its one part turned about z: the part's own matrix
    // places it (the floor stands at x = 0 facing -x).
    const ZrMatrix44 away = translationMatrix(9000, 0, 0);
    ASSERT_TRUE(sys->moveSbcNow(0, &away, 1));
    const ZrMatrix44 turned = turnedAboutZ(0, 0, 0);
    ASSERT_TRUE(sys->movePartNow(0, 0, &turned, 1));
    sCollision::TriangleInfo hit;
    const int32_t code = sys->checkLineSegment(nodeSeg(ZrVector3(-100, 500, 500), ZrVector3(100, 500, 500)), 0, &hit, param);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(hit.mpNode, nullptr);
    ASSERT_NE(hit.mpTriangleData, nullptr);

    ZrVector3 n;
    EXPECT_EQ(hit.getFaceNormal(&n), &n);
    EXPECT_NEAR(n.y, 1, 1e-6) << "as stored";
    hit.getFaceNormalWorld(&n);
    EXPECT_NEAR(n.x, -1, 1e-6);
    EXPECT_NEAR(n.y, 0, 1e-6);
    EXPECT_NEAR(n.z, 0, 1e-6);
    ASSERT_TRUE(hit.getStoredNormalWorld(&n));
    EXPECT_NEAR(n.x, -1, 1e-6);

    ZrTriangle t{};
    ASSERT_TRUE(sCollision::SbcInfo::getTriangleWorldInto(&t, hit));
    for (const ZrVector3& p : {t.p0, t.p1, t.p2}) EXPECT_NEAR(p.x, 0, 1e-3) << "the part's matrix, not the mesh's";

    // A record without a hit: zero normals, the triangle left as it was.
    sCollision::SbcInfo none;
    none.getFaceNormal(&n);
    EXPECT_EQ(n, ZrVector3());
    none.getFaceNormalWorld(&n);
    EXPECT_EQ(n, ZrVector3());
    EXPECT_FALSE(none.getStoredNormalWorld(&n));
    ZrTriangle kept{ZrVector3(1, 2, 3), ZrVector3(), ZrVector3()};
    EXPECT_FALSE(sCollision::SbcInfo::getTriangleWorldInto(&kept, none));
    EXPECT_EQ(kept.p0, ZrVector3(1, 2, 3));
}
