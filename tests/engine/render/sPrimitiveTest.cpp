// The primitive system's memory and recorders: packet memory shared out
// among recorders, tag lists and their rewinds, packet refusals, the stable
// tag sort, vertex blocks over the pool, texture-set tables, the blend table,
// depth layers and the system's tag bracket.

#include "engine/app/sMain.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/cPrimTagList.h"
#include "engine/render/prim/cPrimTexHandle.h"
#include "engine/render/sPrimitive.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace nPrim;

/// Lines of the print channel that contain `part`.
size_t countLines(const ZrLogCapture& log, const std::string& part) {
    const std::vector<std::string> lines = log.lines(1);
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

/// A system with a 1 MiB vertex pool and room for 1,000 packets, after a frame reset (one
/// job thread: recorder 0 holds all the packet memory).
class cPrimRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPrim = std::make_unique<sPrimitive>(1u << 20, 1000 * cPrimTagManager::BYTES_PER_PACKET);
        ASSERT_EQ(mPrim->getState(), sPrimitive::STATE_READY);
        mPrim->beginFrame();
        mRec = mPrim->getRecorder(0);
    }

    static Packet packetOf(uint32_t key, uint32_t vertexNum = 4) {
        Packet p;
        p.mHeader = DEFAULT_HEADER;
        p.mKey = key;
        p.mVertexNum = vertexNum;
        return p;
    }

    std::unique_ptr<sPrimitive> mPrim;
    cPrim* mRec = nullptr;
};

TEST(cPrimTagManagerTest, PacketMemoryIsSharedOutEquallyAmongActiveRecorders) {
    cPrimTagManager memory(sPrimitive::PACKET_MEMORY_SIZE);
    EXPECT_EQ(memory.mCount, 87381u);
    cPrim recorders[5];
    cPrim* list[5] = {&recorders[0], &recorders[1], &recorders[2], &recorders[3], &recorders[4]};
    memory.distribute(list, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const cPrimTagList* l = recorders[i].mpTagList;
        EXPECT_EQ(l->mTagSize, 21845u);
        EXPECT_EQ(l->mpPacketBase, memory.mpPackets + 21845 * i);
        EXPECT_EQ(l->mpEntryBase, memory.mpEntries + 21845 * i);
        // Reset: the root tag is open, nothing held.
        EXPECT_EQ(l->mDepth, 1u);
        EXPECT_EQ(l->mTotal, 0u);
        EXPECT_EQ(l->mpPacketCursor, l->mpPacketBase);
    }
    EXPECT_EQ(recorders[4].mpTagList->mTagSize, 0u) << "only the first n recorders get a share";
    memory.distribute(list, 0); // nothing for no recorders
    EXPECT_EQ(recorders[0].mpTagList->mTagSize, 21845u);
}

TEST_F(cPrimRecorderTest, TagsNestFiveDeepAfterAResetAndRewindTheirPackets) {
    cPrimTagList* list = mRec->mpTagList;
    for (uint32_t i = 0; i < 5; ++i) ASSERT_EQ(mRec->pushTag(uint8_t(i + 1)), 0u) << i;
    // The root tag takes the sixth record of the list: the sixth push is refused, nothing changes.
    EXPECT_EQ(mRec->pushTag(6), uint32_t(cPrim::RESULT_TAG_FULL));
    EXPECT_EQ(mRec->mTagDepth, 5u);
    EXPECT_EQ(list->mDepth, 6u);
    EXPECT_EQ(mRec->getTagValue(), 5);
    EXPECT_EQ(mRec->getRefusedNum(cPrim::REFUSED_TAG), 1u);

    // Five packets in the innermost tag: closing it gives back 5 x 40 and 5 x 8 bytes.
    const Packet p[5] = {packetOf(1), packetOf(2), packetOf(3), packetOf(4), packetOf(5)};
    const auto* packetsBefore = reinterpret_cast<const uint8_t*>(list->mpPacketCursor);
    const auto* entriesBefore = reinterpret_cast<const uint8_t*>(list->mpEntryCursor);
    ASSERT_EQ(mRec->addPackets(p, 5), 0u);
    EXPECT_EQ(list->mTotal, 5u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(list->mpPacketCursor) - packetsBefore, 200);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(list->mpEntryCursor) - entriesBefore, 40);
    EXPECT_EQ(mRec->popTag(), 0u);
    EXPECT_EQ(list->mTotal, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(list->mpPacketCursor), packetsBefore);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(list->mpEntryCursor), entriesBefore);

    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(mRec->popTag(), 0u);
    EXPECT_EQ(mRec->popTag(), uint32_t(cPrim::RESULT_NO_TAG));
    EXPECT_EQ(list->mDepth, 1u) << "the root tag stays open";
}

