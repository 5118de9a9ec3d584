// Light selection of the scene system: which lights reach a drawable (by tree
// and by the brute-force walk), the order of the light slots, the light-slot
// blocks and texture parameters, the light-group parameter and the
// approximate lighting with the ambient light.

#include "tests/engine/render/ZrSceneTestFrame.h"

#include "engine/render/scene/nDrawScene.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

using sSceneLightTest = ZrSceneTest;

std::vector<uint32_t> sceneIdsOf(uLight* const* list, uint32_t n) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < n; ++i) ids.push_back(static_cast<ZrTestLight*>(list[i])->mId);
    return ids;
}

TEST_F(sSceneLightTest, TheTreeAndTheBruteForceWalkPickTheSameLightsInSeededRandomScenes) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.5f, 6.0f);
    std::uniform_int_distribution<uint32_t> small(0, 3);
    for (uint32_t id = 0; id < 120; ++id) {
        // Few priorities, so that many ties must be broken the same way by both roads.
        ZrTestLight* l = addLight(id, id % 9 != 0, small(rng) * 40, pos(rng), size(rng));
        l->mBoundingSphere.y = pos(rng);
        l->mBoundingSphere.z = pos(rng);
        l->mBoundingBox.minpos = ZrVector3(l->mBoundingSphere.x - l->mBoundingSphere.r, l->mBoundingSphere.y - l->mBoundingSphere.r,
                                           l->mBoundingSphere.z - l->mBoundingSphere.r);
        l->mBoundingBox.maxpos = ZrVector3(l->mBoundingSphere.x + l->mBoundingSphere.r, l->mBoundingSphere.y + l->mBoundingSphere.r,
                                           l->mBoundingSphere.z + l->mBoundingSphere.r);
        l->mLightGroup = 1u << small(rng);
        l->setDrawView(small(rng) == 0 ? 0x2 : 0x3);
        if (id % 17 == 0) l->mTechnique = 0;
    }
    mScene.move();
    ASSERT_GT(mScene.getLightTree()->getLeafNum(), 90u);

    uint32_t nonEmpty = 0;
    for (uint32_t q = 0; q < 300; ++q) {
        const ZrSphere sphere(ZrVector3(pos(rng), pos(rng), pos(rng)), size(rng));
        const uint32_t mask = small(rng) == 0 ? 0xFFFFFFFFu : (1u << small(rng)) | (1u << small(rng));
        const uint32_t mode = small(rng) % 2;
        const uint32_t maxCount = q % 10; // 0 to 9: 9 is cut to 8
        uLight* byTree[sScene::LIGHT_SLOT_NUM + 1] = {};
        uLight* byWalk[sScene::LIGHT_SLOT_NUM + 1] = {};
        mScene.mUseBVH = true;
        const uint32_t n1 = mScene.collectLights(byTree, mode, mask, maxCount, sphere);
        mScene.mUseBVH = false;
        const uint32_t n2 = mScene.collectLights(byWalk, mode, mask, maxCount, sphere);
        ASSERT_EQ(sceneIdsOf(byTree, n1), sceneIdsOf(byWalk, n2)) << "query " << q;
        ASSERT_LE(n1, std::min(maxCount, 8u));
        if (n1 > 0) ++nonEmpty;
    }
    EXPECT_GT(nonEmpty, 100u);
}

TEST_F(sSceneLightTest, GlobalLightsComeFirstWithoutABoundsTestAndLocalOnesByPriority) {
    addLight(1, false, 5, 100);        // global, far away: still taken
    addLight(2, true, 50, 0);          // local, reaches
    addLight(3, true, 200, 0.5f);      // local, higher priority
    addLight(4, true, 255, 50);        // local, out of reach
    addLight(5, true, 50, 0, 1, 0);    // no technique: never taken
    addLight(6, true, 50, 1.5f);       // same priority as 2, attached later
    ZrTestLight* hidden = addLight(7, true, 250, 0);
    hidden->mLightGroup = 2;           // another light group
    mScene.move();
    const ZrSphere sphere(ZrVector3(0, 0, 0), 1);
    for (bool tree : {true, false}) {
        mScene.mUseBVH = tree;
        uLight* list[9] = {};
        const uint32_t n = mScene.collectLights(list, 0, 1, 8, sphere);
        // The local light of priority 200 goes before the global one of priority 5.
        EXPECT_EQ(sceneIdsOf(list, n), (std::vector<uint32_t>{3, 2, 6, 1})) << tree;
        // A full list drops its last light.
        EXPECT_EQ(sceneIdsOf(list, mScene.collectLights(list, 0, 1, 2, sphere)), (std::vector<uint32_t>{3, 2})) << tree;
        EXPECT_EQ(mScene.collectLights(list, 0, 1, 0, sphere), 0u) << tree;
        // Another scene mode than the lights are drawn in.
        EXPECT_EQ(mScene.collectLights(list, 5, 1, 8, sphere), 0u) << tree;
    }
}

