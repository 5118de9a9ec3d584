// The draw context's recording of draws: records shared while their group is
// unchanged, vertex streams and their first vertices, indexed draws, refused
// draws after a failed preparation, pending parameters and the draw scale; and
// the recorded frame executed on the recording device.

#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tests/support/ZrTestSupport.h"

#include <cstring>
#include <random>
#include <thread>

namespace {

using namespace nDraw;

class cDrawRecordTest : public ZrRenderFrameTest {
protected:
    /// A database whose object 371 is the draw-state block; a technique whose pass 0 is in
    /// the root package (reading the draw-state block) and whose pass 1 is in none.
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        mVs = mDb.addObject("VSRecord", rShader2::KIND_FUNCTION);
        mPs = mDb.addObject("PSRecord", rShader2::KIND_FUNCTION);
        mTechnique = mDb.addObject("TRecord", rShader2::KIND_TECHNIQUE);
        mBlendObject = mDb.addObject("BSAlphaToCoverage", rShader2::KIND_BLEND);
        mLayoutObject = mDb.addObject("ILInstanced", rShader2::KIND_INPUT_LAYOUT);
        ASSERT_EQ(addDrawStateBlock(mDb, "pRecordFiller"), cDraw::SLOT_DRAW_STATE);
        ZrGpuBlendDesc coverage;
        coverage.mbAlphaToCoverage = true;
        mCoverage = new BlendState(coverage);
        mDb.setState(mBlendObject, mCoverage);
        mInstanced = new InputLayout(16, true);
        mDb.setState(mLayoutObject, mInstanced);

        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(mVs);
        pass.mProgram[1] = mShaders->getObjectId(mPs);
        mDb.getObject(mTechnique)->mPass = {pass, pass};
        mDb.getObject(mTechnique)->mPass[1].mProgram[1] = 0;
        mDb.getObject(mTechnique)->mPass[1].mStateWord = mBlendObject;
        mEntry.mpObjectList = mObjectList;
        mEntry.mObjectNum = 1;
        uint32_t high = 0;
        const uint32_t noLayout[4] = {};
        const uint32_t low = mShaders->calcShaderKey(pass.mProgram, mShaders->getParamDefault(), noLayout, 0, &high);
        ASSERT_TRUE(mPackage.addShader(low, high, mEntry));
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);
    }
    void TearDown() override {
        mRender->purge();
        mShaders.reset();
        mDb.setState(mBlendObject, nullptr);
        mDb.setState(mLayoutObject, nullptr);
        mCoverage->release();
        mInstanced->release();
        ZrRenderFrameTest::TearDown();
    }

    /// Begins the context for this frame on the technique's pass `pass`.
    void beginDraw(uint32_t pass) {
        mDraw.begin(mTags, 2 * TAG_NUM);
        mDraw.mState.mTechnique = mShaders->getObjectId(mTechnique);
        mDraw.mState.mTechniquePass = static_cast<uint8_t>(pass);
        mDraw.mState.mShaderFlags |= 4u << 21; // triangle strips
    }
    /// The command of tag `i` of the context.
    const DrawCommand* commandOf(uint32_t i) {
        void* probe = mRender->allocCommandMemory(16);
        const uint8_t* base = static_cast<uint8_t*>(probe) - mRender->getCommandOffset(probe);
        return reinterpret_cast<const DrawCommand*>(base + mDraw.mpTag[i].mOffset);
    }
    /// Tags the context's list as one branch of the frame, so that the executor walks it.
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
    BlendState* mCoverage = nullptr;
    InputLayout* mInstanced = nullptr;
    uint32_t mObjectList[1] = {cDraw::SLOT_DRAW_STATE};
    uint32_t mVs = 0, mPs = 0, mTechnique = 0, mBlendObject = 0, mLayoutObject = 0;
    cDraw mDraw;
    Tag mTags[2 * TAG_NUM];
};

