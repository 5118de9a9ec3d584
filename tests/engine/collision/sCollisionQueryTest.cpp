#include "engine/app/sMain.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/engine/collision/cQueryBatch.h"
#include "tests/support/ZrTestSupport.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<rCollision> loadParts(const std::vector<cSbcBuilder::Mesh>& parts,
                                      cSbcBuilder::Layout layout = cSbcBuilder::LAYOUT_PAIR) {
    auto r = std::make_unique<rCollision>();
    // Attribute word 1: the default filter drops polygons without a common bit.
    std::vector<uint8_t> bytes = cSbcBuilder::write(parts, layout, {1});
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}

std::unique_ptr<rCollisionHeightField> loadField(uint32_t n, float size, const std::vector<float>& heights) {
    auto f = std::make_unique<rCollisionHeightField>();
    std::vector<uint8_t> bytes = cSbcBuilder::writeHeightField(n, n, size, heights, false);
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(f->load(&s));
    return f;
}

ZrLineSegment seg(ZrVector3 a, ZrVector3 b) {
    return ZrLineSegment{a, b};
}

/// A standing capsule: feet at the position, 180 tall, radius 30.
const ZrCapsule kActor(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);

struct SceneQuery : ::testing::Test {
    // Declared first: the meshes outlive the system that holds them.
    std::vector<std::unique_ptr<rCollision>> meshes;
    std::vector<std::unique_ptr<rCollisionHeightField>> fields;
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;

    int32_t add(std::unique_ptr<rCollision> r) {
        meshes.push_back(std::move(r));
        return sys->registSbc(meshes.back().get(), 1, 0, true, 0);
    }
    /// A height field of n x n squares of 500 from the origin.
    rCollisionHeightField* addField(uint32_t n, const std::vector<float>& heights) {
        fields.push_back(loadField(n, 500, heights));
        EXPECT_EQ(sys->addHeightField(fields.back().get()), static_cast<int32_t>(fields.size() - 1));
        return fields.back().get();
    }
    int32_t addRoom(cSbcBuilder::Layout layout = cSbcBuilder::LAYOUT_PAIR) {
        return add(loadParts({cSbcBuilder::makeBoxRoom()}, layout));
    }
};

}  // namespace

// ---- segments ----------------------------------------------------------------------------

TEST_F(SceneQuery, SegmentFindsTheFloorOnEveryTreeLayout) {
    for (cSbcBuilder::Layout layout : {cSbcBuilder::LAYOUT_PAIR, cSbcBuilder::LAYOUT_WIDE}) {
        sys->releaseAll();
        const int32_t h = addRoom(layout);
        sCollision::TriangleInfo hit;
        EXPECT_EQ(sys->checkLineSegment(seg({1000, 500, 1000}, {1000, -500, 1000}), 0, &hit, param), 1);
        EXPECT_EQ(hit.mSbcNo, h);
        EXPECT_EQ(hit.mPolygonNo, 0);  // the floor
        EXPECT_FLOAT_EQ(hit.mT, 0.5f);
        EXPECT_NEAR(hit.mHitPos.y, 0, 1e-3);
        EXPECT_FLOAT_EQ(hit.mPlane.y, 1);
        EXPECT_FLOAT_EQ(hit.mDir.y, 1);  // the reversed direction
        EXPECT_TRUE(sys->isHitLineSegment(seg({1000, 500, 1000}, {1000, -500, 1000}), param));
        // A null result still gives the code; a segment short of the floor misses.
        EXPECT_EQ(sys->checkLineSegment(seg({1000, 500, 1000}, {1000, -500, 1000}), 0, nullptr, param), 1);
        EXPECT_EQ(sys->checkLineSegment(seg({1000, 500, 1000}, {1000, 10, 1000}), 0, &hit, param), 0);
        EXPECT_FALSE(sys->isHitLineSegment(seg({1000, 500, 1000}, {1000, 10, 1000}), param));
    }
}

TEST_F(SceneQuery, MeshesAreFilteredByKindGroupOwnerAndAttribute) {
    meshes.push_back(loadParts({cSbcBuilder::makeBoxRoom()}));
    const int32_t h = sys->registSbc(meshes.back().get(), 2, 3, true, 0);  // kind 2, group 3
    const ZrLineSegment down = seg({1000, 500, 1000}, {1000, -500, 1000});
    EXPECT_EQ(sys->checkLineSegment(down, 0, nullptr, param), 0);  // group 3 not in the mask 1
    param.mGroupMask = 1 | 8;
    EXPECT_EQ(sys->checkLineSegment(down, 0, nullptr, param), 1);
    param.mKindMask = 1;
    EXPECT_EQ(sys->checkLineSegment(down, 0, nullptr, param), 0);
    param.mKindMask = 2;
    int owner = 0;
    sys->setSbcOwner(&owner, h);
    param.mpExcludeOwner = &owner;
    EXPECT_FALSE(sys->isHitLineSegment(down, param));
    param.mpExcludeOwner = nullptr;
    param.mAttributeMask = 2;  // the polygons' attribute word is 1
    EXPECT_FALSE(sys->isHitLineSegment(down, param));
    param.mAttributeMask = 0x3FFFFFFF;
    sys->setSbcEnable(h, false);
    EXPECT_FALSE(sys->isHitLineSegment(down, param));
}