TEST_F(cPrimRecorderTest, PacketsAreRefusedWithoutATagWithoutRoomOrWhenTooLarge) {
    ZrLogCapture log;
    const Packet one = packetOf(7);
    // No tag open: refused, and nothing is written before the tag array.
    EXPECT_EQ(mRec->addPackets(&one, 1), uint32_t(cPrim::RESULT_NO_TAG));
    EXPECT_EQ(mRec->mpTagList->mTotal, 0u);

    ASSERT_EQ(mRec->pushTag(1), 0u);
    std::vector<Packet> fill(999, packetOf(3));
    fill[0].mHeader |= 0xC0000000u | 0x0FFFFFFFu;
    ASSERT_EQ(mRec->addPackets(fill.data(), 999), 0u);
    // Header bits 30-31 are cleared in the stored copy, the others kept.
    EXPECT_EQ(mRec->mpTagList->mpPacketBase[0].mHeader, 0x0FFFFFFFu);
    // Two more than the one left: nothing is added.
    const Packet two[2] = {packetOf(1), packetOf(2)};
    EXPECT_EQ(mRec->addPackets(two, 2), uint32_t(cPrim::RESULT_FULL));
    EXPECT_EQ(mRec->getTagPacketNum(), 999u);
    // A packet no batch could index.
    const Packet huge = packetOf(1, PACKET_VERTEX_MAX + 1);
    EXPECT_EQ(mRec->addPackets(&huge, 1), uint32_t(cPrim::RESULT_FULL));
    // Exactly the remaining capacity.
    EXPECT_EQ(mRec->addPackets(two, 1), 0u);
    EXPECT_EQ(mRec->getTagPacketNum(), 1000u);
    EXPECT_EQ(mRec->addPackets(two, 1), uint32_t(cPrim::RESULT_FULL));
    EXPECT_EQ(mRec->getRefusedNum(cPrim::REFUSED_PACKET), 5u);
    EXPECT_EQ(countLines(log, "packet refused"), 1u) << "printed once";

    // Sort entries name their packets by offset in the packet memory.
    const SortEntry* e = mRec->getTagEntries();
    EXPECT_EQ(mPrim->getPacket(e[998].mPacket), &mRec->mpTagList->mpPacketBase[998]);
    EXPECT_EQ(mPrim->getPacket(PACKET_NONE), nullptr);
    EXPECT_EQ(mPrim->getPacket(41), nullptr) << "not a packet boundary";
}

TEST_F(cPrimRecorderTest, ARecorderWithoutPacketMemoryRefusesWithOneJobThread) {
    cDraw second;
    second.mContextNo = 1;
    ASSERT_EQ(mPrim->pushTag(&second, nullptr, 0, 1), 0u);
    cPrim* rec = mPrim->getCPrim(&second, 17, 0x100);
    ASSERT_EQ(rec, mPrim->getRecorder(1));
    const Packet one = packetOf(rec->makeKey(5));
    EXPECT_EQ(rec->addPackets(&one, 1), uint32_t(cPrim::RESULT_FULL));
    EXPECT_EQ(mPrim->popTag(&second, nullptr, 0), 0u);
    EXPECT_EQ(mPrim->popTag(&second, nullptr, 0), uint32_t(cPrim::RESULT_NO_TAG));
}

