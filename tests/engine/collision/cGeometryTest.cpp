#include "engine/collision/cGeometry.h"
#include "engine/collision/cGeometryExpansion.h"
#include "tests/engine/collision/cCollisionTestUtil.h"

#include <gtest/gtest.h>

using namespace nCollision;

TEST(cGeometryTest, NewEntriesHoldNothingAndAZeroBox) {
    cGeometryExpansion e;
    EXPECT_TRUE(e.isEnable());
    EXPECT_EQ(e.mpGeometry, nullptr);
    EXPECT_FALSE(e.mLocalAllocate);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.mGeometryAABB.minpos[i], 0.0f);
        EXPECT_EQ(e.mGeometryAABB.maxpos[i], 0.0f);
    }
    EXPECT_EQ(e.Attribute, 0xFFFFFFFFu);
    EXPECT_EQ(e.UserID, 0xFFFFFFFFu);
    EXPECT_EQ(e.mpUserPtr, nullptr);
    EXPECT_FALSE(e.AutoDelete);
}

TEST(cGeometryTest, EntryDeletesOnlyWhatItOwns) {
    // Shape and user object: each deleted with the entry only under its own flag.
    struct Case {
        bool ownShape;
        bool ownUser;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        cTrackedShape::sDeleted = 0;
        cTrackedUserObject::sDeleted = 0;
        auto* shape = new cTrackedShape;
        auto* user = new cTrackedUserObject;
        auto* e = static_cast<cGeometryExpansion*>(cGeometryExpansion::DTI.newInstance());
        ASSERT_NE(e, nullptr);
        e->mpGeometry = shape;
        e->mLocalAllocate = c.ownShape;
        e->mpUserPtr = user;
        e->AutoDelete = c.ownUser;
        delete e;
        EXPECT_EQ(cTrackedShape::sDeleted, c.ownShape ? 1 : 0) << c.ownShape << c.ownUser;
        EXPECT_EQ(cTrackedUserObject::sDeleted, c.ownUser ? 1 : 0) << c.ownShape << c.ownUser;
        if (!c.ownShape)
            delete shape;
        if (!c.ownUser)
            delete user;
    }
}
