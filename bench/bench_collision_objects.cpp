// The object side of the scene collision against Bullet, on the same data in one run.
//
// Groups:
//   tree_insert/*   10,000 seeded boxes (sizes 1 to 40 in a 4,000 cube) inserted into an
//                   empty tree, then the tree emptied: ours cDynamicBVHCollision::insert
//                   and clear, Bullet btDbvt::insert and clear.
//   tree_update/*   every box of the filled tree moved by up to 10 (a fresh seeded table
//                   each pass alternates there and back): ours update with the reinsert
//                   mode every caller uses, Bullet btDbvt::update (remove, reinsert).
//   tree_query/*    1,000 boxes (sizes 20 to 200) against the filled tree, every leaf
//                   they touch reported: ours query on a node stack, Bullet collideTV.
//   sweep/*         10,000 capsule sweeps (radius 30, 120 between the end centres) of
//                   random length (20 to 600) over a 100,000-triangle scene (a seeded
//                   bumpy terrain with 300 boxes on it): ours sCollision::sweepCapsule
//                   (one pass, the named candidate tests), Bullet the world's closest
//                   convexSweepTest.
//   sweep/floor_pairwise  the pairwise capsule-triangle sweeps alone, against the
//                   triangles each of our sweeps visits (collected before the run): the
//                   work the candidate tests must do whatever the walk costs.
//   tree_insert/ours_reserved, tree_update/ours_reserved  ours with its nodes taken
//                   from a reserved block (no allocator on the way).
//   tree_query/floor_walk  the same walk over our tree's nodes inline (a fixed stack,
//                   box tests and a count, no geometry dispatch or callback).
// Before the run a line gives the leaf hits of both trees and the sweep hits of both.
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/cDynamicBVHCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"
#include "bench/ZrBenchTerrain.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// ---- dynamic trees ----------------------------------------------------------------------------

constexpr uint32_t kBoxes = 10000;
constexpr uint32_t kTreeQueries = 1000;

struct Boxes {
    std::vector<ZrAABB> mBoxes, mMoved, mQueries;
    Boxes() {
        std::mt19937 rng(14);
        std::uniform_real_distribution<float> pos(0, 4000), size(1, 40), shift(-10, 10), qsize(20, 200);
        for (uint32_t i = 0; i < kBoxes; ++i) {
            const ZrVector3 lo(pos(rng), pos(rng), pos(rng));
            const ZrVector3 hi = lo + ZrVector3(size(rng), size(rng), size(rng));
            mBoxes.push_back(ZrAABB{lo, hi});
            const ZrVector3 d(shift(rng), shift(rng), shift(rng));
            mMoved.push_back(ZrAABB{lo + d, hi + d});
        }
        for (uint32_t i = 0; i < kTreeQueries; ++i) {
            const ZrVector3 lo(pos(rng), pos(rng), pos(rng));
            mQueries.push_back(ZrAABB{lo, lo + ZrVector3(qsize(rng), qsize(rng), qsize(rng))});
        }
    }
};

const Boxes& boxes() {
    static const Boxes b;
    return b;
}

btDbvtVolume volume(const ZrAABB& b) {
    return btDbvtVolume::FromMM(btVector3(b.minpos.x, b.minpos.y, b.minpos.z),
                                btVector3(b.maxpos.x, b.maxpos.y, b.maxpos.z));
}

int countLeaf(void* owner, const ZrGeometry*, void*, void*) {
    ++*static_cast<uint32_t*>(owner);
    return 0;
}

struct CountLeaves : btDbvt::ICollide {
    uint32_t mCount = 0;
    void Process(const btDbvtNode*) override { ++mCount; }
};

struct OurTree {
    cDynamicBVHCollision mTree;
    std::vector<cDynamicBVHCollision::Node*> mLeaves;
    void fill() {
        mLeaves.clear();
        for (uint32_t i = 0; i < kBoxes; ++i) mLeaves.push_back(mTree.insert(boxes().mBoxes[i], nullptr));
    }
    uint32_t queryAll() const {
        uint32_t count = 0;
        ZrGeomAABB shape;
        for (const ZrAABB& q : boxes().mQueries) {
            shape.mAABB = q;
            mTree.query(&shape, &count, &countLeaf, nullptr, false, -1);
        }
        return count;
    }
};

