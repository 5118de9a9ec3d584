// The hierarchy's stored-block header checks, the primitive count, and the
// online build and refit over primitive boxes.

#include "engine/collision/cBVHCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> header(uint32_t magic, uint32_t version, uint32_t format, uint32_t nodes) {
    std::vector<uint8_t> b(cBVHCollision::HEADER_SIZE, 0);
    std::memcpy(&b[0], &magic, 4);
    std::memcpy(&b[4], &version, 4);
    std::memcpy(&b[8], &format, 4);
    std::memcpy(&b[48], &nodes, 4);
    return b;
}

bool readBlock(cBVHCollision& tree, std::vector<uint8_t> bytes, cBlockPlacement* block = nullptr) {
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ZrDataReader reader(&s, 256);
    return tree.read(&reader, block);
}

ZrAABB box(float x0, float x1) { return ZrAABB{ZrVector3(x0, 0, 0), ZrVector3(x1, 1, 1)}; }

struct Online {
    cBVHCollision tree;
    std::vector<ZrAABB> boxes;
    explicit Online(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) boxes.push_back(box(float(i) * 2, float(i) * 2 + 1));
        tree.setPrimitiveCount(n, true, true);
    }
    bool build(uint32_t rebuild) {
        return tree.buildOnline(ZrAABB{ZrVector3(-100, -100, -100), ZrVector3(100, 100, 100)},
                                boxes.empty() ? nullptr : boxes.data(), rebuild);
    }
};

int32_t collect(sCollision*, void* user, uint32_t index, void*) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(index);
    return 0;
}

} // namespace

TEST(cBVHCollisionOnlineTest, HeaderChecksPrintTheirMessages) {
    const uint32_t version = cBVHCollision::VERSION;
    EXPECT_EQ(version, 0x77B17B24u);
    struct Case {
        uint32_t magic, version, format;
        bool ok;
        const char* message;
    };
    for (const Case& c : {Case{0x12345678, version, 2, false, "[cBVHCollision]Not match magic\n"},
                          Case{cBVHCollision::MAGIC, version + 1, 2, false,
                               "[cBVHCollision]Not match cBVHCollision version!\n"},
                          Case{cBVHCollision::MAGIC, version, 3, true, nullptr}}) {
        ZrLogCapture log;
        cBVHCollision tree;
        EXPECT_EQ(readBlock(tree, header(c.magic, c.version, c.format, 5)), c.ok) << c.format;
        if (c.message) {
            EXPECT_EQ(log.text(ZrLog::CHANNEL_ERROR), c.message);
            EXPECT_EQ(tree.mMagic, 0u) << "the header is zeroed";
            EXPECT_EQ(tree.mNodeNum, 0u);
        } else {
            EXPECT_EQ(tree.mpPairNodes, nullptr);
            EXPECT_EQ(tree.mpWideNodes, nullptr);
            EXPECT_EQ(tree.mNodeNum, 5u);
        }
    }
}

TEST(cBVHCollisionOnlineTest, RecordsReadIntoABlockStayTheLoaders) {
    std::vector<uint8_t> bytes = header(cBVHCollision::MAGIC, cBVHCollision::VERSION, 2, 2);
    bytes.resize(bytes.size() + 2 * sizeof(cBVHCollision::PairNode), 0);
    alignas(16) uint8_t storage[256] = {};
    cBlockPlacement block{storage, 0, sizeof(storage)};
    {
        cBVHCollision tree;
        ASSERT_TRUE(readBlock(tree, bytes, &block));
        EXPECT_EQ(static_cast<void*>(tree.mpPairNodes), static_cast<void*>(storage));
        EXPECT_EQ(tree.mbExternal, 1u);
        EXPECT_EQ(block.mUsed, 2 * sizeof(cBVHCollision::PairNode));
    } // no free of the block's storage (ASan would report it)
    cBVHCollision own;
    ASSERT_TRUE(readBlock(own, bytes));
    EXPECT_EQ(own.mbExternal, 0u);
    EXPECT_NE(own.mpPairNodes, nullptr);
}

TEST(cBVHCollisionOnlineTest, PrimitiveCountIndexAndWork) {
    cBVHCollision tree;
    EXPECT_EQ(tree.setPrimitiveCount(4, false, false), 4u);
    EXPECT_EQ(tree.mpWork, nullptr);
    for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(tree.mpPrimitiveIndex[i], i);
    EXPECT_EQ(tree.setPrimitiveCount(4, true, true), 4u);
    ASSERT_NE(tree.mpWork, nullptr);
    auto* work = tree.mpWork;
    EXPECT_EQ(tree.setPrimitiveCount(6, true, true), 6u);
    EXPECT_EQ(tree.mpWork, work) << "a larger count keeps the work object";
    EXPECT_EQ(tree.mpPrimitiveIndex[5], 5u);
    EXPECT_EQ(tree.setPrimitiveCount(2, false, true), 6u) << "a smaller count gives the previous one";
    EXPECT_EQ(tree.mPrimitiveNum, 2u);
    {
        ZrLogCapture log;
        EXPECT_EQ(tree.setPrimitiveCount(cBVHCollision::ONLINE_PRIMITIVE_MAX + 1, false, false), 2u);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "more than"));
    }
    EXPECT_EQ(tree.setPrimitiveCount(cBVHCollision::ONLINE_PRIMITIVE_MAX, false, false), 65536u);
    EXPECT_EQ(tree.mpPrimitiveIndex[65535], 65535u);
}