TEST_F(SceneQuery, SegmentSidesAndGrazing) {
    addRoom();
    struct Case {
        ZrVector3 a, b;
        uint8_t twoSided;
        int32_t code;
    };
    const Case cases[] = {
        {{1000, -100, 1000}, {1000, 100, 1000}, 0, 0},  // leaves the floor from below
        {{1000, -100, 1000}, {1000, 100, 1000}, 1, 1},
        {{0, 0, 0}, {1000, 0, 1000}, 0, 0},  // in the floor's plane
        {{0, 0, 0}, {1000, 0, 1000}, 1, 0},
        {{0, 100, 0}, {1000, 100.05f, 0}, 1, 0},  // |n . d| below 1e-4: grazing
        {{1000, 100, 1000}, {5000, 100, 1000}, 0, 4},  // the wall x = 4000
        {{1000, 100, 1000}, {1000, 3000, 1000}, 0, 8},  // the ceiling
    };
    for (const Case& c : cases) {
        sCollision::TriangleInfo hit;
        EXPECT_EQ(sys->checkLineSegment(seg(c.a, c.b), c.twoSided, &hit, param), c.code)
            << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y << " two-sided " << int(c.twoSided);
    }
    // Leaving the room through the wall from outside the box: no front face in the way.
    EXPECT_FALSE(sys->isHitLineSegment(seg({5000, 100, 1000}, {1000, 100, 1000}), param));
}

TEST_F(SceneQuery, ForcedAttributeMasksGiveTheirCodes) {
    cSbcBuilder::Mesh room = cSbcBuilder::makeBoxRoom();
    for (cSbcBuilder::Triangle& t : room.mTriangles) t.mAttributeWord = 1;  // every face
    add(loadParts({room}));
    const ZrLineSegment down = seg({1000, 500, 1000}, {1000, -500, 1000});
    const ZrLineSegment side = seg({1000, 100, 1000}, {5000, 100, 1000});
    EXPECT_EQ(sys->checkLineSegment(down, 0, nullptr, param), 1);
    sys->mForceWallMask = 1;
    EXPECT_EQ(sys->checkLineSegment(down, 0, nullptr, param), 0x204);
    sys->mForceFloorMask = 1;  // the floor mask is tested first
    EXPECT_EQ(sys->checkLineSegment(side, 0, nullptr, param), 0x81);
}

TEST_F(SceneQuery, EqualParameterReportsTheLaterFace) {
    // The height fields are walked after the meshes: a cell in the floor's plane wins.
    addRoom();
    addField(4, std::vector<float>(25, 0.0f));
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->checkLineSegment(seg({1000, 500, 1000}, {1000, -500, 1000}), 0, &hit, param), 1);
    EXPECT_EQ(hit.mHeightFieldNo, 0);
    EXPECT_EQ(hit.mCellX, 2);
    EXPECT_EQ(hit.mCellZ, 2);
}

TEST_F(SceneQuery, HeightCellsByTheirFlags) {
    std::vector<float> heights(25, 0.0f);
    heights[2 + 5 * 2] = 100;  // slopes the four cells around vertex (2, 2)
    rCollisionHeightField* field = addField(4, heights);
    sCollision::TriangleInfo hit;
    // A flat cell by its height, a sloped one by its plane.
    EXPECT_EQ(sys->checkLineSegment(seg({250, 500, 250}, {250, -500, 250}), 0, &hit, param), 1);
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-3);
    EXPECT_EQ(sys->checkLineSegment(seg({900, 500, 600}, {900, -500, 600}), 0, &hit, param), 1);
    EXPECT_GT(hit.mHitPos.y, 0);
    // Going up through a flat cell misses it.
    EXPECT_EQ(sys->checkLineSegment(seg({250, -500, 250}, {250, 500, 250}), 0, &hit, param), 0);
    // A cell with neither flag is never hit.
    const uint32_t cell = field->getCellIndex(0, 0);
    field->mpCells[cell].mbFlat = field->mpCells[cell].mbSloped = 0;
    EXPECT_EQ(sys->checkLineSegment(seg({250, 500, 250}, {250, -500, 250}), 0, &hit, param), 0);
}

