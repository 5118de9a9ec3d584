// The preview model lives as long as the object it watches.

#include "engine/model/uPreviewModel.h"

#include <gtest/gtest.h>

TEST(uPreviewModelTest, DiesWithoutAWatchedObjectEvenWhenFixed) {
    nCollision::uPreviewModel model;
    model.setState(cUnit::STATE_ACTIVE);
    model.mBeFlag |= cUnit::BE_FIX;
    model.move();
    EXPECT_EQ(model.getState(), cUnit::STATE_DYING);
    EXPECT_EQ(model.mBeFlag & cUnit::BE_FIX, 0u);

    // A watched object that lives keeps it moving.
    cUnit watched;
    watched.setState(cUnit::STATE_ACTIVE);
    nCollision::uPreviewModel kept;
    kept.mpWatched = &watched;
    kept.setState(cUnit::STATE_ACTIVE);
    kept.move();
    EXPECT_EQ(kept.getState(), cUnit::STATE_ACTIVE);
    watched.setState(cUnit::STATE_DYING);
    kept.move();
    EXPECT_EQ(kept.getState(), cUnit::STATE_DYING);
}
