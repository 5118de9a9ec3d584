// The sky, symmetry and plane-clip models: the sky's technique and fog block
// around an ordinary draw, the symmetry model's state and keys, and the clip
// plane that follows the unit.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/model/uModelPlaneClip.h"
#include "engine/model/uModelSky.h"
#include "engine/model/uModelSymmetry.h"

namespace {

namespace S = nModelShaderState;

TEST_F(cModelDrawTest, ASkyDrawsWithItsTechniqueAndFogBlockAndGivesTheSlotBack) {
    rModel* model = loadCapsule(0);
    uModelSky* sky = makeUnit<uModelSky>(model);
    sky->mFogMulRate = 0.25f;
    sky->mFogAddRate = 3.0f;
    for (float transparency : {1.0f, 0.0f}) {
        SCOPED_TRACE(transparency);
        sky->mTransparency = transparency;
        frame([&] {
            begin(0x1);
            const uint32_t before = stateOf(S::SLOT_SKY);
            sky->draw(&mDraw);
            EXPECT_EQ(draws().size(), transparency > 0 ? 1u : 0u);
            EXPECT_EQ(stateOf(S::SLOT_SKY), before) << "the technique slot as it was";
            const float* b = blockOf(S::SLOT_SKY_BLOCK);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b[0], 0.25f);
            EXPECT_EQ(b[1], 3.0f);
        });
    }
    // The sky's own settings are listed after the model's.
    ZrPropertyList list;
    sky->createProperty(&list);
    EXPECT_NE(list.find("mFogMulRate"), nullptr);
    EXPECT_NE(list.find("mpBaseMap"), nullptr);
    list.clear();
}

TEST_F(cModelDrawTest, ASymmetryModelDrawsWithTheSymmetryStateAndItsOwnDepthKey) {
    rModel* model = loadCapsule(0, [](rModel::Image& image) { image.mPrimitive[0].mSortByte = 7; });
    uModelSymmetry* unit = makeUnit<uModelSymmetry>(model);
    frame([&] {
        begin(0x1, 10.0f);
        unit->draw(&mDraw);
        const std::vector<cModelDrawRecord> recorded = draws();
        ASSERT_EQ(recorded.size(), 1u);
        // No draw priority and no sort byte in an opaque pass: the depth r - z alone.
        const uint32_t depth = uint32_t(int32_t(unit->mWorldSphere.w + 10.0f - unit->mWorldSphere.z));
        EXPECT_EQ(recorded[0].mKey, depth);
        EXPECT_EQ(stateOf(S::SLOT_OBJECT), S::SLOT_OBJECT) << "put back after the draw";

        // Pass 17: the sort byte over the inverted depth r - z + bias.
        begin(0x1, 10.0f);
        mDraw.setPass(17, false);
        unit->setPriorityBias(100);
        unit->draw(&mDraw);
        const std::vector<cModelDrawRecord> sorted = draws();
        ASSERT_EQ(sorted.size(), 1u);
        EXPECT_EQ(sorted[0].mPass, 17u);
        EXPECT_EQ(sorted[0].mKey, 7u + ((0x7fffu - (depth + 100u)) << 12));
    });
}

TEST(uModelPlaneClipTest, ThePlaneFollowsTheUnitWhileClippingIsOn) {
    uModelPlaneClip clip;
    EXPECT_EQ(clip.getPlaneNormal(), ZrVector3(0, 1, 0));
    clip.mPos = ZrVector3(0, 5, 0);
    clip.move();
    EXPECT_EQ(clip.mPlane.w, 0.0f) << "clipping off: d kept";
    clip.mEnableClip = true;
    clip.move();
    EXPECT_EQ(clip.mPlane.w, -5.0f);
    // The offset point moves the plane at once, clipping on or off.
    clip.mEnableClip = false;
    clip.setPlaneOffset(ZrVector3(0, 1, 0));
    EXPECT_EQ(clip.mPlane.w, -6.0f);

    // The normal is normalised; a zero one is stored as given; d stays.
    clip.setPlaneNormal(ZrVector3(0, 2, 0));
    EXPECT_EQ(clip.getPlaneNormal(), ZrVector3(0, 1, 0));
    clip.setPlaneNormal(ZrVector3(0, 0, 0));
    EXPECT_EQ(clip.getPlaneNormal(), ZrVector3(0, 0, 0));
    EXPECT_EQ(clip.mPlane.w, -6.0f);

    // Through the property list.
    ZrPropertyList list;
    clip.createProperty(&list);
    ASSERT_NE(list.find("mPlaneNormal"), nullptr);
    const ZrVector3 n(3, 0, 4);
    list.find("mPlaneNormal")->setValue(&n);
    EXPECT_NEAR(clip.getPlaneNormal().x, 0.6f, 1e-6f);
    EXPECT_NEAR(clip.getPlaneNormal().z, 0.8f, 1e-6f);
    list.clear();
}

} // namespace
