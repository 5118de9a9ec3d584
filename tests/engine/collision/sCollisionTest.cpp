#include "engine/app/cUnit.h"
#include "engine/app/sMain.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometryExpansion.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/physics/nPhysicsSystem.h"
#include "tests/support/ZrTestPropertyList.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CollisionSystem : ::testing::Test {
    // Declared first: the meshes outlive the system that holds them.
    std::unique_ptr<rCollision> room;
    std::unique_ptr<sCollision> sys{new sCollision()};
};

std::unique_ptr<rCollision> loadRoom() {
    auto r = std::make_unique<rCollision>();
    std::vector<uint8_t> bytes = cSbcBuilder::write({cSbcBuilder::makeBoxRoom()}, cSbcBuilder::LAYOUT_PAIR);
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}

}  // namespace

TEST_F(CollisionSystem, AnglesKeepFloorAtOrBelowWall) {
    EXPECT_FLOAT_EQ(sys->getFloorCos(), std::sin(45.0f * 0.017453292f));
    sys->setFloorAngle(85);
    EXPECT_FLOAT_EQ(sys->getWallAngle(), 85);
    EXPECT_FLOAT_EQ(sys->getFloorCos(), sys->getWallCos());
    sys->setWallAngle(30);
    EXPECT_FLOAT_EQ(sys->getFloorAngle(), 30);
    EXPECT_FLOAT_EQ(sys->getFloorCos(), sys->getWallCos());
}

TEST_F(CollisionSystem, ClassifiesSurfacesByMode) {
    const float c45 = sys->getFloorCos();
    struct Case {
        uint32_t mode;
        float up;
        uint32_t cls;
    } cases[] = {
        {0, 1.0f, 1},  {0, c45, 2},    {0, 0.5f, 2},  {0, 0.0f, 4},   {0, -0.1f, 4}, {0, -0.9f, 8},
        {1, 0.5f, 1},  {2, 1.0f, 2},   {3, 0.9f, 4},  {3, -0.9f, 8},  {4, 1.0f, 16}, {4, -1.0f, 16},
        {5, 0.5f, 4},  {5, 1.0f, 1},   {6, 1.0f, 2},  {0x10000, 1.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys->classifySurface(c.mode, c.up), c.cls) << "mode " << c.mode << " up " << c.up;
}

TEST_F(CollisionSystem, ForcedMasksOverrideTheNormal) {
    EXPECT_EQ(sys->classifyPolygon(0, ZrVector3(0, 1, 0), 0x80000000u), 0x102u);
    EXPECT_EQ(sys->classifyPolygon(0, ZrVector3(0, 1, 0), 0), 1u);
    sys->mForceFloorMask = 0x10;
    EXPECT_EQ(sys->classifyPolygon(0, ZrVector3(1, 0, 0), 0x80000010u), 0x81u);
    sys->mForceWallMask = 0x20;
    EXPECT_EQ(sys->classifyPolygon(0, ZrVector3(0, 1, 0), 0x20), 0x204u);
}

TEST_F(CollisionSystem, AttributeFilterInvertsOnBit30) {
    const uint32_t a0 = 0, a1 = 1, a3 = 3;
    EXPECT_TRUE(sys->isAttributeMatch(0x40000001u, &a0));
    EXPECT_FALSE(sys->isAttributeMatch(0x40000001u, &a1));
    EXPECT_TRUE(sys->isAttributeMatch(0x1u, &a3));
    EXPECT_FALSE(sys->isAttributeMatch(0x4u, &a3));
    const uint32_t top = 0x80000001u;
    EXPECT_TRUE(sys->isAttributeMatch(0x1u, &top));  // bit 31 takes no part
}

TEST_F(CollisionSystem, FrameCounterSkipsAllOnes) {
    sys->setFrameCount(~uint64_t(0) - 1);
    sys->beginFrame();
    EXPECT_EQ(sys->mbInFrame, 1);
    sys->move();
    EXPECT_EQ(sys->getFrameCount(), 0u);
    EXPECT_EQ(sys->mbInFrame, 0);
    EXPECT_EQ(sys->mbMoved, 1);
}

TEST_F(CollisionSystem, ScratchShapesAreOnePerSlotAndRefuseOutside) {
    EXPECT_EQ(sys->getScratchOBB(0, 0)->mType, 8u);
    EXPECT_EQ(sys->getScratchSphere(5, 40)->mType, 5u);
    EXPECT_EQ(sys->getScratchTriangle(0, 1)->mType, 11u);
    EXPECT_NE(sys->getScratchAABB(1, 0), sys->getScratchAABB(0, 1));
    EXPECT_EQ(sys->getScratchCapsule(6, 0), nullptr);
    EXPECT_EQ(sys->getScratchLineSegment(0, 41), nullptr);
}

TEST_F(CollisionSystem, BlockPoolMergesOnlyForward) {
    sCollision::cBlockPool& pool = sys->getBlockPool();
    ASSERT_EQ(pool.getBlockCount(), 157u);
    EXPECT_EQ(pool.getBlockSize(), 832u);
    void* a = pool.allocate(2);
    void* b = pool.allocate(3);
    void* c = pool.allocate(152);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pool.allocate(1), nullptr);
    pool.free(a);  // before an in-use run: stays 2
    EXPECT_EQ(pool.getRun(0)->mLength, 2u);
    pool.free(c);  // the last run: nothing beyond the count is read
    EXPECT_EQ(pool.getRun(5)->mLength, 152u);
    pool.free(b);  // merges with the free run after it, not the one before
    EXPECT_EQ(pool.getRun(2)->mLength, 155u);
    EXPECT_EQ(pool.getRun(0)->mLength, 2u);
    pool.free(reinterpret_cast<uint8_t*>(a) - 1);  // outside: ignored
}