TEST_F(cDrawRecordTest, DrawsShareTheStreamRecordUntilTheStrideChanges) {
    const uint8_t* first = nullptr;
    const auto log = frame([&] {
        beginDraw(0);
        ASSERT_TRUE(mDraw.applyShader());
        EXPECT_EQ(mDraw.mDrawFlags & 0x18, 0x8u);
        auto* a = static_cast<uint8_t*>(mDraw.allocVertex(3, 8));
        auto* b = static_cast<uint8_t*>(mDraw.allocVertex(4, 8));
        auto* c = static_cast<uint8_t*>(mDraw.allocVertex(2, 12));
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(b, a + 24);
        EXPECT_EQ(c, b + 32);
        first = a;
        ASSERT_EQ(mDraw.mTagNum, 3u);
        const DrawCommand* d[3] = {commandOf(0), commandOf(1), commandOf(2)};
        // One stream record for the two draws of stride 8; the second starts where the first ends.
        EXPECT_EQ(d[0]->mpStream, d[1]->mpStream);
        EXPECT_EQ(d[0]->mArg[0], 3u);
        EXPECT_EQ(d[0]->mArg[1], 0u);
        EXPECT_EQ(d[1]->mArg[1], 3u);
        // A new stride: a new record at the new vertices' offset, first vertex 0.
        EXPECT_NE(d[2]->mpStream, d[1]->mpStream);
        EXPECT_EQ(d[2]->mArg[1], 0u);
        EXPECT_EQ(d[0]->mpStream->mStride[0], 8u);
        EXPECT_EQ(d[2]->mpStream->mStride[0], 12u);
        EXPECT_EQ(d[2]->mpStream->mOffset[0], d[0]->mpStream->mOffset[0] + 56);
        EXPECT_EQ(d[0]->mpStream->mpVertex[0], mRender->getTempVertexBuffer());
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(getCommandKind(d[i]->mHeader), COMMAND_DRAW);
            EXPECT_EQ(d[i]->mpShader, mDraw.mState.mpShaderRec);
            EXPECT_EQ(d[i]->mpTarget, mDraw.mState.mpTargetRec);
            EXPECT_EQ(d[i]->mpOutputMerger, mDraw.mState.mpStateRec);
            // Pass 12 above the sort depth of the pass word and the layer.
            EXPECT_EQ(mDraw.mpTag[i].mKey, 12u << 27) << i;
        }
        EXPECT_EQ(mDraw.commitState() & 0x18, 0u);
        publish();
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(only(log, "draw"), (std::vector<std::string>{"draw 3 0", "draw 4 3", "draw 2 0"}));
    EXPECT_EQ(only(log, "setShader").size(), 1u) << "the vertex shader, bound once (no colour target: no pixel shader)";
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(cDrawRecordTest, IndexedDrawsCountFromThePoolBases) {
    const auto log = frame([&] {
        beginDraw(0);
        ASSERT_TRUE(mDraw.applyShader());
        uint16_t* i0 = nullptr;
        uint16_t* i1 = nullptr;
        ASSERT_NE(mDraw.allocVertex(5, 8), nullptr);
        ASSERT_NE(mDraw.allocVertexIndex(1, 4, 6, 8, &i0), nullptr);
        ASSERT_NE(mDraw.allocVertexIndex(0, 4, 6, 8, &i1), nullptr);
        ASSERT_TRUE(i0 && i1);
        EXPECT_EQ(i1, i0 + 6);
        for (uint16_t k = 0; k < 6; ++k) i0[k] = i1[k] = k % 4;
        const DrawCommand* a = commandOf(1);
        const DrawCommand* b = commandOf(2);
        EXPECT_EQ(getCommandKind(a->mHeader), COMMAND_DRAW_INDEXED);
        EXPECT_EQ(a->mArg[0], 6u);
        EXPECT_EQ(a->mArg[1], static_cast<uint32_t>(i0 - mDraw.mpIndexBase));
        // Base vertex: the given one after the 5 vertices already in the stream.
        EXPECT_EQ(a->mArg[2], 6u);
        EXPECT_EQ(b->mArg[2], 9u);
        EXPECT_EQ(a->mpStream, b->mpStream);
        EXPECT_EQ(a->mpStream->mpIndex, mRender->getTempIndexBuffer());
        EXPECT_EQ((a->mHeader & 0x7FFF) + 1, b->mHeader & 0x7FFF) << "serials count up";
        uint16_t* none = i0;
        EXPECT_EQ(mDraw.allocVertexIndex(0, 4, 6, 0, &none), nullptr);
        EXPECT_EQ(none, nullptr);
        publish();
    });
    EXPECT_EQ(only(log, "drawIndexed").size(), 2u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(cDrawRecordTest, AFailedPreparationRefusesDrawsUntilCommitted) {
    ZrLogCapture log;
    frame([&] {
        // Pass 1 has no shader in any package.
        beginDraw(1);
        EXPECT_FALSE(mDraw.applyShader());
        EXPECT_EQ(mDraw.mDrawFlags & 0x18, 0x10u);
        EXPECT_NE(mDraw.mState.mDrawMode & 0x1000, 0u);
        EXPECT_EQ(mDraw.allocVertex(3, 8), nullptr);
        uint16_t* index = nullptr;
        EXPECT_EQ(mDraw.allocVertexIndex(0, 3, 3, 8, &index), nullptr);
        EXPECT_EQ(mDraw.mTagNum, 0u);
        // Asked again, the selection is tried again and fails again (not a record without shader).
        EXPECT_FALSE(mDraw.applyShader());
        EXPECT_EQ(mDraw.commitState() & 0x10, 0u);

        // Back on pass 0 the same context records.
        mDraw.mState.mTechniquePass = 0;
        mDraw.mState.mShaderFlags |= 3;
        EXPECT_TRUE(mDraw.applyShader());
        EXPECT_NE(mDraw.allocVertex(3, 8), nullptr);
        EXPECT_EQ(mDraw.mTagNum, 1u);
    });
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "[SHADERKEY]"));
}

TEST_F(cDrawRecordTest, RecordsAreWrittenOnlyForChangedGroups) {
    frame([&] {
        beginDraw(0);
        ASSERT_TRUE(mDraw.applyShader());
        const cDraw::State& s = mDraw.mState;
        const auto* target = s.mpTargetRec;
        const auto* om = s.mpStateRec;
        const auto* shader = s.mpShaderRec;
        const auto* input = s.mpInputRec;
        ASSERT_TRUE(target && om && shader && input);
        EXPECT_EQ(shader->mpShader, mDraw.mState.mpShader);
        EXPECT_EQ(shader->mFlags & 1, 0u);
        // Nothing changed: every record stays, and a rebuilt shader record equal to the last is dropped.
        mDraw.mState.mShaderFlags |= 1;
        ASSERT_TRUE(mDraw.applyShader());
        EXPECT_EQ(s.mpTargetRec, target);
        EXPECT_EQ(s.mpStateRec, om);
        EXPECT_EQ(s.mpShaderRec, shader);
        EXPECT_EQ(s.mpInputRec, input);

        // A new draw scale: float 4 of a new draw-state block, which the shader reads, so a new record.
        mDraw.setDrawScale(2.5f);
        ASSERT_TRUE(mDraw.applyShader());
        EXPECT_NE(s.mpShaderRec, shader);
        const auto* block = reinterpret_cast<const float*>(s.mpShaderRec->mpValue[0]);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[4], 2.5f);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) & 15, 0u);
        EXPECT_EQ(s.mpStateRec, om);

        // A target change: only the target record.
        mDraw.mState.mViewport[0] = {0, 0, 32, 16};
        mDraw.mState.mTargetFlags |= 0x8;
        ASSERT_TRUE(mDraw.applyShader());
        EXPECT_NE(s.mpTargetRec, target);
        EXPECT_EQ(s.mpTargetRec->mViewport[0], (sRender::Rect{0, 0, 32, 16}));
        EXPECT_EQ(s.mpStateRec, om);

        // An instanced layout in stream 1: a new input record with its flag byte.
        mDraw.mState.mInputKey[1] = mShaders->getObjectId(mLayoutObject);
        (void)mDraw.prepareShader(mDb.getObject(mTechnique), 0);
        EXPECT_NE(s.mpInputRec, input);
        EXPECT_EQ(s.mpInputRec->mStreamFlags, 0x100u);
    });
}

