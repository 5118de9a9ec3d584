// The primitive batch renderer: packets recorded in tags come out of the
// tag's close as indexed strip draws of the draw context, sorted by key and
// batched by header, features, parameter set, pass and coarse layer, with
// the blend table's states, the draw key of their pass, parameter blocks and
// the clip state; and the parallel close across sub-contexts. The frames run
// on the recording device.

#include "engine/app/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/cPrimTagList.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/shader/rShaderPackage.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tests/support/ZrTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nDraw;
using namespace nPrim;

/// One indexed draw read back from the context: its key, indices and vertex markers (x).
struct PrimDraw {
    uint32_t mKey = 0;
    std::vector<uint16_t> mIndex;
    std::vector<float> mMarker;
    const OutputMergerRecord* mpState = nullptr;
};

class sPrimitiveDrawTest : public ZrRenderFrameTest {
protected:
    /// A shader database whose objects 2941 and 2942 are the primitive techniques (their
    /// passes in the root package for every input layout a primitive type sets), the other
    /// slots plain parameters; and the primitive system.
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        const uint32_t vs = mDb.addObject("VSPrim", rShader2::KIND_FUNCTION);
        const uint32_t ps = mDb.addObject("PSPrim", rShader2::KIND_FUNCTION);
        auto fillTo = [&](uint32_t n) {
            while (mDb.getObjectNum() < n)
                mDb.addObject(("pPrimFiller" + std::to_string(mDb.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
        };
        fillTo(cDraw::SLOT_DRAW_STATE);
        ASSERT_EQ(mDb.addObject("CBDrawState", rShader2::KIND_CONSTANT_BUFFER), cDraw::SLOT_DRAW_STATE);
        mDb.getObject(cDraw::SLOT_DRAW_STATE)->mContents.assign(8, 0);
        fillTo(2941);
        ASSERT_EQ(mDb.addObject("TPrimitive", rShader2::KIND_TECHNIQUE), 2941u);
        ASSERT_EQ(mDb.addObject("TPrimitiveScreen", rShader2::KIND_TECHNIQUE), 2942u);
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(vs);
        pass.mProgram[1] = mShaders->getObjectId(ps);
        mDb.getObject(2941)->mPass = {pass, pass};
        mDb.getObject(2942)->mPass = {pass};
        mEntry.mpObjectList = mObjectList;
        mEntry.mObjectNum = 1;
        for (uint32_t layout : {0u, 67u, 68u, 69u, 70u, 71u, 72u}) {
            // The handle of the layout slot (its index where the slot has no key of its own).
            const uint32_t handle = mShaders->getParamDefault()[layout].mKey;
            const uint32_t keys[4] = {layout ? (handle ? handle : layout) : 0u, 0, 0, 0};
            uint32_t high = 0;
            const uint32_t low = mShaders->calcShaderKey(pass.mProgram, mShaders->getParamDefault(), keys, 0, &high);
            // Layouts that are not input-layout objects here may give one key: added once.
            (void)mPackage.addShader(low, high, mEntry);
        }
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);
        mPrim = std::make_unique<sPrimitive>(4u << 20, 4096 * cPrimTagManager::BYTES_PER_PACKET);
    }
    void TearDown() override {
        mPrim.reset();
        mRender->purge();
        mShaders.reset();
        ZrRenderFrameTest::TearDown();
    }

    /// Starts the frame's recording: the context and the primitive system's frame.
    void begin() {
        mDraw.begin(mTags, 2 * TAG_NUM);
        mPrim->beginFrame();
    }

    /// Records a primitive of `n` vertices whose x is `marker` into the recorder of `context`.
    uint32_t add(cDraw* context, uint32_t layer, float marker, uint32_t header = makeHeader(11, 1, 0),
                 uint32_t feature = 0, uint32_t n = 4, uint32_t pass = 17) {
        cPrim* rec = mPrim->getCPrim(context, pass, 0x100);
        if (!rec) return 99;
        auto* v = static_cast<Vertex*>(rec->mpBuffer->lock(n * VERTEX_SIZE));
        if (!v) return 98;
        for (uint32_t i = 0; i < n; ++i) {
            v[i] = Vertex();
            v[i].x = marker;
            v[i].y = float(i);
        }
        rec->mpBuffer->commit();
        return rec->addPrim(header, feature, layer, v, n, n);
    }

    /// The indexed draws of `context`, in recording order.
    std::vector<PrimDraw> drawsOf(const cDraw& context) {
        void* probe = mRender->allocCommandMemory(16);
        const uint8_t* base = static_cast<uint8_t*>(probe) - mRender->getCommandOffset(probe);
        std::vector<PrimDraw> out;
        for (uint32_t t = 0; t < context.mTagNum; ++t) {
            const auto* d = reinterpret_cast<const DrawCommand*>(base + context.mpTag[t].mOffset);
            if (getCommandKind(d->mHeader) != COMMAND_DRAW_INDEXED) continue;
            PrimDraw p;
            p.mKey = context.mpTag[t].mKey;
            p.mIndex.assign(context.mpIndexBase + d->mArg[1], context.mpIndexBase + d->mArg[1] + d->mArg[0]);
            const uint8_t* v = context.mpVertexBase + d->mpStream->mOffset[0] + size_t(d->mArg[2]) * VERTEX_SIZE;
            for (uint16_t i : p.mIndex) {
                if (i == 0xFFFF) continue;
                float x;
                std::memcpy(&x, v + size_t(i) * VERTEX_SIZE, 4);
                p.mMarker.push_back(x);
            }
            p.mpState = d->mpOutputMerger;
            out.push_back(p);
        }
        return out;
    }

    void publish() {
        BranchCommand b;
        b.mpTags = mDraw.mpTag;
        b.mTagNum = mDraw.mTagNum;
        record(b);
    }

    static constexpr uint32_t TAG_NUM = 4096;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    uint32_t mObjectList[1] = {cDraw::SLOT_DRAW_STATE};
    std::unique_ptr<sPrimitive> mPrim;
    cDraw mDraw;
    Tag mTags[2 * TAG_NUM];
};

TEST_F(sPrimitiveDrawTest, ATagDrawsItsPacketsSortedAndBatchedAsCutStrips) {
    std::vector<PrimDraw> draws;
    const auto log = frame([&] {
        begin();
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        // Recorded out of order; layers 100 and 101 share a coarse layer (>> 4), 200 does not.
        ASSERT_EQ(add(&mDraw, 100, 100.0f), 0u);
        ASSERT_EQ(add(&mDraw, 200, 200.0f, makeHeader(11, 1, 0), 0, 3), 0u);
        ASSERT_EQ(add(&mDraw, 101, 101.0f), 0u);
        EXPECT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        draws = drawsOf(mDraw);
        publish();
    });
    ASSERT_EQ(draws.size(), 2u);
    // Descending keys: the higher layer first, alone; then 101 and 100 in one strip draw.
    EXPECT_EQ(draws[0].mIndex, (std::vector<uint16_t>{0, 1, 2, 0xFFFF}));
    EXPECT_EQ(draws[0].mMarker, (std::vector<float>(3, 200.0f)));
    EXPECT_EQ(draws[1].mIndex, (std::vector<uint16_t>{0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7, 0xFFFF}));
    EXPECT_EQ(draws[1].mMarker, (std::vector<float>{101, 101, 101, 101, 100, 100, 100, 100}));
    // Pass 17; the draw key holds the inverted layer, so the frame sort keeps this order.
    for (const PrimDraw& d : draws) EXPECT_EQ(d.mKey >> 27, 17u);
    EXPECT_EQ(draws[0].mKey & 0x7FFFFFF, (32766u - 200) << 12);
    EXPECT_EQ(draws[1].mKey & 0x7FFFFFF, (32766u - 101) << 12);
    EXPECT_LT(draws[0].mKey, draws[1].mKey);
    EXPECT_EQ(mDraw.mState.mTechnique & 0xFFF, 2942u) << "type 11 has bit 3: the second technique";
    EXPECT_FALSE(only(log, "drawIndexed").empty());
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
    // The tag's packet memory was given back.
    EXPECT_EQ(mPrim->getRecorder(0)->mpTagList->mTotal, 0u);
}

TEST_F(sPrimitiveDrawTest, BatchesBreakOnEveryStateThatDiffers) {
    struct Case {
        const char* name;
        uint32_t header, feature, pass;
    };
    const Case cases[] = {
        {"another texture set", makeHeader(11, 1, 3), 0, 17},
        {"another blend mode", makeHeader(11, 2, 0), 0, 17},
        {"another type", makeHeader(9, 1, 0), 0, 17},
        {"another feature word", makeHeader(11, 1, 0), 0x4, 17},
        {"another pass", makeHeader(11, 1, 0), 0, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t batches = 0;
        frame([&] {
            begin();
            const uint32_t before = mPrim->getBatchNum();
            ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
            ASSERT_EQ(add(&mDraw, 50, 1.0f), 0u);
            ASSERT_EQ(add(&mDraw, 50, 2.0f, c.header, c.feature, 4, c.pass), 0u);
            ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
            batches = mPrim->getBatchNum() - before;
        });
        EXPECT_EQ(batches, 2u);
    }
    // Header bits 26-29 are not compared.
    frame([&] {
        begin();
        const uint32_t before = mPrim->getBatchNum();
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        ASSERT_EQ(add(&mDraw, 50, 1.0f), 0u);
        ASSERT_EQ(add(&mDraw, 50, 2.0f, makeHeader(11, 1, 0) | 0x3C000000u), 0u);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        EXPECT_EQ(mPrim->getBatchNum() - before, 1u);
    });
}

TEST_F(sPrimitiveDrawTest, ABatchStaysWithinSixteenBitIndices) {
    frame([&] {
        begin();
        const uint32_t before = mPrim->getBatchNum();
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        cPrim* rec = mPrim->getCPrim(&mDraw, 17, 0x100);
        // Large primitives take a block of their own from the pool.
        uint8_t* block = rec->mpBuffer->alloc(70000 * VERTEX_SIZE);
        ASSERT_NE(block, nullptr);
        Packet p[2];
        p[0].mHeader = p[1].mHeader = makeHeader(11, 1, 0);
        p[0].mKey = p[1].mKey = rec->makeKey(10);
        p[0].mVertexNum = 30000;
        p[1].mVertexNum = 40000;
        p[0].mVertex = mPrim->getVertexOffset(block);
        p[1].mVertex = mPrim->getVertexOffset(block + 30000 * VERTEX_SIZE);
        ASSERT_EQ(rec->addPackets(p, 2), 0u);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        EXPECT_EQ(mPrim->getBatchNum() - before, 2u);
    });
}

TEST_F(sPrimitiveDrawTest, BlendModesTakeTheirStateFromTheBlendTable) {
    auto* normal = new BlendState(ZrGpuBlendDesc());
    ZrGpuBlendDesc d;
    d.mbAlphaToCoverage = true;
    auto* second = new BlendState(d);
    mResources.push_back(normal);
    mResources.push_back(second);
    std::vector<PrimDraw> draws;
    frame([&] {
        begin();
        // Mode 1 is parameter 489; mode 1 of the second bank (18) is 502.
        mDraw.setParam(489, reinterpret_cast<uintptr_t>(normal), 489);
        mDraw.setParam(502, reinterpret_cast<uintptr_t>(second), 502);
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        ASSERT_EQ(add(&mDraw, 300, 1.0f), 0u);
        ASSERT_EQ(add(&mDraw, 200, 2.0f, makeHeader(11, 1, 0), 1u << 6), 0u);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        draws = drawsOf(mDraw);
        publish();
    });
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_TRUE(draws[0].mpState && draws[1].mpState);
    EXPECT_EQ(draws[0].mpState->mpBlend, normal);
    EXPECT_EQ(draws[1].mpState->mpBlend, second) << "feature bit 6: the second bank";
    EXPECT_EQ(mDraw.mState.mBlendFactor, cDraw::WHITE);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(sPrimitiveDrawTest, DrawKeysFollowTheBatchsPass) {
    sPrimitive& p = *mPrim;
    uint32_t pass = 0;
    const uint32_t threshold = (32767 - 100) << 12; // mReductionDist 100
    // Feature bit 21 (or 0): pass 21 and the inverted layer shifted down by 4.
    EXPECT_EQ(p.makeDrawKey(makeKey(17, 100, 5), 1u << 21, makeHeader(11, 1, 0), 0, false, threshold, &pass),
              17u << 27 | ((32766u - 100) >> 4) << 12);
    EXPECT_EQ(pass, 21u);
    // Pass 23: the screen pass layer in bits 20 and up, the inverted layer in 5-19, the chunk.
    p.mScreenPassLayer = 3;
    EXPECT_EQ(p.makeDrawKey(makeKey(23, 100, 5), 0, makeHeader(11, 1, 0), 2, false, threshold, &pass),
              (3u << 20) + ((32766u - 100) << 5) + 2);
    EXPECT_EQ(pass, 23u);
    // Layers clamp to 32766; the chunk number goes into the low 12 bits.
    EXPECT_EQ(p.makeDrawKey(makeKey(17, 0x7FFF, 0), 0, 0, 0x1234, false, threshold, &pass), 17u << 27 | 0x234u);

    // The reduced-resolution pass takes near batches with the scene's flag and the setting.
    p.mAutoReduction = true;
    struct Case {
        uint32_t layer, feature, blend;
        bool scene;
        uint32_t pass;
    };
    const Case cases[] = {
        {98, 0, 1, true, 19},   // below mReductionDist - 1
        {99, 0, 1, true, 17},
        {98, 0, 1, false, 17},  // no scene flag
        {98, 2, 1, true, 17},   // feature bit 1 exempts
        {98, 0, 2, true, 17},   // so does a blend mode other than 0 and 1
        {98, 0, 0, true, 19},
    };
    for (const Case& c : cases) {
        (void)p.makeDrawKey(makeKey(17, c.layer, 0), c.feature, makeHeader(11, c.blend, 0), 0, c.scene, threshold,
                            &pass);
        EXPECT_EQ(pass, c.pass) << c.layer << " " << c.feature << " " << c.blend << " " << c.scene;
    }
}

TEST_F(sPrimitiveDrawTest, SettingsReachTheClipStateAndDrawingCanBeSwitchedOff) {
    auto* normal = new BlendState(ZrGpuBlendDesc());
    mResources.push_back(normal);
    for (const float clip : {0.5f, 0.0f}) {
        SCOPED_TRACE(clip);
        mPrim->mPrimAlphaClip = clip;
        frame([&] {
            begin();
            ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
            ASSERT_EQ(add(&mDraw, 30, 1.0f), 0u);
            ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
            const uint32_t f = mDraw.mState.mShaderFlags;
            if (clip > 0) {
                EXPECT_EQ((f >> 3) & 0xFF, 4u);
                EXPECT_EQ((f >> 11) & 0xFF, 127u);
                EXPECT_EQ((f >> 19) & 3, 3u);
            } else {
                EXPECT_EQ((f >> 3) & 0xFF, 7u);
                EXPECT_EQ((f >> 11) & 0xFF, 0u);
                EXPECT_EQ((f >> 19) & 3, 1u);
            }
            EXPECT_EQ((f >> 21) & 0xFF, 4u) << "triangle strips";
        });
    }

    // Drawing off: no draw is written, the states are still applied.
    mPrim->mDrawPrimitive = false;
    frame([&] {
        begin();
        mDraw.setParam(489, reinterpret_cast<uintptr_t>(normal), 489);
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        ASSERT_EQ(add(&mDraw, 30, 1.0f), 0u);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        EXPECT_EQ(mDraw.mTagNum, 0u);
        EXPECT_EQ(mDraw.mState.mpBlendState, normal);
    });
}

TEST_F(sPrimitiveDrawTest, ParameterBlocksAreCopiedOncePerChangeAndUploaded) {
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const float other[3] = {4.0f, 5.0f, 6.0f};
    std::vector<PrimDraw> draws;
    const float* uploaded = nullptr;
    frame([&] {
        begin();
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        cPrim* rec = mPrim->getCPrim(&mDraw, 17, 0x100);
        rec->mParamSet.mpBlock[2] = origin;
        rec->mbParamSetChanged = 1;
        // Two packets asking for block 2 share one copy of the set, and one batch.
        ASSERT_EQ(add(&mDraw, 40, 1.0f, makeHeader(11, 1, 0), 1u << 16), 0u);
        ASSERT_EQ(add(&mDraw, 40, 2.0f, makeHeader(11, 1, 0), 1u << 16), 0u);
        const Packet* packets = rec->mpTagList->mpPacketBase;
        EXPECT_NE(packets[0].mParamSet, PARAM_SET_NONE);
        EXPECT_EQ(packets[1].mParamSet, packets[0].mParamSet);
        EXPECT_EQ(rec->mbParamSetChanged, 0);
        // A changed set: a new copy, so a new batch.
        rec->mParamSet.mpBlock[2] = other;
        rec->mbParamSetChanged = 1;
        ASSERT_EQ(add(&mDraw, 40, 3.0f, makeHeader(11, 1, 0), 1u << 16), 0u);
        EXPECT_NE(packets[2].mParamSet, packets[0].mParamSet);
        // Feature word 0 takes no copy.
        ASSERT_EQ(add(&mDraw, 20, 4.0f), 0u);
        EXPECT_EQ(packets[3].mParamSet, PARAM_SET_NONE);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        draws = drawsOf(mDraw);
        uploaded = reinterpret_cast<const float*>(mDraw.getParam(658)->mValue);
    });
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].mMarker.size() + draws[1].mMarker.size(), 12u);
    // The last block 2 uploaded: x, y, z and 16.
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded[0], 4.0f);
    EXPECT_EQ(uploaded[2], 6.0f);
    EXPECT_EQ(uploaded[3], 16.0f);
}