TEST_F(cPrimRecorderTest, SortingKeepsEqualKeysInOrderAndMatchesAStableSort) {
    ASSERT_EQ(mRec->pushTag(1), 0u);
    const Packet small[4] = {packetOf(5), packetOf(7), packetOf(5), packetOf(9)};
    ASSERT_EQ(mRec->addPackets(small, 4), 0u);
    std::vector<SortEntry> scratch(4);
    mRec->sortTag(scratch.data());
    const SortEntry* e = mRec->getTagEntries();
    EXPECT_EQ(e[0].mKey, 9u);
    EXPECT_EQ(e[1].mKey, 7u);
    EXPECT_EQ(e[2].mKey, 5u);
    EXPECT_EQ(e[3].mKey, 5u);
    EXPECT_LT(e[2].mPacket, e[3].mPacket) << "the first 5 stays ahead of the second";
    ASSERT_EQ(mRec->popTag(), 0u);

    // Random lengths (odd ones leave a short last run) against std::stable_sort.
    std::mt19937 rng(1234);
    for (uint32_t n : {1u, 2u, 3u, 17u, 64u, 100u, 999u}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(mRec->pushTag(1), 0u);
        std::vector<Packet> packets(n);
        for (Packet& p : packets) p = packetOf(rng() % 8);
        ASSERT_EQ(mRec->addPackets(packets.data(), n), 0u);
        std::vector<SortEntry> expect(mRec->getTagEntries(), mRec->getTagEntries() + n);
        std::stable_sort(expect.begin(), expect.end(), [](const SortEntry& a, const SortEntry& b) { return a.mKey > b.mKey; });
        scratch.assign(n, SortEntry{});
        mRec->sortTag(scratch.data());
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(mRec->getTagEntries()[i].mPacket, expect[i].mPacket) << i;
        }
        ASSERT_EQ(mRec->popTag(), 0u);
    }
}

TEST_F(cPrimRecorderTest, VertexBlocksComeFromThePoolUntilItIsExhausted) {
    cPrimBuffer* buffer = mRec->mpBuffer;
    // A first block; 60 bytes left in it; 100 more take a new 131,072-byte block.
    auto* a = static_cast<uint8_t*>(buffer->lock(cPrimBuffer::BLOCK_SIZE - 60));
    ASSERT_NE(a, nullptr);
    buffer->commit();
    EXPECT_EQ(mPrim->getVertexOffset(a), 0u);
    auto* b = static_cast<uint8_t*>(buffer->lock(100));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b, a + cPrimBuffer::BLOCK_SIZE) << "the rest of the old block is abandoned";
    EXPECT_EQ(buffer->mSize, cPrimBuffer::BLOCK_SIZE);
    buffer->commit();
    EXPECT_EQ(buffer->mUsed, 100u);
    // Larger than any block: never granted.
    EXPECT_EQ(buffer->lock(200000), nullptr);
    EXPECT_EQ(buffer->mLocked, 0u);
    buffer->commit(); // nothing locked: nothing moves

    // The pool grants what is left, then nothing.
    const uint32_t used = mPrim->getVertexPool()->mUsed;
    uint32_t start = 1;
    EXPECT_EQ(mPrim->allocVertex(&start, 1u << 21), (1u << 20) - used);
    EXPECT_EQ(start, used);
    EXPECT_EQ(mPrim->allocVertex(&start, 16), 0u);
    EXPECT_EQ(start, 0u);
    // The current block still serves what fits; a request that needs a new block fails.
    ASSERT_NE(buffer->lock(64), nullptr);
    buffer->commit();
    EXPECT_EQ(buffer->lock(cPrimBuffer::BLOCK_SIZE), nullptr) << "an exhausted pool: the primitive is skipped";

    // The frame reset rewinds the pool.
    mPrim->beginFrame();
    EXPECT_EQ(mPrim->getVertexPool()->mUsed, 0u);
    EXPECT_EQ(mPrim->allocVertex(&start, 64), 64u);
    EXPECT_EQ(start, 0u);
}

