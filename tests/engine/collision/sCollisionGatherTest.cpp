// Gathered part lists: the background parts around a box, kept in a run of the block
// pool, and the cached sweeps that walk only those parts.

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

cSbcBuilder::Mesh shifted(cSbcBuilder::Mesh m, const ZrVector3& by) {
    for (ZrVector3& v : m.mVertices) v = v + by;
    return m;
}

ZrGeomAABB boxOf(const ZrVector3& lo, const ZrVector3& hi) {
    ZrGeomAABB b;
    b.mAABB = ZrAABB{lo, hi};
    return b;
}

// Three parts: the box room (x, z -2000..4000, y 0..2000), the same room 10000 further
// along x, and a 200 x 200 floor square at y 3000 above the first.
struct GatherScene : ::testing::Test {
    std::unique_ptr<rCollision> res = [] {
        auto r = std::make_unique<rCollision>();
        const std::vector<cSbcBuilder::Mesh> parts = {
            cSbcBuilder::makeBoxRoom(), shifted(cSbcBuilder::makeBoxRoom(), ZrVector3(10000, 0, 0)),
            cSbcBuilder::makeFloor(2, 100, 3000)};
        std::vector<uint8_t> bytes = cSbcBuilder::write(parts, cSbcBuilder::LAYOUT_PAIR, {1});
        ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(r->load(&s));
        return r;
    }();
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;
    int32_t handle = -1;
    void SetUp() override { ASSERT_GE(handle = sys->registSbc(res.get(), 1, 0, true, 0), 0); }

    std::vector<int32_t> gatheredParts(const sCollision::cBlockHandle& h) const {
        const sCollision::CandidateList list = sCollision::getGatheredList(h);
        std::vector<int32_t> parts;
        for (uint32_t i = 0; i < list.mCount; ++i) {
            EXPECT_EQ(list.mpRecords[i].mSbcDataNo, handle);
            EXPECT_EQ(list.mpRecords[i].mTriangleNo, -1);
            parts.push_back(list.mpRecords[i].mPartNo);
        }
        std::sort(parts.begin(), parts.end());
        return parts;
    }
};

TEST_F(GatherScene, HoldsExactlyThePartsTheBoxOverlaps) {
    const struct {
        ZrVector3 lo, hi;
        std::vector<int32_t> parts;
    } cases[] = {
        {{900, 100, 900}, {1100, 300, 1100}, {0}},                 // inside the first room
        {{10900, 100, 900}, {11100, 300, 1100}, {1}},              // inside the second
        {{3900, 100, 900}, {8100, 300, 1100}, {0, 1}},             // across the gap between them
        {{4001, 100, 900}, {7999, 300, 1100}, {}},                 // in the gap only
        {{50, 2900, 50}, {150, 3100, 150}, {2}},                   // around the high floor only
        {{50, 1900, 50}, {150, 3000, 150}, {0, 2}},                // touching both faces exactly
        {{-1e5f, -1e5f, -1e5f}, {1e5f, 1e5f, 1e5f}, {0, 1, 2}},    // everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo.x << " " << c.lo.y << " .. " << c.hi.x << " " << c.hi.y);
        sCollision::cBlockHandle h;
        ASSERT_TRUE(sys->gatherSbc(boxOf(c.lo, c.hi), &h, param));
        EXPECT_EQ(gatheredParts(h), c.parts);
        EXPECT_EQ(h.mpRun == nullptr, c.parts.empty());
    }
}

TEST_F(GatherScene, FiltersAndRegatheringFreeTheFormerRun) {
    sCollision::cBlockHandle h;
    const ZrGeomAABB all = boxOf(ZrVector3(-1e5f, -1e5f, -1e5f), ZrVector3(1e5f, 1e5f, 1e5f));
    ASSERT_TRUE(sys->gatherSbc(all, &h, param));
    ASSERT_EQ(h.mSize, 3u);
    const void* first = h.mpRun;
    // Gathering again returns the first run before taking one: the same blocks.
    ASSERT_TRUE(sys->gatherSbc(all, &h, param));
    EXPECT_EQ(h.mpRun, first);
    // A kind the mesh is not registered with, or a disabled mesh: nothing.
    sCollision::Param other = param;
    other.mKindMask = 2;
    ASSERT_TRUE(sys->gatherSbc(all, &h, other));
    EXPECT_EQ(h.mpRun, nullptr);
    EXPECT_EQ(h.mSize, 0u);
    sys->setSbcEnable(handle, false);
    ASSERT_TRUE(sys->gatherSbc(all, &h, param));
    EXPECT_TRUE(gatheredParts(h).empty());
    EXPECT_EQ(sCollision::getGatheredList(h).mCount, 0u);
}

TEST_F(GatherScene, AFullPoolFailsTheGatheringAndLeavesTheHandleEmpty) {
    // Take every block, then ask for a list.
    sCollision::cBlockPool& pool = sys->getBlockPool();
    void* all = pool.allocate(pool.getBlockCount());
    ASSERT_NE(all, nullptr);
    sCollision::cBlockHandle h;
    EXPECT_FALSE(sys->gatherSbc(boxOf(ZrVector3(900, 100, 900), ZrVector3(1100, 300, 1100)), &h, param));
    EXPECT_EQ(h.mpRun, nullptr);
    EXPECT_EQ(sCollision::getGatheredList(h).mCount, 0u);
    pool.free(all);
    EXPECT_TRUE(sys->gatherSbc(boxOf(ZrVector3(900, 100, 900), ZrVector3(1100, 300, 1100)), &h, param));
    EXPECT_EQ(gatheredParts(h), std::vector<int32_t>{0});
}

TEST_F(GatherScene, CachedSweepsMeetOnlyTheGatheredParts) {
    const ZrSphere ball(ZrVector3(), 30);
    const ZrCapsule body(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
    const ZrVector3 start(1000, 200, 1000);
    sCollision::cBlockHandle near, far;
    ASSERT_TRUE(sys->gatherSbc(boxOf(ZrVector3(900, -100, 900), ZrVector3(1100, 300, 1100)), &near, param));
    ASSERT_TRUE(sys->gatherSbc(boxOf(ZrVector3(10900, -100, 900), ZrVector3(11100, 300, 1100)), &far, param));
    const sCollision::CandidateList nearList = sCollision::getGatheredList(near);
    const sCollision::CandidateList farList = sCollision::getGatheredList(far);

    ZrVector3 plain(1000, -200, 1000), cached = plain;
    const int32_t code = sys->sweepSphere(plain, start, ball, nullptr, param);
    ASSERT_NE(code, 0);
    EXPECT_EQ(sys->sweepSphereCached(cached, start, ball, nearList, nullptr, param), code);
    EXPECT_NEAR(cached.y, plain.y, 1e-3f);
    EXPECT_NEAR(cached.y, 30.1f, 1e-2f);  // resting on the floor

    ZrVector3 capsuleEnd(1000, -200, 1000);
    EXPECT_NE(sys->sweepCapsuleCached(capsuleEnd, start, body, nearList, nullptr, param), 0);
    EXPECT_NEAR(capsuleEnd.y, 0.1f, 1e-2f);

    // The other room's part alone: the floor under the start is not met.
    ZrVector3 through(1000, -200, 1000);
    EXPECT_EQ(sys->sweepSphereCached(through, start, ball, farList, nullptr, param), 0);
    EXPECT_NEAR(through.y, -200, 1e-3f);
}

}  // namespace