TEST_F(sPrimitiveDrawTest, ARefusedPrimitiveLeavesTheTagDrawable) {
    ZrLogCapture log;
    std::vector<PrimDraw> draws;
    frame([&] {
        begin();
        // Outside every tag: refused with 10, nothing stored.
        EXPECT_EQ(add(&mDraw, 30, 1.0f), uint32_t(cPrim::RESULT_NO_TAG));
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        ASSERT_EQ(add(&mDraw, 30, 2.0f), 0u);
        // A closed tag with no packets draws nothing and still closes.
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 2), 0u);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        EXPECT_EQ(mDraw.mTagNum, 0u);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
        draws = drawsOf(mDraw);
        EXPECT_EQ(primPopTag(&mDraw, nullptr, 0), uint32_t(cPrim::RESULT_NO_TAG));
    });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mMarker, (std::vector<float>(4, 2.0f)));
}

TEST_F(sPrimitiveDrawTest, TheParallelCloseMergesAllRecordersAndCutsChunks) {
    sMain::setLogicalProcessorOverride(4); // three job threads
    auto main = std::make_unique<sMain>();
    sMain::setLogicalProcessorOverride(0);
    ASSERT_EQ(main->getJobThreadNum(), 3u);
    cDraw subs[3];
    std::vector<PrimDraw> chunkDraws[3];
    frame([&] {
        begin();
        mDraw.bindFrameSplit(subs, 3);
        mDraw.beginParallel(subs, 3);
        ASSERT_EQ(primPushTag(&mDraw, subs, 3, 1), 0u);
        // Ten packets over three recorders, each its own batch (a texture set of its own).
        // Keys descend with the layer; layer 500 is in recorders 0 and 2.
        const uint32_t layers[3][4] = {{900, 500, 100, 0}, {800, 400, 0, 0}, {700, 500, 300, 200}};
        const uint32_t num[3] = {3, 2, 4};
        uint32_t texSet = 1;
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t i = 0; i < num[r]; ++i) {
                ASSERT_EQ(add(&subs[r], layers[r][i], float(layers[r][i] + r), makeHeader(11, 1, texSet++)), 0u);
            }
        }
        // A tenth: layer 50 in recorder 1.
        ASSERT_EQ(add(&subs[1], 50, 51.0f, makeHeader(11, 1, texSet++)), 0u);
        EXPECT_EQ(primPopTag(&mDraw, subs, 3), 0u);
        for (uint32_t j = 0; j < 3; ++j) chunkDraws[j] = drawsOf(subs[j]);
        EXPECT_FALSE(mPrim->isDrawing(&subs[1]));
        mDraw.endParallel(subs, 3);
    });
    // Chunks of 3, 3 and 4 draws; the chunk number in the low bits of each draw key.
    const std::vector<std::vector<float>> expect = {{900, 801, 702}, {502, 500, 401}, {302, 202, 100, 51}};
    for (uint32_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(chunkDraws[j].size(), expect[j].size());
        for (size_t i = 0; i < expect[j].size(); ++i) {
            EXPECT_EQ(chunkDraws[j][i].mMarker.front(), expect[j][i]) << i;
            EXPECT_EQ(chunkDraws[j][i].mKey & 0xFFF, j);
        }
    }
}