struct BulletTree {
    btDbvt mTree;
    std::vector<btDbvtNode*> mLeaves;
    void fill() {
        mLeaves.clear();
        for (uint32_t i = 0; i < kBoxes; ++i) mLeaves.push_back(mTree.insert(volume(boxes().mBoxes[i]), nullptr));
    }
    uint32_t queryAll() const {
        CountLeaves count;
        for (const ZrAABB& q : boxes().mQueries) mTree.collideTV(mTree.m_root, volume(q), count);
        return count.mCount;
    }
};

/// The box walk alone over our tree: what any query of it must visit.
uint32_t walkFloor(const cDynamicBVHCollision& tree) {
    uint32_t count = 0;
    const cDynamicBVHCollision::Node* stack[128];
    for (const ZrAABB& q : boxes().mQueries) {
        uint32_t n = 0;
        if (tree.getRoot()) stack[n++] = tree.getRoot();
        while (n) {
            const cDynamicBVHCollision::Node* node = stack[--n];
            const ZrAABB& b = node->mAABB;
            if (b.minpos.x > q.maxpos.x || b.maxpos.x < q.minpos.x || b.minpos.y > q.maxpos.y ||
                b.maxpos.y < q.minpos.y || b.minpos.z > q.maxpos.z || b.maxpos.z < q.minpos.z)
                continue;
            if (node->isLeaf()) {
                ++count;
            } else if (n + 2 <= 128) {
                stack[n++] = node->mpChild[1];
                stack[n++] = node->mpChild[0];
            }
        }
    }
    return count;
}

void treeQueryFloor(benchmark::State& state) {
    OurTree t;
    t.fill();
    for (auto _ : state) benchmark::DoNotOptimize(walkFloor(t.mTree));
    state.SetItemsProcessed(state.iterations() * kTreeQueries);
}

