#include "engine/app/sUnit.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/uStableShadow.h"
#include "game/main/services/helperGround.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kGroundAttr = 0x80800;

/// `m` with every triangle's winding reversed: its faces turn the other way.
cSbcBuilder::Mesh flipped(cSbcBuilder::Mesh m) {
    for (auto& t : m.mTriangles) std::swap(t.mCorner[1], t.mCorner[2]);
    return m;
}

/// A scene collision holding meshes built in memory (attribute word 0x800 unless told).
struct GroundScene : ::testing::Test {
    std::vector<std::unique_ptr<rCollision>> meshes;
    std::unique_ptr<sCollision> sys{new sCollision()};

    void add(const std::vector<cSbcBuilder::Mesh>& parts, uint32_t attribute = 0x800) {
        auto r = std::make_unique<rCollision>();
        std::vector<uint8_t> bytes = cSbcBuilder::write(parts, cSbcBuilder::LAYOUT_PAIR, {attribute});
        ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ASSERT_TRUE(r->load(&s));
        meshes.push_back(std::move(r));
        ASSERT_GE(sys->registSbc(meshes.back().get(), 1, 0, true, 0), 0);
    }
};

} // namespace

TEST_F(GroundScene, CeilingJustAboveDoesNotHideTheFloor) {
    // Floor at 0; a slab over it: its underside at 3 faces down, its top at 4 faces up.
    add({cSbcBuilder::makeFloor(2, 500, 0), flipped(cSbcBuilder::makeFloor(2, 500, 3)),
         cSbcBuilder::makeFloor(2, 500, 4)});
    const ZrVector3 p(400, 2, 600, 0);
    ZrVector3 hit(9, 9, 9, 9);
    ZrVector4 normal(9, 9, 9, 9);
    // A cast down from p.y + len would meet the slab's top at 4.
    EXPECT_NEAR(getGroundHeight(p, 1000, &hit, &normal, 0x7F, kGroundAttr), 0, 1e-3);
    EXPECT_NEAR(hit.x, 400, 1e-3);
    EXPECT_NEAR(hit.y, 0, 1e-3);
    EXPECT_NEAR(hit.z, 600, 1e-3);
    EXPECT_EQ(hit.w, 0);
    EXPECT_NEAR(normal.y, 1, 1e-5);
    EXPECT_NEAR(getHeightAboveGround(p, 1000, nullptr, nullptr, 0x7F, kGroundAttr), 2, 1e-3);
    // Above the slab the ground is its top.
    EXPECT_NEAR(getGroundHeight(ZrVector3(400, 50, 600, 0), 1000, nullptr, nullptr, 0x7F, kGroundAttr), 4, 1e-3);
}

TEST_F(GroundScene, NothingBelowGivesTheBottomOfTheCast) {
    add({cSbcBuilder::makeBoxRoom()});
    struct Case {
        ZrVector3 p;
        float len;
        uint32_t groupMask, attrMask;
    } cases[] = {
        {ZrVector3(1000, 500, 1000, 0), 400, 0x7F, kGroundAttr},     // the floor lies beyond len
        {ZrVector3(1000, 500, 1000, 0), 1000, 0x7F, 0x10100},        // attribute not selected
        {ZrVector3(1000, 500, 1000, 0), 1000, 0x7E, kGroundAttr},    // kind not selected
        {ZrVector3(9000, 500, 9000, 0), 1000, 0x7F, kGroundAttr},    // outside the room
    };
    for (const Case& c : cases) {
        ZrVector3 hit;
        ZrVector4 normal(7, 7, 7, 7);
        EXPECT_FLOAT_EQ(getGroundHeight(c.p, c.len, &hit, &normal, c.groupMask, c.attrMask), c.p.y - c.len);
        EXPECT_FLOAT_EQ(hit.y, c.p.y - c.len);
        EXPECT_FLOAT_EQ(hit.x, c.p.x);
        EXPECT_EQ(normal.x, 7); // not written without a hit
        EXPECT_FLOAT_EQ(getHeightAboveGround(c.p, c.len, nullptr, nullptr, c.groupMask, c.attrMask), c.len);
    }
    // Inside the box room with a length that reaches: the floor, the ceiling above ignored.
    EXPECT_NEAR(getGroundHeight(ZrVector3(1000, 1999, 1000, 0), 3000, nullptr, nullptr, 0x7F, kGroundAttr), 0, 1e-3);
}