TEST(CollisionBlockHandle, WithoutSystemTouchesNothing) {
    ASSERT_EQ(sCollision::getInstance(), nullptr);
    sCollision::cBlockHandle h;
    h.mpRun = reinterpret_cast<void*>(0x1000);
    h.mSize = 4;
    // The destructor must not reach a pool.
}

TEST_F(CollisionSystem, HandleReturnsItsRun) {
    auto h = std::make_unique<sCollision::cBlockHandle>();
    h->mpRun = sys->getBlockPool().allocate(157);
    ASSERT_NE(h->mpRun, nullptr);
    h.reset();
    EXPECT_NE(sys->getBlockPool().allocate(157), nullptr);
}

TEST_F(CollisionSystem, ThreadSlotsOfUnknownThreadsAndPhysicsWorkers) {
    uint32_t other = 0, worker = 0;
    std::thread([&] { other = sCollision::getThreadIndex(); }).join();
    EXPECT_EQ(other, 40u);
    std::thread([&] {
        nPhysics::System::registWorkerThread();
        worker = sCollision::getThreadIndex();
        nPhysics::System::clearWorkerThreads();
    }).join();
    EXPECT_EQ(worker, 24u);
}

// ---- records ------------------------------------------------------------------------

TEST(CollisionParam, DefaultsAndCopies) {
    sCollision::Param p(0x11, 0x80800, 0, 0, 10, 0, 1, 1, 0, 1);
    EXPECT_EQ(p.mKindMask, 0x11u);
    EXPECT_EQ(p.mAttributeMask, 0x80800u);
    EXPECT_EQ(p.mGroupMask, 1u);
    EXPECT_EQ(p.mKindFlags, 15u);
    EXPECT_EQ(p.mPushRetry, 3u);
    EXPECT_FLOAT_EQ(p.mClearance, 0.1f);
    EXPECT_EQ(p.mbSnapRecast, 1);

    auto n1 = [](void*, void*, void*, uint32_t) {};
    auto n2 = [](void*, void*, void*, uint32_t) {};
    p.mpNotify2 = n1;
    p.mCastByte2 = 7;
    sCollision::Param copy(p);
    EXPECT_EQ(copy.mpNotify2, p.mpNotify2);
    EXPECT_EQ(copy.mCastByte2, 7);
    sCollision::Param target;
    target.mpNotify2 = n2;
    target = p;
    EXPECT_EQ(target.mpNotify2, static_cast<sCollision::Param::Notify2Func>(n2));
    EXPECT_EQ(target.mCastByte2, 0);
    EXPECT_EQ(target.mKindMask, 0x11u);
}