TEST_F(cDrawRecordTest, APassStateWordBindsItsStatesAndAlphaToCoverageReachesTheShaderFlags) {
    frame([&] {
        beginDraw(0);
        ASSERT_TRUE(mDraw.applyShader());
        const auto* om = mDraw.mState.mpStateRec;
        EXPECT_EQ(mDraw.mState.mShaderFlags & 4, 0u);
        // Pass 1's state word names the coverage blend state; its key is not held, but the
        // state groups are prepared before the selection.
        mDraw.mState.mTechniquePass = 1;
        mDraw.mState.mShaderFlags |= 3;
        EXPECT_FALSE(mDraw.applyShader());
        EXPECT_EQ(mDraw.mState.mpBlendState, mCoverage);
        EXPECT_NE(mDraw.mState.mpStateRec, om);
        EXPECT_EQ(mDraw.mState.mpStateRec->mpBlend, mCoverage);
        EXPECT_EQ(mDraw.mState.mShaderFlags & 4, 4u);
    });
}

TEST_F(cDrawRecordTest, PendingChangesAndTheKeyRange) {
    frame([&] {
        beginDraw(0);
        cDraw::Pending pending;
        pending.mpBlendState = mCoverage;
        pending.mClipEnable = 1;
        pending.mClipMode = 0x21;
        pending.mClipRef = 0x80;
        mDraw.mpPending = &pending;
        mDraw.mState.mLayer = 0x40 | 3;
        EXPECT_FALSE(mDraw.applyPending()) << "no flag set";
        EXPECT_EQ(mDraw.mState.mLayer, 0x40u | 25);
        mDraw.mPendingFlag[cDraw::PENDING_BLEND] = 1;
        mDraw.mPendingFlag[cDraw::PENDING_CLIP] = 1;
        mDraw.mState.mShaderFlags &= ~1u;
        EXPECT_TRUE(mDraw.applyPending());
        EXPECT_EQ(mDraw.mState.mpBlendState, mCoverage);
        EXPECT_NE(mDraw.mState.mStencilRef & 0x1000, 0u);
        EXPECT_EQ(mDraw.mState.mShaderFlags & 0x1FFFF9, 0x21u << 3 | 0x80u << 11 | 1u << 20 | 1u);
        EXPECT_EQ(mDraw.mPendingFlag[cDraw::PENDING_BLEND], 0u);
        EXPECT_FALSE(mDraw.applyPending()) << "flags are cleared after use";

        // With the clip enable and alpha to coverage the draw-state block takes the clip
        // reference and its scale.
        ASSERT_TRUE(mDraw.applyShader());
        const float* block = reinterpret_cast<const float*>(mDraw.getParam(cDraw::SLOT_DRAW_STATE)->mValue);
        EXPECT_FLOAT_EQ(block[0], 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(block[3], 1.0f / (1.001f - 128.0f / 255.0f));
        EXPECT_EQ(block[4], 1.0f);

        // Outside the key range nothing is prepared.
        mDraw.mState.mKeyRangeOn = 1;
        mDraw.mState.mKeyRangeMin = 13u << 27;
        mDraw.mState.mKeyRangeMax = 14u << 27;
        EXPECT_FALSE(mDraw.prepareShader(mDb.getObject(mTechnique), 0));
        EXPECT_NE(mDraw.mState.mDrawMode & 0x800, 0u);
    });
}

TEST_F(cDrawRecordTest, ContextsRecordOnFourThreadsIntoOneFrame) {
    // Each thread draws 200 times on its own context; every fourth preparation asks for the
    // missing pass, so the shader list is written from all threads at once.
    constexpr uint32_t kThreads = 4, kDraws = 200;
    std::vector<std::unique_ptr<cDraw>> draws;
    std::vector<std::vector<Tag>> tags(kThreads, std::vector<Tag>(2 * kDraws));
    for (uint32_t t = 0; t < kThreads; ++t) draws.push_back(std::make_unique<cDraw>());
    ZrLogCapture log;
    std::vector<uint32_t> recorded(kThreads, 0);
    const auto calls = frame([&] {
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                cDraw& d = *draws[t];
                d.begin(tags[t].data(), 2 * kDraws);
                d.mState.mTechnique = mShaders->getObjectId(mTechnique);
                d.mState.mShaderFlags |= 3u << 21;
                for (uint32_t i = 0; i < kDraws; ++i) {
                    d.mState.mTechniquePass = static_cast<uint8_t>(i % 4 == 3);
                    d.mState.mShaderFlags |= 3;
                    if (i % 8 == 0) d.setDrawScale(float(i));
                    if (d.applyShader() && d.allocVertex(3, 8)) ++recorded[t];
                    d.commitState();
                }
            });
        }
        for (std::thread& t : threads) t.join();
        for (uint32_t t = 0; t < kThreads; ++t) {
            BranchCommand b;
            b.mpTags = draws[t]->mpTag;
            b.mTagNum = draws[t]->mTagNum;
            record(b);
        }
    });
    uint32_t total = 0;
    for (uint32_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(recorded[t], kDraws * 3 / 4) << t;
        EXPECT_EQ(draws[t]->mTagNum, recorded[t]) << t;
        total += recorded[t];
    }
    EXPECT_EQ(only(calls, "draw").size(), total);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
    EXPECT_EQ(mShaders->getShaderListNum(), 1u) << "one missing key, one record";
    size_t reported = 0;
    for (const std::string& l : log.lines(ZrLog::CHANNEL_ERROR)) reported += l.rfind("[SHADERKEY]", 0) == 0;
    EXPECT_EQ(reported, 1u);
}

