#include "engine/model/uModel.h"
#include "tests/engine/app/cSchedulerFixture.h"

#include <gtest/gtest.h>

using uModelSchedulerTest = cSchedulerFixture<>;

TEST_F(uModelSchedulerTest, CutSceneSchedulesLightTheirModelsWithEightLights) {
    struct Case {
        const char* mPath;
        uint32_t mLights;
    };
    // A model unit starts with 8 as its most lights, so the other schedules show the same.
    const Case cases[] = {{"demo\\d01", 8}, {"stage\\s01", 8}, {"scr\\st01", 8}};
    for (const Case& c : cases) {
        cSdlBuilder b;
        b.unit(uModel::DTI.getId(), "model", 1);
        b.unit(uScheduler::DTI.getId(), "player", 1); // not a model: untouched
        uScheduler* s = play(load(c.mPath, b));
        s->move();
        uModel* model = static_cast<uModel*>(s->getTrackUnit(0));
        ASSERT_NE(model, nullptr) << c.mPath;
        EXPECT_EQ(model->getMaxLightNum(), c.mLights) << c.mPath;
        // Only the game's own model class is exempted from motion blur, by name.
        EXPECT_FALSE(model->mIgnoreMotionBlur) << c.mPath;
        EXPECT_NE(s->getTrackUnit(1), nullptr) << c.mPath;
        s->die();
    }
}