TEST(CollisionParam, HitFlagsFilterAndNotify) {
    sCollision::Param p;
    p.mHitFlags = 0x80000000u;
    p.setHitFlags(5, true);
    EXPECT_EQ(p.mHitFlags, 0x80000005u);
    p.mHitFlags = 0;
    p.setHitFlags(5, true);
    EXPECT_EQ(p.mHitFlags, 5u);
    p.mHitFlags = 0x80000000u;
    p.setHitFlags(5, false);
    EXPECT_EQ(p.mHitFlags, 5u);

    p.mbNodes = 0;
    p.setFilter(1, 2, 4, 99);
    EXPECT_EQ(p.mKindMask, 1u);
    EXPECT_EQ(p.mAttributeMask, 2u);
    EXPECT_EQ(p.mGroupMask, 4u);
    EXPECT_EQ(p.mbNodes, 1);

    static int calls;
    calls = 0;
    int context = 0;
    p.mpNotifyData = &context;
    p.notifyHit(nullptr, nullptr);  // a context without functions does nothing
    p.mpNotify2 = [](void*, void*, void*, uint32_t) { calls += 10; };
    p.notifyHit(nullptr, nullptr);
    p.setNotify(&context, [](void*, void*, uint32_t arg) { calls += static_cast<int>(arg); }, 1);
    p.notifyHit(nullptr, nullptr);
    EXPECT_EQ(calls, 11);
}

TEST(CollisionInfo, FreshAndResetRecordsReadAsNoHit) {
    sCollision::TriangleInfo info;
    EXPECT_EQ(info.mSbcNo, -1);
    EXPECT_EQ(info.mHeightFieldNo, -1);
    EXPECT_EQ(info.mpNode, nullptr);
    EXPECT_EQ(info.mpPartData, nullptr);
    for (const ZrMatrix44* m : info.mpMatrix) EXPECT_EQ(m, &sCollision::getIdentity());
    ZrVector3 a(9, 9, 9), b, c;
    EXPECT_FALSE(info.getTriangle(&a, &b, &c));
    EXPECT_FLOAT_EQ(a.x, 9);
    EXPECT_EQ(info.getAttribute(), 0x3FFFFFFFu);
    info.setHeightFieldHit(2, 1, 3, 4);
    EXPECT_EQ(info.mHeightFieldNo, 2);
    EXPECT_EQ(info.mCellTriangle, 1);
    info.setNodeHit(&info, 5, 6, 7);
    EXPECT_EQ(info.mbNodeHit, 1);
    EXPECT_EQ(info.mHeightFieldNo, -1);
    EXPECT_EQ(info.mbMatrixFlag, 0);
    info.reset();
    EXPECT_EQ(info.mbNodeHit, 0);
}

// ---- the background-mesh table ----------------------------------------------------------

TEST_F(CollisionSystem, RegisteringTwiceWithoutForceGivesOneHandle) {
    room = loadRoom();
    const int32_t h = sys->registSbc(room.get(), 1, 0, false, 0);
    EXPECT_EQ(sys->registSbc(room.get(), 1, 0, false, 0), h);
    EXPECT_EQ(sys->getSbc(h)->mRefCount, 1u);
    sys->releaseSbc(h);
    EXPECT_EQ(sys->getSbcResource(h), nullptr);
    EXPECT_EQ(sys->registSbc(room.get(), 2, 0, true, 0), h);  // the freed slot again
    EXPECT_EQ(sys->getSbcKind(h), 2u);
    EXPECT_EQ(sys->getSbcKind(-1), 0u);
    EXPECT_EQ(sys->getSbcKind(7), 0u);
}

