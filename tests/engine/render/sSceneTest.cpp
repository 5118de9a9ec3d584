// The scene system's unit pool: attach and detach, the sort into scene
// categories, and the upkeep of the light and wind trees.

#include "tests/engine/render/ZrSceneTestFrame.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "tests/support/ZrTestSupport.h"

#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

/// A unit that reports a chosen category and order.
class ZrCategoryUnit : public cUnit {
public:
    int32_t mCategory = 10;
    int32_t mOrder = 0;
    void getDefaultParams(int32_t* category, int32_t* order) override {
        *category = mCategory;
        *order = mOrder;
    }
};

using sScenePoolTest = ZrSceneTest;

std::vector<cUnit*> scenePoolOf(const sScene& scene) {
    std::vector<cUnit*> v;
    for (uint32_t i = 0; i < scene.getUnitNum(); ++i) v.push_back(scene.getUnit(i));
    return v;
}

TEST_F(sScenePoolTest, AFullPoolRefusesTheNextUnitPrintsAndKeepsItsUnits) {
    std::vector<std::unique_ptr<cUnit>> units;
    for (uint32_t i = 0; i < sScene::DEFAULT_CAPACITY; ++i) {
        units.push_back(std::make_unique<cUnit>());
        mScene.attach(units.back().get());
    }
    ASSERT_EQ(mScene.getUnitNum(), 2048u);

    ZrLogCapture log;
    cUnit extra;
    mScene.attach(&extra);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "[sScene::attach] error:現在のユニット数がユニットプールの最大数を超えました！"));
    EXPECT_EQ(mScene.getUnitNum(), 2048u);
    EXPECT_EQ(mScene.getRefusedNum(), 1u);
    for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(mScene.getUnit(i), units[i].get()) << i;

    // A null unit is ignored and not counted.
    mScene.attach(nullptr);
    EXPECT_EQ(mScene.getRefusedNum(), 1u);
    for (auto& u : units) mScene.detach(u.get());
    EXPECT_EQ(mScene.getUnitNum(), 0u);
}

TEST_F(sScenePoolTest, DetachMovesTheLastUnitIntoTheFreedPlaceAndGroupsWaitForTheNextSort) {
    auto* fog = add<ZrTestFog>();
    auto* tone = add<ZrTestToneMap>();
    auto* shadow = add<ZrTestShadow>();
    auto* light = addLight(1, false, 0);
    mScene.move();
    ASSERT_EQ(mScene.getGroup(sScene::CATEGORY_FOG).mNum, 1u);
    const std::vector<cUnit*> sorted = scenePoolOf(mScene);
    EXPECT_EQ(sorted, (std::vector<cUnit*>{light, shadow, fog, tone}));

    mScene.detach(shadow);
    EXPECT_EQ(scenePoolOf(mScene), (std::vector<cUnit*>{light, tone, fog}));
    // The group table is the last sort's until the next one.
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_SHADOW).mNum, 1u);

    // A unit that is not pooled leaves the pool as it is.
    cUnit stranger;
    mScene.detach(&stranger);
    EXPECT_EQ(mScene.getUnitNum(), 3u);

    mScene.move();
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_SHADOW).mNum, 0u);
    EXPECT_EQ(scenePoolOf(mScene), (std::vector<cUnit*>{light, fog, tone}));
    mUnits.removeUnit(shadow);
    delete shadow;
}