/// A job that records primitives into the draw context of the thread that runs it.
struct PrimJobRecorder {
    sPrimitive* mpPrim = nullptr;
    std::atomic<uint32_t> mNext{0};
    std::atomic<uint32_t> mFailed{0};
    static constexpr uint32_t PER_JOB = 8;
    rTexture mTextures[4]; ///< no device textures: the sets bind nothing
    void record(sMain::Word context) {
        auto* c = reinterpret_cast<cDraw*>(context);
        for (uint32_t k = 0; k < PER_JOB; ++k) {
            const uint32_t id = mNext.fetch_add(1);
            cPrim* rec = mpPrim->getCPrim(c, 17, (id % 7) << 8);
            if (!rec) {
                mFailed.fetch_add(1);
                continue;
            }
            // Texture sets and vertices come from the shared tables.
            const uint32_t set = rec->setTextures(&mTextures[id % 4], nullptr, nullptr, nullptr);
            auto* v = static_cast<Vertex*>(rec->mpBuffer->lock(4 * VERTEX_SIZE));
            if (!v) {
                mFailed.fetch_add(1);
                continue;
            }
            for (uint32_t i = 0; i < 4; ++i) {
                v[i] = Vertex();
                v[i].x = float(id);
            }
            rec->mpBuffer->commit();
            if (rec->addPrim(makeHeader(11, 1, set), 0, id % 50, v, 4, 6) != 0) mFailed.fetch_add(1);
        }
    }
};