TEST_F(CollisionSystem, ReservationsApplyInKindOrder) {
    room = loadRoom();
    const int32_t h = sys->registSbc(room.get(), 1, 0, true, 0);
    ZrMatrix44 m;
    m.m[3][0] = 5;
    EXPECT_TRUE(sys->reserveSbcMoveReset(h));  // reserved before the move
    EXPECT_TRUE(sys->reserveSbcMove(h, m, 1));
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_SBC_MOVE), 1u);
    sys->move();
    EXPECT_EQ(sys->getSbc(h)->mbHasMatrix, 0);  // the reset came after the move

    EXPECT_TRUE(sys->reservePartMove(h, 0, m, 1));
    EXPECT_FALSE(sys->reservePartMove(h, 1, m, 1));
    sys->move();
    ZrMatrix44 out;
    ASSERT_TRUE(sys->getPartMatrix(h, 0, &out));
    EXPECT_FLOAT_EQ(out.m[3][0], 5);
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_PART_MOVE), 0u);
}

TEST_F(CollisionSystem, ReservedReleaseHidesAtOnceAndReleasesAtTheSafePoint) {
    room = loadRoom();
    const int32_t h = sys->registSbc(room.get(), 1, 0, true, 0);
    sys->reserveReleaseSbc(h);
    EXPECT_EQ(sys->isSbcEnable(h), 0);
    EXPECT_NE(sys->getSbcResource(h), nullptr);
    sys->move();
    EXPECT_EQ(sys->getSbcResource(h), nullptr);
}

TEST_F(CollisionSystem, SharedSlotAppendsFromManyThreadsKeepEveryEntry) {
    room = loadRoom();
    const int32_t h = sys->registSbc(room.get(), 1, 0, true, 0);
    ASSERT_TRUE(sys->movePartNow(h, 0, &sCollision::getIdentity(), 1));  // a reset needs a placed part
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) sys->reservePartMoveReset(h, 0);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_PART_MOVE_RESET), 800u);
    EXPECT_EQ(sys->getReserveCapacity(sCollision::RESERVE_PART_MOVE_RESET, 40), 800u);
    sys->move();
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_PART_MOVE_RESET), 0u);
}

TEST_F(CollisionSystem, ReleaseAllDropsPendingReservations) {
    room = loadRoom();
    const int32_t h = sys->registSbc(room.get(), 1, 0, true, 0);
    sys->reserveReleaseSbc(h);
    sys->releaseAll();
    EXPECT_EQ(sys->getSbcNum(), 0u);
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_RELEASE), 0u);
    EXPECT_EQ(sys->getReserveCapacity(sCollision::RESERVE_RELEASE, 40), 0u);
    sys->move();
}

TEST_F(CollisionSystem, WorldOriginAddsOrReplacesAndPlacesMeshes) {
    room = loadRoom();
    const int32_t h = sys->registSbc(room.get(), 1, 0, true, 0);
    sys->setWorldOrigin(ZrVector3(10, 0, 0), ZrVector3());
    sys->setWorldOrigin(ZrVector3(5, 1, 0), ZrVector3());
    EXPECT_FLOAT_EQ(sys->getWorldOrigin().x, 15);
    EXPECT_FLOAT_EQ(sys->getWorldOrigin().y, 1);
    EXPECT_EQ(sys->getSbc(h)->mbHasMatrix, 1);
    EXPECT_FLOAT_EQ(sys->getSbc(h)->mpMatrix[0][0]->m[3][0], 15);
    sys->setWorldOrigin(ZrVector3(100, 0, 0), ZrVector3(-3, 0, 0));  // the delta is ignored
    EXPECT_FLOAT_EQ(sys->getWorldOrigin().x, -3);
    EXPECT_FLOAT_EQ(sys->getSbc(h)->mpMatrix[0][0]->m[3][0], -3);
    sys->setWorldOrigin(ZrVector3(3, 0, 0), ZrVector3());
    EXPECT_FLOAT_EQ(sys->getWorldOrigin().x, 0);

    // A part that moves by itself is placed at the origin too, keeping its rotation.
    ZrMatrix44 turned = sCollision::makeMatrix(ZrVector3(50, 0, 0), ZrQuaternion(0, 1, 0, 0));
    ASSERT_TRUE(sys->movePartNow(h, 0, &turned, 1));
    sys->setWorldOrigin(ZrVector3(0, 0, 8), ZrVector3());
    ZrMatrix44 part;
    ASSERT_TRUE(sys->getPartMatrix(h, 0, &part));
    EXPECT_FLOAT_EQ(part.m[3][0], 0);
    EXPECT_FLOAT_EQ(part.m[3][2], 8);
    EXPECT_FLOAT_EQ(part.m[0][0], -1);
}