TEST(GroundNoScene, WithoutCollisionNothingIsHit) {
    ASSERT_EQ(sCollision::getInstance(), nullptr);
    ZrVector3 hit;
    EXPECT_FLOAT_EQ(getGroundHeight(ZrVector3(0, 10, 0, 0), 100, &hit, nullptr, 0x7F, kGroundAttr), -90);
    EXPECT_FLOAT_EQ(hit.y, -90);
    ZrVector3 stop(5, 5, 5, 5);
    EXPECT_FALSE(sweepCapsule(ZrCapsule(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30), ZrVector3(0, 0, 0, 0),
                              ZrVector3(100, 0, 0, 0), stop, kGroundAttr));
    EXPECT_EQ(stop.x, 5);
}

TEST_F(GroundScene, SweptCapsuleStopsAtTheWall) {
    add({cSbcBuilder::makeBoxRoom()});
    const ZrCapsule actor(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);
    ZrVector3 stop(5, 5, 5, 5);
    // Across the room into the wall at x 4000.
    ASSERT_TRUE(sweepCapsule(actor, ZrVector3(1000, 10, 1000, 0), ZrVector3(5000, 10, 1000, 0), stop, kGroundAttr));
    EXPECT_LT(stop.x, 4000 - 29);
    EXPECT_GT(stop.x, 3000);
    EXPECT_EQ(stop.w, 0);
    // A free move, and a wall whose attribute is not selected, leave `stop` as it was.
    stop = ZrVector3(5, 5, 5, 5);
    EXPECT_FALSE(sweepCapsule(actor, ZrVector3(1000, 10, 1000, 0), ZrVector3(1500, 10, 1000, 0), stop, kGroundAttr));
    EXPECT_FALSE(sweepCapsule(actor, ZrVector3(1000, 10, 1000, 0), ZrVector3(5000, 10, 1000, 0), stop, 0x10100));
    EXPECT_EQ(stop.x, 5);
}

TEST(StableShadowTest, LightDirectionComesFromAbove) {
    EXPECT_EQ(findStableShadow(), nullptr);
    EXPECT_FALSE(setStableShadowDir(ZrVector3(0, 0, 0, 0), ZrVector3(0, 1, 0, 0)));
    sUnit units(4, 16);
    EXPECT_EQ(findStableShadow(), nullptr);
    auto* elsewhere = new uStableShadow;
    ASSERT_TRUE(units.addUnit(2, elsewhere, 0)); // not on line 1
    ASSERT_TRUE(units.addUnit(1, new cUnit, 0));
    EXPECT_EQ(findStableShadow(), nullptr);
    EXPECT_FALSE(setStableShadowDir(ZrVector3(0, 0, 0, 0), ZrVector3(0, 1, 0, 0)));
    auto* shadow = new uStableShadow;
    ASSERT_TRUE(units.addUnit(1, shadow, 0));
    EXPECT_EQ(findStableShadow(), shadow);

    // Straight up: flattened to y -0.3 with x and z 0.
    ASSERT_TRUE(setStableShadowDir(ZrVector3(1, 2, 3, 0), ZrVector3(1, 12, 3, 0)));
    EXPECT_FLOAT_EQ(shadow->mLightDir.x, 0);
    EXPECT_FLOAT_EQ(shadow->mLightDir.y, -0.3f);
    EXPECT_FLOAT_EQ(shadow->mLightDir.z, 0);
    EXPECT_EQ(shadow->mLightDir.w, 0);
    // Steeply down: the normalised direction as it is.
    ASSERT_TRUE(setStableShadowDir(ZrVector3(0, 10, 0, 0), ZrVector3(3, 6, 0, 0)));
    EXPECT_FLOAT_EQ(shadow->mLightDir.x, 0.6f);
    EXPECT_FLOAT_EQ(shadow->mLightDir.y, -0.8f);
    // A level direction keeps its horizontal part and takes y -0.3.
    ASSERT_TRUE(setStableShadowDir(ZrVector3(0, 0, 0, 0), ZrVector3(0, 0, -2, 0)));
    EXPECT_FLOAT_EQ(shadow->mLightDir.z, -1);
    EXPECT_FLOAT_EQ(shadow->mLightDir.y, -0.3f);
    EXPECT_EQ(elsewhere->mLightDir.y, 0);
}