TEST_F(cPrimRecorderTest, TextureSetsAreInternedPerRecorderUntilTheTableIsFull) {
    ZrLogCapture log;
    int textures[4] = {};
    const uint32_t id = mRec->setTextures(&textures[0], &textures[1], nullptr, nullptr);
    EXPECT_EQ(id, 1u) << "entry 0 is the empty set";
    EXPECT_EQ(mRec->setTextures(&textures[0], &textures[1], nullptr, nullptr), id);
    EXPECT_EQ(mRec->mTexTable.mCount, 1u) << "one entry for the same four textures";
    const TexSet* set = mPrim->getTexSet(id);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->mFlags, TEX_RESOURCE | TEX_1);
    EXPECT_EQ(set->mpTex[1], &textures[1]);
    EXPECT_EQ(mRec->findState(*set), uint64_t(id));
    EXPECT_EQ(mPrim->getTexSet(0)->mFlags, 0u);

    // A second recorder's block follows the first's.
    cPrim* other = mPrim->getRecorder(1);
    EXPECT_EQ(other->setTextures(&textures[2], nullptr, nullptr, nullptr), 65u);

    // 64 distinct sets fill the block; the 65th takes a new one and gets its first id.
    std::vector<int> many(2000);
    for (uint32_t i = 1; i < 64; ++i) mRec->setTextures(&many[i], nullptr, nullptr, nullptr);
    EXPECT_EQ(mRec->mTexTable.mCount, 64u);
    const uint32_t next = mRec->setTextures(&many[64], nullptr, nullptr, nullptr);
    EXPECT_EQ(next, mRec->mTexTable.mFirstId);
    EXPECT_EQ(next, 129u);
    EXPECT_EQ(mRec->findState(*mPrim->getTexSet(next)), uint64_t(next)) << "index 0 of the new block";

    // 1,024 sets in all: then id 0, counted and printed once.
    uint32_t zero = 0;
    for (uint32_t i = 65; i < 2000; ++i) zero += mRec->setTextures(&many[i], nullptr, nullptr, nullptr) == 0;
    EXPECT_GT(zero, 0u);
    EXPECT_EQ(mRec->getRefusedNum(cPrim::REFUSED_TEX_SET), zero);
    EXPECT_EQ(countLines(log, "texture-set table full"), 1u);
    TexSet* entries = nullptr;
    uint32_t first = 7;
    EXPECT_EQ(mPrim->reserveTexSets(&entries, &first, 64), 0u);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(first, 0u);

    // The next frame starts again at entry 1.
    mPrim->beginFrame();
    EXPECT_EQ(mRec->setTextures(&many[5], nullptr, nullptr, nullptr), 1u);
}

TEST(sPrimitiveTableTest, BlendTableKeysNameTheBlendStateParameters) {
    const cBlendState table;
    const uint32_t expect[BLEND_MODE_NUM] = {488, 489, 490, 491, 492, 493, 494, 495, 496, 497, 498, 499,
                                             513, 514, 513, 515, 500, 501, 502, 503, 504, 505, 506, 507,
                                             508, 509, 510, 511, 512, 516, 517, 516, 518, 519};
    for (uint32_t m = 0; m < BLEND_MODE_NUM; ++m) EXPECT_EQ(table.getKey(m) & 0xFFF, expect[m]) << m;
    EXPECT_EQ(table.getKey(34), table.getKey(1)) << "modes above 33 use mode 1";
}

TEST(sPrimitiveTableTest, DepthLayersTruncateAndClampAboveOnly) {
    const float row[4] = {0, 0, 1, -10}; // depth z - 10
    EXPECT_EQ(primDepthLayer(ZrVector3(3, 4, 10), row, 8.0f), 0) << "on the plane";
    EXPECT_EQ(primDepthLayer(ZrVector3(0, 0, 12.99f), row, 1.0f), 2) << "truncated";
    EXPECT_EQ(primDepthLayer(ZrVector3(0, 0, 1e9f), row, 1.0f), LAYER_DEPTH_MAX);
    EXPECT_EQ(primDepthLayer(ZrVector3(0, 0, 1e38f), row, 1e10f), LAYER_DEPTH_MAX) << "infinite";
    EXPECT_EQ(primDepthLayer(ZrVector3(0, 0, 7.5f), row, 2.0f), -5) << "no lower clamp";
    // Keys: pass above the layer above the priority.
    EXPECT_EQ(makeKey(17, 300, 0x1ABC), 17u << 27 | 300u << 12 | 0xABC);
    EXPECT_EQ(getKeyLayer(makeKey(31, 0x7FFF, 0)), 0x7FFFu);
}

