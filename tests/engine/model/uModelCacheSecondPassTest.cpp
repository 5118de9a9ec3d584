// The command cache's second direct pass: a colour-pass recording that held
// commands the cache leaves out (here a clear) is followed, at every replay,
// by a direct walk of the primitives; other kinds, and recordings of draws
// only, replay alone.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/app/sUnit.h"

namespace {

// A model whose primitive walk also clears the target when asked, and counts its walks.
class cClearingModel : public uBaseModel {
public:
    void drawParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                   int32_t planeMask, int32_t shadow) override {
        ++mWalkNum;
        if (mbClear) {
            static constexpr float kBlack[4] = {0, 0, 0, 0};
            draw.clear(0xF, kBlack, 1.0f, 0);
        }
        uBaseModel::drawParts(draw, model, materials, lodPos, planeMask, shadow);
    }
    uint32_t mWalkNum = 0;
    bool mbClear = false;
};

using uModelCacheSecondPassTest = cModelDrawTest;

} // namespace

TEST_F(uModelCacheSecondPassTest, AColourRecordingWithCommandsLeftOutIsFollowedByADirectWalk) {
    sUnit units;
    rModel* model = loadCapsule(0);
    struct Case {
        bool clear;
        uint32_t passBits;
        uint32_t walksPerReplay; ///< after the first frame's recording
    };
    for (const Case& c : {Case{true, 0x1, 1}, Case{false, 0x1, 0}, Case{true, 0x4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.clear << " " << c.passBits);
        cClearingModel* unit = makeUnit<cClearingModel>(model);
        unit->mbClear = c.clear;
        unit->maintainCache();
        frame([&] {
            begin(c.passBits);
            unit->draw(&mDraw);
        });
        // The recording walked once; a second pass walks again at once.
        EXPECT_EQ(unit->mWalkNum, 1 + c.walksPerReplay);
        const uBaseModel::CacheEntry* e = nullptr;
        for (const uBaseModel::CacheEntry& entry : unit->mCommandCache)
            if (entry.mpCache) e = &entry;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mbSecondPass, c.walksPerReplay);
        EXPECT_FALSE(mDraw.takeCacheSecondPass()) << "the context tells only once";

        for (int f = 0; f < 2; ++f) {
            unit->maintainCache();
            frame([&] {
                begin(c.passBits);
                unit->draw(&mDraw);
                // The replay's draw, and the walk's own when there is one.
                EXPECT_EQ(draws().size(), 1u + c.walksPerReplay);
            });
        }
        EXPECT_EQ(unit->mWalkNum, 1 + 3 * c.walksPerReplay);
    }
}
