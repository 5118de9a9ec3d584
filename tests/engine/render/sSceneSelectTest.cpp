// Fog, tone-map, shadow and wind selection of the scene system.

#include "tests/engine/render/ZrSceneTestFrame.h"

#include <random>
#include <vector>

namespace {

using sSceneSelectTest = ZrSceneTest;

TEST_F(sSceneSelectTest, WithoutAToneMapUnitTheDefaultsAreWritten) {
    mScene.move();
    mScene.applyToneMap(&mDraw);
    const float* b = block(sScene::SLOT_TONE_MAP);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], 2.0f);
    EXPECT_EQ(b[2], 1.0f);
    EXPECT_EQ(b[3], 1.0f);
    EXPECT_EQ(mDraw.mViewParam, ZrVector4(0.5f, 2.0f, 1.0f, 1.0f));
    EXPECT_EQ(param(sScene::SLOT_TONE_MAP_SWITCH), defaults(sScene::SLOT_TONE_MAP_SWITCH));
}

TEST_F(sSceneSelectTest, TheLastToneMapUnitOfTheBranchKindAppliesItself) {
    auto* a = add<ZrTestToneMap>();
    a->mId = 1;
    a->mDrawMode = 0x1;
    auto* b = add<ZrTestToneMap>();
    b->mId = 2;
    b->mDrawMode = 0x1;
    auto* other = add<ZrTestToneMap>();
    other->mId = 3;
    other->mDrawMode = 0x4; // another branch kind
    for (auto* t : {a, b, other}) t->mpLog = &mLog;
    mScene.move();
    mDraw.mState.mBranchKind = 1;
    const cDraw::Param before = param(sScene::SLOT_TONE_MAP);
    mScene.applyToneMap(&mDraw);
    EXPECT_EQ(mLog.mCalls, std::vector<std::string>{"tonemap 2"});
    EXPECT_EQ(param(sScene::SLOT_TONE_MAP), before);
}

TEST_F(sSceneSelectTest, FogsMatchModeBranchAndKindAndTheLaterInTheSortWins) {
    // Without a fog: the three defaults.
    mScene.move();
    for (uint32_t slot : {1248u, 1268u, 1275u}) mDraw.setParam(slot, 1, 1);
    mScene.applyPassUnit(&mDraw, 1);
    for (uint32_t slot : {1248u, 1268u, 1275u}) EXPECT_EQ(param(slot), defaults(slot)) << slot;

    struct Setup {
        uint32_t id;
        int32_t order;
        uint32_t kind;
        uint32_t drawMode;
    };
    const Setup setups[] = {{1, 9, 1, 1}, {2, 3, 1, 1}, {3, 20, 2, 1}, {4, 30, 1, 8}};
    for (const Setup& s : setups) {
        auto* f = add<ZrTestFog>();
        f->mId = s.id;
        f->mOrder = s.order;
        f->mKindMask = s.kind;
        f->mDrawMode = s.drawMode;
        f->mpLog = &mLog;
    }
    mScene.move();
    mDraw.mState.mBranchKind = 1;
    mScene.applyPassUnit(&mDraw, 1);
    mScene.applyPassUnit(&mDraw, 3);
    mScene.applyPassUnit(&mDraw, 4);
    // Kind 1: fogs 2 (order 3) and 1 (order 9): the larger order wins. Kinds 1 and 2: fog 3.
    EXPECT_EQ(mLog.mCalls, (std::vector<std::string>{"fog 1", "fog 3"}));
}

