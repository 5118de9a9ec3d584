#include "engine/app/sMain.h"
#include "engine/collision/cBVHCollision.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

std::unique_ptr<rCollision> loadMeshes(const std::vector<cSbcBuilder::Mesh>& parts,
                                       cSbcBuilder::Layout layout = cSbcBuilder::LAYOUT_PAIR) {
    auto r = std::make_unique<rCollision>();
    std::vector<uint8_t> bytes = cSbcBuilder::write(parts, layout);
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}

/// Candidates in the order they were reported; answers `mAnswer` for each.
struct Recorder {
    std::vector<uint32_t> mIndices;
    int32_t mAnswer = 0;
    static int32_t record(sCollision*, void* user, uint32_t index, void* key) {
        auto* r = static_cast<Recorder*>(user);
        EXPECT_EQ(key, nullptr);
        r->mIndices.push_back(index);
        return r->mAnswer;
    }
    std::vector<uint32_t> sorted() const {
        std::vector<uint32_t> v = mIndices;
        std::sort(v.begin(), v.end());
        return v;
    }
};

ZrAABB makeAABB(ZrVector3 lo, ZrVector3 hi) {
    ZrAABB b;
    b.minpos = lo;
    b.maxpos = hi;
    return b;
}

ZrGeomAABB boxShape(ZrVector3 lo, ZrVector3 hi) {
    return ZrGeomAABB(makeAABB(lo, hi));
}

ZrGeomLineSegment segmentShape(ZrVector3 p0, ZrVector3 p1) {
    ZrGeomLineSegment s;
    s.mLineSegment.p0 = p0;
    s.mLineSegment.p1 = p1;
    return s;
}

bool overlaps(const ZrAABB& a, const ZrAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
           b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

ZrAABB polygonBox(const cSbcBuilder::Mesh& m, const cSbcBuilder::Polygon& p) {
    ZrAABB b = makeAABB(ZrVector3(1e30f, 1e30f, 1e30f), ZrVector3(-1e30f, -1e30f, -1e30f));
    for (uint16_t t : {p.mFirst, p.mSecond}) {
        if (t == 0xFFFF) continue;
        for (uint16_t c : m.mTriangles[t].mCorner) {
            const ZrVector3& v = m.mVertices[c];
            b.minpos = ZrVector3(std::min(b.minpos.x, v.x), std::min(b.minpos.y, v.y), std::min(b.minpos.z, v.z));
            b.maxpos = ZrVector3(std::max(b.maxpos.x, v.x), std::max(b.maxpos.y, v.y), std::max(b.maxpos.z, v.z));
        }
    }
    return b;
}

/// A part of `n` small random one-triangle polygons inside a cube of `size` at `origin`.
cSbcBuilder::Mesh randomMesh(std::mt19937& rng, uint32_t n, ZrVector3 origin, float size) {
    std::uniform_real_distribution<float> pos(0, size), off(-150, 150);
    cSbcBuilder::Mesh m;
    for (uint32_t i = 0; i < n; ++i) {
        const ZrVector3 c(origin.x + pos(rng), origin.y + pos(rng), origin.z + pos(rng));
        for (int k = 0; k < 3; ++k) m.mVertices.push_back(ZrVector3(c.x + off(rng), c.y + off(rng), c.z + off(rng)));
        const uint16_t v = static_cast<uint16_t>(3 * i);
        m.mTriangles.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, 0, 0});
        m.mPolygons.push_back({static_cast<uint16_t>(i), 0xFFFF, 0});
    }
    return m;
}

struct RandomQuery {
    ZrGeomAABB mBox;
    ZrGeomLineSegment mSegment;
    ZrGeomRay mRay;
    ZrGeomRayY mRayY;
};

RandomQuery randomQuery(std::mt19937& rng, float size) {
    std::uniform_real_distribution<float> pos(-100, size + 100), ext(0, 800);
    const ZrVector3 a(pos(rng), pos(rng), pos(rng));
    const ZrVector3 e(ext(rng), ext(rng), ext(rng));
    const ZrVector3 b(pos(rng), pos(rng), pos(rng));
    RandomQuery q{boxShape(a, ZrVector3(a.x + e.x, a.y + e.y, a.z + e.z)), segmentShape(a, b), {}, {}};
    q.mRay.mRay.from = a;
    q.mRay.mRay.dir = ZrVector3(b.x - a.x, b.y - a.y, b.z - a.z);
    q.mRayY.mRayY = ZrRayY(a, e.x < 400 ? -1.0f : 1.0f);
    return q;
}

}  // namespace

