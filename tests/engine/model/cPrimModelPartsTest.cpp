// Model parts drawn directly through a primitive recorder, on the recording
// device: the depth-only and shaded draws of a part of a loaded model with
// their sort keys, layers, draw scale and colour constants, a skipped part,
// and the camera an effect element's view brings back.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/model/cModelPrimParts.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/render/prim/cPrim.h"

#include <cmath>

namespace {

class cPrimModelPartsTest : public cModelDrawTest {
protected:
    /// A rigid capsule whose one material draws with the fixture's technique.
    rModel* loadPartModel(const std::function<void(rModel::Image&)>& edit = nullptr) {
        rModel* model = loadCapsule(0, edit);
        // The model's reference on the default material is left with it (never deleted);
        // the new material's creation reference goes to the model, released by its clear.
        model->mppMaterial[0] = new nDraw::Material(mShaders->getObjectId(TECHNIQUE_SLOT));
        return model;
    }
    const uint8_t mOpaque[4] = {255, 128, 0, 255};
    const uint32_t mHeader[2] = {0, 0};
    const uint32_t mExtra[3] = {0, 0, 0};
};

TEST_F(cPrimModelPartsTest, ADepthOnlyBranchDrawsThePartKeyedByItsKeyByte) {
    rModel* model = loadPartModel([](rModel::Image& image) { image.mPrimitive[0].mSortByte = 9; });
    cModelPrimParts parts(model);
    cPrim prim;
    ZrMatrix44 world;
    world.setRow(3, ZrVector4(1, 2, 3, 1));
    frame([&] {
        begin(0x8);
        prim.bindModelState(&mDraw, &parts, ZrSphere(ZrVector3(0, 0, 0), 1), 1, 256, mExtra);
        EXPECT_EQ(prim.drawModelPrim(&mDraw, 0, world, mOpaque, 256, mHeader, nullptr, 1.0f, nullptr), 0u);
        const std::vector<cModelDrawRecord> recorded = draws();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].mKey, 9u);
        EXPECT_EQ(recorded[0].mIndexNum, model->mpPrimitive[0].mIndexNum);
        EXPECT_EQ(stateOf(1708), 1709u);
        // The world block: the first three rows of the transposed matrix (translation in w).
        const float* b = blockOf(cDraw::SLOT_WORLD);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[3], 1.0f);
        EXPECT_EQ(b[7], 2.0f);
        EXPECT_EQ(b[11], 3.0f);
    });
}

