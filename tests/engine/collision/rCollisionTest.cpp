#include "engine/collision/rCollision.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

bool loadBytes(rCollision* r, std::vector<uint8_t> bytes) {
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return r->load(&s);
}

std::vector<uint8_t> room(cSbcBuilder::Layout layout = cSbcBuilder::LAYOUT_PAIR) {
    return cSbcBuilder::write({cSbcBuilder::makeBoxRoom()}, layout);
}

void setU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, 4);
}

void expectEmpty(const rCollision& r) {
    EXPECT_EQ(r.mpParts, nullptr);
    EXPECT_EQ(r.mHeader.mPartsNum, 0);
    EXPECT_EQ(r.mHeader.mPolygonNum, 0u);
}

/// Offset of the part table (header and tree data size).
constexpr size_t PARTS = 84;

}  // namespace

TEST(CollisionResource, BoxRoomLoadsWithItsTree) {
    rCollision r;
    ASSERT_TRUE(loadBytes(&r, room()));
    EXPECT_EQ(r.mHeader.mPartsNum, 1);
    EXPECT_EQ(r.mHeader.mTriangleNum, 12u);
    EXPECT_EQ(r.mHeader.mPolygonNum, 6u);
    EXPECT_EQ(r.mHeader.mVertexNum, 8u);
    EXPECT_EQ(r.mHeader.mAttrNum, 1);
    EXPECT_FLOAT_EQ(r.mHeader.mBoundsMin.x, -2000);
    EXPECT_FLOAT_EQ(r.mHeader.mBoundsMax.z, 4000);
    EXPECT_FLOAT_EQ(r.mHeader.mBoundsMax.y, 2000);
    EXPECT_EQ(r.mHeader.mBoundsMax.w, 0);
    const cBVHCollision* tree = r.getPartTree(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->mKind, cBVHCollision::KIND_PAIR);
    EXPECT_EQ(tree->mNodeNum, 5u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tree->mpPairNodes) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.mpVertices) % 16, 0u);
    ASSERT_NE(r.mpTopTree, nullptr);
    // Every face's stored normal points into the room.
    const ZrVector3 centre(1000, 1000, 1000);
    for (uint32_t t = 0; t < 12; ++t) {
        const rCollision::Triangle& tri = r.mpTriangles[t];
        const ZrVector4& a = r.mpVertices[tri.mCorner[0]];
        const ZrVector3 n(tri.mNormal[0], tri.mNormal[1], tri.mNormal[2]);
        EXPECT_GT(n.dot(centre - ZrVector3(a.x, a.y, a.z)), 0) << "triangle " << t;
    }
    // A second load into the same object starts from empty.
    EXPECT_TRUE(loadBytes(&r, room()));
}

TEST(CollisionResource, WideAndGridLayoutsLoad) {
    for (auto layout : {cSbcBuilder::LAYOUT_WIDE, cSbcBuilder::LAYOUT_GRID, cSbcBuilder::LAYOUT_NONE}) {
        rCollision r;
        ASSERT_TRUE(loadBytes(&r, room(layout))) << layout;
        EXPECT_EQ(r.mHeader.mPolygonNum, 6u);
        if (layout == cSbcBuilder::LAYOUT_GRID) {
            const rCollision::GridElement* e = r.getPartElements(0);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e[0].mStamp[0], 0u);
            EXPECT_EQ(e[0].mWord, 0u);
            EXPECT_EQ(r.getPartGrid(0)->mNx, 4);
            EXPECT_NE(r.mpTopGrid, nullptr);
        }
        if (layout == cSbcBuilder::LAYOUT_NONE) {
            EXPECT_EQ(r.getPartTree(0), nullptr);
            EXPECT_EQ(r.mpTopTree, nullptr);
        }
    }
}

TEST(CollisionResource, VersionWindow) {
    struct Case {
        uint32_t version;
        bool loads;
    } cases[] = {{2011120600, true}, {2011120699, true}, {2011120599, false}, {2011120700, false}};
    for (const Case& c : cases) {
        auto bytes = room();
        setU32(bytes, 4, c.version);
        rCollision r;
        r.setPath("stage\\room");
        ZrLogCapture log;
        EXPECT_EQ(loadBytes(&r, bytes), c.loads) << c.version;
        if (!c.loads) {
            EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "[stage\\room.sbc]")) << log.text(ZrLog::CHANNEL_ERROR);
            expectEmpty(r);
        }
    }
}

TEST(CollisionResource, WrongMagicFailsSilently) {
    auto bytes = room();
    bytes[2] = 'D';
    rCollision r;
    ZrLogCapture log;
    EXPECT_FALSE(loadBytes(&r, bytes));
    EXPECT_TRUE(log.all().empty());
}

TEST(CollisionResource, BadTreeInThirdPartLeavesItEmptyAndReloads) {
    ZrLogCapture log;  // bad input prints
    const auto part = cSbcBuilder::makeBoxRoom();
    auto bytes = cSbcBuilder::write({part, part, part}, cSbcBuilder::LAYOUT_PAIR);
    // The third part's tree block follows the part table and two trees of 64 + 5 x 80 bytes.
    const size_t third = PARTS + 3 * 80 + 2 * (64 + 5 * 80);
    ASSERT_EQ(std::memcmp(&bytes[third], "BVHC", 4), 0);
    bytes[third] = 'X';
    rCollision r;
    EXPECT_FALSE(loadBytes(&r, bytes));
    expectEmpty(r);
    EXPECT_TRUE(loadBytes(&r, room()));
}