TEST_F(CollisionSystem, ContactChoicePrefersFloorsAtEqualTravel) {
    sCollision::Param param;
    sCollision::CastContact cast;
    cast.mpParam = &param;
    cast.mTravel = 1.0f;
    cast.mNormal = ZrVector3(0, 1, 0);  // the current contact is a floor
    const ZrVector3 down(0, -1, 0), side(1, 0, 0);
    // A wall contact (vector sideways) at the same travel: the transition leaves the floor.
    EXPECT_EQ(sys->checkFloorTransition(0.0f, side, 0, cast), 1u);
    EXPECT_EQ(sys->checkFloorTransition(0.01f, side, 0, cast), 0u);
    EXPECT_FALSE(sys->acceptCastHit(1.0f, side, 0, cast, ZrVector3(-1, 0, 0), 0.001f));
    EXPECT_FALSE(sys->acceptCastHit(0.0f, down, 0, cast, ZrVector3(0, 1, 0), 0.001f));
    EXPECT_TRUE(sys->acceptCastHit(0.5f, down, 0, cast, ZrVector3(0, 1, 0), 0.001f));
    cast.mNormal = ZrVector3(1, 0, 0);  // the current contact is a wall
    EXPECT_TRUE(sys->acceptCastHit(1.0005f, down, 0, cast, ZrVector3(0, 1, 0), 0.001f));  // floor wins
    EXPECT_FALSE(sys->acceptCastHit(1.5f, down, 0, cast, ZrVector3(0, 1, 0), 0.001f));
    cast.mbSlide = 1;
    cast.mNormal = ZrVector3(0, 1, 0);
    EXPECT_TRUE(sys->acceptCastHit(1.0005f, down, 0, cast, ZrVector3(0, 1, 0), 0.001f));
    cast.mGuardDistance = 2.0f;
    EXPECT_FALSE(sys->acceptCastHit(0.5f, down, 0, cast, ZrVector3(0, 1, 0), 0.001f));
}

TEST(CollisionShapes, BoxAndTriangleOperations) {
    ZrGeomOBB box;
    box.mOBB.coord = ZrMatrix44({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1});
    box.mOBB.extent = ZrVector3(1, 1, 1);
    ZrSphere s;
    box.getCenter(&s);
    EXPECT_NEAR(s.r, 2 * std::sqrt(3.0f), 1e-4f);

    ZrGeomOBB unit;
    unit.mOBB.extent = ZrVector3(1, 1, 1);
    unit.transform(ZrMatrix44({3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(unit.mOBB.extent.x, 3);
    EXPECT_FLOAT_EQ(unit.mOBB.coord.m[0][0], 1);

    ZrGeomOBB aligned;
    aligned.mOBB.extent = ZrVector3(1, 2, 3);
    ZrVector3 p;
    aligned.getSupport(&p, ZrVector3(1, -1, 0));
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, -2);
    EXPECT_FLOAT_EQ(p.z, -3);  // a zero component counts as negative
    aligned.getSupport(&p, ZrVector3());
    EXPECT_FLOAT_EQ(p.z, 3);

    struct Tri {
        ZrVector3 a, b, c;
        bool invalid;
    } tris[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, true},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, true},
        {{0, 0, 0}, {0.1f, 0, 0}, {0, 0, 0.05f}, true},  // area below 0.005
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false},
    };
    for (const Tri& t : tris) {
        ZrGeomTriangle g;
        g.mTriangle = ZrTriangle{t.a, t.b, t.c};
        EXPECT_EQ(g.isInvalid(), t.invalid);
    }
}

