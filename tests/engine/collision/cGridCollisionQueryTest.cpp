// The grid's queries: squares under boxes, segments, rays and vertical rays,
// first-hit mode, index width 2, stamps and nesting.

#include "engine/collision/cGridCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Square = std::pair<uint32_t, uint32_t>;

/// A 4 × 4 grid of unit squares over x, z in [0, 4]; square (x, z) lists x + 4z.
struct Grid {
    cGridCollision grid;
    explicit Grid(uint32_t width = cGridCollision::WIDTH_U16) {
        EXPECT_TRUE(grid.setup({0, -1, 0, 0}, {4, 1, 4, 0}, 4, 4, width, false));
        for (uint32_t x = 0; x < 4 && width != cGridCollision::WIDTH_NONE; ++x)
            for (uint32_t z = 0; z < 4; ++z) grid.append(x, z, x + 4 * z);
    }
};

struct Visits {
    std::vector<Square> squares;
    std::vector<int32_t> indices;
    std::vector<uint32_t> stamps;
    int32_t answer = 0;
    static int32_t record(void* object, uint32_t x, uint32_t z, int32_t index, void*,
                          const cGridCollision::StampInfo* stamp) {
        auto* v = static_cast<Visits*>(object);
        v->squares.emplace_back(x, z);
        v->indices.push_back(index);
        v->stamps.push_back(stamp->mStamp);
        return v->answer;
    }
    std::set<Square> set() const { return {squares.begin(), squares.end()}; }
};

ZrGeomLineSegment segment(float x0, float z0, float x1, float z1) {
    ZrGeomLineSegment s;
    s.mLineSegment.p0 = ZrVector3(x0, 0, z0);
    s.mLineSegment.p1 = ZrVector3(x1, 0, z1);
    return s;
}

ZrGeomAABB box(float x0, float z0, float x1, float z1) {
    return ZrGeomAABB(ZrAABB{ZrVector3(x0, 0, z0), ZrVector3(x1, 0, z1)});
}

} // namespace

TEST(cGridCollisionQueryTest, CellOfAPoint) {
    Grid g;
    uint32_t x = 9, z = 9;
    EXPECT_TRUE(g.grid.getCell(1.5f, 2.5f, &x, &z));
    EXPECT_EQ(Square(x, z), Square(1, 2));
    EXPECT_TRUE(g.grid.getCell(4.0f, 0.5f, &x, &z)) << "the maximum edge is inside the bounds";
    EXPECT_EQ(x, 4u) << "column = count";
    EXPECT_FALSE(g.grid.getCell(4.01f, 0.5f, &x, &z));
    EXPECT_FALSE(g.grid.getCell(-0.01f, 0.5f, &x, &z));

    // A vertical ray on the maximum x: column 4 is no square, nothing is reported.
    Visits v;
    ZrGeomRayY edge;
    edge.mRayY = ZrRayY(ZrVector3(4.0f, 0, 0.5f), -1);
    EXPECT_EQ(g.grid.query(&edge, &Visits::record, &v, nullptr, 0, false), 0);
    EXPECT_TRUE(v.squares.empty());
}

TEST(cGridCollisionQueryTest, VerticalRayReportsTheSquareUnderItsOrigin) {
    Grid g;
    for (float dy : {-1.0f, 1.0f, 0.0f}) {
        Visits v;
        ZrGeomRayY ray;
        ray.mRayY = ZrRayY(ZrVector3(2.5f, 100.0f, 3.5f), dy);
        g.grid.query(&ray, &Visits::record, &v, nullptr, 0, false);
        EXPECT_EQ(v.squares, std::vector<Square>{Square(2, 3)}) << dy;
        EXPECT_EQ(v.indices, std::vector<int32_t>{14}) << dy;
    }
}