TEST(CollisionSearch, BoxRoomCandidatesForBoxesInsideTouchingAndOutside) {
    // Room: x, z -2000..4000, y 0..2000. Polygons: 0 floor, 1 ceiling, 2 wall x = -2000,
    // 3 wall x = 4000, 4 wall z = -2000, 5 wall z = 4000.
    for (auto layout : {cSbcBuilder::LAYOUT_PAIR, cSbcBuilder::LAYOUT_WIDE}) {
    SCOPED_TRACE(layout == cSbcBuilder::LAYOUT_PAIR ? "two-wide" : "four-wide");
    auto room = loadMeshes({cSbcBuilder::makeBoxRoom()}, layout);
    struct Case {
        const char* mName;
        ZrVector3 mLo, mHi;
        std::vector<uint32_t> mExpected;
    };
    const Case cases[] = {
        {"inside, touching nothing", {0, 500, 0}, {100, 600, 100}, {}},
        {"resting on the floor", {0, 0, 0}, {100, 100, 100}, {0}},
        {"max x on the wall's min x", {-2100, 500, 500}, {-2000, 600, 600}, {2}},
        {"in the floor corner", {-2000, -5, -2000}, {-1990, 5, -1990}, {0, 2, 4}},
        {"under the ceiling, by the far wall", {3990, 1990, 0}, {4010, 2010, 10}, {1, 3}},
        {"above the room", {0, 2001, 0}, {100, 2100, 100}, {}},
        {"outside beside it", {4000.5f, 0, 0}, {4100, 100, 100}, {}},
        {"around everything", {-3000, -1000, -3000}, {5000, 3000, 5000}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        const ZrGeomAABB shape = boxShape(c.mLo, c.mHi);
        Recorder rec;
        EXPECT_EQ(room->findPolygons(0, &shape, nullptr, &Recorder::record, &rec, 0), 0) << c.mName;
        EXPECT_EQ(rec.sorted(), c.mExpected) << c.mName;
        // Every reported index comes once.
        EXPECT_EQ(rec.mIndices.size(), c.mExpected.size()) << c.mName;
        EXPECT_EQ(cBVHCollision::sTraversalDepth[0], 0u) << c.mName;
    }
    // A segment through the floor finds the floor only.
    const ZrGeomLineSegment down = segmentShape({1000, 1000, 1000}, {1000, -100, 1000});
    Recorder rec;
    room->findPolygons(0, &down, nullptr, &Recorder::record, &rec, 3);
    EXPECT_EQ(rec.sorted(), std::vector<uint32_t>{0});
    }
}

TEST(CollisionSearch, SinglePartIsReportedFromItsBoxAlone) {
    auto room = loadMeshes({cSbcBuilder::makeBoxRoom()});
    ASSERT_EQ(room->mHeader.mPartsNum, 1);
    // The tree over the parts is not consulted: even without it part 0 is found.
    room->mpTopTree = nullptr;
    const ZrGeomAABB inside = boxShape({0, 500, 0}, {10, 510, 10});
    Recorder rec;
    rec.mAnswer = 7;
    EXPECT_EQ(room->findParts(&inside, nullptr, &Recorder::record, &rec, 0), 7);
    EXPECT_EQ(room->findPartsFirst(&inside, nullptr, &Recorder::record, &rec, 0), 7);
    EXPECT_EQ(rec.mIndices, (std::vector<uint32_t>{0, 0}));
    const ZrGeomAABB outside = boxShape({0, 5000, 0}, {10, 5010, 10});
    EXPECT_EQ(room->findParts(&outside, nullptr, &Recorder::record, &rec, 0), 0);
    EXPECT_EQ(rec.mIndices.size(), 2u);
}

TEST(CollisionSearch, RefusedPartsAndShapesReportNothing) {
    auto room = loadMeshes({cSbcBuilder::makeBoxRoom(), cSbcBuilder::makeBoxRoom()});
    const ZrGeomAABB all = boxShape({-3000, -1000, -3000}, {5000, 3000, 5000});
    Recorder rec;
    rec.mAnswer = 1;
    EXPECT_EQ(room->findPolygons(2, &all, nullptr, &Recorder::record, &rec, 0), 0);
    EXPECT_EQ(room->findPolygonsFirst(2, &all, nullptr, &Recorder::record, &rec, 0), 0);
    EXPECT_EQ(room->findPolygons(0, nullptr, nullptr, &Recorder::record, &rec, 0), 0);
    // Shapes the two-wide trees do not take.
    ZrGeomRay ray;
    ray.mRay.from = ZrVector3(1000, 1000, 1000);
    ray.mRay.dir = ZrVector3(0, -1, 0);
    ZrGeomRayY rayY;
    rayY.mRayY = ZrRayY(ZrVector3(1000, 1000, 1000), -1);
    ZrGeomSphere sphere;
    sphere.mSphere = ZrSphere({1000, 0, 1000}, 100);
    for (const ZrGeometry* shape : {static_cast<const ZrGeometry*>(&ray), static_cast<const ZrGeometry*>(&rayY),
                                    static_cast<const ZrGeometry*>(&sphere)}) {
        EXPECT_EQ(room->findPolygons(0, shape, nullptr, &Recorder::record, &rec, 0), 0) << shape->mType;
        EXPECT_EQ(room->findParts(shape, nullptr, &Recorder::record, &rec, 0), 0) << shape->mType;
    }
    EXPECT_TRUE(rec.mIndices.empty());
    // Two parts: the tree over the parts finds both rooms.
    EXPECT_EQ(room->findParts(&all, nullptr, &Recorder::record, &rec, 0), 1);
    EXPECT_EQ(rec.sorted(), (std::vector<uint32_t>{0, 1}));
}

TEST(CollisionSearch, TreeSearchMatchesBruteForceOnRandomMeshes) {
    std::mt19937 rng(20261217);
    const float size = 3000;
    std::vector<cSbcBuilder::Mesh> parts;
    for (uint32_t p = 0; p < 3; ++p) parts.push_back(randomMesh(rng, 150 + 50 * p, ZrVector3(p * 1000.0f, 0, 0), size));
    for (auto layout : {cSbcBuilder::LAYOUT_PAIR, cSbcBuilder::LAYOUT_WIDE}) {
    SCOPED_TRACE(layout == cSbcBuilder::LAYOUT_PAIR ? "two-wide" : "four-wide");
    const bool wide = layout == cSbcBuilder::LAYOUT_WIDE;
    auto r = loadMeshes(parts, layout);
    ASSERT_EQ(r->mHeader.mPartsNum, 3);
    std::vector<ZrAABB> partBoxes;
    for (const auto& m : parts) {
        ZrAABB b = polygonBox(m, m.mPolygons[0]);
        for (const auto& p : m.mPolygons) {
            const ZrAABB q = polygonBox(m, p);
            b.minpos = ZrVector3(std::min(b.minpos.x, q.minpos.x), std::min(b.minpos.y, q.minpos.y),
                                 std::min(b.minpos.z, q.minpos.z));
            b.maxpos = ZrVector3(std::max(b.maxpos.x, q.maxpos.x), std::max(b.maxpos.y, q.maxpos.y),
                                 std::max(b.maxpos.z, q.maxpos.z));
        }
        partBoxes.push_back(b);
    }
    uint32_t boxesMet = 0, segmentsMet = 0, raysMet = 0;
    for (uint32_t i = 0; i < 300; ++i) {
        const RandomQuery q = randomQuery(rng, size + 2000);
        std::vector<uint32_t> expectParts;
        for (uint32_t p = 0; p < partBoxes.size(); ++p)
            if (overlaps(partBoxes[p], q.mBox.mAABB)) expectParts.push_back(p);
        Recorder parts0;
        r->findParts(&q.mBox, nullptr, &Recorder::record, &parts0, 0);
        ASSERT_EQ(parts0.sorted(), expectParts) << "query " << i;
        for (uint32_t p = 0; p < parts.size(); ++p) {
            std::vector<uint32_t> expectBox, expectSegment, expectRay, expectRayY;
            for (uint32_t k = 0; k < parts[p].mPolygons.size(); ++k) {
                const ZrAABB b = polygonBox(parts[p], parts[p].mPolygons[k]);
                if (overlaps(b, q.mBox.mAABB)) expectBox.push_back(k);
                if (ZrCollision::isHitAABBSegment(b, q.mSegment.mLineSegment)) expectSegment.push_back(k);
                if (ZrCollision::isHitAABBRay(b, q.mRay.mRay)) expectRay.push_back(k);
                if (cBVHCollision::isHitAABBRayY(q.mRayY.mRayY, b)) expectRayY.push_back(k);
            }
            Recorder box, segment, ray, rayY;
            r->findPolygons(p, &q.mBox, nullptr, &Recorder::record, &box, 1);
            r->findPolygons(p, &q.mSegment, nullptr, &Recorder::record, &segment, 1);
            r->findPolygons(p, &q.mRay, nullptr, &Recorder::record, &ray, 1);
            r->findPolygons(p, &q.mRayY, nullptr, &Recorder::record, &rayY, 1);
            ASSERT_EQ(box.sorted(), expectBox) << "query " << i << " part " << p;
            ASSERT_EQ(box.mIndices.size(), expectBox.size());
            ASSERT_EQ(segment.sorted(), expectSegment) << "query " << i << " part " << p;
            // Rays are searched in four-wide trees only.
            ASSERT_EQ(ray.sorted(), wide ? expectRay : std::vector<uint32_t>{}) << "query " << i << " part " << p;
            ASSERT_EQ(rayY.sorted(), wide ? expectRayY : std::vector<uint32_t>{}) << "query " << i << " part " << p;
            raysMet += !expectRay.empty() + !expectRayY.empty();
            boxesMet += !expectBox.empty();
            segmentsMet += !expectSegment.empty();
            // First-hit mode stops at the first candidate that answers non-zero.
            Recorder first;
            first.mAnswer = 1;
            EXPECT_EQ(r->findPolygonsFirst(p, &q.mBox, nullptr, &Recorder::record, &first, 1),
                      expectBox.empty() ? 0 : 1);
            EXPECT_EQ(first.mIndices.size(), expectBox.empty() ? 0u : 1u);
        }
    }
    // The queries do meet polygons (and miss them too).
    EXPECT_GT(boxesMet, 60u);
    EXPECT_GT(segmentsMet, 60u);
    EXPECT_LT(boxesMet, 900u);
    EXPECT_GT(raysMet, 60u);
    EXPECT_EQ(cBVHCollision::sTraversalDepth[1], 0u);
    }
}

namespace {

/// Every leaf is a hit; the callback starts a search of its own on the same slot.
struct Nester {
    const rCollision* mpMesh = nullptr;
    const ZrGeometry* mpShape = nullptr;
    uint32_t mSlot = 0;
    uint32_t mNestTimes = 0;  ///< levels still to open from inside callbacks
    std::vector<uint32_t> mDepthSeen;
    std::vector<uint32_t> mOuter;
    std::vector<std::vector<uint32_t>> mInner;
    static int32_t record(sCollision*, void* user, uint32_t index, void*) {
        auto* n = static_cast<Nester*>(user);
        if (n->mSlot < cBVHCollision::SLOT_NUM) n->mDepthSeen.push_back(cBVHCollision::sTraversalDepth[n->mSlot]);
        n->mOuter.push_back(index);
        if (n->mNestTimes) {
            Nester inner = *n;
            inner.mNestTimes = n->mNestTimes - 1;
            inner.mDepthSeen.clear();
            inner.mOuter.clear();
            inner.mInner.clear();
            n->mpMesh->findPolygons(0, n->mpShape, nullptr, &Nester::record, &inner, n->mSlot);
            n->mInner.push_back(inner.mOuter);
        }
        return 0;
    }
};

}  // namespace

TEST(CollisionSearch, CallbacksMayNestSearchesOnTheirSlot) {
    for (auto layout : {cSbcBuilder::LAYOUT_PAIR, cSbcBuilder::LAYOUT_WIDE}) {
    SCOPED_TRACE(layout == cSbcBuilder::LAYOUT_PAIR ? "two-wide" : "four-wide");
    auto room = loadMeshes({cSbcBuilder::makeBoxRoom()}, layout);
    const ZrGeomAABB corner = boxShape({-2000, -5, -2000}, {-1990, 5, -1990});
    Recorder plain;
    room->findPolygons(0, &corner, nullptr, &Recorder::record, &plain, 5);
    ASSERT_EQ(plain.mIndices.size(), 3u);
    for (uint32_t slot : {5u, 40u, 41u, 1000u}) {
        for (uint32_t nest : {1u, 3u}) {
            Nester n;
            n.mpMesh = room.get();
            n.mpShape = &corner;
            n.mSlot = slot;
            n.mNestTimes = nest;
            room->findPolygons(0, &corner, nullptr, &Nester::record, &n, slot);
            // The outer search runs on to the end after every nested one.
            EXPECT_EQ(n.mOuter, plain.mIndices) << slot;
            ASSERT_EQ(n.mInner.size(), plain.mIndices.size());
            for (const auto& inner : n.mInner) EXPECT_EQ(inner, plain.mIndices) << slot;
            if (slot < cBVHCollision::SLOT_NUM) {
                // The outer search holds level 0 while its callbacks run.
                EXPECT_EQ(n.mDepthSeen, std::vector<uint32_t>(plain.mIndices.size(), 1u));
                EXPECT_EQ(cBVHCollision::sTraversalDepth[slot], 0u);
            }
        }
    }
    }
}

TEST(CollisionSearch, FirstHitLeavesTheSlotAtLevelZero) {
    auto room = loadMeshes({cSbcBuilder::makeBoxRoom()});
    const ZrGeomAABB all = boxShape({-3000, -1000, -3000}, {5000, 3000, 5000});
    Recorder rec;
    rec.mAnswer = 0x20;
    EXPECT_EQ(room->findPolygonsFirst(0, &all, nullptr, &Recorder::record, &rec, 7), 0x20);
    EXPECT_EQ(rec.mIndices.size(), 1u);
    EXPECT_EQ(cBVHCollision::sTraversalDepth[7], 0u);
    // A callback answering non-zero in all-candidates mode does not stop the walk.
    Recorder all6;
    all6.mAnswer = 2;
    EXPECT_EQ(room->findPolygons(0, &all, nullptr, &Recorder::record, &all6, 7), 2);
    EXPECT_EQ(all6.mIndices.size(), 6u);
}

TEST(CollisionSearch, PairNodesReportLeavesInOrder) {
    // Root: child 0 an inner node (node 1), child 1 leaf 9. Node 1: leaves 3 and 4.
    cBVHCollision::PairNode nodes[2] = {};
    nodes[0].mMin0 = ZrVector4(0, 0, 0, 0);
    nodes[0].mMax0 = ZrVector4(10, 10, 10, 0);
    nodes[0].mMin1 = ZrVector4(20, 0, 0, 0);
    nodes[0].mMax1 = ZrVector4(30, 10, 10, 0);
    nodes[0].mChild[0] = 1;
    nodes[0].mChild[1] = 9;
    nodes[0].mFlags = 0x1 | 0x8;
    nodes[1].mMin0 = ZrVector4(0, 0, 0, 0);
    nodes[1].mMax0 = ZrVector4(10, 10, 10, 0);
    nodes[1].mMin1 = ZrVector4(5, 0, 0, 0);
    nodes[1].mMax1 = ZrVector4(10, 10, 10, 0);
    nodes[1].mChild[0] = 3;
    nodes[1].mChild[1] = 4;
    nodes[1].mFlags = 0x4 | 0x8;
    cBVHCollision tree;
    tree.mKind = cBVHCollision::KIND_PAIR;
    tree.mMin = ZrVector4(0, 0, 0, 0);
    tree.mMax = ZrVector4(30, 10, 10, 0);
    tree.mNodeNum = 2;
    tree.mpPairNodes = nodes;
    // The leaf of the root is reported when the root comes off, before node 1's leaves.
    const ZrGeomAABB all = boxShape({0, 0, 0}, {30, 10, 10});
    Recorder rec;
    tree.query(&all, nullptr, &Recorder::record, &rec, 0);
    EXPECT_EQ(rec.mIndices, (std::vector<uint32_t>{9, 3, 4}));
    // A box that only touches leaf 4's minimum x.
    const ZrGeomAABB touch = boxShape({-5, 0, 0}, {5, 1, 1});
    Recorder t;
    tree.query(&touch, nullptr, &Recorder::record, &t, 0);
    EXPECT_EQ(t.mIndices, (std::vector<uint32_t>{3, 4}));
    // An inner index past the node array is never entered.
    nodes[0].mChild[0] = 2;
    Recorder bad;
    tree.query(&all, nullptr, &Recorder::record, &bad, 0);
    EXPECT_EQ(bad.mIndices, std::vector<uint32_t>{9});
    tree.mpPairNodes = nullptr;  // not owned
}

TEST(CollisionSearch, LinkedTreesFilterLeavesByTheirBoxes) {
    // Root: child 0 the inner node `left` (leaves 0 and 1), child 1 leaf 2.
    cBVHCollision::LinkedNode left{};
    left.mMin = ZrVector4(0, 0, 0, 0);
    left.mMax = ZrVector4(10, 10, 10, 0);
    left.mLeaf[0] = 0;
    left.mLeaf[1] = 1;
    left.mFlags = 0x4 | 0x8;
    cBVHCollision::LinkedNode root{};
    root.mMin = ZrVector4(0, 0, 0, 0);
    root.mMax = ZrVector4(30, 10, 10, 0);
    root.mLeaf[1] = 2;
    root.mFlags = 0x1 | 0x8;
    root.mpChild[0] = &left;
    const ZrAABB boxes[3] = {makeAABB({0, 0, 0}, {4, 10, 10}), makeAABB({6, 0, 0}, {10, 10, 10}),
                             makeAABB({20, 0, 0}, {30, 10, 10})};
    cBVHCollision::LinkedSource source;
    source.mpPrimitiveBoxes = boxes;
    cBVHCollision tree;
    tree.mKind = cBVHCollision::KIND_LINKED;
    tree.mMin = root.mMin;
    tree.mMax = root.mMax;
    tree.mpLinkedRoot = &root;
    const ZrGeomAABB nearLeft = boxShape({1, 1, 1}, {3, 3, 3});
    Recorder none;
    EXPECT_EQ(tree.query(&nearLeft, nullptr, &Recorder::record, &none, 0), 0);  // no build source
    EXPECT_TRUE(none.mIndices.empty());
    tree.mpLinkedSource = &source;
    Recorder rec;
    tree.query(&nearLeft, nullptr, &Recorder::record, &rec, 0);
    EXPECT_EQ(rec.mIndices, std::vector<uint32_t>{0});
    // A downward vertical ray at x = 25 meets leaf 2 only; at x = 8 leaf 1 only.
    ZrGeomRayY ray;
    ray.mRayY = ZrRayY(ZrVector3(25, 50, 5), -1);
    Recorder r2;
    tree.query(&ray, nullptr, &Recorder::record, &r2, 0);
    EXPECT_EQ(r2.mIndices, std::vector<uint32_t>{2});
    ray.mRayY = ZrRayY(ZrVector3(8, 50, 5), -1);
    Recorder r1;
    r1.mAnswer = 1;
    EXPECT_EQ(tree.queryFirst(&ray, nullptr, &Recorder::record, &r1, 0), 1);
    EXPECT_EQ(r1.mIndices, std::vector<uint32_t>{1});
    // Without primitive boxes every leaf under a hit node is a candidate.
    source.mpPrimitiveBoxes = nullptr;
    Recorder all;
    tree.query(&nearLeft, nullptr, &Recorder::record, &all, 0);
    EXPECT_EQ(all.mIndices, (std::vector<uint32_t>{2, 0, 1}));
    // A segment along the left node.
    const ZrGeomLineSegment seg = segmentShape({-5, 5, 5}, {5, 5, 5});
    source.mpPrimitiveBoxes = boxes;
    Recorder s;
    tree.query(&seg, nullptr, &Recorder::record, &s, 0);
    EXPECT_EQ(s.mIndices, std::vector<uint32_t>{0});
}

namespace {

/// Runs the same queries from whatever job thread picks a job up, on that thread's slot.
struct SearchJobs {
    const rCollision* mpMesh = nullptr;
    const std::vector<RandomQuery>* mpQueries = nullptr;
    std::vector<std::vector<uint32_t>> mResults;
    std::atomic<uint32_t> mSlots{0};
    void run(sMain::Word job) {
        const uint32_t slot = sCollision::getThreadIndex();
        mSlots.fetch_or(1u << std::min(slot, 31u));
        const RandomQuery& q = (*mpQueries)[job];
        Recorder box, segment;
        mpMesh->findPolygons(0, &q.mBox, nullptr, &Recorder::record, &box, slot);
        mpMesh->findPolygons(0, &q.mSegment, nullptr, &Recorder::record, &segment, slot);
        std::vector<uint32_t>& out = mResults[job];
        out = box.mIndices;
        out.push_back(0xFFFFFFFF);
        out.insert(out.end(), segment.mIndices.begin(), segment.mIndices.end());
    }
};

}  // namespace

TEST(CollisionSearch, JobWorkersSearchAtOnceLikeOneThread) {
    std::unique_ptr<sCollision> sys{new sCollision()};
    std::mt19937 rng(77);
    auto mesh = loadMeshes({randomMesh(rng, 400, ZrVector3(0, 0, 0), 3000)});
    std::vector<RandomQuery> queries;
    for (uint32_t i = 0; i < 256; ++i) queries.push_back(randomQuery(rng, 3000));
    SearchJobs single;
    single.mpMesh = mesh.get();
    single.mpQueries = &queries;
    single.mResults.resize(queries.size());
    for (uint32_t i = 0; i < queries.size(); ++i) single.run(i);

    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    ASSERT_GT(main.getJobThreadNum(), 1u);
    SearchJobs jobs;
    jobs.mpMesh = mesh.get();
    jobs.mpQueries = &queries;
    jobs.mResults.resize(queries.size());
    for (uint32_t i = 0; i < queries.size(); ++i) main.addJob(&jobs, sMain::method<&SearchJobs::run>(), i);
    main.executeJob(sMain::JOB_CALL_ARG_ALT);
    EXPECT_EQ(jobs.mResults, single.mResults);
    // Only job-thread slots did the work. (How many workers took jobs depends on how
    // busy the machine is; the answers may not.)
    EXPECT_EQ(jobs.mSlots.load() & ~0xFFFFu, 0u);
    EXPECT_NE(jobs.mSlots.load(), 0u);
    for (uint32_t s = 0; s < cBVHCollision::SLOT_NUM; ++s) EXPECT_EQ(cBVHCollision::sTraversalDepth[s], 0u) << s;
}

TEST(CollisionSearch, VerticalRayBoxTestIsInclusiveAndFollowsTheSign) {
    const ZrAABB box = makeAABB({0, 0, 0}, {10, 10, 10});
    struct Case {
        ZrVector3 mOrigin;
        float mDy;
        bool mHit;
    };
    const Case cases[] = {
        {{5, 20, 5}, -1, true},    // above, downward
        {{5, 20, 5}, 1, false},    // above, upward
        {{5, -5, 5}, 1, true},     // below, upward
        {{5, -5, 5}, -1, false},   // below, downward
        {{5, 10, 5}, 1, true},     // on the top, upward
        {{5, 0, 5}, -1, true},     // on the bottom, downward
        {{5, -5, 5}, 0, true},     // no sign counts as upward
        {{10, 20, 0}, -1, true},   // on the x and z bounds
        {{10.01f, 20, 5}, -1, false},
        {{5, 20, -0.01f}, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cBVHCollision::isHitAABBRayY(ZrRayY(c.mOrigin, c.mDy), box), c.mHit)
            << c.mOrigin.x << " " << c.mOrigin.y << " " << c.mOrigin.z << " " << c.mDy;
}
