// The sort key of a model part drawn shaded through a primitive recorder, on
// the recording device: an opaque part takes the caller's layer (the level its
// model state was bound with) as its key, clamped so that it never reaches the
// pass bits, and the recorder's priority only without one; a translucent part
// keeps its view-depth key. The model is a small stand-in with one part over
// the frame fixture's buffers and one material.

#include "engine/core/ZrGeomTypes.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimModel.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "tests/engine/render/ZrRenderTestFrame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

/// One part of six indices with key byte 9, drawn with `mpMaterial`.
class cPrimKeyModel : public cPrimModel {
public:
    bool getPart(uint32_t index, Part* out) const override {
        if (index != 0 || !out) return false;
        *out = Part();
        out->mKeyByte = 9;
        out->mStride = 8;
        out->mTopology = 4;
        out->mIndexNum = 6;
        return true;
    }
    nDraw::Material* getPartMaterial(uint32_t index) const override { return index == 0 ? mpMaterial : nullptr; }
    nDraw::Texture* getTexture() const override { return nullptr; }
    nDraw::VertexBuffer* getVertexBuffer() const override { return mpVertices; }
    nDraw::IndexBuffer* getIndexBuffer() const override { return mpIndices; }

    nDraw::Material* mpMaterial = nullptr;
    nDraw::VertexBuffer* mpVertices = nullptr;
    nDraw::IndexBuffer* mpIndices = nullptr;
};

class cPrimModelKeyTest : public ZrRenderFrameTest {
protected:
    static constexpr uint32_t TAG_NUM = 256;
    /// The technique the part's material draws with (past every slot the draw paths bind).
    static constexpr uint32_t TECHNIQUE_SLOT = 3182;

    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        const uint32_t vs = mDb.addObject("VSPrimKey", rShader2::KIND_FUNCTION);
        const uint32_t ps = mDb.addObject("PSPrimKey", rShader2::KIND_FUNCTION);
        ASSERT_EQ(addDrawStateBlock(mDb, "pPrimKeyFiller"), cDraw::SLOT_DRAW_STATE);
        while (mDb.getObjectNum() < TECHNIQUE_SLOT)
            mDb.addObject(("pPrimKeyFiller" + std::to_string(mDb.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
        ASSERT_EQ(mDb.addObject("TPrimKeyModel", rShader2::KIND_TECHNIQUE), TECHNIQUE_SLOT);
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(vs);
        pass.mProgram[1] = mShaders->getObjectId(ps);
        mDb.getObject(TECHNIQUE_SLOT)->mPass = {pass, pass};
        mEntry.mpObjectList = mObjectList;
        mEntry.mObjectNum = 1;
        const uint32_t keys[4] = {};
        uint32_t high = 0;
        const uint32_t low = mShaders->calcShaderKey(pass.mProgram, mShaders->getParamDefault(), keys, 0, &high);
        ASSERT_TRUE(mPackage.addShader(low, high, mEntry));
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);
        mMaterial = new nDraw::Material(mShaders->getObjectId(TECHNIQUE_SLOT));
        mModel.mpMaterial = mMaterial;
        mModel.mpVertices = mVertices;
        mModel.mpIndices = mIndices;
    }
    void TearDown() override {
        if (mMaterial) mMaterial->release();
        mRender->purge();
        mShaders.reset();
        ZrRenderFrameTest::TearDown();
    }

    /// Records into the fixture's context: pass 12 of the main branch kind, the camera at
    /// (0, 0, 10) looking at the origin.
    void begin() {
        mDraw.begin(mTags, 2 * TAG_NUM);
        mDraw.mState.mBranchKind = 0x1;
        mDraw.setPass(12, false);
        const int32_t rect[4] = {0, 0, WIDTH, HEIGHT};
        mDraw.setCamera(ZrMatrix44::lookAt(ZrVector3(0, 0, 10.0f), ZrVector3(0, 0, 0), ZrVector3(0, 1, 0)),
                        ZrMatrix44::perspective(0.1f, 100000.0f, 1.0f, 2.0f), rect, 100.0f);
    }

    /// The tag keys of the indexed draws recorded so far.
    std::vector<uint32_t> drawKeys() {
        void* probe = mRender->allocCommandMemory(16);
        const uint8_t* base = static_cast<uint8_t*>(probe) - mRender->getCommandOffset(probe);
        std::vector<uint32_t> out;
        for (uint32_t t = 0; t < mDraw.mTagNum; ++t) {
            const auto* d = reinterpret_cast<const nDraw::DrawCommand*>(base + mDraw.mpTag[t].mOffset);
            if (nDraw::getCommandKind(d->mHeader) == nDraw::COMMAND_DRAW_INDEXED) out.push_back(mDraw.mpTag[t].mKey);
        }
        return out;
    }

    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    uint32_t mObjectList[1] = {cDraw::SLOT_DRAW_STATE};
    nDraw::Material* mMaterial = nullptr;
    cPrimKeyModel mModel;
    cDraw mDraw;
    nDraw::Tag mTags[2 * TAG_NUM];
};

TEST_F(cPrimModelKeyTest, AnOpaquePartIsKeyedByTheCallersLayerAndThePriorityOnlyWithoutOne) {
    constexpr uint32_t kDepthKey = 0xFFFFFFFFu; ///< the view-depth key: level + (32767 - 10) x 4096
    struct Case {
        const char* name;
        uint8_t alpha;
        int32_t level;     ///< the caller's layer, given to `bindModelState`
        uint32_t priority; ///< the recorder's priority word
        uint32_t key;      ///< expected key below the pass bits
    };
    const Case cases[] = {
        {"no layer: the first non-zero priority field", 255, 0, 0x30, 3},
        {"no layer: the next field when the first is 0", 255, 0, 0x50000, 0x500},
        {"a layer is the key whatever the priority", 255, 0x123456, 0x30, 0x123456},
        {"a layer in the layer field", 255, 200 << 12, 0, 200u << 12},
        {"a layer past the key range stops at its top", 255, cPrim::LEVEL_MAX, 0x30, 0x7FFF000},
        {"a negative layer is key 0, not a wrap", 255, -5, 0x30, 0},
        {"translucent: the view depth over the layer", 128, 0x40, 0x30, kDepthKey},
    };
    uint32_t pass = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPrim prim;
        prim.mPriority = c.priority;
        const uint8_t color[4] = {255, 255, 255, c.alpha};
        const uint32_t header[2] = {0, 0};
        const uint32_t extra[3] = {0, 0, 0};
        frame([&] {
            begin();
            prim.bindModelState(&mDraw, &mModel, ZrSphere(ZrVector3(0, 0, 0), 1), 1, c.level, extra);
            (void)prim.drawModelPrim(&mDraw, 0, ZrMatrix44(), color, 256, header, nullptr, 1.0f, nullptr);
            const std::vector<uint32_t> keys = drawKeys();
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(mDraw.mState.mLayer & 0x1F, c.alpha == 255 ? 25u : 17u);
            const uint32_t expect = c.key != kDepthKey ? c.key : uint32_t(c.level) + (32767u - 10u) * 4096u;
            EXPECT_EQ(keys[0] & 0x7FFFFFF, expect);
            // The pass bits are the draw's pass, whatever the layer: the same in every case.
            if (!pass) pass = keys[0] >> 27;
            EXPECT_EQ(keys[0] >> 27, pass);
            EXPECT_EQ(mDraw.mState.mPass & 0x1F, pass);
        });
    }
    EXPECT_NE(pass, 0u);
}

} // namespace
