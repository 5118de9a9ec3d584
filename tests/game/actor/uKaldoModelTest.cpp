#include "game/actor/uKaldoModel.h"
#include "tests/engine/app/cSchedulerFixture.h"

#include <gtest/gtest.h>

using uKaldoModelTest = cSchedulerFixture<>;

TEST_F(uKaldoModelTest, ScreenSchedulesExemptTheGameModelFromMotionBlur) {
    struct Case {
        const char* mPath;
        bool mIgnoreBlur;
        uint32_t mLights;
    };
    // A cut-scene schedule marks lights first and leaves the blur alone; the other
    // schedules keep the model's own default of eight lights.
    const Case cases[] = {{"ui\\scr\\st02", true, 8}, {"stage\\s02", false, 8}, {"demo\\scr\\st02", false, 8}};
    for (const Case& c : cases) {
        cSdlBuilder b;
        b.unit(uKaldoModel::DTI.getId(), "game model", 1);
        b.unit(uModel::DTI.getId(), "engine model", 1);
        uScheduler* s = play(load(c.mPath, b));
        s->move();
        auto* game = static_cast<uKaldoModel*>(s->getTrackUnit(0));
        auto* engine = static_cast<uModel*>(s->getTrackUnit(1));
        ASSERT_NE(game, nullptr) << c.mPath;
        ASSERT_NE(engine, nullptr) << c.mPath;
        EXPECT_EQ(game->mIgnoreMotionBlur, c.mIgnoreBlur) << c.mPath;
        EXPECT_FALSE(engine->mIgnoreMotionBlur) << c.mPath; // by exact class name, not by derivation
        EXPECT_EQ(game->getMaxLightNum(), c.mLights) << c.mPath;
        s->die();
    }
}
