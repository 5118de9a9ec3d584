// The command cache: a captured run of draws kept, copied into later frames
// with its records and frozen constant blocks, live parameters patched in from
// the drawing context, the binding hash, the enable set and the target rule.

#include "engine/render/cDraw.h"
#include "engine/render/draw/nDrawCommandCache.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "tests/engine/render/ZrRenderTestFrame.h"

#include <cstring>
#include <string>

namespace {

using namespace nDraw;

class CommandCacheTest : public ZrRenderFrameTest {
protected:
    /// A database whose slot 371 is the draw-state block and whose next slot a texture
    /// parameter; one technique whose pass 0 reads both and is in the root package, and whose
    /// pass 1 is in none.
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        mVs = mDb.addObject("VSCache", rShader2::KIND_FUNCTION);
        mPs = mDb.addObject("PSCache", rShader2::KIND_FUNCTION);
        mTechnique = mDb.addObject("TCache", rShader2::KIND_TECHNIQUE);
        ASSERT_EQ(addDrawStateBlock(mDb, "pCacheFiller"), cDraw::SLOT_DRAW_STATE);
        mTextureSlot = mDb.addObject("tCacheDiffuse", rShader2::KIND_PARAMETER);

        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(mVs);
        pass.mProgram[1] = mShaders->getObjectId(mPs);
        mDb.getObject(mTechnique)->mPass = {pass, pass};
        mDb.getObject(mTechnique)->mPass[1].mProgram[1] = 0;
        mObjectList[1] = mTextureSlot;
        mEntry.mpObjectList = mObjectList;
        mEntry.mObjectNum = 2;
        uint32_t high = 0;
        const uint32_t noLayout[4] = {};
        const uint32_t low = mShaders->calcShaderKey(pass.mProgram, mShaders->getParamDefault(), noLayout, 0, &high);
        ASSERT_TRUE(mPackage.addShader(low, high, mEntry));
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);
    }
    void TearDown() override {
        if (mpCache) mpCache->release();
        mpCache = nullptr;
        mRender->purge();
        mShaders.reset();
        ZrRenderFrameTest::TearDown();
    }

    void beginDraw(uint32_t pass) {
        mDraw.begin(mTags, 2 * TAG_NUM);
        mDraw.mState.mTechnique = mShaders->getObjectId(mTechnique);
        mDraw.mState.mTechniquePass = static_cast<uint8_t>(pass);
        mDraw.mState.mShaderFlags |= 4u << 21; // triangle strips
        bindTexture(&mTextureA);
    }
    void bindTexture(const void* texture) {
        ASSERT_TRUE(mDraw.setParam(mTextureSlot, reinterpret_cast<uintptr_t>(texture), mTextureSlot));
        mDraw.mState.mShaderFlags |= 1;
    }
    /// Captures a clear and two draws (3 and 4 vertices) at draw scale 2.5.
    CommandCache* capture(uint32_t* count) {
        mDraw.beginCache();
        auto* clear = static_cast<ClearCommand*>(mDraw.reserveCommand(64));
        new (clear) ClearCommand();
        mDraw.addTag(mDraw.getTagKey(), cDraw::getCommandOffset(clear));
        mDraw.setDrawScale(2.5f);
        EXPECT_TRUE(mDraw.applyShader());
        EXPECT_NE(mDraw.allocVertex(3, 8), nullptr);
        EXPECT_NE(mDraw.allocVertex(4, 8), nullptr);
        mDraw.commitState();
        return mDraw.endCache(count);
    }
    const DrawCommand* commandOf(uint32_t i) const {
        return static_cast<const DrawCommand*>(mRender->getCommand(mDraw.mpTag[i].mOffset));
    }
    void publish() {
        BranchCommand b;
        b.mpTags = mDraw.mpTag;
        b.mTagNum = mDraw.mTagNum;
        record(b);
    }

    static constexpr uint32_t TAG_NUM = 64;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    uint32_t mObjectList[2] = {cDraw::SLOT_DRAW_STATE, 0};
    uint32_t mVs = 0, mPs = 0, mTechnique = 0, mTextureSlot = 0;
    int mTextureA = 0, mTextureB = 0; ///< stand for two textures: only their addresses are bound
    cDraw mDraw;
    Tag mTags[2 * TAG_NUM];
    CommandCache* mpCache = nullptr;
};