TEST_F(sPrimitiveDrawTest, JobThreadsRecordIntoTheirOwnRecordersAndTheCloseGathersThemAll) {
    sMain::setLogicalProcessorOverride(5); // four job threads
    auto main = std::make_unique<sMain>();
    sMain::setLogicalProcessorOverride(0);
    ASSERT_EQ(main->getJobThreadNum(), 4u);
    constexpr uint32_t kJobs = 64;
    cDraw subs[4];
    PrimJobRecorder recorder;
    recorder.mpPrim = mPrim.get();
    std::vector<float> markers;
    frame([&] {
        begin();
        mDraw.bindFrameSplit(subs, 4);
        mDraw.beginParallel(subs, 4);
        ASSERT_EQ(primPushTag(&mDraw, subs, 4, 1), 0u);
        for (uint32_t t = 0; t < 4; ++t) main->setJobContext(t, reinterpret_cast<sMain::Word>(&subs[t]));
        for (uint32_t j = 0; j < kJobs; ++j)
            ASSERT_GE(main->addJob(&recorder, sMain::method<&PrimJobRecorder::record>()), 0);
        main->executeJob(sMain::JOB_CALL_CONTEXT);
        for (uint32_t t = 0; t < 4; ++t) main->setJobContext(t, 0);
        EXPECT_EQ(primPopTag(&mDraw, subs, 4), 0u);
        for (const cDraw& sub : subs) {
            for (const PrimDraw& d : drawsOf(sub)) markers.insert(markers.end(), d.mMarker.begin(), d.mMarker.end());
        }
        mDraw.endParallel(subs, 4);
    });
    EXPECT_EQ(recorder.mFailed.load(), 0u);
    // Every primitive drawn once, whichever thread recorded it.
    ASSERT_EQ(markers.size(), kJobs * PrimJobRecorder::PER_JOB * 4);
    std::sort(markers.begin(), markers.end());
    for (uint32_t i = 0; i < markers.size(); ++i) ASSERT_EQ(markers[i], float(i / 4)) << i;
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(sPrimitiveDrawTest, TypesAndFeaturesChooseTechniqueLayoutShadingAndOutput) {
    // Technique and pass, input layout (0: kept) by type and feature bit 22.
    struct TypeCase {
        uint32_t type, feature, technique, pass, layout;
    };
    const TypeCase types[] = {
        {0, 0, 2941, 0, 0},       {1, 0, 2941, 0, 72},  {2, 0, 2941, 0, 71},  {3, 0, 2941, 0, 72},
        {4, 1u << 22, 2941, 0, 69}, {4, 0, 2941, 0, 70}, {9, 0, 2942, 0, 72},  {10, 0, 2942, 0, 71},
        {11, 0, 2942, 0, 72},     {13, 0, 2942, 0, 69}, {17, 0, 2941, 1, 67}, {18, 0, 2941, 1, 68},
        {24, 0, 2942, 0, 0},
    };
    frame([&] {
        begin();
        for (const TypeCase& c : types) {
            SCOPED_TRACE(c.type);
            mDraw.mState.mInputKey[0] = 0;
            const void* cache[ParamSet::BLOCK_NUM] = {};
            (void)mPrim->applyPrimState(&mDraw, makeHeader(c.type, 1, 0), c.feature, cache, nullptr);
            EXPECT_EQ(mDraw.mState.mTechnique & 0xFFF, c.technique);
            EXPECT_EQ(mDraw.mState.mTechniquePass, c.pass);
            EXPECT_EQ(mDraw.mState.mTechniqueWord, c.technique | c.pass << 16);
            EXPECT_EQ(mDraw.mState.mInputKey[0] & 0xFFF, c.layout);
        }
        // A header with texture-set id 0 binds no texture.
        EXPECT_EQ(mDraw.getParam(816)->mValue, 0u);
    });

    // Shading classes in their order of precedence.
    struct ClassCase {
        uint32_t feature, cls;
    };
    const ClassCase classes[] = {
        {1u << 19 | 1u << 5, 7}, {1u << 5 | 1u << 0, 1}, {1u << 31, 1},       {1u << 11 | 1u << 0, 5},
        {1u << 0 | 1u << 21, 12}, {1u << 0 | 1u << 24, 10}, {1u << 0 | 1u << 25, 11}, {1u << 0, 3},
        {1u << 21 | 1u << 10, 9}, {1u << 10, 4},          {1u << 20 | 1u << 9, 8}, {1u << 9, 2},
        {0, 0},
    };
    for (const ClassCase& c : classes) EXPECT_EQ(mPrim->getShadingClass(c.feature), c.cls) << std::hex << c.feature;
    mPrim->mParallaxEnable = false;
    EXPECT_EQ(mPrim->getShadingClass(1u << 11), 0u);

    // Output modes: type bit 3 or feature bit 12 give 0, the flat classes 2, else the blend table.
    EXPECT_EQ(sPrimitive::getOutputMode(makeHeader(9, 1, 0), 0, 0), 0u);
    EXPECT_EQ(sPrimitive::getOutputMode(makeHeader(1, 1, 0), 1u << 12, 0), 0u);
    EXPECT_EQ(sPrimitive::getOutputMode(makeHeader(1, 1, 0), 0, 3), 2u);
    EXPECT_EQ(sPrimitive::getOutputMode(makeHeader(1, 0, 0), 0, 0), 2u);
    EXPECT_EQ(sPrimitive::getOutputMode(makeHeader(1, 1, 0), 0, 0), 1u);
    EXPECT_EQ(sPrimitive::getOutputMode(makeHeader(1, 2, 0), 0, 0), 3u);
    EXPECT_EQ(sPrimitive::getOutputMode(makeHeader(1, 500, 0), 0, 0), 1u) << "an unknown mode as mode 1";
}

TEST_F(sPrimitiveDrawTest, TextureSetsBindTheirTexturesStampedForTheFrame) {
    auto* first = new nDraw::Texture();
    first->initTexture2D(WIDTH, HEIGHT, 1, 1, 7, nDraw::Buffer::USAGE_DEFAULT, 0, nullptr);
    auto* second = new nDraw::Texture();
    second->initTexture2D(16, 8, 1, 1, 7, nDraw::Buffer::USAGE_DEFAULT, 0, nullptr);
    {
        rTexture t0, t1;
        t0.setTexture(first);
        t1.setTexture(second);
        uint32_t stamp = 0;
        frame([&] {
            begin();
            ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
            cPrim* rec = mPrim->getCPrim(&mDraw, 17, 0);
            const uint32_t set = rec->setTextures(&t0, &t1, nullptr, nullptr);
            ASSERT_NE(set, 0u);
            ASSERT_EQ(add(&mDraw, 10, 1.0f, makeHeader(2, 1, set)), 0u);
            ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
            EXPECT_EQ(mDraw.getParam(816)->mValue, reinterpret_cast<uintptr_t>(first));
            EXPECT_EQ(mDraw.getParam(929)->mValue, reinterpret_cast<uintptr_t>(second));
            EXPECT_EQ(mDraw.getParam(930)->mValue, 0u) << "no third texture";
            stamp = uint32_t(mRender->getFrameStamp() + mRender->getFrameLatency());
        });
        EXPECT_EQ(uint32_t(first->mRefFrame.load()), stamp);
        EXPECT_EQ(uint32_t(second->mRefFrame.load()), stamp);
    }
    mRender->purge();
}

TEST_F(sPrimitiveDrawTest, TheDirectBlendStepUsesTheNormalBankOnly) {
    auto* normal = new BlendState(ZrGpuBlendDesc());
    mResources.push_back(normal);
    frame([&] {
        begin();
        mDraw.setParam(490, reinterpret_cast<uintptr_t>(normal), 490); // mode 2
        mDraw.mState.mStencilRef &= ~0x1000u;
        primApplyBlendKey(&mDraw, makeHeader(11, 2, 0));
        EXPECT_EQ(mDraw.mState.mpBlendState, normal);
        EXPECT_NE(mDraw.mState.mStencilRef & 0x1000, 0u);
        mDraw.setParam(489, reinterpret_cast<uintptr_t>(normal), 489);
        mDraw.mState.mStencilRef &= ~0x1000u;
        primApplyBlendKey(&mDraw, makeHeader(11, 1000, 0)); // as mode 1: the same state
        EXPECT_EQ(mDraw.mState.mStencilRef & 0x1000, 0u) << "unchanged: not marked";
    });
}

TEST_F(sPrimitiveDrawTest, RecordersTakeTheContextsViewAsTheirDepthPlane) {
    frame([&] {
        begin();
        ZrMatrix44 view;
        view.m[0][2] = 0.5f;
        view.m[3][2] = -4.0f;
        const int32_t rect[4] = {0, 0, WIDTH, HEIGHT};
        mDraw.setCamera(view, ZrMatrix44(), rect, 10.0f);
        ASSERT_EQ(primPushTag(&mDraw, nullptr, 0, 1), 0u);
        cPrim* rec = mPrim->getCPrim(&mDraw, 17, 0);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->mDepthPlane[0], -0.5f);
        EXPECT_EQ(rec->mDepthPlane[2], -1.0f);
        EXPECT_EQ(rec->mDepthPlane[3], 4.0f);
        EXPECT_EQ(primDepthLayer(ZrVector3(0, 0, -10), rec->mDepthPlane, 1.0f), 14);
        ASSERT_EQ(primPopTag(&mDraw, nullptr, 0), 0u);
    });
}