TEST_F(sSceneLightTest, EqualPrioritiesFollowTheOrderTheLightsAttachedIn) {
    // Lights made in one order and attached in another: the attach order decides, not the
    // addresses the heap gave them.
    std::vector<ZrTestLight*> made;
    for (uint32_t id = 0; id < 6; ++id) {
        ZrTestLight* l = addLight(id, true, 9, float(id) * 0.1f);
        mScene.detach(l);
        made.push_back(l);
    }
    const uint32_t order[6] = {4, 1, 5, 0, 3, 2};
    for (uint32_t k : order) mScene.attach(made[k]);
    mScene.move();
    const ZrSphere sphere(ZrVector3(0, 0, 0), 2);
    for (bool tree : {true, false}) {
        mScene.mUseBVH = tree;
        uLight* list[9] = {};
        const uint32_t n = mScene.collectLights(list, 0, 1, 8, sphere);
        EXPECT_EQ(sceneIdsOf(list, n), (std::vector<uint32_t>{4, 1, 5, 0, 3, 2})) << tree;
    }
}

TEST_F(sSceneLightTest, MaxCountZeroStillWritesTheSlotBlockTexturesAndGroup) {
    addLight(1, false, 0);
    mScene.move();
    const cDraw::Param before = param(sScene::SLOT_LIGHT_BLOCK);
    // Dirty the texture parameters of every slot first.
    for (uint32_t s = 0; s < 8; ++s)
        for (uint32_t base : {sScene::SLOT_LIGHT_TEX_A, sScene::SLOT_LIGHT_TEX_B, sScene::SLOT_LIGHT_TEX_C, sScene::SLOT_LIGHT_TEX_D})
            mDraw.setParam(base + s, 0x777770, 7);

    mScene.applyLighting(&mDraw, 0x1FF, 0, ZrSphere(ZrVector3(0, 0, 0), 1));
    EXPECT_TRUE(mLog.mCalls.empty());
    EXPECT_NE(param(sScene::SLOT_LIGHT_BLOCK).mValue, before.mValue);
    const float* b = block(sScene::SLOT_LIGHT_BLOCK);
    ASSERT_NE(b, nullptr);
    for (uint32_t s = 0; s < 8; ++s) {
        EXPECT_EQ(param(sScene::SLOT_LIGHT_TEX_A + s), defaults(sScene::SLOT_LIGHT_TEX_A + s)) << s;
        EXPECT_EQ(param(sScene::SLOT_LIGHT_TEX_D + s), defaults(sScene::SLOT_LIGHT_TEX_D + s)) << s;
        EXPECT_EQ(param(sScene::SLOT_LIGHT_TEX_B + s), (cDraw::Param{0, 0})) << s;
        EXPECT_EQ(param(sScene::SLOT_LIGHT_TEX_C + s), (cDraw::Param{0, 0})) << s;
    }
    // The low byte of the group mask: 0xFF.
    EXPECT_FLOAT_EQ(block(sScene::SLOT_LIGHT_GROUP)[0], 1.0f);
}

