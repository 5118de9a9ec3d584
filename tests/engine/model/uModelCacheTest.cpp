// The model's draw-command cache on the recording device: the cache kind of a
// pass, a recording replayed in later frames, the sixteen entries a frame may
// claim, and the fallback to the primitive walk.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/app/sUnit.h"

namespace {

using uModelCacheTest = cModelDrawTest;

TEST_F(uModelCacheTest, TheCacheKindIsTheFirstCachedPassBitInItsOrder) {
    rModel* model = loadCapsule(0);
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    struct Case {
        uint32_t bits, kind;
    };
    const Case cases[] = {{0x1, 0}, {0x8, 2}, {0x200, 4}, {0x4, 1}, {0x100, 3}, {0x20, 16},
                          {0x9, 0}, {0x208, 2}, {0x104, 1}, {0x0, 16}};
    for (const Case& c : cases) {
        mDraw.mState.mBranchKind = uint16_t(c.bits);
        EXPECT_EQ(unit->getCacheKind(mDraw), c.kind) << c.bits;
    }
    unit->setCacheMode(0);
    mDraw.mState.mBranchKind = 0x1;
    EXPECT_EQ(unit->getCacheKind(mDraw), uBaseModel::CACHE_NONE);
}

TEST_F(uModelCacheTest, ARecordingIsReplayedInLaterFramesInsteadOfWalkingThePrimitives) {
    sUnit units;
    rModel* model = loadCapsule(0);
    auto* material = new cCountingMaterial();
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    unit->setMaterial(material, 0);
    nDraw::CommandCache* first = nullptr;
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        unit->maintainCache();
        frame([&] {
            begin(0x1);
            unit->draw(&mDraw);
            const std::vector<cModelDrawRecord> recorded = draws();
            ASSERT_EQ(recorded.size(), 1u) << "the replay's draw";
            EXPECT_EQ(recorded[0].mIndexNum, model->mpPrimitive[0].mIndexNum);
        });
        const uBaseModel::CacheEntry* e = nullptr;
        for (const uBaseModel::CacheEntry& c : unit->mCommandCache)
            if (c.mpCache) e = &c;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mLock, uBaseModel::CACHE_FREE);
        EXPECT_EQ(e->mLastUse, mRender->getFrameStamp());
        if (f == 0) first = e->mpCache;
        EXPECT_EQ(e->mpCache, first) << "recorded once";
    }
    EXPECT_EQ(material->mBeginNum, 1u) << "the material was bound by the one recording only";

    // Below full transparency the model walks its primitives.
    unit->mTransparency = 0.5f;
    frame([&] {
        begin(0x1);
        unit->draw(&mDraw);
        EXPECT_EQ(draws().size(), 1u);
    });
    EXPECT_EQ(material->mBeginNum, 2u);
    material->release();
}

TEST_F(uModelCacheTest, TheSeventeenthKeyOfAFrameFallsBackToThePrimitiveWalk) {
    sUnit units;
    rModel* model = loadCapsule(0);
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    unit->maintainCache();
    frame([&] {
        begin(0x1);
        const ZrVector4 lodPos(0, 0, 0, 0);
        // Sixteen views: sixteen keys, each recycling one entry of this frame's budget.
        for (uint8_t view = 0; view < 16; ++view) {
            mDraw.mViewportNo = view;
            EXPECT_TRUE(unit->drawCached(0, mDraw, model, unit->mpMaterials, lodPos, uBaseModel::CULL_IN, -1)) << int(view);
        }
        EXPECT_EQ(draws().size(), 16u);
        // A seventeenth key finds no entry it may recycle in this frame.
        unit->setLODType(2);
        EXPECT_FALSE(unit->drawCached(0, mDraw, model, unit->mpMaterials, lodPos, uBaseModel::CULL_IN, -1));
        // A key met before still replays its entry.
        mDraw.mViewportNo = 3;
        unit->setLODType(-1);
        EXPECT_TRUE(unit->drawCached(0, mDraw, model, unit->mpMaterials, lodPos, uBaseModel::CULL_IN, -1));
        EXPECT_EQ(draws().size(), 17u);
    });
    for (const uBaseModel::CacheEntry& e : unit->mCommandCache) EXPECT_EQ(e.mLock, uBaseModel::CACHE_FREE);

    // The next maintenance gives a new budget; an entry of the last frame may be recycled.
    unit->maintainCache();
    frame([&] {
        begin(0x1);
        unit->setLODType(2);
        EXPECT_TRUE(unit->drawCached(0, mDraw, model, unit->mpMaterials, ZrVector4(0, 0, 0, 0), uBaseModel::CULL_IN, -1));
    });
}

} // namespace