TEST_F(CommandCacheTest, ACaptureOfAClearAndTwoDrawsCachesTheDrawsAndReplaysThemLater) {
    frame([&] {
        beginDraw(0);
        uint32_t count = 0;
        mpCache = capture(&count);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(mDraw.mTagNum, 0u) << "the captured tags leave the frame";
        ASSERT_NE(mpCache, nullptr);
        EXPECT_EQ(mpCache->getTagCount(), 3u);
        EXPECT_EQ(mpCache->getCommandNum(), 2u);
        EXPECT_TRUE(mpCache->isCurrent(mDraw));
        // The texture is patched, the draw-state block travels with the image.
        ASSERT_EQ(mpCache->getPatches().size(), 1u);
        EXPECT_EQ(mpCache->getPatches()[0].mSlot, mTextureSlot);
        EXPECT_EQ(mpCache->getPatches()[0].mNum, 1u) << "one shader record for both draws";
    });
    // A later frame: the two draws come back, from this frame's memory.
    const auto log = frame([&] {
        beginDraw(0);
        ASSERT_TRUE(mDraw.drawCache(mpCache));
        ASSERT_EQ(mDraw.mTagNum, 2u);
        const DrawCommand* d[2] = {commandOf(0), commandOf(1)};
        ASSERT_TRUE(d[0] && d[1]);
        for (const DrawCommand* c : d) {
            EXPECT_TRUE(mRender->isCommandMemory(c));
            EXPECT_TRUE(mRender->isCommandMemory(c->mpShader));
            EXPECT_TRUE(mRender->isCommandMemory(c->mpStream));
            EXPECT_NE(c->mpShader->mpShader, nullptr);
            EXPECT_EQ(c->mpShader->mpValue[1], &mTextureA);
            // The frozen block is the copy in this frame, with the recorded draw scale.
            const auto* block = static_cast<const float*>(c->mpShader->mpValue[0]);
            EXPECT_TRUE(mRender->isCommandMemory(block));
            EXPECT_EQ(block[4], 2.5f);
        }
        EXPECT_EQ(d[0]->mpShader, d[1]->mpShader);
        EXPECT_EQ(d[0]->mpStream, d[1]->mpStream);
        EXPECT_EQ(d[0]->mArg[0], 3u);
        EXPECT_EQ(d[1]->mArg[0], 4u);
        EXPECT_EQ(d[1]->mArg[1], 3u);
        publish();
    });
    EXPECT_EQ(only(log, "draw"), (std::vector<std::string>{"draw 3 0", "draw 4 3"}));
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(CommandCacheTest, ANewTextureInALiveSlotIsPatchedInAndANullOneFailsTheDraw) {
    frame([&] {
        beginDraw(0);
        uint32_t count = 0;
        mpCache = capture(&count);
    });
    ASSERT_NE(mpCache, nullptr);
    frame([&] {
        beginDraw(0);
        bindTexture(&mTextureB);
        ASSERT_TRUE(mDraw.drawCache(mpCache));
        ASSERT_EQ(mDraw.mTagNum, 2u);
        EXPECT_EQ(commandOf(0)->mpShader->mpValue[1], &mTextureB);
        EXPECT_EQ(commandOf(1)->mpShader->mpValue[1], &mTextureB);
        // Nothing bound: nothing to patch in, and no draw.
        mDraw.mTagNum = 0;
        bindTexture(nullptr);
        EXPECT_FALSE(mDraw.drawCache(mpCache));
        EXPECT_EQ(mDraw.mTagNum, 0u);
    });
}

TEST_F(CommandCacheTest, ABindingFromAnotherSourceSlotMakesTheCacheStale) {
    frame([&] {
        beginDraw(0);
        uint32_t count = 0;
        mpCache = capture(&count);
        ASSERT_NE(mpCache, nullptr);
        // The live slots: the pass's two programs.
        const std::vector<uint16_t>& live = mpCache->getLiveParams();
        ASSERT_EQ(live.size(), 2u);
        EXPECT_EQ(live[0], mVs);
        EXPECT_EQ(live[1], mPs);
        EXPECT_TRUE(mpCache->isCurrent(mDraw));
        const sShader2::Param old = *mDraw.getParam(mPs);
        // Another selected index under the same tag: still current (only the tags count).
        mDraw.setParam(mPs, old.mValue, (old.mKey & ~0xFFFu) | ((old.mKey + 1) & 0xFFF));
        EXPECT_TRUE(mpCache->isCurrent(mDraw));
        // A key of another source: stale.
        mDraw.setParam(mPs, old.mValue, old.mKey ^ 0x5000);
        EXPECT_FALSE(mpCache->isCurrent(mDraw));
        mDraw.setParam(mPs, old.mValue, old.mKey);
        EXPECT_TRUE(mpCache->isCurrent(mDraw));
        // A slot outside the live set does not count.
        mDraw.setParam(mTextureSlot, 1, 0x12345000);
        EXPECT_TRUE(mpCache->isCurrent(mDraw));
    });
}

TEST_F(CommandCacheTest, SlotsLinkedToALiveFunctionsSourceAreLiveToo) {
    // The pixel program's source slot links the texture slot.
    const uint32_t handles[1] = {mTextureSlot};
    mShaders->mParamLink.assign(mShaders->getParamNum(), sShader2::ParamLink());
    frame([&] {
        beginDraw(0);
        const uint32_t source = mDraw.getParam(mPs)->mKey & 0xFFF;
        mShaders->mParamLink[source] = sShader2::ParamLink{1u << 20, handles};
        mDraw.mpParamLink = mShaders->getParamLink();
        uint32_t count = 0;
        mpCache = capture(&count);
        ASSERT_NE(mpCache, nullptr);
        EXPECT_EQ(mpCache->getLiveParams(), (std::vector<uint16_t>{uint16_t(mVs), uint16_t(mPs), uint16_t(mTextureSlot)}));
        mDraw.setParam(mTextureSlot, 1, 0x12345000);
        EXPECT_FALSE(mpCache->isCurrent(mDraw));
    });
}

TEST_F(CommandCacheTest, TargetsFollowTheContextUnlessItDrawsIntoASceneTargetSet) {
    const TargetRecord* recorded = nullptr;
    frame([&] {
        beginDraw(0);
        mDraw.mState.mTargetFlags |= 0x8;
        uint32_t count = 0;
        mpCache = capture(&count);
        recorded = mDraw.mState.mpTargetRec;
    });
    ASSERT_NE(mpCache, nullptr);
    ASSERT_NE(recorded, nullptr);
    frame([&] {
        beginDraw(0);
        // A changed target group: the cache writes the context's record first and uses it.
        mDraw.mState.mTargetWidth = 77;
        mDraw.mState.mTargetFlags |= 0x8;
        ASSERT_TRUE(mDraw.drawCache(mpCache));
        ASSERT_EQ(mDraw.mTagNum, 2u);
        const TargetRecord* current = mDraw.mState.mpTargetRec;
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->mWidth, 77u);
        EXPECT_EQ(mDraw.mState.mTargetFlags & 0x8, 0u);
        EXPECT_EQ(commandOf(0)->mpTarget, current);
        EXPECT_EQ(commandOf(1)->mpTarget, current);
        // Into a scene target set: the copies the image carries.
        mDraw.mTagNum = 0;
        nDraw::Scene* set = reinterpret_cast<nDraw::Scene*>(&mTextureA);
        mDraw.mState.mpTargetSet = set;
        ASSERT_TRUE(mDraw.drawCache(mpCache));
        mDraw.mState.mpTargetSet = nullptr;
        const TargetRecord* copy = commandOf(0)->mpTarget;
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, current);
        EXPECT_TRUE(mRender->isCommandMemory(copy));
        EXPECT_EQ(copy->mWidth, recorded->mWidth);
        EXPECT_EQ(commandOf(1)->mpTarget, copy) << "one copy of one record";
    });
}