TEST_F(SceneQuery, MovedPartsAreHitWhereTheyAre) {
    const int32_t h = add(loadParts({cSbcBuilder::makeFloor(2, 100, 0), cSbcBuilder::makeFloor(2, 100, 0)}));
    ZrMatrix44 lift;
    lift.m[3][0] = 1000;
    lift.m[3][1] = 50;
    ASSERT_TRUE(sys->reservePartMove(h, 1, lift, 0));
    sys->move();
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->checkLineSegment(seg({1100, 500, 100}, {1100, -500, 100}), 0, &hit, param), 1);
    EXPECT_EQ(hit.mPartNo, 1);
    EXPECT_NEAR(hit.mHitPos.y, 50, 1e-3);
    EXPECT_EQ(sys->checkLineSegment(seg({100, 500, 100}, {100, -500, 100}), 0, &hit, param), 1);
    EXPECT_EQ(hit.mPartNo, 0);
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-3);
    // Long segments are searched by the segment itself.
    EXPECT_EQ(sys->checkLineSegment(seg({1100, 5000, 100}, {1100, -5000, 100}), 0, &hit, param), 1);
    EXPECT_EQ(hit.mPartNo, 1);
}

// ---- casts -------------------------------------------------------------------------------

TEST_F(SceneQuery, CastIntoOpenSpaceReachesTheGoal) {
    addRoom();
    ZrVector3 goal(1100, 1000, 1000);
    EXPECT_EQ(sys->castSphere(goal, ZrVector3(1000, 1000, 1000), ZrSphere(ZrVector3(), 50), param), 0);
    EXPECT_EQ(goal, ZrVector3(1100, 1000, 1000));
    EXPECT_EQ(sys->getCastPassCount(), 0u);
    ZrVector3 still(1000, 1000, 1000);
    EXPECT_EQ(sys->castCapsule(still, still, kActor, param), 0);
    EXPECT_EQ(still, ZrVector3(1000, 1000, 1000));
}

TEST_F(SceneQuery, CapsuleDroppedInTheRoomSettlesOnTheFloor) {
    addRoom();
    ZrVector3 pos(1000, 220, 1000);
    ZrVector3 goal(1000, -100, 1000);
    const int32_t r = sys->castCapsule(goal, pos, kActor, param);
    EXPECT_TRUE(r & sCollision::CLASS_FLOOR);
    EXPECT_EQ((r >> 20) & 0xF, 1);  // first contact: a floor
    EXPECT_GT(goal.y, 0);
    EXPECT_LT(goal.y, 0.2f);
    EXPECT_FLOAT_EQ(goal.x, 1000);
    EXPECT_FLOAT_EQ(goal.z, 1000);
    // Frames of gravity keep it there.
    for (int frame = 0; frame < 30; ++frame) {
        pos = goal;
        goal = pos + ZrVector3(0, -2, 0);
        EXPECT_EQ(sys->castCapsule(goal, pos, kActor, param) & 0xF, 1);
        EXPECT_GT(goal.y, 0);
        EXPECT_LT(goal.y, 0.2f);
    }
}

TEST_F(SceneQuery, WalkingIntoAWallSlidesAlongIt) {
    addRoom();
    const ZrVector3 start(3800, 0.11f, 1000);
    ZrVector3 goal(4300, 0.11f, 1500);  // into the wall x = 4000 at 45 degrees
    const int32_t r = sys->castCapsule(goal, start, kActor, param);
    EXPECT_TRUE(r & sCollision::CLASS_WALL);
    EXPECT_EQ((r >> 20) & 0xF, 4);
    EXPECT_LT(goal.x, 4000 - 30);
    EXPECT_GT(goal.x, 4000 - 30 - 1);
    EXPECT_GT(goal.z, 1400);  // most of the sideways part of the move is kept
    EXPECT_NEAR(goal.y, 0.11f, 1e-3);
    EXPECT_GE(sys->getCastPassCount(), 1u);

    // A sphere does the same; with one pass the rest of the move is dropped.
    ZrVector3 sphereGoal(4300, 1000, 1500);
    EXPECT_TRUE(sys->castSphere(sphereGoal, ZrVector3(3800, 1000, 1000), ZrSphere(ZrVector3(), 50), param) &
                sCollision::CLASS_WALL);
    EXPECT_GT(sphereGoal.z, 1400);
    sCollision::Param once(param);
    once.mPassLimit = 1;
    ZrVector3 stopped(4300, 1000, 1500);
    EXPECT_TRUE(sys->castSphere(stopped, ZrVector3(3800, 1000, 1000), ZrSphere(ZrVector3(), 50), once) &
                sCollision::CLASS_WALL);
    EXPECT_LT(stopped.x, 4000 - 50);
    EXPECT_LT(stopped.z, 1200);  // stopped at the contact
}