TEST_F(sScenePoolTest, TheSortGroupsByCategoryThenOrderThenAttachOrder) {
    // Categories reported out of order, with orders and ties.
    struct Case {
        int32_t category, order;
    };
    const Case cases[] = {{5, 3}, {1, 0}, {5, 1}, {10, 0}, {5, 1}, {0, 7}, {9, 0}, {5, 0}};
    std::vector<ZrCategoryUnit*> units;
    for (const Case& c : cases) {
        auto* u = add<ZrCategoryUnit>();
        u->mCategory = c.category;
        u->mOrder = c.order;
        mScene.attach(u);
        units.push_back(u);
    }
    mScene.move();
    // Category 5: order 0 (unit 7), order 1 (units 2 then 4, attach order), order 3 (unit 0).
    EXPECT_EQ(scenePoolOf(mScene), (std::vector<cUnit*>{units[5], units[1], units[7], units[2], units[4], units[0],
                                                   units[6], units[3]}));
    const sScene::Group expected[sScene::CATEGORY_NUM] = {{0, 1}, {1, 1}, {}, {}, {}, {2, 4}, {}, {}, {}, {6, 1}, {7, 1}};
    for (uint32_t c = 0; c < sScene::CATEGORY_NUM; ++c) {
        EXPECT_EQ(mScene.getGroup(c).mNum, expected[c].mNum) << c;
        if (expected[c].mNum) {
            EXPECT_EQ(mScene.getGroup(c).mFirst, expected[c].mFirst) << c;
        }
    }

    // Sorting again gives the same pool: the order never depends on where units live.
    const std::vector<cUnit*> before = scenePoolOf(mScene);
    mScene.move();
    EXPECT_EQ(scenePoolOf(mScene), before);
    for (auto* u : units) mScene.detach(u);
}

TEST_F(sScenePoolTest, OrdersOutsideAByteAndUnknownCategoriesStayInTheirPlace) {
    // An order above 255 is clamped instead of spilling into the category bits, and a
    // category past the table counts as "other".
    auto* big = add<ZrCategoryUnit>();
    big->mCategory = 5;
    big->mOrder = 0x1234;
    auto* negative = add<ZrCategoryUnit>();
    negative->mCategory = 5;
    negative->mOrder = -4;
    auto* unknown = add<ZrCategoryUnit>();
    unknown->mCategory = 14;
    auto* shadow = add<ZrTestShadow>();
    for (cUnit* u : {static_cast<cUnit*>(big), static_cast<cUnit*>(negative), static_cast<cUnit*>(unknown)})
        mScene.attach(u);
    mScene.move();
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_FOG).mNum, 2u);
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_OTHER).mNum, 1u);
    EXPECT_EQ(mScene.getUnit(mScene.getGroup(sScene::CATEGORY_OTHER).mFirst), unknown);
    // Order -4 counts as 0 and sorts first; 0x1234 as 255.
    EXPECT_EQ(mScene.getUnit(mScene.getGroup(sScene::CATEGORY_FOG).mFirst), negative);
    EXPECT_EQ(mScene.getUnit(0), shadow);
    for (cUnit* u : {static_cast<cUnit*>(big), static_cast<cUnit*>(negative), static_cast<cUnit*>(unknown)})
        mScene.detach(u);
}

TEST_F(sScenePoolTest, TheTreeUpkeepFollowsLifeDrawabilityAndTheLocalBit) {
    ZrTestLight* local = addLight(1, true, 10, 0);
    ZrTestLight* global = addLight(2, false, 10, 0);
    mScene.move();
    EXPECT_NE(local->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(local->mTreeEntry.mWord & 0xF, sScene::TREE_LIGHT);
    EXPECT_EQ(global->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(mScene.getLightTree()->getLeafNum(), 1u);

    // A moved box moves the node; an unchanged one leaves it.
    local->mBoundingBox.maxpos.x = 5;
    mScene.move();
    EXPECT_EQ(local->mTreeEntry.mpNode->mAABB.maxpos.x, 5.0f);

    // Alive but not drawable: stays in group 0 and loses its node.
    local->setFlag(cUnit::BE_DRAW, false);
    mScene.move();
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_LOCAL_LIGHT).mNum, 1u);
    EXPECT_EQ(local->mTreeEntry.mpNode, nullptr);
    EXPECT_FALSE(mScene.getLightTree()->hasRoot());
    local->setFlag(cUnit::BE_DRAW, true);
    mScene.move();
    ASSERT_NE(local->mTreeEntry.mpNode, nullptr);

    // Bit 14 cleared: the light moves to group 1 and keeps its node (group 1 is not kept).
    local->mLightFlag &= ~uLight::FLAG_LOCAL;
    mScene.move();
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_GLOBAL_LIGHT).mNum, 2u);
    EXPECT_NE(local->mTreeEntry.mpNode, nullptr);
    local->mLightFlag |= uLight::FLAG_LOCAL;
    mScene.move();

    // Dying (state 3): group 10 whatever it reports; the node stays until it is removed.
    local->setState(cUnit::STATE_DYING);
    mScene.move();
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_LOCAL_LIGHT).mNum, 0u);
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_OTHER).mNum, 1u);
    EXPECT_NE(local->mTreeEntry.mpNode, nullptr);
    mScene.removeTreeEntry(&local->mTreeEntry);
    EXPECT_EQ(local->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(local->mTreeEntry.mWord, 0u);
    EXPECT_FALSE(mScene.getLightTree()->hasRoot());
}