TEST(CollisionResource, RefusesBadCountsAndIndices) {
    ZrLogCapture log;  // bad input prints
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"tree data size too small", 80, 100},
        {"polygon count above the file", 20, 7},
        {"part's polygon range", PARTS + 44, 3},
        {"part's first vertex", PARTS + 60, 2},
        {"part's first triangle", PARTS + 52, 11},
        {"tree leaf index", PARTS + 80 + 64 + 64, 0x00000040},
        {"tree child index", PARTS + 80 + 64 + 64, 0x00090009},
        {"triangle count cut short", 24, 13},
    };
    for (const Case& c : cases) {
        auto bytes = room();
        setU32(bytes, c.at, c.value);
        rCollision r;
        log.clear();
        EXPECT_FALSE(loadBytes(&r, bytes)) << c.what;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "rCollision: .sbc: ")) << c.what;
        expectEmpty(r);
    }
}

TEST(CollisionResource, RefusesBadPolygonAndCornerIndices) {
    ZrLogCapture log;  // bad input prints
    auto base = room();
    const size_t polygons = base.size() - 6 * 10;
    const size_t triangles = polygons - 32 - 8 * 16 - 12 * 32;
    auto poly = base;
    poly[polygons + 8] = 1;  // attribute 1 of 1
    auto corner = base;
    corner[triangles + 12] = 8;  // corner 8 of 8 vertices
    auto tri = base;
    tri[polygons + 0] = 12;  // triangle 12 of 12
    for (auto* b : {&poly, &corner, &tri}) {
        rCollision r;
        EXPECT_FALSE(loadBytes(&r, *b));
        expectEmpty(r);
    }
}

TEST(CollisionResource, TruncatedFilesFail) {
    ZrLogCapture log;  // bad input prints
    const auto bytes = room(cSbcBuilder::LAYOUT_GRID);
    for (size_t cut = 0; cut < bytes.size(); cut += 37) {
        rCollision r;
        EXPECT_FALSE(loadBytes(&r, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut))) << cut;
        expectEmpty(r);
    }
}

TEST(CollisionResource, GridOfZeroSquaresIsRefused) {
    ZrLogCapture log;  // bad input prints
    auto bytes = room(cSbcBuilder::LAYOUT_GRID);
    // The last block is the grid over the parts; its square counts sit at +40.
    size_t grid = bytes.size() - 4;
    while (grid > 0 && std::memcmp(&bytes[grid], "grco", 4) != 0) --grid;
    ASSERT_EQ(std::memcmp(&bytes[grid], "grco", 4), 0);
    bytes[grid + 40] = 0;
    rCollision r;
    EXPECT_FALSE(loadBytes(&r, bytes));
    expectEmpty(r);
}

TEST(CollisionResource, BlockRequestOutsideALoadIsRefused) {
    rCollision r;
    ASSERT_TRUE(loadBytes(&r, room()));
    rCollision::BulkBlock block;
    ZrLogCapture log;
    EXPECT_FALSE(r.bulkAllocateMemoryAll(r.mHeader, 0, &block));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "ロード以外のタイミング"));
    EXPECT_EQ(block.mpBase, nullptr);
}

TEST(CollisionTree, ValidateBoundsDepthCyclesAndIndices) {
    std::vector<cBVHCollision::PairNode> nodes(300);
    // A chain: child 0 is the next node, child 1 leaf 0; the last node holds two leaves.
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        nodes[i] = cBVHCollision::PairNode{};
        const bool last = i + 1 == nodes.size();
        nodes[i].mChild[0] = static_cast<uint16_t>(last ? 0 : i + 1);
        nodes[i].mChild[1] = 0;
        nodes[i].mFlags = last ? 0xC : 0x9;
    }
    cBVHCollision tree;
    tree.mKind = cBVHCollision::KIND_PAIR;
    tree.mpPairNodes = nodes.data();
    // Each node is taken off before its child is pushed, so the stack stays at one entry.
    tree.mNodeNum = 300;
    EXPECT_TRUE(tree.validate(1, 255));
    EXPECT_FALSE(tree.validate(0, 255)) << "leaf 0 of no leaves";
    nodes[299].mChild[1] = 5;
    EXPECT_FALSE(tree.validate(1, 255)) << "leaf index past the count";
    nodes[299].mChild[1] = 0;
    nodes[10].mChild[0] = 3;
    EXPECT_FALSE(tree.validate(1, 255)) << "a cycle";
    nodes[10].mChild[0] = 11;
    nodes[0].mChild[0] = 300;
    EXPECT_FALSE(tree.validate(1, 255)) << "child past the node count";
    tree.mpPairNodes = nullptr;

    // Four-wide: every node's four children are inner nodes down one spine; the walk
    // takes the last child pushed first, so its stack grows by three entries a level.
    const auto spine = [](uint32_t levels, std::vector<cBVHCollision::WideNode>& wide) {
        wide.assign(1 + 4 * levels, cBVHCollision::WideNode{});
        uint32_t next = 1;
        for (uint32_t level = 0, at = 0; level < levels; ++level) {
            for (uint32_t c = 0; c < 4; ++c) {
                wide[at].mChild[c] = static_cast<uint16_t>(next + c);
                for (uint8_t& f : wide[at].mFlags) f = static_cast<uint8_t>(f | (1u << c));
            }
            at = next + 3;
            next += 4;
        }
    };
    for (const auto& [levels, fits] : {std::pair{80u, true}, std::pair{90u, false}}) {
        std::vector<cBVHCollision::WideNode> wide;
        spine(levels, wide);
        cBVHCollision w;
        w.mKind = cBVHCollision::KIND_WIDE;
        w.mpWideNodes = wide.data();
        w.mNodeNum = static_cast<uint32_t>(wide.size());
        EXPECT_EQ(w.validate(0, 255), fits) << levels << " levels";
        w.mpWideNodes = nullptr;
    }
}