TEST_F(SceneQuery, CapsuleWalksUpAHeightFieldSlope) {
    // Heights rising by 10 per 500 along x: a gentle slope.
    std::vector<float> heights;
    for (uint32_t z = 0; z <= 8; ++z)
        for (uint32_t x = 0; x <= 8; ++x) heights.push_back(10.0f * x);
    addField(8, heights);
    ZrVector3 pos(600, 200, 2000);
    ZrVector3 goal(600, 0, 2000);
    EXPECT_TRUE(sys->castCapsule(goal, pos, kActor, param) & sCollision::CLASS_FLOOR);
    EXPECT_NEAR(goal.y, 12 + 0.1f, 0.05f);
    // Frames of walking +x with a fall of 2: the capsule follows the ground up.
    for (int frame = 0; frame < 100; ++frame) {
        pos = goal;
        goal = pos + ZrVector3(20, -2, 0);
        sys->castCapsule(goal, pos, kActor, param);
        const float ground = goal.x / 50.0f;
        EXPECT_GT(goal.y, ground - 0.01f) << frame;
        EXPECT_LT(goal.y, ground + 2.5f) << frame;
    }
    EXPECT_GT(goal.x, 2500);
}

TEST_F(SceneQuery, SolverEndsWithoutAPassLimit) {
    addRoom();
    sCollision::Param unlimited(param);
    unlimited.mPassLimit = 0;
    // Into a corner: two walls take turns.
    ZrVector3 goal(4500, 1000, 4500);
    sys->castSphere(goal, ZrVector3(3000, 1000, 3000), ZrSphere(ZrVector3(), 50), unlimited);
    EXPECT_LT(goal.x, 4000 - 49);
    EXPECT_LT(goal.z, 4000 - 49);
}

namespace {

/// A scene that touches the shape at every pass: a wall met at an angle at once (a touch
/// that shortens the move by 0.01 a pass) or overlapped by 1 (a push every pass).
template <bool Overlap> int32_t alwaysTouching(sCollision* sys, const ZrGeometry&, sCollision::QueryContext& ctx) {
    auto& info = static_cast<sCollision::ScrCollisionInfoAdjustPosition&>(*ctx.mpInfo);
    sCollision::Candidate c;
    return info.offer(*sys, c, info.mPos, ZrVector3(0.6f, 0, 0.8f), Overlap ? -1.0f : 0.0f, 0) ? 1 : 0;
}

int32_t runSolver(sCollision& sys, sCollision::Broadphase broadphase, const sCollision::Param& param) {
    ZrGeomSphere shape, work;
    shape.mSphere = work.mSphere = ZrSphere(ZrVector3(), 10);
    ZrVector3 goal(-1000, 0, 0);
    const ZrVector3 start(0, 0, 0);
    sCollision::QueryContext ctx;
    ctx.mpSystem = &sys;
    ctx.mpParam = &param;
    ctx.mSlot = sCollision::getThreadIndex();
    sCollision::ScrCollisionInfoAdjustPosition info(start, goal - start, &shape, &work, nullptr, param.mClearance, 0,
                                                    param.mCastByte);
    ctx.mpInfo = &info;
    return sys.moveAndSlide(goal, start, ctx, broadphase, info);
}

}  // namespace

TEST_F(SceneQuery, SolverPassesAreCappedAndLogged) {
    // No pass limit, a touch that never ends the move, or endless push retries: the run
    // still ends at the cap, with one line.
    sCollision::Param unlimited(param);
    unlimited.mPassLimit = 0;
    for (bool overlap : {false, true}) {
        unlimited.mPushRetry = overlap ? 0xFFFFFFFFu : 3;
        ZrLogCapture log;
        EXPECT_NE(runSolver(*sys, overlap ? &alwaysTouching<true> : &alwaysTouching<false>, unlimited), 0);
        // Push-out retries are not counted passes; the touches are, up to the cap.
        EXPECT_EQ(sys->getCastPassCount(), overlap ? 0u : sCollision::SOLVER_PASS_CAP);
        uint32_t lines = 0;
        for (const ZrLogCapture::Line& line : log.all())
            lines += line.text.find("moveAndSlide: stopped after") != std::string::npos;
        EXPECT_EQ(lines, 1u) << "overlap " << overlap;
    }
    // With its limit the same touch ends after the limit's passes, silently.
    ZrLogCapture log;
    runSolver(*sys, &alwaysTouching<false>, param);
    EXPECT_EQ(sys->getCastPassCount(), param.mPassLimit - 1);
    EXPECT_TRUE(log.all().empty());
}