TEST_F(sSceneLightTest, SlotsAreOrderedByTechniqueWithShadowedLightsFirst) {
    ZrTestShadow* shadow = add<ZrTestShadow>();
    shadow->mMapAttr = 3u << 12; // shadow slot 3
    addLight(1, false, 0, 0, 1, 0x56272542);           // index 0x542, no shadow
    ZrTestLight* shadowed = addLight(2, false, 0, 0, 1, 0x56272542);
    shadowed->mpShadow = shadow;
    addLight(3, false, 0, 0, 1, 0x4A0FB545);           // index 0x545: later technique
    addLight(4, false, 0, 0, 1, 0x56272542);           // same as 1: keeps its place after 1
    mScene.move();
    mScene.applyLighting(&mDraw, 1, 8, ZrSphere(ZrVector3(0, 0, 0), 1));
    EXPECT_EQ(mLog.mCalls, (std::vector<std::string>{"light 2 slot 0", "light 1 slot 1", "light 4 slot 2",
                                                     "light 3 slot 3"}));
    // Each light's slot is taken over into the final block; the others keep their defaults.
    const float* b = block(sScene::SLOT_LIGHT_BLOCK);
    const uint32_t idAt[4] = {2, 1, 4, 3};
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(b[s * 48], float(idAt[s] * 1000)) << s;
        EXPECT_EQ(b[s * 48 + 47], float(idAt[s] * 1000 + 47)) << s;
    }
    EXPECT_EQ(b[4 * 48], 0.0f);
    EXPECT_EQ(param(sScene::SLOT_LIGHT_BLOCK).mKey, defaults(sScene::SLOT_LIGHT_BLOCK).mKey);
    // Slots 0-3 are filled: their texture parameters are the lights' business.
    EXPECT_EQ(param(sScene::SLOT_LIGHT_TEX_B + 3), defaults(sScene::SLOT_LIGHT_TEX_B + 3));
    EXPECT_EQ(param(sScene::SLOT_LIGHT_TEX_B + 4), (cDraw::Param{0, 0}));
}

TEST_F(sSceneLightTest, TheSecondBlockIsWrittenOnlyForATargetSetThatAsksForIt) {
    addLight(1, false, 0);
    addLight(2, false, 0);
    mScene.move();
    nDraw::Scene target;
    mDraw.mState.mpTargetSet = &target;

    mScene.applyLighting(&mDraw, 1, 8, ZrSphere(ZrVector3(0, 0, 0), 1));
    const uintptr_t lightsOwn = param(sScene::SLOT_LIGHT_BLOCK2).mValue; // the last light's block
    target.mFlags = 0x4000;
    mScene.applyLighting(&mDraw, 1, 8, ZrSphere(ZrVector3(0, 0, 0), 1));
    EXPECT_NE(param(sScene::SLOT_LIGHT_BLOCK2).mValue, lightsOwn);
    const float* b2 = block(sScene::SLOT_LIGHT_BLOCK2);
    EXPECT_EQ(b2[0], 1500.0f);
    EXPECT_EQ(b2[48], 2500.0f);

    // Forced forward drawing: no second block even for such a set.
    mScene.mForcedForwardRendering = true;
    const cDraw::Param kept = param(sScene::SLOT_LIGHT_BLOCK2);
    mScene.applyLighting(&mDraw, 1, 0, ZrSphere(ZrVector3(0, 0, 0), 1));
    EXPECT_EQ(param(sScene::SLOT_LIGHT_BLOCK2), kept);
    mDraw.mState.mpTargetSet = nullptr;
}

TEST_F(sSceneLightTest, BruteForceLightingWritesEverySlotApproximateAndRestoresBit16) {
    ZrTestLight* full = addLight(1, false, 0);
    full->mLightFlag |= uLight::FLAG_FULL_TECHNIQUE;
    addLight(2, false, 0);
    mScene.move();
    mScene.mUseApproximateLighting = true;
    mScene.mUseBruteForceLighting = true;
    mScene.applyLighting(&mDraw, 1, 8, ZrSphere(ZrVector3(0, 0, 0), 1));
    ASSERT_EQ(mLog.mCalls.size(), 2u);
    for (const std::string& c : mLog.mCalls) EXPECT_NE(c.find(" approx"), std::string::npos) << c;
    EXPECT_FALSE(full->mSawFullTechnique);
    EXPECT_TRUE(full->mLightFlag & uLight::FLAG_FULL_TECHNIQUE);

    // Without brute force the approximate flag is the scene's setting.
    mLog.mCalls.clear();
    mScene.mUseBruteForceLighting = false;
    mScene.mUseApproximateLighting = false;
    mScene.applyLighting(&mDraw, 1, 8, ZrSphere(ZrVector3(0, 0, 0), 1));
    for (const std::string& c : mLog.mCalls) EXPECT_EQ(c.find(" approx"), std::string::npos) << c;
    EXPECT_TRUE(full->mSawFullTechnique);
}