TEST_F(sPrimitiveDrawTest, TheParallelMergeKeepsTheTieRuleAfterARunRunsOut) {
    sMain::setLogicalProcessorOverride(5); // four job threads
    auto main = std::make_unique<sMain>();
    sMain::setLogicalProcessorOverride(0);
    ASSERT_EQ(main->getJobThreadNum(), 4u);
    cDraw subs[4];
    std::vector<float> merged;
    frame([&] {
        begin();
        mDraw.bindFrameSplit(subs, 4);
        mDraw.beginParallel(subs, 4);
        ASSERT_EQ(primPushTag(&mDraw, subs, 4, 1), 0u);
        // Recorder 0 holds only the largest key and runs out first; then recorders 1, 2
        // and 3 tie on layer 300: the later recorder still goes first. Marker: layer +
        // recorder, each packet its own batch (a texture set of its own).
        const std::vector<uint32_t> layers[4] = {{900}, {300}, {300}, {300, 100}};
        uint32_t texSet = 1;
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t layer : layers[r])
                ASSERT_EQ(add(&subs[r], layer, float(layer + r), makeHeader(11, 1, texSet++)), 0u);
        }
        EXPECT_EQ(primPopTag(&mDraw, subs, 4), 0u);
        // Chunks of 1, 1, 1 and 2 entries, in merged order.
        for (const cDraw& sub : subs) {
            for (const PrimDraw& d : drawsOf(sub)) merged.push_back(d.mMarker.front());
        }
        mDraw.endParallel(subs, 4);
    });
    EXPECT_EQ(merged, (std::vector<float>{900, 303, 302, 301, 103}));
}

} // namespace