TEST_F(SceneQuery, SplitCastOrsBothHalves) {
    addRoom();
    const ZrSphere ball(ZrVector3(), 50);
    ZrVector3 goal(4300, 1000, 1500);
    const int32_t r = sys->castSphereInTwo(goal, ZrVector3(3800, 1000, 1000), ball, param);
    EXPECT_TRUE(r & sCollision::CLASS_OTHER);  // slide mode classifies every contact as 16
    EXPECT_LT(goal.x, 4000 - 49);
    ZrVector3 open(1200, 1000, 1000);
    EXPECT_EQ(sys->castSphereSplit(open, ZrVector3(1000, 1000, 1000), ball, param, 2, 0.5f), 0);
    EXPECT_EQ(open, ZrVector3(1200, 1000, 1000));
    uint32_t value = 0;
    EXPECT_EQ(*sys->getDefaultAttribute(&value, 1, 2, 3), 0x3FFFFFFFu);
    EXPECT_EQ(*sys->getDefaultColor(&value, 0, 0, 0), 0x808080u);
}

TEST_F(SceneQuery, CandidateListsLimitTheCast) {
    const int32_t h = addRoom();
    const ZrSphere ball(ZrVector3(), 50);
    // Only the floor's first triangle: the wall is passed through.
    sCollision::SbcInfoBase floor;
    floor.mSbcNo = floor.mSbcDataNo = h;
    floor.mPartNo = 0;
    floor.mTriangleNo = 0;
    const sCollision::CandidateList list{&floor, 1, 0};
    ZrVector3 goal(4300, 1000, 1000);
    EXPECT_EQ(sys->castSphereAmong(goal, ZrVector3(3800, 1000, 1000), ball, list, param), 0);
    EXPECT_EQ(goal, ZrVector3(4300, 1000, 1000));
    // The fallback byte walks the whole scene.
    const sCollision::CandidateList all{&floor, 1, 1};
    goal = ZrVector3(4300, 1000, 1000);
    EXPECT_TRUE(sys->castSphereAmong(goal, ZrVector3(3800, 1000, 1000), ball, all, param) & sCollision::CLASS_WALL);
    EXPECT_LT(goal.x, 4000 - 49);
}

// ---- overlaps ------------------------------------------------------------------------------

namespace {
struct NotifyCount {
    int mCalls = 0;
    static void call(void* context, void*, uint32_t) { ++static_cast<NotifyCount*>(context)->mCalls; }
};
}  // namespace

TEST_F(SceneQuery, OverlapsCountBothSides) {
    addRoom();
    NotifyCount count;
    param.setNotify(&count, &NotifyCount::call, 0);
    EXPECT_FALSE(sys->isHitSphere(ZrSphere(ZrVector3(1000, 1000, 1000), 100), param));
    EXPECT_FALSE(sys->isHitCapsule(ZrCapsule(ZrVector3(1000, 100, 1000), ZrVector3(1000, 500, 1000), 50), param));
    EXPECT_EQ(count.mCalls, 0);
    EXPECT_TRUE(sys->isHitSphere(ZrSphere(ZrVector3(3980, 1000, 1000), 30), param));
    EXPECT_TRUE(sys->isHitCapsule(ZrCapsule(ZrVector3(1000, 20, 1000), ZrVector3(1000, 500, 1000), 30), param));
    // From outside the room, against the back of the wall.
    EXPECT_TRUE(sys->isHitSphere(ZrSphere(ZrVector3(4020, 1000, 1000), 30), param));
    EXPECT_EQ(count.mCalls, 3);
}

// ---- riding --------------------------------------------------------------------------------