TEST_F(sScenePoolTest, WithoutTheTreesMoveTouchesNone) {
    ZrTestLight* early = addLight(1, true, 0);
    mScene.move();
    ASSERT_NE(early->mTreeEntry.mpNode, nullptr);

    mScene.mUseBVH = false;
    ZrTestLight* late = addLight(2, true, 0);
    auto* wind = add<uGrassWindPoint>();
    early->setFlag(cUnit::BE_DRAW, false);
    mScene.move();
    EXPECT_EQ(late->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(wind->mTreeEntry.mpNode, nullptr);
    // The node inserted earlier stays although its light is no longer drawable.
    EXPECT_NE(early->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(mScene.getLightTree()->getLeafNum(), 1u);
    EXPECT_FALSE(mScene.getWindTree()->hasRoot());
}

TEST_F(sScenePoolTest, WindsOfTheLocalKindsEnterTheWindTreeAndDirectionsNever) {
    auto* point = add<uGrassWindPoint>();
    auto* line = add<uGrassWindLine>();
    auto* direction = add<uGrassWindDirection>();
    mScene.move();
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_LOCAL_WIND).mNum, 2u);
    EXPECT_EQ(mScene.getGroup(sScene::CATEGORY_WIND_DIRECTION).mNum, 1u);
    EXPECT_NE(point->mTreeEntry.mpNode, nullptr);
    EXPECT_NE(line->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(point->mTreeEntry.mWord & 0xF, sScene::TREE_WIND);
    EXPECT_EQ(mScene.getWindTree()->getLeafNum(), 2u);
    // A direction is not a grass wind of a local kind: never inserted.
    EXPECT_FALSE(mScene.insertWind(direction, &direction->mTreeEntry));
    EXPECT_EQ(direction->mTreeEntry.mpNode, nullptr);

    // A not drawable wind loses its node at the next sort.
    line->setFlag(cUnit::BE_DRAW_ENABLE, false);
    mScene.move();
    EXPECT_EQ(line->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(mScene.getWindTree()->getLeafNum(), 1u);
}

TEST_F(sScenePoolTest, ResetEmptiesThePoolAndTreesAndLeavesNoEntryPointingIntoThem) {
    ZrTestLight* light = addLight(1, true, 0);
    ZrTestLight* dying = addLight(2, true, 0, 3);
    auto* wind = add<uGrassWindPoint>();
    mScene.move();
    ASSERT_NE(dying->mTreeEntry.mpNode, nullptr);
    // A dying light is not in group 0 any more when the scene resets: its entry must not
    // keep a node of the cleared tree.
    dying->setState(cUnit::STATE_DYING);
    mScene.reset();
    EXPECT_EQ(mScene.getUnitNum(), 0u);
    EXPECT_FALSE(mScene.getLightTree()->hasRoot());
    EXPECT_FALSE(mScene.getWindTree()->hasRoot());
    EXPECT_EQ(light->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(dying->mTreeEntry.mpNode, nullptr);
    EXPECT_EQ(wind->mTreeEntry.mpNode, nullptr);
    for (uint32_t c = 0; c < sScene::CATEGORY_NUM; ++c) EXPECT_EQ(mScene.getGroup(c).mNum, 0u);
}

TEST_F(sScenePoolTest, TranslateShiftsEveryNodeOfBothTrees) {
    ZrTestLight* light = addLight(1, true, 0, 2);
    auto* wind = add<uGrassWindLine>();
    wind->mBox.minpos = ZrVector3(0, 0, 0);
    wind->mBox.maxpos = ZrVector3(1, 1, 1);
    mScene.move();
    mScene.translate(ZrVector3(10, -1, 2));
    EXPECT_EQ(light->mTreeEntry.mpNode->mAABB.minpos, ZrVector3(11, -2, 1));
    EXPECT_EQ(light->mTreeEntry.mpNode->mAABB.maxpos, ZrVector3(13, 0, 3));
    EXPECT_EQ(wind->mTreeEntry.mpNode->mAABB.minpos, ZrVector3(10, -1, 2));
    EXPECT_EQ(mScene.getLightTree()->getRoot()->mAABB.minpos, ZrVector3(11, -2, 1));
}

TEST_F(sScenePoolTest, GroupNameTablesListEveryBit) {
    const sScene::NameEntry* lights = mScene.getLightGroupNames();
    for (uint32_t n = 0; n < 32; ++n) {
        EXPECT_EQ(std::string(lights[n].mpName), "uLight::GROUP_" + std::to_string(n));
        EXPECT_EQ(lights[n].mValue, 1u << n);
    }
    EXPECT_EQ(lights[32].mpName, nullptr);
    const sScene::NameEntry* winds = mScene.getWindGroupNames();
    for (uint32_t n = 0; n < 8; ++n) {
        EXPECT_EQ(std::string(winds[n].mpName), "uGrassWind::GROUP_" + std::to_string(n));
        EXPECT_EQ(winds[n].mValue, 1u << n);
    }
    EXPECT_EQ(winds[8].mpName, nullptr);
}

} // namespace

namespace {

TEST_F(sScenePoolTest, AttachAndDetachFromSeveralThreadsLoseNoUnitInJobMode) {
    // In a parallel batch (job mode) the pool is changed under the system lock.
    constexpr uint32_t kThreads = 4, kEach = 300;
    std::vector<std::unique_ptr<cUnit>> units;
    for (uint32_t i = 0; i < kThreads * kEach; ++i) units.push_back(std::make_unique<cUnit>());
    cSystem::setJobMode(true);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kEach; ++i) mScene.attach(units[t * kEach + i].get());
            // Every other unit of this thread leaves again.
            for (uint32_t i = 0; i < kEach; i += 2) mScene.detach(units[t * kEach + i].get());
        });
    }
    for (std::thread& th : threads) th.join();
    cSystem::setJobMode(false);
    ASSERT_EQ(mScene.getUnitNum(), kThreads * kEach / 2);
    std::set<cUnit*> pooled;
    for (uint32_t i = 0; i < mScene.getUnitNum(); ++i) pooled.insert(mScene.getUnit(i));
    for (uint32_t i = 0; i < kThreads * kEach; ++i) EXPECT_EQ(pooled.count(units[i].get()), (i % kEach) % 2) << i;
    for (auto& u : units) mScene.detach(u.get());
}

} // namespace