TEST(CollisionInfo, NodeHitsReadTheirOwnerAndEntry) {
    sCollision::SbcInfo info;
    EXPECT_FALSE(info.isHitUnitAlive());  // no node hit
    cUnit owner;
    owner.setState(cUnit::STATE_ACTIVE);
    info.setNodeHit(&owner, 0, 0, 0);
    EXPECT_TRUE(info.isHitUnitAlive());
    owner.setState(cUnit::STATE_DYING);
    EXPECT_FALSE(info.isHitUnitAlive());

    std::unique_ptr<nCollision::cCollisionNode> node(new nCollision::cCollisionNode(&nCollision::cGeometryExpansion::DTI));
    auto* entry = static_cast<nCollision::cGeometryExpansion*>(nCollision::cGeometryExpansion::DTI.newInstance());
    ZrGeomSphere shape;
    entry->mpGeometry = &shape;
    entry->Attribute = 0x44;
    node->mGeometryArray.append(entry);
    info.mpNode = node.get();
    info.setNodeGeometry(0);
    EXPECT_EQ(info.getGeometry(), &shape);
    EXPECT_EQ(info.getGeometryAttribute(), 0x44u);
    info.setNodeGeometry(1);
    EXPECT_EQ(info.getGeometry(), nullptr);
    EXPECT_EQ(info.getGeometryAttribute(), 0x3FFFFFFFu);
}

TEST_F(CollisionSystem, PartHitsReadTheMeshAndPreferThePartMatrix) {
    room = loadRoom();
    const int32_t h = sys->registSbc(room.get(), 1, 0, true, 0);
    ZrMatrix44 meshMove, partMove;
    meshMove.m[3][1] = 100;
    partMove.m[3][1] = 7;
    ASSERT_TRUE(sys->moveSbcNow(h, &meshMove, 1));
    ASSERT_TRUE(sys->movePartNow(h, 0, &partMove, 1));
    sCollision::TriangleInfo hit;
    hit.setPartHit(h, 0, 0, 1);
    hit.mTriangleNo = 0;  // the floor's first triangle
    sCollision::TriangleInfo full;
    hit.copyTo(&full);
    ASSERT_NE(full.mpTriangleData, nullptr);
    EXPECT_EQ(full.mbHasMatrix, 1);
    EXPECT_EQ(full.getAttribute(), 0u);
    EXPECT_EQ(full.getAttributeAt(0), 0u);
    ZrVector3 a, b, c;
    ASSERT_TRUE(full.getTriangle(&a, &b, &c));
    EXPECT_FLOAT_EQ(a.y, 0);
    ASSERT_TRUE(full.getTriangleWorld(&a, &b, &c));
    EXPECT_FLOAT_EQ(a.y, 7);  // the part's matrix, not the mesh's
    EXPECT_EQ(hit.mSbcDataNo, h);

    sys->releaseSbc(h);
    sCollision::TriangleInfo gone;
    hit.copyTo(&gone);  // the mesh no longer exists: base fields only
    EXPECT_EQ(gone.mSbcNo, h);
    EXPECT_EQ(gone.mpTriangleData, nullptr);
    EXPECT_EQ(gone.mbHasMatrix, 0);
}

namespace {

/// Reserves part-move resets from whatever thread runs it and notes the thread's slot.
struct SlotRecorder {
    sCollision* mpSystem = nullptr;
    int32_t mHandle = -1;
    std::atomic<uint32_t> mSlotsSeen{0};
    std::atomic<uint32_t> mRefused{0};
    void run(sMain::Word) {
        const uint32_t slot = sCollision::getThreadIndex();
        mSlotsSeen.fetch_or(1u << slot);
        for (int i = 0; i < 50; ++i)
            if (!mpSystem->reservePartMoveReset(mHandle, 0)) mRefused.fetch_add(1);
    }
};

}  // namespace

