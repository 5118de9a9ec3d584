// Animated model draws on the recording device: the skinning variant by joint
// count and the renderer's border, skinning matrices written once a frame into
// the scene's joint block, the no-models pass bounded by the blur distance,
// and the sort keys of transparent skinned primitives.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/render/scene/sScene.h"

#include <cstring>

namespace {

namespace S = nModelShaderState;

TEST_F(cModelDrawTest, SkinningVariantByJointCountAndTheRenderersBorder) {
    struct Case {
        uint32_t joints, border, variant;
    };
    const Case cases[] = {
        {32, 64, uModel::SKIN_32},     {33, 64, uModel::SKIN_LARGE}, {64, 64, uModel::SKIN_LARGE},
        {65, 64, uModel::SKIN_BUFFER}, {1, 0, uModel::SKIN_BUFFER},  {32, 0, uModel::SKIN_BUFFER},
        {255, 255, uModel::SKIN_LARGE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uModel::getSkinningVariant(c.joints, c.border), c.variant) << c.joints << " " << c.border;

    // A four-joint model selects both skinning states of its variant when it prepares.
    rModel* model = loadCapsule(4);
    uModel* unit = makeUnit<uModel>(model);
    ASSERT_EQ(unit->mJointNum, 4u);
    EXPECT_EQ(mRender->mSkinningBorder, 0u) << "the renderer starts with border 0";
    for (const Case& c : {Case{4, 0, uModel::SKIN_BUFFER}, Case{4, 3, uModel::SKIN_BUFFER}, Case{4, 4, uModel::SKIN_32}}) {
        SCOPED_TRACE(c.border);
        mRender->mSkinningBorder = c.border;
        frame([&] {
            begin(0x1);
            unit->prepareDraw(mDraw);
            EXPECT_EQ(stateOf(S::SLOT_SKIN_A), S::SKIN_A_VARIANT + c.variant);
            EXPECT_EQ(stateOf(S::SLOT_SKIN_B), S::SKIN_B_VARIANT + c.variant);
            const float* morph = blockOf(S::SLOT_MORPH);
            ASSERT_NE(morph, nullptr);
            EXPECT_EQ(morph[0], 0.0f);
        });
    }
}

TEST_F(cModelDrawTest, InTheNoModelsPassOnlySkinnedModelsWithinTheBlurDistanceDraw) {
    rModel* skinned = loadCapsule(4);
    rModel* rigid = loadCapsule(0);
    uModel* animated = makeUnit<uModel>(skinned);
    uBaseModel* plain = makeUnit<uBaseModel>(rigid);
    ASSERT_EQ(animated->mMotionBlurDist, 2000.0f);
    struct Case {
        uBaseModel* unit;
        float depth;
        uint32_t passBits;
        size_t draws;
    };
    const Case cases[] = {
        {animated, 2500, 0x20, 0}, {animated, 1500, 0x20, 1}, {plain, 1500, 0x20, 0},
        {animated, 2500, 0x1, 1},  // the bound applies to the no-models pass only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        frame([&] {
            // The camera on the z axis: the model's centre (z 0) lies `depth` in front of it.
            begin(c.passBits, c.depth + c.unit->mWorldSphere.z);
            c.unit->draw(&mDraw);
            EXPECT_EQ(draws().size(), c.draws);
        });
    }
}

TEST_F(cModelDrawTest, SkinningMatricesAreWrittenOnceAFrameIntoTheJointBlock) {
    sScene scene;
    rModel* model = loadCapsule(4);
    uModel* unit = makeUnit<uModel>(model);

    // At rest every joint's world matrix is its bind matrix: S_i = B_i x W_i is the identity.
    std::vector<float> rest(12 * unit->mJointNum);
    unit->writeSkinMatrices(rest.data());
    for (uint32_t i = 0; i < unit->mJointNum; ++i)
        for (uint32_t k = 0; k < 12; ++k) EXPECT_NEAR(rest[12 * i + k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i << " " << k;

    // Moved by (5, 0, 0): the translation is row 3 of column 0 of every skinning matrix.
    unit->mPos = ZrVector3(5, 0, 0);
    unit->move();
    frame([&] {
        scene.clearJointWriteMask();
        const uint32_t handle = unit->acquireJointBlock();
        ASSERT_NE(handle, sScene::JOINT_NONE);
        EXPECT_EQ(unit->mJointBlock, static_cast<int32_t>(handle));
        scene.beginJointFrame();
        uint8_t* mapped = scene.getJointMapped();
        ASSERT_NE(mapped, nullptr);
        // The only run of the scene: row 0, first block.
        ASSERT_EQ(handle & 0xFFFFFF, 0u);
        auto* block = reinterpret_cast<float*>(mapped);
        begin(0x1);
        unit->prepareDraw(mDraw);
        for (uint32_t i = 0; i < unit->mJointNum; ++i) EXPECT_NEAR(block[12 * i + 3], 5.0f, 1e-4f) << i;
        // A second view in the same frame finds the block taken and leaves it alone.
        block[3] = -1.0f;
        camera(0x1, 20.0f, 1);
        unit->prepareDraw(mDraw);
        EXPECT_EQ(block[3], -1.0f);
        scene.endJointFrame();
    });
}

} // namespace

namespace {

TEST_F(cModelDrawTest, TheSkinnedObjectSpaceBlockCarriesTheRootSkinningMatrixAndItsInverse) {
    rModel* model = loadCapsule(4);
    uModel* unit = makeUnit<uModel>(model);
    unit->mLightAttrWord |= uBaseModel::LIGHT_OBJECT_SPACE_SHADER;
    for (float scale : {2.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        // The root joint scaled and moved along x from its bind pose.
        ZrMatrix44 bind;
        std::memcpy(&bind.m[0][0], model->getLocalMatrix(0), sizeof(bind.m));
        ZrMatrix44 pose;
        pose.m[0][0] = pose.m[1][1] = pose.m[2][2] = scale;
        pose.m[3][0] = 3.0f;
        // The root's bind matrix is the inverse of B_0: W_0 = bind x pose gives B_0 x W_0 = pose.
        unit->mpJoint[0].mWmat = bind * pose;
        frame([&] {
            begin(0x1);
            unit->prepareDraw(mDraw);
            const float* b = blockOf(S::SLOT_SKIN_OBJECT_SPACE);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b[3], model->mPosScale);
            EXPECT_NEAR(b[4 + 0], scale, 1e-5f);  // column 0, row 0
            EXPECT_NEAR(b[4 + 3], 3.0f, 1e-5f);   // column 0, row 3: the x translation
            // The inverse: 1 / scale, or the identity for the singular pose.
            EXPECT_NEAR(b[20 + 0], scale == 0.0f ? 1.0f : 0.5f, 1e-5f);
            EXPECT_NEAR(b[20 + 3], scale == 0.0f ? 0.0f : -1.5f, 1e-5f);
        });
    }
}

} // namespace