TEST_F(SceneQuery, CapsuleRidesARisingLift) {
    const int32_t h = add(loadParts({cSbcBuilder::makeFloor(4, 500, 0), cSbcBuilder::makeFloor(1, 400, 0)}));
    // The mesh's second part (index 1) is a lift at x, z 3000..3400, moved each frame (its frame not kept).
    ZrMatrix44 at;
    at.m[3][0] = at.m[3][2] = 3000;
    at.m[3][1] = 100;
    ASSERT_TRUE(sys->reservePartMove(h, 1, at, 0));
    sys->move();
    // Stand on it: on a part moving each frame the shape keeps no clearance, only the
    // 0.01 before the contact.
    ZrVector3 pos(3200, 300, 3200), goal(3200, 50, 3200);
    sys->castCapsule(goal, pos, kActor, param);
    ASSERT_NEAR(goal.y, 100.01f, 0.005f);
    pos = goal;
    // The lift rises by 20 and slides by 50 this frame: the rider is carried with it
    // before its fall of 2.
    at.m[3][0] = 3050;
    at.m[3][1] = 120;
    ASSERT_TRUE(sys->reservePartMove(h, 1, at, 0));
    sys->move();
    ASSERT_TRUE(sys->hasMovingInGroups(1));
    EXPECT_TRUE(sys->isCapsuleNearMoving(pos + ZrVector3(0, -2, 0), pos, kActor, param));
    goal = pos + ZrVector3(0, -2, 0);
    ZrVector3 plain = goal;
    sys->castCapsuleRiding(goal, pos, kActor, param);
    EXPECT_NEAR(goal.y, 120.01f, 0.005f);
    EXPECT_NEAR(goal.x, 3250, 1e-3);
    EXPECT_NEAR(goal.z, 3200, 1e-3);
    sys->castCapsule(plain, pos, kActor, param);  // the plain cast is only pushed out
    EXPECT_NEAR(plain.x, 3200, 1e-3);
    // Far from the lift the riding cast is the plain cast.
    ZrVector3 a(500, 0.11f, 500), b = a;
    ZrVector3 ga(800, 0.11f, 500), gb = ga;
    EXPECT_FALSE(sys->isCapsuleNearMoving(ga, a, kActor, param));
    EXPECT_EQ(sys->castCapsuleRiding(ga, a, kActor, param), sys->castCapsule(gb, b, kActor, param));
    EXPECT_EQ(ga, gb);
}

TEST_F(SceneQuery, LiftThatDidNotMoveOnlyHoldsTheRider) {
    const int32_t h = add(loadParts({cSbcBuilder::makeFloor(1, 400, 0)}));
    ZrMatrix44 at;
    at.m[3][1] = 100;
    ASSERT_TRUE(sys->reservePartMove(h, 0, at, 0));
    ASSERT_TRUE(sys->reservePartMove(h, 0, at, 0));  // twice: no motion since the last frame
    sys->move();
    ZrVector3 pos(200, 100.01f, 200), goal(200, 98.01f, 200);
    sys->castCapsuleRiding(goal, pos, kActor, param);
    EXPECT_NEAR(goal.y, 100.01f, 0.005f);
    EXPECT_NEAR(goal.x, 200, 1e-3);
}

// ---- threads -------------------------------------------------------------------------------

TEST_F(SceneQuery, QueriesFromEveryWorkerMatchOneThread) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    addRoom();
    addField(4, std::vector<float>(25, 0.0f));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1900, 3900), v(10, 1900);
    cQueryBatch batch, alone;
    for (cQueryBatch* b : {&batch, &alone}) {
        b->mpSystem = sys.get();
        b->mpParam = &param;
        b->mCapsule = kActor;
    }
    constexpr uint32_t N = 256;
    for (uint32_t i = 0; i < N; ++i) {
        batch.mFrom.push_back(ZrVector3(u(rng), v(rng), u(rng)));
        batch.mTo.push_back(ZrVector3(u(rng), v(rng) - 500, u(rng)));
    }
    alone.mFrom = batch.mFrom;
    alone.mTo = batch.mTo;
    for (cQueryBatch* b : {&batch, &alone}) {
        b->mCodes.assign(N, -1);
        b->mReached.assign(N, ZrVector3());
    }
    for (uint32_t i = 0; i < N; ++i) alone.runOne(i);
    for (uint32_t i = 0; i < N; ++i) main.addJob(&batch, sMain::method<&cQueryBatch::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    // And from threads outside the pools, which share slot 40.
    cQueryBatch shared = batch;
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([&shared, t] {
            for (uint32_t i = t; i < N; i += 4) shared.runOne(i);
        });
    for (auto& t : threads) t.join();
    uint32_t hits = 0;
    for (uint32_t i = 0; i < N; ++i) {
        EXPECT_EQ(batch.mCodes[i], alone.mCodes[i]) << i;
        EXPECT_EQ(batch.mReached[i], alone.mReached[i]) << i;
        EXPECT_EQ(shared.mCodes[i], alone.mCodes[i]) << i;
        EXPECT_EQ(shared.mReached[i], alone.mReached[i]) << i;
        hits += alone.mCodes[i] != 0;
    }
    // A capsule that starts inside the floor and rises out of it meets nothing, so a
    // little under a quarter of these casts hit.
    EXPECT_GT(hits, N / 5);
}

// ---- box against triangle -------------------------------------------------------------------

namespace {

ZrOBB unitBox(ZrVector3 centre, float half) {
    ZrOBB b;
    b.coord.m[3][0] = centre.x;
    b.coord.m[3][1] = centre.y;
    b.coord.m[3][2] = centre.z;
    b.extent = ZrVector3(half, half, half);
    return b;
}

const ZrTriangle kGround{ZrVector3(-100, 0, -100), ZrVector3(100, 0, -100), ZrVector3(0, 0, 100)};

}  // namespace