TEST(cBVHCollisionOnlineTest, NodeCountsOfSmallBuilds) {
    struct Case {
        uint32_t primitives, nodes;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{4, 4}, Case{5, 7}, Case{8, 8}}) {
        Online o(c.primitives);
        ASSERT_TRUE(o.build(0)) << c.primitives;
        EXPECT_EQ(o.tree.mNodeNum, c.nodes) << c.primitives;
        EXPECT_EQ(cBVHCollision::getOnlineNodeCount(c.primitives), c.nodes) << c.primitives;
        EXPECT_EQ(o.tree.mbOnline, 1u);
        EXPECT_EQ(o.tree.mpWork->mNodeCapacity, c.nodes);
    }
}

TEST(cBVHCollisionOnlineTest, OnePrimitiveIsALeafCopiedIntoNodeZero) {
    Online o(1);
    ASSERT_TRUE(o.build(0));
    const cBVHCollision::LinkedNode& root = o.tree.mpOnlineNodes[0];
    EXPECT_EQ(root.mFlags, 0x04);
    EXPECT_EQ(root.mLeaf[0], 0u);
    EXPECT_FLOAT_EQ(root.mMax.x, 1.0f);
    EXPECT_EQ(root.mShared[0], 1u);
    Online empty(0);
    ASSERT_TRUE(empty.build(0));
    EXPECT_EQ(empty.tree.mpOnlineNodes[0].mFlags, 0u);
    EXPECT_EQ(empty.tree.mpOnlineNodes[0].mMin.x, 3.4028235e38f);
    EXPECT_EQ(empty.tree.mpLinkedRoot, nullptr);
}

TEST(cBVHCollisionOnlineTest, ThreePrimitivesPairInOrderUnderOneParent) {
    Online o(3);
    ASSERT_TRUE(o.build(0));
    const cBVHCollision::LinkedNode* n = o.tree.mpOnlineNodes;
    EXPECT_EQ(n[1].mFlags, 0x04 | 0x08);
    EXPECT_EQ(n[1].mLeaf[0], 0u);
    EXPECT_EQ(n[1].mLeaf[1], 1u);
    EXPECT_EQ(n[2].mFlags, 0x04);
    EXPECT_EQ(n[2].mLeaf[0], 2u);
    EXPECT_EQ(n[3].mFlags, 0x01 | 0x02);
    EXPECT_EQ(n[3].mpChild[0], &n[1]);
    EXPECT_EQ(n[3].mpChild[1], &n[2]);
    EXPECT_FLOAT_EQ(n[3].mMin.x, 0.0f);
    EXPECT_FLOAT_EQ(n[3].mMax.x, 5.0f);
    EXPECT_EQ(n[0].mpChild[0], &n[1]) << "node 0 copies the top";
    const auto& work = *o.tree.mpWork;
    ASSERT_EQ(work.mLevelNum, 3u);
    EXPECT_EQ(work.mLevel[0], 1u);
    EXPECT_EQ(work.mLevel[1], 3u);
    EXPECT_EQ(work.mLevel[2], 4u);

    // The searches of linked trees walk it, leaves filtered by their own boxes.
    std::vector<uint32_t> found;
    ZrGeomAABB query(ZrAABB{ZrVector3(3.5f, 0, 0), ZrVector3(4.5f, 1, 1)});
    o.tree.query(&query, nullptr, &collect, &found, 0);
    EXPECT_EQ(found, std::vector<uint32_t>{2});
}

TEST(cBVHCollisionOnlineTest, RefitChangesBoxesOnlyAndRebuildRepeatsTheTopology) {
    Online o(5);
    ASSERT_TRUE(o.build(0));
    const uint32_t count = o.tree.mNodeNum;
    std::vector<cBVHCollision::LinkedNode> before(o.tree.mpOnlineNodes, o.tree.mpOnlineNodes + count);
    for (ZrAABB& b : o.boxes) {
        b.minpos.x += 10;
        b.maxpos.x += 10;
    }
    ASSERT_TRUE(o.build(0));
    EXPECT_EQ(o.tree.mNodeNum, count);
    const cBVHCollision::LinkedNode* n = o.tree.mpOnlineNodes;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(n[i].mFlags, before[i].mFlags) << i;
        EXPECT_EQ(n[i].mpChild[0], before[i].mpChild[0]) << i;
        EXPECT_EQ(n[i].mLeaf[0], before[i].mLeaf[0]) << i;
        if (n[i].mFlags) {
            EXPECT_FLOAT_EQ(n[i].mMin.x, before[i].mMin.x + 10) << i;
        }
    }
    ASSERT_TRUE(o.build(1));
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(n[i].mFlags, before[i].mFlags) << i;
        EXPECT_EQ(n[i].mpChild[1], before[i].mpChild[1]) << i;
        if (n[i].mFlags) {
            EXPECT_FLOAT_EQ(n[i].mMax.x, before[i].mMax.x + 10) << i;
        }
    }
}

TEST(cBVHCollisionOnlineTest, BuildsThatCannotRunAreRefused) {
    ZrLogCapture log;
    cBVHCollision noWork;
    noWork.setPrimitiveCount(2, false, false);
    ZrAABB boxes[2] = {box(0, 1), box(2, 3)};
    EXPECT_FALSE(noWork.buildOnline(box(0, 3), boxes, 0));
    Online noBoxes(2);
    EXPECT_FALSE(noBoxes.tree.buildOnline(box(0, 3), nullptr, 0));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 2u);

    // A count raised after the first build gets a larger array and a full build.
    Online grow(2);
    ASSERT_TRUE(grow.build(0));
    grow.boxes.push_back(box(10, 11));
    grow.boxes.push_back(box(12, 13));
    grow.boxes.push_back(box(14, 15));
    grow.tree.setPrimitiveCount(5, false, false);
    ASSERT_TRUE(grow.build(0));
    EXPECT_EQ(grow.tree.mNodeNum, 7u);
    EXPECT_FLOAT_EQ(grow.tree.mpOnlineNodes[0].mMax.x, 15.0f);
}