TEST_F(sSceneLightTest, LightLoopRangesGiveFirstAndLastSlotPerClass) {
    addLight(1, false, 0, 0, 1, 0x4A0FB545);  // class 0, index 0x545
    addLight(2, false, 0, 0, 1, 0x4A0FB545);
    addLight(3, false, 0, 0, 1, 0x50219556);  // class 3, index 0x556
    addLight(4, false, 0, 0, 1, 0x12345001);  // no class, index 0x001: sorts first
    mScene.move();
    mShaders.mUseReferenceShader = true;
    mScene.applyLighting(&mDraw, 1, 8, ZrSphere(ZrVector3(0, 0, 0), 1));
    const auto* r = reinterpret_cast<const uint32_t*>(block(sScene::SLOT_LIGHT_RANGES));
    const uint32_t expected[10] = {1, 2, 8, 0, 8, 0, 3, 3, 8, 0};
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(r[k], expected[k]) << k;

    // In approximate mode the approximate key decides the class unless bit 16 is set.
    EXPECT_EQ(sScene::getLightClass(0xC1293546), 1);
    EXPECT_EQ(sScene::getLightClass(0xAFB7854E), 2);
    EXPECT_EQ(sScene::getLightClass(0x2135155A), 4);
    EXPECT_EQ(sScene::getLightClass(0x2135155B), -1);

    // Neither brute force nor reference shaders: 709 is left alone.
    mShaders.mUseReferenceShader = false;
    const cDraw::Param kept = param(sScene::SLOT_LIGHT_RANGES);
    mScene.applyLighting(&mDraw, 1, 8, ZrSphere(ZrVector3(0, 0, 0), 1));
    EXPECT_EQ(param(sScene::SLOT_LIGHT_RANGES), kept);
}

TEST_F(sSceneLightTest, TheLightGroupParameterHoldsTheMaskLowByteOverTwoFiftyFive) {
    struct Case {
        uint32_t mask;
        float value;
        bool newBlock;
    };
    // Starting without a block (value 0): 0 needs none.
    const Case cases[] = {{0x100, 0.0f, false}, {0xFF, 1.0f, true}, {0x1FF, 1.0f, false},
                          {0x80, 128.0f / 255.0f, true}, {0xAB00, 0.0f, true}, {0x3, 3.0f / 255.0f, true}};
    for (const Case& c : cases) {
        const uintptr_t before = param(sScene::SLOT_LIGHT_GROUP).mValue;
        mScene.setLightGroupParam(&mDraw, c.mask);
        const uintptr_t after = param(sScene::SLOT_LIGHT_GROUP).mValue;
        EXPECT_EQ(after != before, c.newBlock) << std::hex << c.mask;
        const float v = after < 16 ? 0.0f : block(sScene::SLOT_LIGHT_GROUP)[0];
        EXPECT_FLOAT_EQ(v, c.value) << std::hex << c.mask;
    }
}

float sceneC0() { return 1.0f / (2.0f * std::sqrt(3.14159265358979f)); }

TEST_F(sSceneLightTest, WithoutApproximateLightsTheHarmonicsCarryOnlyTheAmbientColour) {
    ZrTestAmbient* ambient = add<ZrTestAmbient>();
    ambient->mAmbientColor[0] = 0.25f;
    ambient->mAmbientColor[1] = 0.5f;
    ambient->mAmbientColor[2] = 1.0f;
    ambient->mAmbientValue[0] = 3.0f;
    ambient->mAmbientValue[1] = 4.0f;
    addLight(1, false, 0); // does not contribute approximately (flag bit 1 clear)
    mScene.move();
    mScene.applyApproximateLighting(&mDraw, 1, 1, ZrSphere(ZrVector3(0, 0, 0), 1));
    const float* b = block(sScene::SLOT_AMBIENT);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 0.25f);
    EXPECT_EQ(b[3], 3.0f);
    EXPECT_EQ(b[4], 4.0f);
    EXPECT_FLOAT_EQ(b[7], mScene.mDiffuseLuminanceThreshold);
    for (uint32_t ch = 0; ch < 3; ++ch) {
        EXPECT_FLOAT_EQ(b[8 + 4 * ch + 3], sceneC0() * ambient->mAmbientColor[ch]) << ch;
        EXPECT_EQ(b[8 + 4 * ch + 0], 0.0f);
    }
    for (uint32_t k = 20; k < 35; ++k) EXPECT_EQ(b[k], 0.0f) << k;
    EXPECT_EQ(b[35], 1.0f);
    // No light contributed: the switch takes the default of 1309.
    EXPECT_EQ(param(sScene::SLOT_APPROX_SWITCH), (cDraw::Param{defaults(1309).mValue, 0xBEAAB51Du}));
    // No shadow light: nothing darkens.
    EXPECT_EQ(block(sScene::SLOT_SHADOW_AMOUNT)[0], 1.0f);
}

