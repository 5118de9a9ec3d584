// The draw context's auxiliary copies (depth copies of the main passes and the
// back-face pass) written by `commitState`, and the multi-pass replay of
// `beginMultiPass` / `endMultiPass`, on the recording device.

#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "tests/engine/render/ZrRenderTestFrame.h"

#include <cstring>
#include <vector>

namespace {

using namespace nDraw;

class cDrawAuxTest : public ZrRenderFrameTest {
protected:
    /// A technique whose pass 0 is in the root package for every target class, reading the
    /// draw-state block; render targets of textures of their own.
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        mVs = mDb.addObject("VSAux", rShader2::KIND_FUNCTION);
        mPs = mDb.addObject("PSAux", rShader2::KIND_FUNCTION);
        mTechnique = mDb.addObject("TAux", rShader2::KIND_TECHNIQUE);
        ASSERT_EQ(addDrawStateBlock(mDb, "pAuxFiller"), cDraw::SLOT_DRAW_STATE);
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(mVs);
        pass.mProgram[1] = mShaders->getObjectId(mPs);
        mDb.getObject(mTechnique)->mPass = {pass};
        mEntry.mpObjectList = mObjectList;
        mEntry.mObjectNum = 1;
        const uint32_t noLayout[4] = {};
        for (uint32_t encoding = 0; encoding < 16; ++encoding) {
            uint32_t high = 0;
            const uint32_t low =
                mShaders->calcShaderKey(pass.mProgram, mShaders->getParamDefault(), noLayout, encoding, &high);
            ASSERT_TRUE(mPackage.addShader(low, high, mEntry));
        }
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);

        mColorTexture = (new Texture())->initTexture2D(WIDTH, HEIGHT, 1, 1, Texture::FORMAT_RGBA8,
                                                        Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        mDepthTexture = (new Texture())->initTexture2D(WIDTH, HEIGHT, 1, 1, 15, Buffer::USAGE_DEPTH_STENCIL, 0, nullptr);
        ASSERT_NE(mColorTexture->getTargetView(), nullptr);
        ASSERT_NE(mDepthTexture->getDepthStencilView(), nullptr);
        const uint32_t testAndWrite[2] = {3, 0};
        const uint32_t testOnly[2] = {1, 0};
        mWritingDepth = new DepthStencilState(testAndWrite);
        mTestingDepth = new DepthStencilState(testOnly);
        mResources = {mColorTexture, mDepthTexture, mWritingDepth, mTestingDepth};
    }
    void TearDown() override {
        mRender->purge();
        mShaders.reset();
        ZrRenderFrameTest::TearDown();
    }

    /// Begins the context on the technique in `pass` with the depth-stencil state `ds`,
    /// bound to the texture targets with `passFlags`.
    void beginDraw(uint32_t pass, uint32_t passFlags, DepthStencilState* ds) {
        mDraw.begin(mTags, 2 * TAG_NUM);
        mDraw.mState.mTechnique = mShaders->getObjectId(mTechnique);
        mDraw.mState.mTechniquePass = 0;
        mDraw.mState.mShaderFlags |= 4u << 21;
        mDraw.setPass(pass, true);
        mDraw.setRenderTarget(mColorTexture->getTargetView(), mDepthTexture->getDepthStencilView(), passFlags);
        const int32_t whole[4] = {0, 0, WIDTH, HEIGHT};
        mDraw.setViewport(whole);
        mDraw.mState.mpDepthStencilState = ds;
        mDraw.mState.mStencilRef |= 0x1000;
    }
    const void* commandAt(uint32_t offset) const { return mRender->getCommand(offset); }
    const DrawCommand* drawOf(uint32_t tag) const {
        const auto* d = static_cast<const DrawCommand*>(commandAt(mDraw.mpTag[tag].mOffset));
        return d && getCommandKind(d->mHeader) <= COMMAND_DRAW_INDEXED_INSTANCED ? d : nullptr;
    }
    uint32_t kindOf(uint32_t tag) const {
        return getCommandKind(*static_cast<const uint32_t*>(commandAt(mDraw.mpTag[tag].mOffset)));
    }
    /// The tags of the context in pass `pass`.
    std::vector<uint32_t> tagsOfPass(uint32_t pass) const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < mDraw.mTagNum; ++i)
            if (mDraw.mpTag[i].mKey >> 27 == pass) out.push_back(i);
        return out;
    }
    void publish() {
        BranchCommand b;
        b.mpTags = mDraw.mpTag;
        b.mTagNum = mDraw.mTagNum;
        record(b);
    }
    /// Two draws, a clear between them and an indexed draw, then `commitState`.
    void recordRun() {
        ASSERT_TRUE(mDraw.applyShader());
        ASSERT_NE(mDraw.allocVertex(3, 8), nullptr);
        static constexpr float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        mDraw.clear(0x0F, grey, 1.0f, 0);
        uint16_t* index = nullptr;
        ASSERT_NE(mDraw.allocVertexIndex(0, 4, 6, 8, &index), nullptr);
        for (uint32_t i = 0; i < 6; ++i) index[i] = uint16_t(i % 4);
        mDraw.commitState();
    }

    static constexpr uint32_t TAG_NUM = 128;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    uint32_t mObjectList[1] = {cDraw::SLOT_DRAW_STATE};
    uint32_t mVs = 0, mPs = 0, mTechnique = 0;
    Texture* mColorTexture = nullptr;
    Texture* mDepthTexture = nullptr;
    DepthStencilState* mWritingDepth = nullptr;
    DepthStencilState* mTestingDepth = nullptr;
    cDraw mDraw;
    Tag mTags[2 * TAG_NUM];
};

