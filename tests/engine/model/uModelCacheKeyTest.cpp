// The sort keys of a replayed command cache on the recording device: the
// cached draws keep their primitive's own part of the key and take the model's
// key of the frame they are replayed in (priority << 24 | camera distance to
// the level-of-detail position + world-sphere radius), so a replay sorts as a
// direct walk does, frame after frame, from one recording. The depth-sorted
// passes walk their primitives.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/app/sUnit.h"
#include "engine/model/uModelSymmetry.h"

#include <cmath>
#include <vector>

namespace {

class uModelCacheKeyTest : public cModelDrawTest {
protected:
    /// A capsule with a second primitive; the two have sort bytes 7 and 40.
    rModel* loadTwoPrimitives() {
        return loadCapsule(0, [](rModel::Image& image) {
            rModel::Primitive second = image.mPrimitive[0];
            second.mSortByte = 40;
            image.mPrimitive[0].mSortByte = 7;
            image.mPrimitive.push_back(second);
            // Each primitive reads its own run of envelope records.
            const std::vector<rModel::Envelope> run(image.mEnvelope.begin(),
                                                    image.mEnvelope.begin() + image.mPrimitive[0].mEnvelopeNum);
            image.mEnvelope.insert(image.mEnvelope.end(), run.begin(), run.end());
        });
    }
    /// Places the camera at `eye` looking at `at`, in the context's current pass.
    void look(const ZrVector3& eye, const ZrVector3& at) {
        const int32_t rect[4] = {0, 0, WIDTH, HEIGHT};
        mDraw.setCamera(ZrMatrix44::lookAt(eye, at, ZrVector3(0, 1, 0)), ZrMatrix44::perspective(0.1f, 100000.0f, 1.0f, 2.0f),
                        rect, 100.0f);
    }
    /// The keys of the indexed draws `unit` records now.
    std::vector<uint32_t> keysOf(uBaseModel* unit) {
        const size_t before = draws().size();
        unit->draw(&mDraw);
        std::vector<uint32_t> keys;
        const std::vector<cModelDrawRecord> all = draws();
        for (size_t i = before; i < all.size(); ++i) keys.push_back(all[i].mKey);
        return keys;
    }
    static ZrVector3 centreOf(const uBaseModel* unit) {
        return ZrVector3(unit->mWorldSphere.x, unit->mWorldSphere.y, unit->mWorldSphere.z);
    }
};

TEST_F(uModelCacheKeyTest, AReplayCarriesTheKeysOfADirectWalkAtEachFramesDistance) {
    sUnit units;
    rModel* model = loadTwoPrimitives();
    uBaseModel* direct = makeUnit<uBaseModel>(model);
    direct->setCacheMode(0);
    uBaseModel* cached = makeUnit<uBaseModel>(model);
    for (uBaseModel* u : {direct, cached}) u->mDrawPriority = 2;
    const ZrVector3 centre = centreOf(cached);

    // The camera on the line through the level-of-detail position (the world-sphere centre):
    // the distance is the view depth, and the two paths give the same keys.
    const nDraw::CommandCache* recording = nullptr;
    std::vector<uint32_t> nearKeys;
    // Half units keep the truncated depths clear of rounding at whole numbers.
    for (const float distance : {50.5f, 80.5f, 50.5f}) {
        SCOPED_TRACE(distance);
        cached->maintainCache();
        frame([&] {
            begin(0x1);
            look(centre + ZrVector3(0, 0, distance), centre);
            const std::vector<uint32_t> walked = keysOf(direct);
            ASSERT_EQ(walked.size(), 2u);
            EXPECT_EQ(walked[1] - walked[0], 33u) << "the sort bytes";
            EXPECT_EQ(walked[0] >> 24, 2u) << "the priority";
            EXPECT_EQ(keysOf(cached), walked);
            if (distance == 50.5f && nearKeys.empty()) nearKeys = walked;
            if (distance == 80.5f) {
                EXPECT_EQ(walked[0], nearKeys[0] + 30u) << "thirty units deeper";
            }
        });
        const nDraw::CommandCache* now = nullptr;
        for (const uBaseModel::CacheEntry& e : cached->mCommandCache)
            if (e.mpCache) now = e.mpCache;
        ASSERT_NE(now, nullptr);
        if (!recording) recording = now;
        EXPECT_EQ(now, recording) << "one recording serves every distance";
    }

    // Off the view axis the replay keys by the camera's distance, the walk by the view depth.
    cached->maintainCache();
    frame([&] {
        begin(0x1);
        look(centre + ZrVector3(0, 0, 50.5f), centre + ZrVector3(30, 0, 0));
        const std::vector<uint32_t> walked = keysOf(direct);
        const std::vector<uint32_t> replayed = keysOf(cached);
        ASSERT_EQ(replayed.size(), 2u);
        const uint32_t expected = 2u << 24 | uint32_t(50.5 + double(cached->mWorldSphere.w));
        EXPECT_EQ(replayed[0], 7u + expected);
        EXPECT_EQ(replayed[1], 40u + expected);
        EXPECT_LT(walked[0], replayed[0]) << "the view depth is shorter than the distance";
    });
}

TEST_F(uModelCacheKeyTest, ASymmetryModelsReplayTakesTheModelKeyInPlaceOfItsOpaqueKey) {
    sUnit units;
    rModel* model = loadTwoPrimitives();
    uModelSymmetry* direct = makeUnit<uModelSymmetry>(model);
    direct->setCacheMode(0);
    uModelSymmetry* cached = makeUnit<uModelSymmetry>(model);
    const ZrVector3 centre = centreOf(cached);
    const uint32_t depth = uint32_t(50.5 + double(cached->mWorldSphere.w));
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        cached->maintainCache();
        frame([&] {
            begin(0x1);
            look(centre + ZrVector3(0, 0, 50.5f), centre);
            // The walk: the depth alone, no priority and no sort byte.
            EXPECT_EQ(keysOf(direct), (std::vector<uint32_t>{depth, depth}));
            // The replay: the model's key once, not added to a recorded depth.
            const uint32_t key = cached->mDrawPriority << 24 | depth;
            EXPECT_EQ(keysOf(cached), (std::vector<uint32_t>{key, key}));
        });
    }
}

TEST_F(uModelCacheKeyTest, TheDepthSortedPassesWalkTheirPrimitives) {
    sUnit units;
    rModel* model = loadTwoPrimitives();
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    unit->maintainCache();
    frame([&] {
        for (const uint32_t pass : {15u, 17u}) {
            SCOPED_TRACE(pass);
            begin(0x1);
            mDraw.setPass(pass, false);
            EXPECT_FALSE(unit->drawCached(0, mDraw, model, unit->mpMaterials, ZrVector4(0, 0, 0, 0), uBaseModel::CULL_IN, -1));
        }
        // The colour pass replays.
        begin(0x1);
        EXPECT_TRUE(unit->drawCached(0, mDraw, model, unit->mpMaterials, ZrVector4(0, 0, 0, 0), uBaseModel::CULL_IN, -1));
        EXPECT_EQ(draws().size(), 2u);
    });
    for (const uBaseModel::CacheEntry& e : unit->mCommandCache) EXPECT_EQ(e.mLock, uBaseModel::CACHE_FREE);
}

} // namespace