TEST_F(sSceneLightTest, ApproximateContributionsAreSummedIntoTheRegisters) {
    ZrTestLight* global = addLight(1, false, 0);
    ZrTestLight* local = addLight(2, true, 0, 0.5f);
    ZrTestLight* far = addLight(3, true, 0, 40);
    for (ZrTestLight* l : {global, local, far}) {
        l->mLightFlag |= uLight::FLAG_APPROXIMATE;
        l->mContributes = true;
        for (uint32_t k = 0; k < 36; ++k) l->mContribution[k] = float(k + 1) * float(l->mId);
    }
    ZrTestShadowLight* s1 = add<ZrTestShadowLight>();
    s1->mAmount = 0.25f;
    ZrTestShadowLight* s2 = add<ZrTestShadowLight>();
    s2->mAmount = 0.75f;
    s2->mLightGroup = 4; // another group: not counted
    mScene.move();
    for (bool tree : {true, false}) {
        mScene.mUseBVH = tree;
        mScene.applyApproximateLighting(&mDraw, 1, 1, ZrSphere(ZrVector3(0, 0, 0), 1));
        const float* b = block(sScene::SLOT_AMBIENT);
        // Lights 1 and 2 reach: coefficient k of channel ch is (ch * 12 + k + 1) x 3.
        const auto L = [](uint32_t ch, uint32_t k) { return float(ch * 12 + k + 1) * 3.0f; };
        const float c1 = std::sqrt(3.0f) / (3.0f * std::sqrt(3.14159265358979f));
        const float c3 = std::sqrt(5.0f) / (16.0f * std::sqrt(3.14159265358979f));
        const float c2 = std::sqrt(15.0f) / (8.0f * std::sqrt(3.14159265358979f));
        for (uint32_t ch = 0; ch < 3; ++ch) {
            EXPECT_FLOAT_EQ(b[8 + 4 * ch + 0], -c1 * L(ch, 3)) << tree;
            EXPECT_FLOAT_EQ(b[8 + 4 * ch + 1], -c1 * L(ch, 1)) << tree;
            EXPECT_FLOAT_EQ(b[8 + 4 * ch + 2], c1 * L(ch, 2)) << tree;
            EXPECT_FLOAT_EQ(b[8 + 4 * ch + 3], sceneC0() * L(ch, 0) - c3 * L(ch, 6)) << tree;
            EXPECT_FLOAT_EQ(b[20 + 4 * ch + 0], c2 * L(ch, 4)) << tree;
            EXPECT_FLOAT_EQ(b[20 + 4 * ch + 3], -c2 * L(ch, 7)) << tree;
            EXPECT_FLOAT_EQ(b[32 + ch], c2 / 2 * L(ch, 8)) << tree;
        }
        EXPECT_EQ(param(sScene::SLOT_APPROX_SWITCH), (cDraw::Param{defaults(1308).mValue, 0x51Cu}));
        EXPECT_FLOAT_EQ(block(sScene::SLOT_SHADOW_AMOUNT)[0], 0.75f);
    }
}

TEST_F(sSceneLightTest, TheEnvironmentCubeIsTheAmbientLightsOrTheScenes) {
    auto* sceneCube = reinterpret_cast<nDraw::Texture*>(uintptr_t(0x5000));
    auto* ambientCube = reinterpret_cast<nDraw::Texture*>(uintptr_t(0x6000));
    mScene.mpEnvCubeTexture = sceneCube;
    mScene.move();
    mScene.applyApproximateLighting(&mDraw, 1, 4, ZrSphere());
    EXPECT_EQ(param(sScene::SLOT_ENV_CUBE), (cDraw::Param{0x5000, 0xF1D7E000u}));

    ZrTestAmbient* ambient = add<ZrTestAmbient>();
    ambient->mpEnvTexture = ambientCube;
    mScene.move();
    mScene.applyApproximateLighting(&mDraw, 1, 4, ZrSphere());
    EXPECT_EQ(param(sScene::SLOT_ENV_CUBE).mValue, 0x6000u);
    // Without flag bit 2 the parameter is cleared.
    mScene.applyApproximateLighting(&mDraw, 1, 0, ZrSphere());
    EXPECT_EQ(param(sScene::SLOT_ENV_CUBE), (cDraw::Param{0, 0}));
    // An ambient light of another group is not taken.
    ambient->mLightGroup = 2;
    mScene.applyApproximateLighting(&mDraw, 1, 4, ZrSphere());
    EXPECT_EQ(param(sScene::SLOT_ENV_CUBE).mValue, 0x5000u);
}

} // namespace