namespace {

TEST_F(sScenePoolTest, ThePurgeStepEmptiesThePoolAndDropsJointReservations) {
    addLight(1, true, 0);
    const uint32_t joints = mScene.allocJointBlock(8);
    ASSERT_NE(joints, sScene::JOINT_NONE);
    mScene.move();
    static_cast<cSystem&>(mScene).clear();
    EXPECT_EQ(mScene.getUnitNum(), 0u);
    EXPECT_FALSE(mScene.getLightTree()->hasRoot());
    EXPECT_EQ(mScene.getJointReserveMask(0), 0u);
}

} // namespace

namespace {

TEST_F(sScenePoolTest, ThePropertyListShowsTheSwitchesAndTheCubeEntry) {
    ZrPropertyList list;
    mScene.createProperty(&list);
    for (const char* name : {"mUseApproximateLighting", "mUseBruteForceLighting", "mUberWindThreshold", "mUnitNum",
                             "mUseBVH", "mShowLightTree", "mShowWindTree", "mDebugView", "mTestParam", "mDummyColor",
                             "mpTestTexture", "mWireFrame", "EnvCubeTexture"})
        EXPECT_NE(list.find(name), nullptr) << name;
    // Setting a null cube through the entry keeps the scene without one.
    ZrProperty* cube = list.find("EnvCubeTexture");
    ASSERT_NE(cube, nullptr);
    reinterpret_cast<void (*)(void*, ZrObject*)>(cube->mpSetter)(cube->mpOwner, nullptr);
    EXPECT_EQ(mScene.getEnvCubeResource(), nullptr);
}

} // namespace
