// The skinned collision meshes: exact-class registration, the apply steps and
// the per-frame update of the units' leaves.

#include "engine/app/cUnit.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/collision/uDynamicSbc.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class uDerivedSbc : public uDynamicSbc {
    ZR_DTI_DECLARE(uDerivedSbc)
};
ZR_DTI_DEFINE(uDerivedSbc, uDynamicSbc, 0)

ZrAABB boxAt(float x) { return ZrAABB{ZrVector3(x, 0, 0), ZrVector3(x + 1, 1, 1)}; }

std::unique_ptr<uDynamicSbc> activeUnit(float x) {
    auto u = std::make_unique<uDynamicSbc>();
    u->setState(cUnit::STATE_ACTIVE);
    u->setFlag(cUnit::BE_MOVE, true);
    u->setBox(boxAt(x));
    return u;
}

} // namespace

TEST(sCollisionSkinMeshTest, OnlyTheExactClassRegisters) {
    sCollision::cSbcSkinMesh skin;
    uDerivedSbc derived;
    EXPECT_FALSE(derived.registCollision(&skin));
    EXPECT_EQ(skin.regist(&derived), nullptr);
    EXPECT_EQ(skin.regist(nullptr), nullptr);
    auto unit = activeUnit(0);
    EXPECT_TRUE(unit->registCollision(&skin));
    EXPECT_FALSE(unit->getCollisionRecord()->isActive());
}

TEST(sCollisionSkinMeshTest, UpdateAllPlacesActiveUnitsAndLeavesOthers) {
    sCollision::cSbcSkinMesh skin;
    auto unit = activeUnit(0);
    auto idle = activeUnit(5);
    unit->registCollision(&skin);
    idle->registCollision(&skin);
    skin.setClearMark(true);
    skin.updateAll();
    EXPECT_FALSE(skin.isClearMark());
    EXPECT_EQ(skin.getRegistered().mLength, 2u);
    EXPECT_EQ(skin.getTree().getLeafNum(), 2u);
    auto* leaf = unit->getCollisionRecord()->mpLeaf;
    ASSERT_NE(leaf, nullptr);
    EXPECT_FLOAT_EQ(leaf->mAABB.minpos.x, 0.0f);

    // Not in state 2, or without the move flag: box and leaf stay as they were.
    idle->setFlag(cUnit::BE_MOVE, false);
    idle->setBox(boxAt(50));
    unit->setBox(boxAt(20));
    skin.updateAll();
    EXPECT_FLOAT_EQ(unit->getCollisionRecord()->mpLeaf->mAABB.minpos.x, 20.0f);
    EXPECT_FLOAT_EQ(idle->getWorldBox().minpos.x, 5.0f);
    EXPECT_FLOAT_EQ(idle->getCollisionRecord()->mpLeaf->mAABB.minpos.x, 5.0f);
    idle->setFlag(cUnit::BE_MOVE, true);
    idle->setState(cUnit::STATE_DYING);
    skin.updateAll();
    EXPECT_FLOAT_EQ(idle->getWorldBox().minpos.x, 5.0f);

    unit->releaseCollision();
    skin.applyReleases();
    EXPECT_EQ(skin.getRegistered().mLength, 1u);
    EXPECT_EQ(skin.getTree().getLeafNum(), 1u);
}

TEST(sCollisionSkinMeshTest, ReleaseBeforeRegistrationNeverEntersTheTree) {
    // Whichever apply step comes first (the frame's start runs the releases alone).
    for (bool releasesFirst : {false, true}) {
        sCollision::cSbcSkinMesh skin;
        auto unit = activeUnit(0);
        unit->registCollision(&skin);
        unit->releaseCollision();
        unit.reset();
        if (releasesFirst) skin.applyReleases();
        skin.updateAll();
        EXPECT_EQ(skin.getRegistered().mLength, 0u) << releasesFirst;
        EXPECT_FALSE(skin.getTree().hasLeaf()) << releasesFirst;
    }
}

TEST(sCollisionSkinMeshTest, ASecondReleaseIsIgnored) {
    sCollision::cSbcSkinMesh skin;
    auto unit = activeUnit(0);
    auto* info = skin.regist(unit.get()); // a handle the unit does not hold
    skin.updateAll();
    skin.release(info);
    skin.release(info);
    skin.updateAll();
    EXPECT_EQ(skin.getRegistered().mLength, 0u);
    EXPECT_FALSE(skin.getTree().hasLeaf());
}