TEST_F(CommandCacheTest, ADisabledCommandIsLeftOut) {
    frame([&] {
        beginDraw(0);
        uint32_t count = 0;
        mpCache = capture(&count);
        ASSERT_NE(mpCache, nullptr);
        // The draws carry capture serials 0 and 1.
        EXPECT_TRUE(mpCache->isEnabled(0));
        mpCache->setEnable(0, false);
        EXPECT_FALSE(mpCache->isEnabled(0));
        EXPECT_TRUE(mpCache->isEnabled(1));
        ASSERT_TRUE(mDraw.drawCache(mpCache));
        ASSERT_EQ(mDraw.mTagNum, 1u);
        EXPECT_EQ(commandOf(0)->mArg[0], 4u);
    });
}

TEST_F(CommandCacheTest, NoCacheWithoutCapturedTagsOrAfterAFailedSelection) {
    frame([&] {
        beginDraw(0);
        uint32_t count = 99;
        mDraw.beginCache();
        EXPECT_EQ(mDraw.endCache(&count), nullptr);
        EXPECT_EQ(count, 0u);
        // Pass 1 is in no package: its selection fails during the capture.
        beginDraw(1);
        mDraw.beginCache();
        EXPECT_FALSE(mDraw.applyShader());
        EXPECT_EQ(mDraw.allocVertex(3, 8), nullptr);
        auto* clear = static_cast<ClearCommand*>(mDraw.reserveCommand(64));
        new (clear) ClearCommand();
        mDraw.addTag(mDraw.getTagKey(), cDraw::getCommandOffset(clear));
        EXPECT_EQ(mDraw.endCache(&count), nullptr);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(mDraw.mDrawFlags & 0x100, 0u);
        // The type record's cache is empty and draws nothing.
        ZrObject* made = CommandCache::DTI.newInstance();
        ASSERT_NE(made, nullptr);
        auto* empty = static_cast<CommandCache*>(made);
        EXPECT_TRUE(empty->draw(mDraw));
        EXPECT_EQ(mDraw.mTagNum, 0u);
        EXPECT_EQ(empty->getImageSize(), 0u);
        empty->release();
    });
}