TEST_F(sSceneSelectTest, ShadowsFillTwoSlotsPerKindByOrderAndClearTheRest) {
    struct Setup {
        uint32_t id, kind, order;
        bool bound, reach;
    };
    const Setup setups[] = {{1, 0, 5, false, true}, {2, 0, 1, false, true}, {3, 0, 1, false, true},
                          {4, 0, 0, true, true},  {5, 0, 0, false, false}, {6, 1, 2, false, true}};
    std::vector<ZrTestShadow*> shadows;
    for (const Setup& s : setups) {
        auto* sh = add<ZrTestShadow>();
        sh->mId = s.id;
        sh->mKind = s.kind;
        sh->mOrder = s.order;
        sh->mbBound = s.bound;
        sh->mReach = s.reach;
        sh->mpLog = &mLog;
        shadows.push_back(sh);
    }
    ZrTestLight* light = addLight(9, false, 0);
    shadows[3]->mpLight = light;
    mScene.move();

    // Count 5 of kind 0 still binds two; kind 1 with count 0 binds none.
    mScene.applyShadows(&mDraw, 3, 5, 0, nullptr);
    EXPECT_EQ(mLog.mCalls, (std::vector<std::string>{"shadow 2 slot 0", "shadow 3 slot 1", "clear slot 2", "clear slot 3"}));
    mLog.mCalls.clear();
    mScene.applyShadows(&mDraw, 2, 1, 1, nullptr);
    EXPECT_EQ(mLog.mCalls, (std::vector<std::string>{"clear slot 0", "clear slot 1", "shadow 6 slot 2", "clear slot 3"}));
    mLog.mCalls.clear();
    mScene.clearShadows(&mDraw);
    EXPECT_EQ(mLog.mCalls.size(), 4u);
    mLog.mCalls.clear();

    // The bound shadow is never applied, but is the one found for its light.
    EXPECT_TRUE(mScene.applyShadowByKind(&mDraw, 0));
    EXPECT_EQ(mLog.mCalls, std::vector<std::string>{"shadow 1 apply"});
    EXPECT_EQ(mScene.findShadowFor(light), shadows[3]);
    EXPECT_EQ(mScene.findShadowFor(nullptr), nullptr);
    EXPECT_FALSE(mScene.applyShadowByKind(&mDraw, 7));
    // Four unbound shadows of kind 0, one of kind 1.
    EXPECT_TRUE(mScene.hasSeveralShadows());
    for (uint32_t i : {0u, 1u, 2u}) shadows[i]->setFlag(cUnit::BE_DRAW, false);
    EXPECT_FALSE(mScene.hasSeveralShadows());
}

class sSceneWindTest : public ZrSceneTest {
protected:
    template <class T>
    T* wind(float x, uint32_t priority, float reach = 1.0f) {
        T* w = add<T>();
        w->mPriority = priority;
        w->mBox.minpos = ZrVector3(x - reach, -reach, -reach);
        w->mBox.maxpos = ZrVector3(x + reach, reach, reach);
        w->mAmplification = float(mWinds.size() + 1);
        w->mFrequency = 2.0f;
        w->mElapsedPhase = 0.5f;
        w->mShape[0] = ZrVector4(float(mWinds.size()), 1, 2, 3);
        w->mShape[1] = ZrVector4(4, 5, 6, float(mWinds.size()));
        mWinds.push_back(w);
        return w;
    }
    std::vector<uGrassWind*> mWinds;
};

ZrAABB sceneBoxAt(float x, float r) {
    ZrAABB b;
    b.minpos = ZrVector3(x - r, -r, -r);
    b.maxpos = ZrVector3(x + r, r, r);
    return b;
}

TEST_F(sSceneWindTest, DirectionsComeFirstThenPointsThenTheOthersFromTheEnd) {
    auto* d = wind<uGrassWindDirection>(0, 0);
    auto* line1 = wind<uGrassWindLine>(0, 9);
    auto* point1 = wind<uGrassWindPoint>(0, 5);
    auto* line2 = wind<uGrassWindLine>(0.5f, 3);
    auto* point2 = wind<uGrassWindPoint>(0.5f, 7);
    wind<uGrassWindPoint>(30, 100); // out of reach
    mScene.move();
    for (bool tree : {true, false}) {
        mScene.mUseBVH = tree;
        uGrassWind* list[8] = {};
        const uint32_t n = mScene.collectWinds(8, sceneBoxAt(0, 1), list, 7, 1);
        // Locals by priority: line1 9, point2 7, point1 5, line2 3.
        EXPECT_EQ(std::vector<uGrassWind*>(list, list + n),
                  (std::vector<uGrassWind*>{d, point2, point1, line2, line1}))
            << tree;
        // Three at most: the direction and the two strongest locals.
        EXPECT_EQ(mScene.collectWinds(3, sceneBoxAt(0, 1), list, 7, 1), 3u);
        EXPECT_EQ(std::vector<uGrassWind*>(list, list + 3), (std::vector<uGrassWind*>{d, point2, line1})) << tree;
        // Only the point kind and another group.
        EXPECT_EQ(mScene.collectWinds(8, sceneBoxAt(0, 1), list, 2, 1), 2u);
        EXPECT_EQ(mScene.collectWinds(8, sceneBoxAt(0, 1), list, 7, 2), 0u);
    }
}

TEST_F(sSceneWindTest, TheTreeAndTheWalkAgreeOnRandomWinds) {
    // Whole-unit positions: boxes either overlap or lie at least 0.5 apart, so the tree's
    // query margin (0.04) cannot take a wind the walk leaves out.
    std::mt19937 rng(77);
    std::uniform_int_distribution<int32_t> cell(-10, 10);
    const auto pos = [&](std::mt19937& r) { return float(cell(r)); };
    std::uniform_int_distribution<uint32_t> pri(0, 3);
    for (uint32_t i = 0; i < 40; ++i) {
        if (i % 2) wind<uGrassWindPoint>(pos(rng), pri(rng), 2.0f);
        else wind<uGrassWindLine>(pos(rng), pri(rng), 2.0f);
    }
    mScene.move();
    for (uint32_t q = 0; q < 100; ++q) {
        const ZrAABB box = sceneBoxAt(pos(rng), 1.5f);
        uGrassWind* a[8] = {};
        uGrassWind* b[8] = {};
        mScene.mUseBVH = true;
        const uint32_t na = mScene.collectWinds(1 + q % 8, box, a, 7, 1);
        mScene.mUseBVH = false;
        const uint32_t nb = mScene.collectWinds(1 + q % 8, box, b, 7, 1);
        ASSERT_EQ(std::vector<uGrassWind*>(a, a + na), std::vector<uGrassWind*>(b, b + nb)) << q;
    }
}

