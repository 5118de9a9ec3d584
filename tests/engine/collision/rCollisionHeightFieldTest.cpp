#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

bool loadField(rCollisionHeightField* f, std::vector<uint8_t> bytes) {
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return f->load(&s);
}

/// 2 x 2 squares of 10; vertex (x, z) has height x + 10 z.
std::vector<uint8_t> smallField(bool split) {
    std::vector<float> h;
    for (uint32_t z = 0; z <= 2; ++z)
        for (uint32_t x = 0; x <= 2; ++x) h.push_back(static_cast<float>(x + 10 * z));
    return cSbcBuilder::writeHeightField(2, 2, 10.0f, h, split);
}

void expectVec(const ZrVector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

/// The grid block starts behind the magic, version and three counts.
constexpr size_t GRID = 20;
/// The cells start behind the packed grid of 2 x 2 squares with one u32 entry each.
constexpr size_t CELLS = GRID + 46 + 4 * 8 + 4 + 4 * 4;

}  // namespace

TEST(CollisionHeightField, CellTrianglesFollowTheSplitFlag) {
    for (bool split : {false, true}) {
        rCollisionHeightField f;
        ASSERT_TRUE(loadField(&f, smallField(split)));
        EXPECT_EQ(f.mCellNum, 4u);
        EXPECT_EQ(f.getCellIndex(1, 1), 3u);
        const rCollisionHeightField::Cell* cell = f.getCellAt(1, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->mbSplit, split ? 1 : 0);
        ZrVector3 t0[3], t1[3], c0, c1, c2, c3;
        f.getCellCorners(t0, t1, &c0, &c1, &c2, &c3, *cell);
        expectVec(c0, 10, 1, 0);
        expectVec(c1, 10, 11, 10);
        expectVec(c2, 20, 2, 0);
        expectVec(c3, 20, 12, 10);
        ZrVector3 tri[3];
        f.getCellTriangle(tri, *cell, 0);
        const ZrVector3 want0[3] = {split ? c1 : c0, split ? c2 : c3, split ? c0 : c2};
        for (int k = 0; k < 3; ++k) expectVec(tri[k], want0[k].x, want0[k].y, want0[k].z);
        f.getCellTriangle(tri, *cell, 1);
        const ZrVector3 want1[3] = {split ? c1 : c0, split ? c3 : c1, split ? c2 : c3};
        for (int k = 0; k < 3; ++k) expectVec(tri[k], want1[k].x, want1[k].y, want1[k].z);
        EXPECT_NE(f.getCellVector(0, 0, 3), nullptr);
        EXPECT_EQ(f.getCellVector(2, 0, 0), nullptr);
        EXPECT_NE(f.getCellAttribute(0, 0, 1), nullptr);
    }
}

TEST(CollisionHeightField, BadFilesPrintAndLeaveItEmpty) {
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"magic", 0, 0x48434254, "マジックが一致しません。 rCollisionHeightField fuzz.sbch"},
        {"version", 4, 0x77CF9565, "バージョンが一致しません。"},
        {"cell count above the file", 8, 1000000, "lists more than the file holds"},
        {"grid magic", GRID, 0, "グリッドデータのロードに失敗しました"},
        {"zero squares", GRID + 40, 0, "a grid of 0 x 0 squares is refused"},
        {"grid entry past the cells", GRID + 46 + 32 + 4 + 12, 4, "an index points outside"},
        {"square range past the index data", GRID + 46 + 28, 5, "outside the index data"},
        {"attribute number", CELLS + 12, 1, "an index points outside"},
        {"corner outside the grid", CELLS + 69 + 61, 0x00030003, "an index points outside"},
    };
    for (const Case& c : cases) {
        auto bytes = smallField(false);
        std::memcpy(&bytes[c.at], &c.value, 4);
        rCollisionHeightField f;
        f.setPath("fuzz");
        ZrLogCapture log;
        EXPECT_FALSE(loadField(&f, bytes)) << c.what;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.message)) << c.what << ": " << log.text(ZrLog::CHANNEL_ERROR);
        EXPECT_EQ(f.mpCells, nullptr) << c.what;
        EXPECT_EQ(f.mpGrid, nullptr) << c.what;
    }
}

TEST(CollisionHeightField, SavesWhatItLoadedAndRefusesWhenIncomplete) {
    const auto bytes = smallField(true);
    rCollisionHeightField f;
    ASSERT_TRUE(loadField(&f, bytes));
    ZrMemoryStream out;
    ASSERT_TRUE(f.save(&out));
    ASSERT_EQ(out.tell(), bytes.size());
    EXPECT_EQ(std::memcmp(out.getBuffer(), bytes.data(), bytes.size()), 0);
    rCollisionHeightField empty;
    ZrMemoryStream none;
    EXPECT_FALSE(empty.save(&none));
    EXPECT_EQ(none.tell(), 0u);
}