TEST(BoxTriangleCast, FallingBoxStopsAtTheMargin) {
    ZrCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    ZrCollision::Contact onBox, onTriangle;
    // Half size 1 at height 11: 10 to fall, less the two margins (0.08), over a move of 20.
    ASSERT_EQ(nCollisionQuery::castBoxTriangle(gjk, unitBox({0, 11, 0}, 1), kGround, {0, -20, 0}, &onBox,
                                               &onTriangle, false) & 0xFF,
              1);
    EXPECT_NEAR(onBox.travel, (10 - 0.08f) / 20, 1e-3);
    EXPECT_EQ(onBox.travel, onTriangle.travel);
    EXPECT_NEAR(onBox.normal.y, -1, 1e-3);  // from the box towards the triangle
    EXPECT_NEAR(onTriangle.pos.y, 0, 1e-2);
    EXPECT_NEAR(onBox.pos.y, 0.08f, 1e-2);
}

TEST(BoxTriangleCast, MissesAndOverlaps) {
    ZrCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    ZrCollision::Contact onBox, onTriangle;
    onBox.hit = onTriangle.hit = true;
    // Parallel to the plane, or away from it: no hit, the contacts cleared.
    EXPECT_EQ(nCollisionQuery::castBoxTriangle(gjk, unitBox({0, 5, 0}, 1), kGround, {50, 0, 0}, &onBox,
                                               &onTriangle, false),
              0);
    EXPECT_FALSE(onBox.hit);
    EXPECT_FALSE(onTriangle.hit);
    EXPECT_EQ(nCollisionQuery::castBoxTriangle(gjk, unitBox({0, 5, 0}, 1), kGround, {0, 10, 0}, &onBox, &onTriangle,
                                               false),
              0);
    // Reaching the triangle only beyond the end of the move.
    EXPECT_EQ(nCollisionQuery::castBoxTriangle(gjk, unitBox({0, 11, 0}, 1), kGround, {0, -5, 0}, &onBox,
                                               &onTriangle, false),
              0);
    // Overlapping at the start: fraction 0, and asked, the depth along the normal.
    const ZrOBB sunk = unitBox({0, 0.5f, 0}, 1);
    ASSERT_EQ(nCollisionQuery::castBoxTriangle(gjk, sunk, kGround, {0, -1, 0}, &onBox, &onTriangle, false), 1);
    EXPECT_EQ(onBox.travel, 0);
    EXPECT_TRUE(onBox.hit);
    ASSERT_EQ(nCollisionQuery::castBoxTriangle(gjk, sunk, kGround, {0, -1, 0}, &onBox, &onTriangle, true), 1);
    EXPECT_EQ(onBox.travel, 0);
    EXPECT_NEAR(onBox.dist, -0.5f, 0.02f);  // the depth of the shapes themselves
    EXPECT_NEAR(std::fabs(onBox.normal.y), 1, 1e-3);
    EXPECT_EQ(nCollisionQuery::penetrateBoxTriangle(gjk, unitBox({0, 5, 0}, 1), kGround, &onBox, &onTriangle), 0);
}

TEST_F(SceneQuery, BoxSweepsStopOnTheFloor) {
    addRoom();
    ZrGeomAABB box(ZrAABB{ZrVector3(-10, 0, -10), ZrVector3(10, 20, 10)});
    sCollision::TriangleInfo hit;
    ASSERT_EQ(sys->checkShapeMove(ZrVector3(1000, 100, 1000), ZrVector3(1000, -100, 1000), box, &hit, param), 1);
    EXPECT_EQ(hit.mPolygonNo, 0);
    EXPECT_NEAR(hit.mT, (100 - 0.08f) / 200, 1e-3);
    EXPECT_EQ(sys->checkShapeMove(ZrVector3(1000, 100, 1000), ZrVector3(1200, 100, 1000), box, &hit, param), 0);
}

// ---- solver switches --------------------------------------------------------------------------