/// Ours, with its nodes from a reserved block when `reserved`.
template <bool reserved> void treeInsertOurs(benchmark::State& state) {
    OurTree t;
    if (reserved && !t.mTree.reserveNode(2 * kBoxes)) state.SkipWithError("no reserved block");
    for (auto _ : state) {
        t.fill();
        benchmark::DoNotOptimize(t.mTree.getRoot());
        t.mTree.clear();
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

void treeInsertBullet(benchmark::State& state) {
    BulletTree t;
    for (auto _ : state) {
        t.fill();
        benchmark::DoNotOptimize(t.mTree.m_root);
        t.mTree.clear();
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

template <bool reserved> void treeUpdateOurs(benchmark::State& state) {
    OurTree t;
    if (reserved && !t.mTree.reserveNode(2 * kBoxes)) state.SkipWithError("no reserved block");
    t.fill();
    bool there = true;
    for (auto _ : state) {
        const std::vector<ZrAABB>& to = there ? boxes().mMoved : boxes().mBoxes;
        for (uint32_t i = 0; i < kBoxes; ++i) t.mTree.update(to[i], t.mLeaves[i], cDynamicBVHCollision::UPDATE_REINSERT);
        there = !there;
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

void treeUpdateBullet(benchmark::State& state) {
    BulletTree t;
    t.fill();
    bool there = true;
    for (auto _ : state) {
        const std::vector<ZrAABB>& to = there ? boxes().mMoved : boxes().mBoxes;
        for (uint32_t i = 0; i < kBoxes; ++i) {
            btDbvtVolume v = volume(to[i]);
            t.mTree.update(t.mLeaves[i], v);
        }
        there = !there;
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

void treeQueryOurs(benchmark::State& state) {
    OurTree t;
    t.fill();
    for (auto _ : state) benchmark::DoNotOptimize(t.queryAll());
    state.SetItemsProcessed(state.iterations() * kTreeQueries);
}

void treeQueryBullet(benchmark::State& state) {
    BulletTree t;
    t.fill();
    for (auto _ : state) benchmark::DoNotOptimize(t.queryAll());
    state.SetItemsProcessed(state.iterations() * kTreeQueries);
}

// ---- capsule sweeps ---------------------------------------------------------------------------

constexpr uint32_t kSweeps = 10000;
constexpr uint32_t kBoxesOnGround = 300;

/// Box `lo`-`hi` as 12 outward-facing triangles, one polygon each.
void addBox(cSbcBuilder::Mesh& m, const ZrVector3& lo, const ZrVector3& hi) {
    const uint16_t base = static_cast<uint16_t>(m.mVertices.size());
    for (uint32_t k = 0; k < 8; ++k)
        m.mVertices.push_back(ZrVector3((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z));
    // Faces as corner quads, counter-clockwise seen from outside.
    static const uint16_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        const uint16_t q[4] = {static_cast<uint16_t>(base + f[0]), static_cast<uint16_t>(base + f[1]),
                               static_cast<uint16_t>(base + f[2]), static_cast<uint16_t>(base + f[3])};
        const uint16_t tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& t : tris) {
            const uint16_t index = static_cast<uint16_t>(m.mTriangles.size());
            m.mTriangles.push_back({{t[0], t[1], t[2]}, 0, 0});
            m.mPolygons.push_back({index, 0xFFFF, 0});
        }
    }
}

using TriangleList = std::vector<std::array<ZrVector3, 4>>;  // corners and the face normal

/// A query info that gathers the triangles a walk hands to its test.
struct Collector : sCollision::ScrCollisionInfo {
    using ScrCollisionInfo::ScrCollisionInfo;
    TriangleList* mpOut = nullptr;
    static int32_t take(sCollision::QueryContext& c, sCollision::Candidate& t) {
        const ZrVector3* v = t.triangle();
        static_cast<Collector*>(c.mpInfo)->mpOut->push_back({v[0], v[1], v[2], t.normal()});
        return 0;
    }
};

struct SweepScene : ZrBenchTerrain {
    std::vector<ZrVector3> mFrom, mTo;
    /// The world triangles (and face normals) each of our sweeps visits.
    std::vector<TriangleList> mVisited;

    SweepScene() {
        std::mt19937 rng(27);
        const float size = kTerrainSize;
        cSbcBuilder::Mesh boxesPart;
        std::uniform_real_distribution<float> where(100, size - 100), extent(20, 120);
        for (uint32_t i = 0; i < kBoxesOnGround; ++i) {
            const float x = where(rng), z = where(rng), w = extent(rng), h = extent(rng), d = extent(rng);
            const float y = terrainHeight(x, z) - 20;
            addBox(boxesPart, ZrVector3(x, y, z), ZrVector3(x + w, y + h, z + d));
        }
        mParts.push_back(boxesPart);

        load();

        std::uniform_real_distribution<float> pos(100, size - 100), up(0, 200), length(20, 600), unit(-1, 1);
        for (uint32_t i = 0; i < kSweeps; ++i) {
            const float x = pos(rng), z = pos(rng);
            const ZrVector3 from(x, terrainHeight(x, z) + up(rng), z);
            ZrVector3 dir(unit(rng), unit(rng) - 0.3f, unit(rng));
            dir = dir.lengthSq() > 1e-4f ? dir.normalized() : ZrVector3(0, -1, 0);
            mFrom.push_back(from);
            mTo.push_back(from + dir * length(rng));
        }
    }

    static ZrCapsule capsule() { return ZrCapsule(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30); }

    bool sweepOurs(uint32_t i) {
        ZrVector3 end = mTo[i];
        return mSystem->sweepCapsule(end, mFrom[i], capsule(), nullptr, mParam) != 0;
    }
    bool sweepBullet(uint32_t i) const {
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

    /// The triangles one of our sweeps hands to its test, by walking with a collecting test
    /// over the sweep's own box.
    void collect() {
        mVisited.assign(kSweeps, {});
        ZrGeomCapsule shape;
        shape.mCapsule = capsule();
        for (uint32_t i = 0; i < kSweeps; ++i) {
            sCollision::QueryContext ctx;
            ctx.begin(mSystem.get(), &mParam, sCollision::getThreadIndex());
            ctx.mCallback[0].mGeometryTest = &Collector::take;
            Collector info(mFrom[i], mTo[i] - mFrom[i], &shape, &shape);
            info.mpOut = &mVisited[i];
            ctx.mpInfo = &info;
            info.getSweptBounds(&ctx.mBounds.mAABB);
            sCollision::traverseClosest(mSystem.get(), ctx.mBounds, ctx);
        }
    }

    /// The pairwise sweeps alone: the earliest contact over the visited triangles.
    bool sweepFloor(uint32_t i) const {
        const ZrCapsule c = capsule();
        const ZrVector3 a0 = mFrom[i] + c.p0, a1 = mFrom[i] + c.p1, move = mTo[i] - mFrom[i];
        float best = 3.4028235e38f;
        for (const auto& t : mVisited[i]) {
            const ZrVector3 tri[3] = {t[0], t[1], t[2]};
            ZrVector3 point, normal;
            float dist = 0, travel = 0;
            if (nCollisionQuery::sweepCapsuleTriangle(a0, a1, c.r, move, tri, t[3], &point, &normal, &dist,
                                                      &travel) &&
                travel < best)
                best = travel;
        }
        return best != 3.4028235e38f;
    }
};

SweepScene& sweepScene() {
    static SweepScene* s = [] {
        auto* made = new SweepScene;
        made->collect();
        uint32_t hits[3] = {}, visited = 0;
        for (uint32_t i = 0; i < kSweeps; ++i) {
            hits[0] += made->sweepOurs(i);
            hits[1] += made->sweepBullet(i);
            hits[2] += made->sweepFloor(i);
            visited += static_cast<uint32_t>(made->mVisited[i].size());
        }
        OurTree ours;
        BulletTree bullet;
        ours.fill();
        bullet.fill();
        std::printf("scene of %u triangles; sweep hits of %u: ours %u, bullet %u, floor %u (%u triangles "
                    "visited); tree leaf hits: ours %u, bullet %u, floor %u\n",
                    made->mTriangles.getNumTriangles(), kSweeps, hits[0], hits[1], hits[2], visited,
                    ours.queryAll(), bullet.queryAll(), walkFloor(ours.mTree));
        return made;
    }();
    return *s;
}

void sweepOurs(benchmark::State& state) {
    SweepScene& s = sweepScene();
    for (auto _ : state)
        for (uint32_t i = 0; i < kSweeps; ++i) benchmark::DoNotOptimize(s.sweepOurs(i));
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void sweepBullet(benchmark::State& state) {
    const SweepScene& s = sweepScene();
    for (auto _ : state)
        for (uint32_t i = 0; i < kSweeps; ++i) benchmark::DoNotOptimize(s.sweepBullet(i));
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

void sweepFloor(benchmark::State& state) {
    const SweepScene& s = sweepScene();
    for (auto _ : state)
        for (uint32_t i = 0; i < kSweeps; ++i) benchmark::DoNotOptimize(s.sweepFloor(i));
    state.SetItemsProcessed(state.iterations() * kSweeps);
}

}  // namespace

BENCHMARK(treeInsertOurs<false>)->Name("tree_insert/ours");
BENCHMARK(treeInsertBullet)->Name("tree_insert/bullet");
BENCHMARK(treeUpdateOurs<false>)->Name("tree_update/ours");
BENCHMARK(treeUpdateBullet)->Name("tree_update/bullet");
BENCHMARK(treeQueryOurs)->Name("tree_query/ours");
BENCHMARK(treeQueryBullet)->Name("tree_query/bullet");
BENCHMARK(sweepOurs)->Name("sweep/ours");
BENCHMARK(sweepBullet)->Name("sweep/bullet");
BENCHMARK(sweepFloor)->Name("sweep/floor_pairwise");
BENCHMARK(treeInsertOurs<true>)->Name("tree_insert/ours_reserved");
BENCHMARK(treeUpdateOurs<true>)->Name("tree_update/ours_reserved");
BENCHMARK(treeQueryFloor)->Name("tree_query/floor_walk");