TEST(CollisionHeightField, FindCellsVisitsEachCellOncePerStamp) {
    rCollisionHeightField f;
    ASSERT_TRUE(loadField(&f, smallField(false)));
    ZrGeomAABB box;
    box.mAABB = ZrAABB{ZrVector3(5, -100, 5), ZrVector3(15, 100, 15)};
    static uint32_t seen;
    seen = 0;
    auto count = [](void*, uint32_t, uint32_t, uint32_t cell, void*, const rCollisionHeightField::VisitKey&) {
        seen |= 1u << cell;
        return 1u;
    };
    EXPECT_EQ(f.findCells(box, nullptr, count, nullptr, 3, 7, 0), 1u);
    EXPECT_EQ(seen, 0xFu);
    EXPECT_FALSE(f.isCellUnvisited(0, 0, {7, 3, 0}));
    EXPECT_TRUE(f.isCellUnvisited(0, 0, {7, 4, 0}));
    seen = 0;
    EXPECT_EQ(f.findCells(box, nullptr, count, nullptr, 3, 7, 0), 0u);  // same stamp: none again
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(f.findCells(box, nullptr, count, nullptr, 41, 8, 0), 0u);  // no such slot
}

TEST(CollisionGrid, ListsGrowByTwoAndWidthTwoHasNoEntries) {
    cGridCollision g;
    ASSERT_TRUE(g.setup({0, 0, 0, 0}, {10, 0, 10, 0}, 2, 2, cGridCollision::WIDTH_U16, false));
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(g.append(1, 1, 10 + i));
    EXPECT_EQ(g.mpLists[3].mCapacity, 4);
    EXPECT_EQ(g.getEntry(1, 1, 2), 12u);
    EXPECT_EQ(g.getEntry(1, 1, 3), 0u);
    EXPECT_FALSE(g.append(2, 0, 1));
    EXPECT_FALSE(g.setup({0, 0, 0, 0}, {10, 0, 10, 0}, 0, 2, cGridCollision::WIDTH_U16, false));
    ASSERT_TRUE(g.setup({0, 0, 0, 0}, {10, 0, 10, 0}, 2, 2, cGridCollision::WIDTH_NONE, true));
    EXPECT_EQ(g.getEntry(0, 0, 0), 0u);
}

TEST(CollisionGrid, PackedBlockIsCarvedFromTheCallersBlock) {
    const auto bytes = smallField(false);
    std::vector<uint8_t> block(256);
    for (uint32_t room : {256u, 40u}) {
        std::vector<uint8_t> copy(bytes.begin() + GRID, bytes.end());
        ZrMemoryStream s(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
        ZrDataReader r(&s, 4096);
        auto g = std::make_unique<cGridCollision>();
        cGridCollision::Placement place{block.data(), 0, room};
        const bool ok = g->readBlock(&r, false, &place);
        EXPECT_EQ(ok, room == 256u);
        if (ok) {
            EXPECT_EQ(place.mUsed, 4u * 8 + 4 * 4);
            EXPECT_EQ(reinterpret_cast<uint8_t*>(g->mpSquares), block.data());
            EXPECT_EQ(g->getEntry(1, 1, 0), 3u);
        }
        g.reset();  // frees nothing of the caller's block
    }
}

TEST(CollisionHeightField, HitRecordsReadTheCellTriangle) {
    std::unique_ptr<rCollisionHeightField> f(new rCollisionHeightField);
    ASSERT_TRUE(loadField(f.get(), smallField(true)));
    std::unique_ptr<sCollision> sys(new sCollision());
    ASSERT_EQ(sys->addHeightField(f.get()), 0);
    sCollision::SbcInfo info;
    info.setHeightFieldHit(0, 0, 1, 0);
    ZrVector3 a, b, c;
    ASSERT_TRUE(info.getTriangleWorld(&a, &b, &c));
    expectVec(a, 10, 11, 10);  // split: triangle 0 = (c1, c2, c0)
    expectVec(b, 20, 2, 0);
    expectVec(c, 10, 1, 0);
    info.setHeightFieldHit(0, 0, 5, 0);
    a = ZrVector3(7, 7, 7);
    EXPECT_FALSE(info.getTriangle(&a, &b, &c));
    expectVec(a, 7, 7, 7);
    sys.reset();
}