TEST_F(SceneQuery, SnapDownAndRefusal) {
    // A step: a floor at 0 and a platform at 100 for x above 2000.
    cSbcBuilder::Mesh low = cSbcBuilder::makeFloor(2, 1000, 0);
    cSbcBuilder::Mesh high = cSbcBuilder::makeFloor(2, 1000, 100);
    for (ZrVector3& v : high.mVertices) v.x += 2000;
    add(loadParts({low, high}));
    const ZrSphere ball(ZrVector3(0, 50, 0), 50);
    // Down and sideways from above the platform onto the low floor: the slide along the
    // platform ends above the goal height; with 0x10000000 a straight cast goes down.
    sCollision::Param snap(param);
    snap.mHitFlags = 0x10000000;
    ZrVector3 plain(1900, -50, 500), snapped = plain;
    sys->castSphere(plain, ZrVector3(2500, 101, 500), ball, param);
    sys->castSphere(snapped, ZrVector3(2500, 101, 500), ball, snap);
    EXPECT_GT(plain.y, 50);
    EXPECT_LT(snapped.y, 1);
    EXPECT_GT(snapped.y, 0);
    // With 0x20000000 a short move that ends going backwards leaves the shape at its start:
    // head-on into a wall 0.05 away, the clearance of 0.1 pushes it back.
    addRoom();
    sCollision::Param refuse(param);
    refuse.mHitFlags = 0x20000000;
    const ZrVector3 start(4000 - 50 - 0.05f, 1000, 1000);
    ZrVector3 back = start + ZrVector3(0.4f, 0, 0), kept = back;
    sys->castSphere(back, start, ZrSphere(ZrVector3(), 50), param);
    EXPECT_LT(back.x, start.x);
    sys->castSphere(kept, start, ZrSphere(ZrVector3(), 50), refuse);
    EXPECT_EQ(kept, start);
}

// ---- grid layouts ---------------------------------------------------------------------------

namespace {

struct GridRecorder {
    std::vector<uint32_t> mIndices;
    static int32_t record(sCollision*, void* user, uint32_t index, void*) {
        static_cast<GridRecorder*>(user)->mIndices.push_back(index);
        return 0;
    }
};

ZrAABB meshPolygonBox(const cSbcBuilder::Mesh& m, const cSbcBuilder::Polygon& p) {
    ZrAABB b{ZrVector3(3e38f, 3e38f, 3e38f), ZrVector3(-3e38f, -3e38f, -3e38f)};
    for (uint16_t t : {p.mFirst, p.mSecond})
        if (t != 0xFFFF)
            for (uint16_t c : m.mTriangles[t].mCorner) unionAABB(&b, b, ZrAABB{m.mVertices[c], m.mVertices[c]});
    return b;
}

}  // namespace

TEST_F(SceneQuery, GridPartsReportEachCandidateOnce) {
    std::vector<cSbcBuilder::Mesh> parts;
    for (uint32_t p = 0; p < 3; ++p) {
        cSbcBuilder::Mesh m = cSbcBuilder::makeFloor(6, 150, 20.0f * p);
        for (ZrVector3& v : m.mVertices) v.x += 700.0f * p;
        parts.push_back(m);
    }
    std::unique_ptr<rCollision> r = loadParts(parts, cSbcBuilder::LAYOUT_GRID);
    ASSERT_EQ(r->getPartTree(0), nullptr);
    ASSERT_NE(r->getPartGrid(0), nullptr);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-200, 2400), ext(0, 600);
    uint32_t met = 0;
    for (uint32_t i = 0; i < 200; ++i) {
        const ZrVector3 a(pos(rng), pos(rng) * 0.05f - 20, pos(rng) * 0.5f);
        const ZrGeomAABB box(ZrAABB{a, a + ZrVector3(ext(rng), ext(rng) * 0.2f, ext(rng))});
        GridRecorder found;
        r->findParts(&box, sys.get(), &GridRecorder::record, &found, 0);
        std::vector<uint32_t> expectParts;
        for (uint32_t p = 0; p < parts.size(); ++p) {
            const ZrAABB pb{r->mpParts[p].mMin.xyz(), r->mpParts[p].mMax.xyz()};
            if (box.isHit(pb)) expectParts.push_back(p);
            std::vector<uint32_t> expect;
            for (uint32_t k = 0; k < parts[p].mPolygons.size(); ++k)
                if (box.isHit(meshPolygonBox(parts[p], parts[p].mPolygons[k]))) expect.push_back(k);
            GridRecorder polys;
            r->findPolygons(p, &box, sys.get(), &GridRecorder::record, &polys, 0);
            std::sort(polys.mIndices.begin(), polys.mIndices.end());
            ASSERT_EQ(polys.mIndices, expect) << "query " << i << " part " << p;  // once each
            met += !expect.empty();
        }
        std::sort(found.mIndices.begin(), found.mIndices.end());
        ASSERT_EQ(found.mIndices, expectParts) << "query " << i;
    }
    EXPECT_GT(met, 50u);
    // And the queries see them.
    meshes.push_back(std::move(r));
    sys->registSbc(meshes.back().get(), 1, 0, true, 0);
    sCollision::TriangleInfo hit;
    EXPECT_EQ(sys->checkLineSegment(seg({1500, 500, 400}, {1500, -500, 400}), 0, &hit, param), 1);
    EXPECT_EQ(hit.mPartNo, 2);
    EXPECT_NEAR(hit.mHitPos.y, 40, 1e-3);
}