TEST_F(cDrawAuxTest, DepthWritingDrawsOfPassTwelveAreCopiedIntoPassThree) {
    const auto log = frame([&] {
        beginDraw(12, 0x01, mWritingDepth);
        const uintptr_t drawState = mDraw.getParam(cDraw::SLOT_DRAW_STATE)->mValue;
        recordRun();
        // The two draws, the clear, and one copy of each draw; the clear is not copied.
        ASSERT_EQ(mDraw.mTagNum, 5u);
        const std::vector<uint32_t> copies = tagsOfPass(3);
        ASSERT_EQ(copies.size(), 2u);
        const std::vector<uint32_t> sources = {0, 2};
        for (uint32_t i = 0; i < 2; ++i) {
            const DrawCommand* source = drawOf(sources[i]);
            const DrawCommand* copy = drawOf(copies[i]);
            ASSERT_TRUE(source && copy) << i;
            EXPECT_EQ(getCommandKind(copy->mHeader), getCommandKind(source->mHeader));
            EXPECT_EQ(std::memcmp(copy->mArg, source->mArg, sizeof(copy->mArg)), 0);
            EXPECT_EQ(copy->mpStream, source->mpStream);
            // Records of its own: the kept depth target, and a shader record of the copy.
            EXPECT_NE(copy->mpShader, source->mpShader);
            EXPECT_NE(copy->mpOutputMerger, source->mpOutputMerger);
            EXPECT_EQ(copy->mpTarget->mpDepth, mDepthTexture->getDepthStencilView());
            EXPECT_EQ(copy->mpTarget->mFlags & 7, 1u);
            EXPECT_EQ(mDraw.mpTag[copies[i]].mKey & 0x7FFFFFF, ((mDraw.mpTag[sources[i]].mKey >> 5) & 0x7FFFFFF));
        }
        EXPECT_EQ(kindOf(1), uint32_t(COMMAND_CLEAR));
        EXPECT_EQ(mDraw.mpTag[1].mKey >> 27, 12u);
        // The copies' draw-state block (float 2 the depth bias) is theirs alone: the run's
        // own binding is back for the draws that follow.
        const auto* block = reinterpret_cast<const float*>(
            reinterpret_cast<uintptr_t>(drawOf(copies[0])->mpShader->mpValue[0]) & ~uintptr_t(15));
        ASSERT_NE(block, nullptr);
        EXPECT_FLOAT_EQ(block[2], 0.00790625f);
        EXPECT_EQ(mDraw.getParam(cDraw::SLOT_DRAW_STATE)->mValue, drawState);

        // A second group in the same state shares the copies' records.
        const ShaderRecord* auxShader = drawOf(copies[0])->mpShader;
        ASSERT_TRUE(mDraw.applyShader());
        ASSERT_NE(mDraw.allocVertex(4, 8), nullptr);
        mDraw.commitState();
        ASSERT_EQ(mDraw.mTagNum, 7u);
        EXPECT_EQ(mDraw.mpTag[6].mKey >> 27, 3u);
        EXPECT_EQ(drawOf(6)->mpShader, auxShader);
        publish();
    });
    EXPECT_EQ(only(log, "draw").size(), 4u) << "two draws and their copies (the clear is a device clear)";
    EXPECT_EQ(only(log, "drawIndexed").size(), 2u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(cDrawAuxTest, NoCopiesWithoutEveryCondition) {
    struct Case {
        const char* name;
        uint32_t pass, passFlags;
        bool writing;
        uint16_t branchKind;
        bool auxAllowed;
    };
    const Case cases[] = {
        {"pass flag bit 0 clear", 12, 0x00, true, 1, true},
        {"depth tested, not written", 12, 0x01, false, 1, true},
        {"a pass without a depth copy", 14, 0x01, true, 1, true},
        {"pass 16 without pass flag bit 1", 16, 0x01, true, 1, true},
        {"branch kind 0x8000", 12, 0x01, true, 0x8000, true},
        {"auxiliary passes switched off", 12, 0x01, true, 1, false},
    };
    for (const Case& c : cases) {
        frame([&] {
            beginDraw(c.pass, c.passFlags, c.writing ? mWritingDepth : mTestingDepth);
            mDraw.mState.mBranchKind = c.branchKind;
            if (!c.auxAllowed) mDraw.mState.mDrawMode &= ~0x100u;
            recordRun();
            EXPECT_EQ(mDraw.mTagNum, 3u) << c.name;
            EXPECT_EQ(mDraw.mAuxCopyNum, 0u) << c.name;
        });
    }
    // Pass 13 with the flag is copied like pass 12; pass 17 with pass flag bit 1 into pass 18.
    frame([&] {
        beginDraw(13, 0x01, mWritingDepth);
        recordRun();
        EXPECT_EQ(tagsOfPass(3).size(), 2u);
        beginDraw(17, 0x03, mWritingDepth);
        recordRun();
        EXPECT_EQ(tagsOfPass(18).size(), 2u);
    });
}

TEST_F(cDrawAuxTest, TheBackFacePassFlagCopiesIntoPassTwoOfTheTargetSet) {
    auto* scene = new Scene(WIDTH, HEIGHT, 0, 0, Scene::FLAG_BACK_FACE_DEPTH, 0.0f, 0xFF404040, 1, 3, 0);
    mResources.push_back(scene);
    ASSERT_NE(scene->mpBackFaceDepthStencil, nullptr);
    const auto log = frame([&] {
        mDraw.begin(mTags, 2 * TAG_NUM);
        mDraw.mState.mTechnique = mShaders->getObjectId(mTechnique);
        mDraw.mState.mShaderFlags |= 4u << 21;
        mDraw.mState.mpTargetSet = scene;
        mDraw.setPass(12, true);
        const int32_t whole[4] = {0, 0, WIDTH, HEIGHT};
        mDraw.setViewport(whole);
        // Pass 12 of a set with back-face depth: pass flags 0x40 and 0x01.
        EXPECT_EQ((mDraw.mState.mTargetFlags >> 4) & 0x41, 0x41u);
        mDraw.mState.mpDepthStencilState = mWritingDepth;
        mDraw.mState.mStencilRef |= 0x1000;
        recordRun();
        const std::vector<uint32_t> back = tagsOfPass(2);
        ASSERT_EQ(back.size(), 2u);
        const DrawCommand* copy = drawOf(back[0]);
        EXPECT_EQ(copy->mpTarget->mpDepth, scene->mpBackFaceDepthStencil->getDepthStencilView());
        EXPECT_EQ(copy->mpOutputMerger->mStencil & 0x100, (mDraw.mState.mStencilRef & 0x100) ^ 0x100)
            << "the mirrored rasterizer variant";
        EXPECT_EQ(mDraw.mpTag[back[0]].mKey & 0x7FFFFFF, mDraw.mpTag[0].mKey & 0x7FFFFFF);
        // The depth copies into pass 3 are written as well, into the set's pass-3 targets.
        const std::vector<uint32_t> depth = tagsOfPass(3);
        ASSERT_EQ(depth.size(), 2u);
        EXPECT_EQ(drawOf(depth[0])->mpTarget->mpDepth, scene->mpRTDepthStencil->getDepthStencilView());
        publish();
    });
    EXPECT_EQ(only(log, "draw").size(), 3u);
    EXPECT_EQ(only(log, "drawIndexed").size(), 3u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

/// A multi-pass object: `mPassNum` passes, each further one drawn in pass 16 + its index;
/// `mRefuse` names an index whose begin-pass answers false.
struct ZrTestMultiPass : cDraw::MultiPass {
    uint32_t mPassNum = 0;
    uint32_t mRefuse = UINT32_MAX;
    uint32_t mLayer = UINT32_MAX;
    std::vector<std::string> mCalls;
    uint32_t getPassNum(cDraw*, uint32_t layer) override {
        mLayer = layer;
        return mPassNum;
    }
    bool beginPass(cDraw* draw, uint32_t index) override {
        mCalls.push_back("begin " + std::to_string(index));
        if (index == mRefuse) return false;
        draw->setPass(16 + index, false);
        return true;
    }
    void endPass(cDraw*, uint32_t index) override { mCalls.push_back("end " + std::to_string(index)); }
};

TEST_F(cDrawAuxTest, AMultiPassRunIsRecordedOncePerPass) {
    struct Case {
        uint32_t passNum, refuse;
        std::vector<uint32_t> passes; ///< the passes of the recordings, in order
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {3, UINT32_MAX, {12, 16, 17}, {"begin 0", "end 0", "begin 1", "end 1"}},
        {3, 0, {12, 17}, {"begin 0", "begin 1", "end 1"}},
        {1, UINT32_MAX, {12}, {}},
        {0, UINT32_MAX, {}, {}},
    };
    for (const Case& c : cases) {
        ZrTestMultiPass object;
        object.mPassNum = c.passNum;
        object.mRefuse = c.refuse;
        const auto log = frame([&] {
            beginDraw(12, 0, mWritingDepth);
            EXPECT_EQ(mDraw.beginMultiPass(&object), c.passNum);
            EXPECT_EQ(object.mLayer, 25u);
            if (c.passNum == 0) {
                // Nothing is drawn: the preparation and the allocators refuse.
                EXPECT_FALSE(mDraw.applyShader());
                EXPECT_EQ(mDraw.allocVertex(3, 8), nullptr);
                mDraw.commitState();
            } else {
                recordRun();
            }
            mDraw.endMultiPass();
            EXPECT_EQ(mDraw.mDrawFlags & 0xE0, 0u);
            EXPECT_EQ(mDraw.mpPassObj, nullptr);
            // The state is the one the last pass began with (its object's to restore).
            EXPECT_EQ(mDraw.getPass(), c.passes.empty() ? 12u : c.passes.back());
            EXPECT_EQ(mDraw.mState.mPass & 0x1F, mDraw.getPass());
            ASSERT_EQ(mDraw.mTagNum, c.passes.size() * 3) << c.passNum;
            for (uint32_t r = 0; r < c.passes.size(); ++r) {
                // Each recording keeps the run's order: draw, clear (or its placeholder), draw.
                for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(mDraw.mpTag[3 * r + k].mKey >> 27, c.passes[r]) << r;
                EXPECT_NE(drawOf(3 * r), nullptr);
                EXPECT_EQ(drawOf(3 * r + 1), nullptr);
                EXPECT_NE(drawOf(3 * r + 2), nullptr);
                if (r > 0) {
                    EXPECT_EQ(kindOf(3 * r + 1), 10u) << "the clear is not drawn again";
                }
            }
            publish();
        });
        EXPECT_EQ(object.mCalls, c.calls) << c.passNum;
        EXPECT_EQ(only(log, "draw").size(), c.passes.size()) << c.passNum;
        EXPECT_EQ(only(log, "drawIndexed").size(), c.passes.size()) << c.passNum;
        EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
    }
}

TEST_F(cDrawAuxTest, TheReplayRewindsTheParameterTableToWhatEachDrawSaw) {
    alignas(16) static float first[8] = {1};
    alignas(16) static float second[8] = {2};
    ZrTestMultiPass object;
    object.mPassNum = 2;
    frame([&] {
        beginDraw(12, 0, mWritingDepth);
        mDraw.beginMultiPass(&object);
        mDraw.setParam(cDraw::SLOT_DRAW_STATE, reinterpret_cast<uintptr_t>(first), cDraw::SLOT_DRAW_STATE);
        ASSERT_TRUE(mDraw.applyShader());
        ASSERT_NE(mDraw.allocVertex(3, 8), nullptr);
        mDraw.commitState();
        mDraw.setParam(cDraw::SLOT_DRAW_STATE, reinterpret_cast<uintptr_t>(second), cDraw::SLOT_DRAW_STATE);
        ASSERT_TRUE(mDraw.applyShader());
        ASSERT_NE(mDraw.allocVertex(3, 8), nullptr);
        mDraw.commitState();
        mDraw.endMultiPass();
        ASSERT_EQ(mDraw.mTagNum, 4u);
        // Each copy reads the block its source draw was recorded with.
        for (uint32_t k = 0; k < 2; ++k) {
            EXPECT_EQ(drawOf(k)->mpShader->mpValue[0], drawOf(2 + k)->mpShader->mpValue[0]) << k;
            EXPECT_EQ(mDraw.mpTag[2 + k].mKey >> 27, 16u);
        }
        EXPECT_EQ(drawOf(0)->mpShader->mpValue[0], first);
        EXPECT_EQ(drawOf(1)->mpShader->mpValue[0], second);
        publish();
    });
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

} // namespace