TEST_F(sSceneWindTest, ApplyWindWritesTheBlockAndTheKindSwitches) {
    auto* d = wind<uGrassWindDirection>(0, 0);
    auto* p = wind<uGrassWindPoint>(0, 5);
    mScene.move();
    mScene.applyWind(&mDraw, 8, sceneBoxAt(0, 1), 7, 1, 3.0f, 10.0f, 100.0f);
    const float* b = block(sScene::SLOT_WIND_BLOCK);
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(b[1], 2.0f);
    EXPECT_EQ(b[2], 2.0f);
    // A: amplitude x the direction or local scale, frequency x its scale, phase.
    EXPECT_EQ(b[4], d->mAmplification * 10.0f);
    EXPECT_EQ(b[5], 6.0f);
    EXPECT_EQ(b[6], 0.5f);
    EXPECT_EQ(b[8], p->mAmplification * 100.0f);
    // B and C: the shape vectors; entries past the count are zero.
    EXPECT_EQ(b[4 + 32 + 4], p->mShape[0].x);
    EXPECT_EQ(b[4 + 64 + 7], p->mShape[1].w);
    EXPECT_EQ(b[4 + 8], 0.0f);
    EXPECT_EQ(param(sScene::SLOT_WIND_DIRECTION), (cDraw::Param{defaults(1185).mValue, 0x007D84A1u}));
    EXPECT_EQ(param(sScene::SLOT_WIND_POINT), (cDraw::Param{defaults(1186).mValue, 0x3E6484A2u}));
    EXPECT_EQ(param(sScene::SLOT_WIND_LINE), (cDraw::Param{defaults(1190).mValue, 0x4A6u}));
    EXPECT_EQ(param(sScene::SLOT_WIND_SWITCH), defaults(sScene::SLOT_WIND_SWITCH));

    // More winds than the threshold: every kind switch on, the missing line kind too.
    mScene.mUberWindThreshold = 1;
    mScene.applyWind(&mDraw, 8, sceneBoxAt(0, 1), 7, 1, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(param(sScene::SLOT_WIND_LINE), (cDraw::Param{defaults(1187).mValue, 0x820A24A3u}));

    // A zero count or mask: only the on/off switch, from 1193.
    mDraw.setParam(sScene::SLOT_WIND_DIRECTION, 5, 5);
    for (uint32_t args : {0u, 1u, 2u}) {
        mScene.applyWind(&mDraw, args == 0 ? 0 : 8, sceneBoxAt(0, 1), args == 1 ? 0 : 7, args == 2 ? 0 : 1, 1, 1, 1);
        EXPECT_EQ(param(sScene::SLOT_WIND_SWITCH), (cDraw::Param{defaults(1193).mValue, 0xFD9F64A9u}));
        EXPECT_EQ(param(sScene::SLOT_WIND_DIRECTION), (cDraw::Param{5, 5}));
    }
}

TEST_F(sSceneWindTest, ApplyWindTakesDirectionsByKindWordAndCutsTheListAtEight) {
    // A direction wind unit whose kind word says point: not directional for applyWind,
    // and not a local wind either.
    auto* odd = wind<uGrassWindDirection>(0, 0);
    odd->mWindKind = uGrassWind::KIND_POINT;
    for (uint32_t i = 0; i < 10; ++i) wind<uGrassWindLine>(0, i);
    mScene.move();
    mScene.mUberWindThreshold = 100;
    mScene.applyWind(&mDraw, 12, sceneBoxAt(0, 1), 7, 1, 1, 1, 1);
    const float* b = block(sScene::SLOT_WIND_BLOCK);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(b[2], 8.0f);
    // collectWinds knows directions by their class.
    uGrassWind* list[8] = {};
    EXPECT_EQ(mScene.collectWinds(1, sceneBoxAt(0, 1), list, 7, 1), 1u);
    EXPECT_EQ(list[0], odd);
    EXPECT_EQ(param(sScene::SLOT_WIND_DIRECTION), (cDraw::Param{defaults(1188).mValue, 0x4A4u}));
}

} // namespace