TEST_F(CollisionSystem, JobWorkersReserveInTheirOwnSlotsWithoutLoss) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    room = loadRoom();
    SlotRecorder recorder;
    recorder.mpSystem = sys.get();
    recorder.mHandle = sys->registSbc(room.get(), 1, 0, true, 0);
    ASSERT_TRUE(sys->movePartNow(recorder.mHandle, 0, &sCollision::getIdentity(), 1));
    for (uint32_t i = 0; i < 64; ++i) main.addJob(&recorder, sMain::method<&SlotRecorder::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    EXPECT_EQ(recorder.mRefused.load(), 0u);
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_PART_MOVE_RESET), 64u * 50);
    // Only job-thread slots (0-15) were used, never the shared one.
    EXPECT_EQ(recorder.mSlotsSeen.load() & ~0xFFFFu, 0u);
    uint32_t stored = 0;
    for (uint32_t slot = 0; slot < 16; ++slot)
        stored += sys->getReserveCapacity(sCollision::RESERVE_PART_MOVE_RESET, slot);
    EXPECT_EQ(stored, 64u * 50);
    sys->move();
    EXPECT_EQ(sys->getPendingCount(sCollision::RESERVE_PART_MOVE_RESET), 0u);
}

TEST(CollisionSystemSetup, InitialCapacitiesComeFromTheRecord) {
    sCollision::cSystemInitializeParam param;
    param.mReserveCapacity[sCollision::RESERVE_RELEASE] = 5;
    EXPECT_EQ(param.getGroupValue0(3), 3);
    EXPECT_EQ(param.getGroupValue0(32), 0);
    EXPECT_EQ(param.getGroupValue4(0), 0);
    std::unique_ptr<sCollision> sys(new sCollision(&param));
    for (uint32_t slot : {0u, 40u}) {
        EXPECT_EQ(sys->getReserveCapacity(sCollision::RESERVE_RELEASE, slot), 5u);
        EXPECT_EQ(sys->getReserveCapacity(sCollision::RESERVE_PART_MOVE, slot), 0u);
    }
    EXPECT_EQ(sys->getReserveCapacity(sCollision::RESERVE_RELEASE, 41), 0u);
}

TEST(CollisionSystemSetup, QuaternionMovesBuildRowMatrices) {
    const float s = std::sqrt(0.5f);
    const ZrMatrix44 m = sCollision::makeMatrix(ZrVector3(1, 2, 3), ZrQuaternion{0, s, 0, s});  // 90 deg about y
    const ZrVector3 p = m.transformPoint(ZrVector3(1, 0, 0));
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 2, 1e-5f);
}

TEST_F(CollisionSystem, FactoriesAndEditorEntries) {
    ZrPropertyList list;
    sys->createProperty(&list);
    const ZrPropertyRow rows[] = {{"Show Model", ZrProperty::TYPE_BOOL, ZrProperty::ATTR_ACCESSOR},
                                  {"Show Model Triangle", ZrProperty::TYPE_BOOL, ZrProperty::ATTR_ACCESSOR}};
    expectPropertyEntries(list, rows);

    std::unique_ptr<ZrObject> made(sCollision::Param::DTI.newInstance());
    const auto* p = static_cast<const sCollision::Param*>(made.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mKindMask, 0x7FFFFFFFu);
    EXPECT_EQ(p->mAttributeMask, 0x3FFFFFFFu);
    EXPECT_EQ(p->mPassLimit, 10u);
    EXPECT_EQ(p->mGroupMask, 1u);
    EXPECT_EQ(p->mHitFlags, 0u);
    EXPECT_EQ(p->mCastByte, 1);
    EXPECT_EQ(std::string(sCollision::SbcLockInfo::DTI.getName()), "sCollision::SbcLockInfo");
}