TEST_F(cPrimModelPartsTest, ShadedPartsTakeTheOpaqueLayerWithThePriorityOrAViewDepthKey) {
    rModel* model = loadPartModel();
    cModelPrimParts parts(model);
    struct Case {
        const char* name;
        uint8_t alpha;
        uint32_t priority;
        uint32_t layer;
        uint32_t key;  ///< 0xFFFFFFFF: the depth key
        int32_t level; ///< the model state's level (the caller's layer)
    };
    const Case cases[] = {
        {"opaque: first non-zero priority field", 255, 0x30, 25, 3, 0},
        {"opaque: the second field when the first is 0", 255, 0x50000, 25, 0x500, 0},
        {"opaque without a priority: key 0, still drawn", 255, 0, 25, 0, 0},
        {"opaque: the caller's layer before the priority", 255, 0x30, 25, 128, 128},
        {"translucent: level over the inverted view depth", 128, 0x30, 17, 0xFFFFFFFF, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPrim prim;
        prim.mPriority = c.priority;
        const uint8_t color[4] = {255, 128, 0, c.alpha};
        frame([&] {
            begin(0x1, 10.0f);
            prim.bindModelState(&mDraw, &parts, ZrSphere(ZrVector3(0, 0, 0), 1), 1, c.level, mExtra);
            (void)prim.drawModelPrim(&mDraw, 0, ZrMatrix44(), color, 128, mHeader, nullptr, 1.0f, nullptr);
            const std::vector<cModelDrawRecord> recorded = draws();
            ASSERT_EQ(recorded.size(), 1u);
            EXPECT_EQ(mDraw.mState.mLayer & 0x1F, c.layer);
            // Camera at z = 10, the part at the origin: view depth 10.
            const uint32_t key = c.key != 0xFFFFFFFF ? c.key : 128u + (32767u - 10u) * 4096u;
            EXPECT_EQ(recorded[0].mKey, key);
            EXPECT_FLOAT_EQ(mDraw.mState.mDrawScale, float(c.alpha) / 255.0f);
            // The colour scaled by the level (128 / 256).
            const uint32_t handle = mShaders->findObject(nDraw::Material::ID_MAIN_CBUFFER);
            if (handle) {
                const float* b = blockOf(handle & 0xFFF);
                ASSERT_NE(b, nullptr);
                EXPECT_FLOAT_EQ(b[1], 128.0f / 255.0f * 0.5f);
            }
        });
    }
}

TEST_F(cPrimModelPartsTest, APartWithANegativeSkipWordOrNoModelDrawsNothing) {
    rModel* model = loadPartModel([](rModel::Image& image) { image.mPrimitive[0].mTopology |= 0x80; });
    cModelPrimParts parts(model);
    cPrim prim;
    frame([&] {
        begin(0x1);
        // No current model yet.
        (void)prim.drawModelPrim(&mDraw, 0, ZrMatrix44(), mOpaque, 256, mHeader, nullptr, 1.0f, nullptr);
        prim.bindModelState(&mDraw, &parts, ZrSphere(ZrVector3(0, 0, 0), 1), 1, 256, mExtra);
        (void)prim.drawModelPrim(&mDraw, 0, ZrMatrix44(), mOpaque, 256, mHeader, nullptr, 1.0f, nullptr);
        (void)prim.drawModelPrim(&mDraw, 7, ZrMatrix44(), mOpaque, 256, mHeader, nullptr, 1.0f, nullptr);
        EXPECT_TRUE(draws().empty());
    });
}

TEST_F(cPrimModelPartsTest, TheLevelIsClampedAndTheElementViewBringsTheCameraBack) {
    rModel* model = loadPartModel();
    cModelPrimParts parts(model);
    cPrim prim;
    frame([&] {
        begin(0x1, 10.0f);
        prim.bindModelState(&mDraw, &parts, ZrSphere(ZrVector3(0, 0, 0), 1), 1, INT32_MAX, mExtra);
        EXPECT_EQ(prim.mDirectLevel, cPrim::LEVEL_MAX);
        prim.bindModelState(&mDraw, &parts, ZrSphere(ZrVector3(0, 0, 0), 1), 1, INT32_MIN, mExtra);
        EXPECT_EQ(prim.mDirectLevel, -cPrim::LEVEL_MAX);

        float view[16];
        std::memcpy(view, mDraw.getViewMatrix(), sizeof(view));
        cPrim::ViewCamera camera;
        camera.mEye[2] = 5.0f;
        camera.mFovY = 90.0f;
        prim.beginView(&mDraw, &parts, ZrSphere(ZrVector3(0, 0, 0), 1), 1, camera, 7);
        EXPECT_EQ(prim.mDirectValue, 7u);
        EXPECT_EQ(prim.mDirectLevel, 0);
        // The element draws with its own camera, then the view is given back.
        const int32_t rect[4] = {4, 4, 20, 20};
        mDraw.setCamera(prim.mLookAt, prim.mPerspective, rect, 100.0f);
        EXPECT_NE(std::memcmp(view, mDraw.getViewMatrix(), sizeof(view)), 0);
        prim.endView(&mDraw);
        EXPECT_EQ(std::memcmp(view, mDraw.getViewMatrix(), sizeof(view)), 0);
        EXPECT_EQ(mDraw.mViewport[2], int32_t(WIDTH));
        // A perspective of aspect 1: equal x and y scales.
        EXPECT_FLOAT_EQ(prim.mPerspective.m[0][0], prim.mPerspective.m[1][1]);
    });
}

} // namespace

namespace {

TEST_F(cPrimModelPartsTest, AnEffectElementDrawsItsPartWithItsOwnCameraAndLayer) {
    rModel* model = loadPartModel();
    cModelPrimParts parts(model);
    struct Case {
        const char* name;
        int32_t layer;
        bool clear;
        uint32_t key;
    };
    const Case cases[] = {
        {"layer from the view depth (5)", cPrim::LAYER_COMPUTED, false, (32767u - 5u) * 4096u},
        {"layer given", 100, true, (32767u - 100u) * 4096u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPrim prim;
        frame([&] {
            begin(0x1, 10.0f);
            cPrim::ViewCamera camera;
            camera.mEye[2] = 5.0f;
            prim.beginView(&mDraw, &parts, ZrSphere(ZrVector3(0, 0, 0), 1), 1, camera, 2);
            cPrim::EffectPart part;
            part.mLayer = c.layer;
            part.mbClear = c.clear;
            part.mIntensity = 128;
            const int32_t rect[4] = {8, 8, 24, 24};
            const size_t calls = mDraw.mCalls.size();
            prim.drawEffectView(&mDraw, rect, part);
            const std::vector<cModelDrawRecord> recorded = draws();
            ASSERT_EQ(recorded.size(), 1u);
            EXPECT_EQ(recorded[0].mKey, c.key);
            EXPECT_EQ(mDraw.mViewport[0], 8);
            EXPECT_EQ(stateOf(2013), 2015u) << "lighting extra 2";
            bool cleared = false;
            for (size_t i = calls; i < mDraw.mCalls.size(); ++i)
                cleared |= mDraw.mCalls[i].mKind == cDraw::Call::CLEAR && mDraw.mCalls[i].mValue == 0x30;
            EXPECT_EQ(cleared, c.clear);
            prim.endView(&mDraw);
            EXPECT_EQ(mDraw.mViewport[2], int32_t(WIDTH));
        });
    }
}

} // namespace
