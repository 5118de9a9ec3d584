// The preparation `beginScene` records for a scene target set: which passes
// are cleared and in what order, the depth copies sorted last, the clear
// colour of pass 12, the anti-aliasing filter's choice of pass-21 targets, and
// scene mode 8, which opens the branch only.

#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/engine/render/ZrRenderTestFrame.h"

#include <cmath>
#include <vector>

namespace {

using namespace nDraw;

class cDrawSceneTest : public ZrRenderFrameTest {
protected:
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        // A parameter table of empty defaults: bindings are seen by their keys, and the
        // full-screen techniques have no object (their quads are not drawn).
        mShaders = std::make_unique<sShader2>();
        mShaders->setParamTables(4096);
    }
    void TearDown() override {
        mRender->purge();
        for (Scene* s : mScenes) s->release();
        mShaders.reset();
        ZrRenderFrameTest::TearDown();
    }
    Scene* makeScene(uint32_t flags, uint32_t msaa = 0) {
        auto* s = new Scene(WIDTH, HEIGHT, 0, msaa, flags, 0.0f, 0xFF402010, 1, 3, 0);
        mScenes.push_back(s);
        return s;
    }

    /// One recorded command of the scene's branch.
    struct Step {
        uint32_t pass;
        uint32_t depth; ///< sort depth bits of the key
        uint32_t kind;
        uint32_t flags;  ///< clear flags
        const Texture* dest; ///< copy destination
        const TargetRecord* target;
    };
    /// Prepares `scene` in a frame and returns the clears and copies of its branch, in
    /// recording order; `check` runs before the branch closes.
    std::vector<Step> prepare(Scene* scene, const std::function<void()>& check = {}) {
        std::vector<Step> steps;
        frame([&] {
            mDraw.begin(mTags, 2 * TAG_NUM);
            const int32_t whole[4] = {0, 0, WIDTH, HEIGHT};
            mDraw.setViewport(whole);
            mDraw.mState.mSceneMode = mSceneMode;
            mDraw.beginScene(scene, 1, "Scene");
            for (uint32_t i = 0; i < mDraw.mTagNum; ++i) {
                const void* c = mRender->getCommand(mDraw.mpTag[i].mOffset);
                const uint32_t kind = getCommandKind(*static_cast<const uint32_t*>(c));
                Step s{mDraw.mpTag[i].mKey >> 27, mDraw.mpTag[i].mKey & 0x7FFFFFF, kind, 0, nullptr, nullptr};
                if (kind == COMMAND_CLEAR) {
                    const auto* clear = static_cast<const ClearCommand*>(c);
                    s.flags = clear->mFlags;
                    s.target = clear->mpFallback->mpTarget;
                } else if (kind == COMMAND_COPY) {
                    const auto* copy = static_cast<const CopyCommand*>(c);
                    s.dest = copy->mpDest;
                    s.target = copy->mpDraw->mpTarget;
                }
                steps.push_back(s);
            }
            if (check) check();
            mDraw.endScene();
        });
        return steps;
    }
    static std::vector<Step> before12(const std::vector<Step>& steps) {
        std::vector<Step> out;
        for (const Step& s : steps) {
            if (s.pass == 12) break;
            out.push_back(s);
        }
        return out;
    }
    static const Step* find(const std::vector<Step>& steps, uint32_t pass, uint32_t kind) {
        for (const Step& s : steps)
            if (s.pass == pass && s.kind == kind) return &s;
        return nullptr;
    }
    uint32_t keyOf(uint32_t slot) const { return mDraw.getParam(slot)->mKey; }
    uintptr_t valueOf(uint32_t slot) const { return mDraw.getParam(slot)->mValue; }

    static constexpr uint32_t TAG_NUM = 256;
    static constexpr uint32_t LAST = 0x7FFFFFF;
    std::unique_ptr<sShader2> mShaders;
    std::vector<Scene*> mScenes;
    uint8_t mSceneMode = 0;
    cDraw mDraw;
    Tag mTags[2 * TAG_NUM];
};

TEST_F(cDrawSceneTest, SceneModeEightOpensTheBranchOnly) {
    for (uint8_t mode : {uint8_t(8), uint8_t(9)}) {
        mSceneMode = mode;
        Scene* scene = makeScene(0x4000 | 0x10 | 0x2);
        const auto steps = prepare(scene, [&] {
            EXPECT_EQ(mDraw.mState.mpTargetSet, scene);
            EXPECT_EQ(mDraw.mState.mPass, 1u) << "pass 1, sort depth 0";
            // Clip enable off, mode 7, reference 0, the second enable on.
            EXPECT_EQ(mDraw.mState.mShaderFlags & 0x1FFFF8, 7u << 3 | 1u << 19);
        });
        EXPECT_TRUE(steps.empty()) << int(mode);
        // The branch closed into one branch command.
        ASSERT_EQ(mDraw.mTagNum, 1u);
        EXPECT_EQ(getCommandKind(*static_cast<const uint32_t*>(mRender->getCommand(mDraw.mpTag[0].mOffset))),
                  uint32_t(COMMAND_BRANCH));
    }
}