TEST(cGridCollisionQueryTest, BoxesVisitClampedSquaresColumnsOuter) {
    Grid g;
    struct Case {
        ZrGeomAABB shape;
        std::vector<Square> want;
    };
    const Case cases[] = {
        {box(2.5f, 2.5f, 9, 9), {{2, 2}, {2, 3}, {3, 2}, {3, 3}}}, // partly outside
        {box(-3, -3, 0, 0.5f), {{0, 0}}},                          // touches the corner
        {box(0.5f, 0.5f, 1.5f, 0.5f), {{0, 0}, {1, 0}}},
        {box(5, 5, 6, 6), {}},                                     // outside
    };
    for (const Case& c : cases) {
        Visits v;
        g.grid.query(&c.shape, &Visits::record, &v, nullptr, 0, false);
        EXPECT_EQ(v.squares, c.want);
    }
    Visits first;
    first.answer = 1;
    const ZrGeomAABB all = box(0, 0, 4, 4);
    EXPECT_EQ(g.grid.query(&all, &Visits::record, &first, nullptr, 0, true), 1);
    EXPECT_EQ(first.squares.size(), 1u) << "first-hit mode stops at the first answer";
}

TEST(cGridCollisionQueryTest, SegmentsInOneRowOrColumn) {
    Grid g;
    Visits v;
    const ZrGeomLineSegment row = segment(0.5f, 1.5f, 3.5f, 1.5f);
    g.grid.query(&row, &Visits::record, &v, nullptr, 0, false);
    EXPECT_EQ(v.squares, (std::vector<Square>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    Visits first;
    first.answer = 1;
    EXPECT_EQ(g.grid.query(&row, &Visits::record, &first, nullptr, 0, true), 1);
    EXPECT_EQ(first.squares.size(), 1u);
    Visits outside;
    const ZrGeomLineSegment away = segment(5, 1.5f, 8, 1.5f);
    EXPECT_EQ(g.grid.query(&away, &Visits::record, &outside, nullptr, 0, false), 0);
    EXPECT_TRUE(outside.squares.empty());
}

TEST(cGridCollisionQueryTest, DiagonalSegmentsVisitTheCrossingSquareInBothLines) {
    Grid g;
    Visits v;
    const ZrGeomLineSegment diag = segment(0.5f, 0.5f, 2.5f, 1.5f);
    g.grid.query(&diag, &Visits::record, &v, nullptr, 0, false);
    EXPECT_EQ(v.squares, (std::vector<Square>{{0, 0}, {1, 0}, {1, 1}, {2, 1}}));

    // A segment from outside is clipped to the grid; every square it crosses is visited.
    Visits clipped;
    const ZrGeomLineSegment through = segment(-2, -1, 6, 2.6f); // enters at z = 0, leaves x = 4 at z = 1.7
    g.grid.query(&through, &Visits::record, &clipped, nullptr, 0, false);
    EXPECT_EQ(clipped.squares, (std::vector<Square>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}));
    Visits miss;
    const ZrGeomLineSegment corner = segment(-2, 3, 1, 7);
    EXPECT_EQ(g.grid.query(&corner, &Visits::record, &miss, nullptr, 0, false), 0);
    EXPECT_TRUE(miss.squares.empty());
}

TEST(cGridCollisionQueryTest, RaysWalkThePieceInsideTheBox) {
    Grid g;
    Visits v;
    ZrGeomRay ray;
    ray.mRay.from = ZrVector3(-5, 0, 2.5f);
    ray.mRay.dir = ZrVector3(1, 0, 0);
    g.grid.query(&ray, &Visits::record, &v, nullptr, 0, false);
    EXPECT_EQ(v.squares, (std::vector<Square>{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
    Visits away;
    ray.mRay.dir = ZrVector3(-1, 0, 0);
    EXPECT_EQ(g.grid.query(&ray, &Visits::record, &away, nullptr, 0, false), 0);
    EXPECT_TRUE(away.squares.empty());
}

TEST(cGridCollisionQueryTest, WidthTwoReportsMinusOnceEachSquareAndOtherShapesNothing) {
    Grid g(cGridCollision::WIDTH_NONE);
    Visits v;
    const ZrGeomAABB shape = box(0.5f, 0.5f, 1.5f, 1.5f);
    g.grid.query(&shape, &Visits::record, &v, nullptr, 0, false);
    EXPECT_EQ(v.indices, (std::vector<int32_t>{-1, -1, -1, -1}));
    Visits none;
    ZrGeomSphere sphere;
    EXPECT_EQ(g.grid.query(&sphere, &Visits::record, &none, nullptr, 0, false), 0);
    EXPECT_TRUE(none.squares.empty());
}

namespace {

struct Nested {
    cGridCollision* grid;
    std::vector<std::pair<uint32_t, uint32_t>> seen; // (level, stamp)
    int depth = 0;
    static int32_t onPrimitive(void* object, void*, int32_t, const cGridCollision::StampInfo* stamp) {
        auto* n = static_cast<Nested*>(object);
        n->seen.emplace_back(stamp->mLevel, stamp->mStamp);
        if (n->depth < 2) {
            ++n->depth;
            ZrGeomRayY ray;
            ray.mRayY = ZrRayY(ZrVector3(0.5f, 0, 0.5f), -1);
            n->grid->queryAll(&ray, n, &onPrimitive, nullptr, 3);
        }
        return 0;
    }
};

} // namespace

TEST(cGridCollisionQueryTest, StampsRisePerQueryAndNestingUsesTheNextLevel) {
    Grid g;
    ZrGeomRayY ray;
    ray.mRayY = ZrRayY(ZrVector3(0.5f, 0, 0.5f), -1);
    Nested n{&g.grid, {}, 0};
    ZrLogCapture log;
    g.grid.queryAll(&ray, &n, &Nested::onPrimitive, nullptr, 3);
    ASSERT_EQ(n.seen.size(), 2u) << "a third nested query is refused";
    EXPECT_EQ(n.seen[0], std::make_pair(0u, 1u));
    EXPECT_EQ(n.seen[1], std::make_pair(1u, 1u));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "nested"));
    n.depth = 2;
    n.seen.clear();
    g.grid.queryFirst(&ray, &n, &Nested::onPrimitive, nullptr, 3);
    EXPECT_EQ(n.seen, (std::vector<std::pair<uint32_t, uint32_t>>{{0u, 2u}}));
    EXPECT_EQ(g.grid.getStamp(3, 0), 2u);
    EXPECT_EQ(g.grid.getStamp(4, 0), 0u) << "other slots keep their own counters";
    EXPECT_EQ(g.grid.mNest[3], 0u);
}

TEST(cGridCollisionQueryTest, PackedSquaresReadTheirIndices) {
    cGridCollision grid;
    ASSERT_TRUE(grid.setup({0, 0, 0, 0}, {2, 0, 2, 0}, 2, 2, cGridCollision::WIDTH_U32, true));
    uint32_t indices[3] = {7, 8, 9};
    cGridCollision::Square squares[4] = {{2, 0}, {0, 2}, {1, 2}, {0, 0}};
    grid.mpSquares = squares;
    grid.mpIndexData = indices;
    grid.mTotal = 3;
    grid.mbExternal = true;
    EXPECT_EQ(grid.getIndex(squares[0], 1), 8u);
    EXPECT_EQ(grid.getIndex(squares[2], 0), 9u);
    EXPECT_EQ(grid.getIndex(squares[2], 1), 0u) << "past the square's length";
    const cGridCollision::Square bad{2, 2};
    EXPECT_EQ(grid.getIndex(bad, 1), 0u) << "past the index data";
    Visits v;
    const ZrGeomAABB all = box(0, 0, 2, 2);
    grid.query(&all, &Visits::record, &v, nullptr, 0, false);
    EXPECT_EQ(v.indices, (std::vector<int32_t>{7, 8, 9}));
}

TEST(cGridCollisionQueryTest, AnUnknownIndexWidthIsRefused) {
    // A packed grid of width 4 would list lengths no index data bounds: a query would walk
    // billions of entries.
    cGridCollision grid;
    EXPECT_FALSE(grid.setup({0, 0, 0, 0}, {2, 0, 2, 0}, 2, 1, 4, true));
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* p, size_t n) {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    const uint32_t head[2] = {cGridCollision::MAGIC, cGridCollision::VERSION};
    const float bounds[8] = {0, 0, 0, 0, 2, 0, 2, 0};
    const uint16_t counts[2] = {2, 1};
    const uint8_t form[2] = {4, 1};
    const uint32_t squares[5] = {0xFFFFFFF0u, 0, 7, 0, 0};
    put(head, sizeof(head));
    put(bounds, sizeof(bounds));
    put(counts, sizeof(counts));
    put(form, sizeof(form));
    put(squares, sizeof(squares));
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ZrDataReader reader(&s, 256);
    ZrLogCapture log;
    EXPECT_FALSE(grid.readBlock(&reader, false, nullptr));
    EXPECT_EQ(grid.mNx, 0u);
}