TEST_F(cDrawRecordTest, SeededMixedRecordingOnSeveralContextsPassesTheDeviceChecks) {
    // Three contexts, 400 random steps each: state changes, pending records, draw scales,
    // technique passes that fail, plain and indexed draws of changing strides, commits.
    constexpr uint32_t kContexts = 3, kSteps = 400;
    std::mt19937 random(18);
    std::vector<std::unique_ptr<cDraw>> draws;
    std::vector<std::vector<Tag>> tags(kContexts, std::vector<Tag>(2 * kSteps));
    for (uint32_t c = 0; c < kContexts; ++c) draws.push_back(std::make_unique<cDraw>());
    cDraw::Pending pending;
    pending.mpBlendState = mCoverage;
    pending.mClipEnable = 1;
    pending.mClipRef = 40;
    uint32_t recorded = 0;
    ZrLogCapture log;
    const auto calls = frame([&] {
        for (uint32_t c = 0; c < kContexts; ++c) {
            draws[c]->begin(tags[c].data(), 2 * kSteps);
            draws[c]->mState.mTechnique = mShaders->getObjectId(mTechnique);
            draws[c]->mState.mShaderFlags |= 4u << 21;
        }
        for (uint32_t step = 0; step < kContexts * kSteps; ++step) {
            cDraw& d = *draws[random() % kContexts];
            switch (random() % 8) {
            case 0: d.setDrawScale(float(random() % 4)); break;
            case 1:
                d.mState.mViewport[0] = {0, 0, int32_t(random() % WIDTH) + 1, int32_t(random() % HEIGHT) + 1};
                d.mState.mTargetFlags |= 0x8;
                break;
            case 2:
                d.mState.mTechniquePass = static_cast<uint8_t>(random() % 5 == 0);
                d.mState.mShaderFlags |= 3;
                break;
            case 3:
                d.mpPending = &pending;
                d.mPendingFlag[random() % cDraw::PENDING_FLAG_NUM] = 1;
                d.applyPending();
                break;
            default: {
                if (!d.applyShader()) {
                    d.commitState();
                    break;
                }
                const uint32_t stride = 4 * (1 + random() % 4), count = 3 + random() % 30;
                if (random() % 2) {
                    if (d.allocVertex(count, stride)) ++recorded;
                } else {
                    uint16_t* index = nullptr;
                    const uint32_t indices = 3 + random() % 60;
                    if (d.allocVertexIndex(random() % 3, count, indices, stride, &index)) {
                        for (uint32_t i = 0; i < indices; ++i) index[i] = static_cast<uint16_t>(random() % count);
                        ++recorded;
                    }
                }
                d.commitState();
            }
            }
        }
        for (uint32_t c = 0; c < kContexts; ++c) {
            BranchCommand b;
            b.mpTags = draws[c]->mpTag;
            b.mTagNum = draws[c]->mTagNum;
            record(b);
        }
    });
    EXPECT_GT(recorded, kContexts * kSteps / 4);
    // Indexed draws of one context follow one another without a gap, so none is merged:
    // every recorded draw reaches the device.
    EXPECT_EQ(only(calls, "draw").size() + only(calls, "drawIndexed").size(), recorded);
    EXPECT_GT(only(calls, "drawIndexed").size(), 0u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(cDrawRecordTest, CommandPagesComeFromEachFrameOnSixteenByteBoundaries) {
    // The frame's command memory is the limit and starts again every frame: a context that
    // records more over many frames than any budget of its own still records.
    mDraw.mCommandMemoryLeft = 2 * cDraw::COMMAND_PAGE_SIZE;
    for (int f = 0; f < 4; ++f) {
        frame([&] {
            // Something before the context took an odd number of bytes.
            ASSERT_NE(mRender->allocCommandMemory(20), nullptr);
            beginDraw(0);
            for (int i = 0; i < 3; ++i) {
                ASSERT_NE(mDraw.allocCommandPage(cDraw::COMMAND_PAGE_SIZE), nullptr) << f;
                EXPECT_EQ(reinterpret_cast<uintptr_t>(mDraw.mpCmd) & 15, 0u);
                EXPECT_EQ(mDraw.mpCmdEnd - mDraw.mpCmd, cDraw::COMMAND_PAGE_SIZE);
                EXPECT_TRUE(mRender->isCommandMemory(mDraw.mpCmd));
            }
            ASSERT_TRUE(mDraw.applyShader());
            EXPECT_NE(mDraw.allocVertex(3, 8), nullptr);
        });
    }
}

} // namespace

TEST_F(cDrawRecordTest, DrawTextureRecordsOneCopyQuad) {
    mRender->mCopyTechnique = mShaders->getObjectId(mTechnique);
    mRender->mBackBufferSize = {200, 100};
    mRender->mPresentRect = {20, 10, 180, 90};
    const sRender::Rect source{0, 0, 64, 16};
    const sRender::Size size{128, 32};
    const auto log = frame([&] {
        beginDraw(0);
        mDraw.mState.mTechnique = 0;
        // The back buffer is bound, so the clear covers the whole target and the device
        // clears it (a clear of part of a target would draw its own quad).
        mColor->mSizeWord = 200 | 100 << 16;
        mDraw.setRenderTarget(mColor, nullptr, 0);
        // Presenting: the whole back buffer cleared to opaque black, the quad on the present
        // rectangle, texture coordinates over the source rectangle.
        mRender->drawTexture(&mDraw, sRender::Rect{}, source, size, 0, true);
        EXPECT_EQ(mDraw.mState.mTechnique, mRender->mCopyTechnique);
        EXPECT_EQ((mDraw.mState.mShaderFlags >> 21) & 0xFF, 4u) << "triangle strips";
        ASSERT_EQ(mDraw.mCalls.size(), 2u);
        EXPECT_EQ(mDraw.mCalls[0].mKind, cDraw::Call::SET_VIEWPORT);
        EXPECT_EQ(mDraw.mCalls[0].mRect[2], 200);
        EXPECT_EQ(mDraw.mCalls[0].mRect[3], 100);
        EXPECT_EQ(mDraw.mCalls[1].mKind, cDraw::Call::CLEAR);
        EXPECT_EQ(mDraw.mCalls[1].mValue, 0xFu);
        EXPECT_EQ(mDraw.mCalls[1].mColor[3], 1.0f);
        EXPECT_EQ(mDraw.mCalls[1].mColor[0], 0.0f);
        EXPECT_EQ(mDraw.mCalls[1].mDepth, 1.0f);
        // The clear takes the first tag (its quad goes untagged, drawn only for a partial
        // viewport), the copy quad the second.
        ASSERT_EQ(mDraw.mTagNum, 2u);
        const DrawCommand* d = commandOf(1);
        EXPECT_EQ(d->mArg[0], 4u);
        EXPECT_EQ(d->mpStream->mStride[0], 16u);
        float quad[16];
        std::memcpy(quad, mRender->getTempVertexBase() + d->mpStream->mOffset[0], sizeof(quad));
        // x from -1 + 2 x 20 / 200 = -0.8 to 0.8, y from 1 - 2 x 10 / 100 = 0.8 to -0.8.
        const float expect[16] = {-0.8f, 0.8f,  0.0f, 0.0f, -0.8f, -0.8f, 0.0f, 0.5f,
                                  0.8f,  0.8f,  0.5f, 0.0f, 0.8f,  -0.8f, 0.5f, 0.5f};
        for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(quad[i], expect[i], 1e-6f) << i;

        // Not presenting: the viewport is the target and the quad fills it.
        mRender->drawTexture(&mDraw, sRender::Rect{8, 4, 40, 20}, source, size, 0, false);
        ASSERT_EQ(mDraw.mCalls.size(), 3u);
        EXPECT_EQ(mDraw.mCalls[2].mKind, cDraw::Call::SET_VIEWPORT);
        EXPECT_EQ(mDraw.mCalls[2].mRect[0], 8);
        EXPECT_EQ(mDraw.mCalls[2].mRect[3], 20);
        ASSERT_EQ(mDraw.mTagNum, 3u);
        float full[16];
        mRender->calcTextureQuad(source, size, false, full);
        EXPECT_EQ(full[0], -1.0f);
        EXPECT_EQ(full[1], 1.0f);
        EXPECT_EQ(full[13], -1.0f);
        publish();
    });
    EXPECT_EQ(only(log, "draw"), (std::vector<std::string>{"draw 4 0", "draw 4 4"}));
    EXPECT_EQ(only(log, "clearRenderTargetView").size(), 1u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}
