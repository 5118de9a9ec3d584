// Scene queries over a background mesh of 100,352 triangles (a bumpy terrain of
// four parts, two-wide trees) against Bullet's btBvhTriangleMeshShape in a
// btCollisionWorld holding the same triangles, on the same seeded queries.
//
// Groups:
//   segment/*          1,024 segments from above the terrain to below it (most
//                      hit): ours is sCollision::checkLineSegment, Bullet the
//                      world's closest-hit rayTest.
//   capsule/*          1,024 capsule moves (radius 30, 120 between the end
//                      centres) over the terrain with a fall: ours is
//                      sCollision::castCapsule (move and slide, up to 10
//                      passes), ours_sweep the single sweep checkShapeMove;
//                      Bullet the world's closest convexSweepTest (one sweep).
//   segment_mt/*, capsule_mt/*: the same queries spread over every job worker
//                      of sMain, for both sides.
// Before the run a line gives how many queries each side found a hit for.
#include "engine/app/sMain.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"
#include "bench/ZrBenchTerrain.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kQueries = 1024;
constexpr uint32_t kThreads = 8;

struct Scene : ZrBenchTerrain {
    // Queries
    std::vector<ZrVector3> mFrom, mTo;

    Scene() {
        load();
        std::mt19937 rng(26);
        std::uniform_real_distribution<float> pos(100, kTerrainSize - 100), step(-300, 300), up(80, 300);
        for (uint32_t i = 0; i < kQueries; ++i) {
            const float x = pos(rng), z = pos(rng);
            mFrom.push_back(ZrVector3(x, terrainHeight(x, z) + up(rng), z));
            mTo.push_back(ZrVector3(x + step(rng), -120, z + step(rng)));
        }
    }

    static ZrCapsule capsule() { return ZrCapsule(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30); }

    bool segmentOurs(uint32_t i) {
        return mSystem->checkLineSegment(ZrLineSegment{mFrom[i], mTo[i]}, 0, nullptr, mParam) != 0;
    }
    bool segmentBullet(uint32_t i) const {
        const btVector3 a(mFrom[i].x, mFrom[i].y, mFrom[i].z), b(mTo[i].x, mTo[i].y, mTo[i].z);
        btCollisionWorld::ClosestRayResultCallback cb(a, b);
        mWorld->rayTest(a, b, cb);
        return cb.hasHit();
    }
    bool capsuleOurs(uint32_t i) {
        ZrVector3 goal = mTo[i];
        return mSystem->castCapsule(goal, mFrom[i], capsule(), mParam) != 0;
    }
    bool sweepOurs(uint32_t i) {
        ZrGeomCapsule shape;
        shape.mCapsule = capsule();
        return mSystem->checkShapeMove(mFrom[i], mTo[i], shape, nullptr, mParam) != 0;
    }
    bool capsuleBullet(uint32_t i) const {
        // Bullet's capsule is centred: its centre sits 90 above the position.
        btTransform a, b;
        a.setIdentity();
        b.setIdentity();
        a.setOrigin(btVector3(mFrom[i].x, mFrom[i].y + 90, mFrom[i].z));
        b.setOrigin(btVector3(mTo[i].x, mTo[i].y + 90, mTo[i].z));
        btCollisionWorld::ClosestConvexResultCallback cb(a.getOrigin(), b.getOrigin());
        mWorld->convexSweepTest(&mCapsule, a, b, cb);
        return cb.hasHit();
    }
};

Scene& scene() {
    static Scene* s = [] {
        auto* made = new Scene;
        uint32_t hits[5] = {};
        for (uint32_t i = 0; i < kQueries; ++i) {
            hits[0] += made->segmentOurs(i);
            hits[1] += made->segmentBullet(i);
            hits[2] += made->capsuleOurs(i);
            hits[3] += made->sweepOurs(i);
            hits[4] += made->capsuleBullet(i);
        }
        std::printf("hits of %u: segment ours %u, bullet %u; capsule ours %u, ours_sweep %u, bullet %u\n", kQueries,
                    hits[0], hits[1], hits[2], hits[3], hits[4]);
        return made;
    }();
    return *s;
}

sMain& workers() {
    static sMain* m = [] {
        sMain::setLogicalProcessorOverride(kThreads);
        auto* s = new sMain;
        sMain::setLogicalProcessorOverride(0);
        return s;
    }();
    return *m;
}

template <bool (Scene::*Query)(uint32_t)> void runOne(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state)
        for (uint32_t i = 0; i < kQueries; ++i) benchmark::DoNotOptimize((s.*Query)(i));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

template <bool (Scene::*Query)(uint32_t) const> void runOneConst(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state)
        for (uint32_t i = 0; i < kQueries; ++i) benchmark::DoNotOptimize((s.*Query)(i));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

/// One job per 32 queries, over every worker.
template <typename Call> struct Spread {
    Call mCall;
    void grain(sMain::Word g) {
        for (uint32_t i = static_cast<uint32_t>(g) * 32, e = i + 32; i < e; ++i) mCall(i);
    }
};

template <typename Call> void runSpread(benchmark::State& state, Call call) {
    sMain& m = workers();
    Spread<Call> spread{call};
    for (auto _ : state) {
        for (uint32_t g = 0; g < kQueries / 32; ++g) m.addJob(&spread, sMain::method<&Spread<Call>::grain>(), g);
        m.executeJob(sMain::JOB_CALL_ARG_ALT);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void segmentMtOurs(benchmark::State& state) {
    runSpread(state, [](uint32_t i) { benchmark::DoNotOptimize(scene().segmentOurs(i)); });
}
void segmentMtBullet(benchmark::State& state) {
    runSpread(state, [](uint32_t i) { benchmark::DoNotOptimize(scene().segmentBullet(i)); });
}
void capsuleMtOurs(benchmark::State& state) {
    runSpread(state, [](uint32_t i) { benchmark::DoNotOptimize(scene().capsuleOurs(i)); });
}
void capsuleMtBullet(benchmark::State& state) {
    runSpread(state, [](uint32_t i) { benchmark::DoNotOptimize(scene().capsuleBullet(i)); });
}

}  // namespace

BENCHMARK(runOne<&Scene::segmentOurs>)->Name("segment/ours");
BENCHMARK(runOneConst<&Scene::segmentBullet>)->Name("segment/bullet");
BENCHMARK(runOne<&Scene::capsuleOurs>)->Name("capsule/ours");
BENCHMARK(runOne<&Scene::sweepOurs>)->Name("capsule/ours_sweep");
BENCHMARK(runOneConst<&Scene::capsuleBullet>)->Name("capsule/bullet");
BENCHMARK(segmentMtOurs)->Name("segment_mt/ours")->UseRealTime();
BENCHMARK(segmentMtBullet)->Name("segment_mt/bullet")->UseRealTime();
BENCHMARK(capsuleMtOurs)->Name("capsule_mt/ours")->UseRealTime();
BENCHMARK(capsuleMtBullet)->Name("capsule_mt/bullet")->UseRealTime();