TEST_F(CommandCacheTest, AReplayKeyMovesTheSortDepthOfEveryDrawAndKeepsItsPass) {
    // Captured in pass 12 at sort depth 0x7FFFFF0, near the top of the 27 bits below the pass.
    frame([&] {
        beginDraw(0);
        mDraw.setPass(12, false);
        mDraw.mState.mPass = 0x7FFFFF0u << 5 | 12u;
        uint32_t count = 0;
        mpCache = capture(&count);
        ASSERT_NE(mpCache, nullptr);
    });
    struct Case {
        uint32_t key, depth;
    };
    // No key keeps the recorded keys; a key adds to the depth and wraps below the pass.
    for (const Case& c : {Case{0, 0x7FFFFF0}, Case{0xA, 0x7FFFFFA}, Case{0x20, 0x10}}) {
        SCOPED_TRACE(c.key);
        frame([&] {
            beginDraw(0);
            ASSERT_TRUE(mDraw.drawCache(mpCache, c.key));
            ASSERT_EQ(mDraw.mTagNum, 2u);
            for (uint32_t i = 0; i < 2; ++i) {
                EXPECT_EQ(mDraw.mpTag[i].mKey >> 27, 12u);
                EXPECT_EQ(mDraw.mpTag[i].mKey & 0x7FFFFFF, c.depth);
            }
        });
    }
}

} // namespace