TEST_F(cPrimRecorderTest, RecordersTakePassAndPriorityFromTheirCaller) {
    cDraw context;
    ASSERT_EQ(mPrim->pushTag(&context, nullptr, 0, 300), 0u);
    cPrim* rec = mPrim->getCPrim(&context, 0x25, 0x12345);
    ASSERT_EQ(rec, mRec);
    EXPECT_EQ(rec->getTagValue(), 255) << "tag values above 255 are clamped";
    EXPECT_EQ(rec->mPass, 5u) << "low 5 bits";
    EXPECT_EQ(rec->mPriority, 0x123u);
    EXPECT_EQ(rec->makeKey(9), makeKey(5, 9, 0x123));
    EXPECT_EQ(rec->getContext(), &context);
    // Without a camera block the view is the identity: depth is -z.
    EXPECT_EQ(rec->mDepthPlane[2], -1.0f);
    EXPECT_EQ(mPrim->getCPrim2D(&context, 2, 0)->mPass, 23u);
    EXPECT_EQ(mPrim->getCPrim2D(&context, 1, 0)->mPass, 17u);
    // A feature word without parameter blocks takes no copy of the set.
    rec->mbParamSetChanged = 1;
    EXPECT_EQ(rec->getParamSetWord(0x4), PARAM_SET_NONE);
    EXPECT_EQ(rec->mbParamSetChanged, 1);
    EXPECT_EQ(mPrim->popTag(&context, nullptr, 0), 0u);

    cDraw outOfRange;
    outOfRange.mContextNo = sPrimitive::RECORDER_NUM;
    EXPECT_EQ(mPrim->getCPrim(&outOfRange, 1, 0), nullptr);
    EXPECT_EQ(mPrim->getCPrim(nullptr, 1, 0), nullptr);
}

TEST_F(cPrimRecorderTest, ASecondInitChangesNothingAndPropertiesAreListedInGroups) {
    const cPrimBufferManager* pool = mPrim->getVertexPool();
    cPrim* rec = mPrim->getRecorder(3);
    mPrim->init(64, 64);
    EXPECT_EQ(mPrim->getVertexPool(), pool);
    EXPECT_EQ(mPrim->getRecorder(3), rec);
    EXPECT_EQ(pool->mTotalSize, 1u << 20);

    ZrPropertyList list;
    mPrim->createProperty(&list);
    std::vector<std::string> names;
    for (ZrProperty* p = list.getTail(); p; p = p->mpNewer) names.push_back(p->mName ? p->mName : "");
    const std::vector<std::string> head = {"mOcclusionVTF", "mDrawPrimitive", "mDepthDiv", "mIntensityScale"};
    ASSERT_GE(names.size(), 40u);
    EXPECT_TRUE(std::search(names.begin(), names.end(), head.begin(), head.end()) != names.end());
    const auto groupAt = std::find(names.begin(), names.end(), "Virtual screen");
    ASSERT_NE(groupAt, names.end());
    EXPECT_EQ(*(groupAt + 1), "mScreenLayout");
    EXPECT_EQ(*(groupAt + 3), "mVirtualScrH");
}

TEST_F(cPrimRecorderTest, TheEarlierBracketOpensAndClosesTags) {
    cDraw context;
    mPrim->beginDraw(&context, nullptr, 0);
    EXPECT_TRUE(mPrim->isDrawing(&context));
    EXPECT_EQ(mRec->getTagValue(), 1);
    EXPECT_TRUE(mPrim->endDraw(&context, nullptr, 0));
    EXPECT_FALSE(mPrim->isDrawing(&context));
    ZrLogCapture log;
    EXPECT_FALSE(mPrim->endDraw(&context, nullptr, 0));
    EXPECT_EQ(primPopTag(nullptr, nullptr, 0), uint32_t(cPrim::RESULT_NO_TAG));
}

TEST(sPrimitiveTableTest, EditableVerticesListTheComponentsOfTheirMask) {
    auto names = [](PrimVertex& v) {
        ZrPropertyList list;
        v.createProperty(&list);
        std::vector<std::string> out;
        for (ZrProperty* p = list.getTail(); p; p = p->mpNewer) out.push_back(p->mName);
        return out;
    };
    PrimVertex all;
    EXPECT_EQ(names(all), (std::vector<std::string>{"mPos", "mColor", "mScale", "mHdrIntensity", "mBinormal",
                                                    "mTexCoordU", "mTexCoordV", "mNormal", "mTangent"}));
    EXPECT_EQ(all.mScale, 1.0f);
    EXPECT_EQ(all.mHdrIntensity, 256u);
    PrimVertex some(PrimVertex::COMP_POS | PrimVertex::COMP_TEXCOORD);
    EXPECT_EQ(names(some), (std::vector<std::string>{"mPos", "mTexCoordU", "mTexCoordV"}));
}

} // namespace