TEST_F(cDrawSceneTest, WhatIsClearedAndCopiedBeforePassTwelve) {
    // A plain scene: nothing before the background of pass 12.
    {
        Scene* scene = makeScene(0);
        const auto steps = prepare(scene);
        EXPECT_TRUE(before12(steps).empty());
        const Step* background = find(steps, 12, COMMAND_CLEAR);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->flags, 0x3Fu);
        EXPECT_EQ(background->target->mpColor[0], scene->mpRTMainTarget->getTargetView());
    }
    // Flags bit 1: pass 3's depth and stencil are cleared first in their pass.
    {
        const auto steps = before12(prepare(makeScene(0x2)));
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].pass, 3u);
        EXPECT_EQ(steps[0].flags, 0x30u);
        EXPECT_EQ(steps[0].depth, 0u);
    }
    // A readable depth: copied last into the shared read-only depth in passes 14 and 17.
    {
        Scene* scene = makeScene(0x10);
        const auto steps = before12(prepare(scene));
        ASSERT_EQ(steps.size(), 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(steps[i].pass, i == 0 ? 14u : 17u);
            EXPECT_EQ(steps[i].kind, uint32_t(COMMAND_COPY));
            EXPECT_EQ(steps[i].dest, scene->mpSharedDepthStencilRO);
            EXPECT_EQ(steps[i].depth, LAST);
        }
    }
    // Deferred lighting: the G-buffer and the light accumulation are cleared, the stencil of
    // pass 7 last; the background then clears colour only (depth and stencil were cleared).
    {
        Scene* scene = makeScene(0x4000 | 0x4);
        const auto steps = prepare(scene);
        const Step* mask = find(steps, 6, COMMAND_CLEAR);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->flags, 0x3Fu);
        const Step* gbuffer = find(steps, 4, COMMAND_CLEAR);
        ASSERT_NE(gbuffer, nullptr);
        EXPECT_EQ(gbuffer->flags, 0x3Fu);
        EXPECT_EQ(gbuffer->target->mpColor[0], scene->mpGBuffer->getTargetView());
        std::vector<const Step*> light;
        for (const Step& s : steps)
            if (s.pass == 7 && s.kind == COMMAND_CLEAR) light.push_back(&s);
        ASSERT_EQ(light.size(), 2u);
        EXPECT_EQ(light[0]->flags, 0x0Fu);
        EXPECT_EQ(light[1]->flags, 0x20u);
        EXPECT_EQ(light[1]->depth, LAST);
        EXPECT_EQ(find(steps, 12, COMMAND_CLEAR)->flags, 0x0Fu);
    }
}

TEST_F(cDrawSceneTest, TheBackgroundIsTheClearColourInLinearLight) {
    Scene* scene = makeScene(0);
    const bool linear = mRender->mSRGBEnable;
    // The scene-wide switch of linear lighting, inside the scene's branch.
    prepare(scene, [&] { EXPECT_EQ(keyOf(1024), linear ? 1025u : 1024u); });
    std::vector<cDraw::Call> clears;
    for (const cDraw::Call& c : mDraw.mCalls)
        if (c.mKind == cDraw::Call::CLEAR && (c.mPassPriority & cDraw::PASS_MASK) == 12) clears.push_back(c);
    ASSERT_EQ(clears.size(), 1u);
    // 0xFF402010: alpha, red, green, blue from the top byte down.
    const float r = 0x40 / 255.0f, g = 0x20 / 255.0f, b = 0x10 / 255.0f;
    EXPECT_FLOAT_EQ(clears[0].mColor[0], linear ? std::pow(r, 2.2f) : r);
    EXPECT_FLOAT_EQ(clears[0].mColor[1], linear ? std::pow(g, 2.2f) : g);
    EXPECT_FLOAT_EQ(clears[0].mColor[2], linear ? std::pow(b, 2.2f) : b);
    EXPECT_FLOAT_EQ(clears[0].mColor[3], 1.0f);
}

TEST_F(cDrawSceneTest, OnlyAValidFilterModeDrawsTheFilterIntoPassTwentyOne) {
    struct Case {
        uint32_t filter;
        bool filtered;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{3, true}, Case{4, false}}) {
        mRender->mAltAntiAlias = c.filter;
        Scene* scene = makeScene(0x200);
        Texture* post = scene->mpPassResult[21];
        ASSERT_NE(post, nullptr);
        const auto steps = prepare(scene, [&] {
            // The final picture is the post target either way.
            EXPECT_EQ(valueOf(893), reinterpret_cast<uintptr_t>(post)) << c.filter;
            // The filter's source is bound only when its pass is drawn.
            EXPECT_EQ(valueOf(887) == reinterpret_cast<uintptr_t>(post), c.filtered) << c.filter;
        });
        // Without the filter the picture of pass 21's own targets is copied into the post
        // target; with it the filter draws there instead.
        const Step* copy = find(steps, 21, COMMAND_COPY);
        if (c.filtered) {
            EXPECT_EQ(copy, nullptr) << c.filter;
        } else {
            ASSERT_NE(copy, nullptr) << c.filter;
            EXPECT_EQ(copy->dest, post);
            EXPECT_EQ(copy->target->mpColor[0], scene->mpRTPostTarget->getTargetView());
        }
        // The final picture is kept last in pass 23 over the whole scene.
        const Step* last = find(steps, 23, COMMAND_COPY);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->depth, LAST);
        EXPECT_EQ(last->dest, scene->mpPassResult[23]);
    }
}

} // namespace
