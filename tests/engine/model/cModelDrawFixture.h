#pragma once
// Model draws on the recording device: a renderer with a shader database whose
// slots cover the model's shader interface (nModelShaderState.h) and hold one
// model technique, a draw context with a camera on the z axis looking at the
// origin, and capsule models from tools/model_builder whose primitive uses
// that technique. Tests read back the context's tags (sort keys), draw
// commands (index ranges) and parameter slots (states and constant blocks).

#include "engine/model/nModelShaderState.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tools/model_builder/cModelFixture.h"

#include <memory>
#include <string>
#include <vector>

/// A material that counts its per-frame uploads and its binds.
class cCountingMaterial : public nDraw::Material {
public:
    cCountingMaterial() : nDraw::Material(0) {}
    void updateParams() override { ++mUpdateNum; }
    uint32_t begin(cDraw& draw, uint32_t pass) override {
        ++mBeginNum;
        return nDraw::Material::begin(draw, pass);
    }
    uint32_t mUpdateNum = 0;
    uint32_t mBeginNum = 0;
};

/// One indexed draw read back from a context.
struct cModelDrawRecord {
    uint32_t mKey = 0;   ///< the tag's key below the pass bits
    uint32_t mPass = 0;  ///< the tag's pass
    uint32_t mIndexNum = 0;
    uint32_t mIndexStart = 0;
};

class cModelDrawTest : public ZrRenderFrameTest {
protected:
    static constexpr uint32_t TAG_NUM = 4096;
    static constexpr uint32_t TECHNIQUE_SLOT = nModelShaderState::SLOT_LAST + 1;
    /// The slot of the technique materials bind in depth-only branches.
    static constexpr uint32_t DEPTH_TECHNIQUE_SLOT = 0x17E15B72 & 0xFFF;

    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        const uint32_t vs = mDb.addObject("VSModel", rShader2::KIND_FUNCTION);
        const uint32_t ps = mDb.addObject("PSModel", rShader2::KIND_FUNCTION);
        ASSERT_EQ(addDrawStateBlock(mDb, "pModelFiller"), cDraw::SLOT_DRAW_STATE);
        auto fillTo = [&](uint32_t n) {
            while (mDb.getObjectNum() < n)
                mDb.addObject(("pModelFiller" + std::to_string(mDb.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
        };
        fillTo(DEPTH_TECHNIQUE_SLOT);
        ASSERT_EQ(mDb.addObject("TModelDepth", rShader2::KIND_TECHNIQUE), DEPTH_TECHNIQUE_SLOT);
        fillTo(TECHNIQUE_SLOT);
        ASSERT_EQ(mDb.addObject("TModel", rShader2::KIND_TECHNIQUE), TECHNIQUE_SLOT);
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(vs);
        pass.mProgram[1] = mShaders->getObjectId(ps);
        mDb.getObject(TECHNIQUE_SLOT)->mPass = {pass, pass};
        mDb.getObject(DEPTH_TECHNIQUE_SLOT)->mPass = {pass, pass};
        mEntry.mpObjectList = mObjectList;
        mEntry.mObjectNum = 1;
        const uint32_t keys[4] = {};
        uint32_t high = 0;
        const uint32_t low = mShaders->calcShaderKey(pass.mProgram, mShaders->getParamDefault(), keys, 0, &high);
        ASSERT_TRUE(mPackage.addShader(low, high, mEntry));
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);
    }
    void TearDown() override {
        mModels.clear();
        for (std::unique_ptr<rModel>& m : mResources2) m->clear();
        mResources2.clear();
        mRender->purge();
        mShaders.reset();
        ZrRenderFrameTest::TearDown();
    }

    /// Adds the techniques of the normal-recalculation pass 9 (position pass, the normal
    /// pass's three, the copy), each with the model technique's programs.
    void addNormalUpdateTechniques() {
        const auto pass = mDb.getObject(TECHNIQUE_SLOT)->mPass;
        for (const char* name : {"TModelUpdatePosition", "TModelUpdateNormal0", "TModelUpdateNormal1",
                                 "TModelUpdateNormal2", "TModelUpdateNormalCopy"})
            mDb.getObject(mDb.addObject(name, rShader2::KIND_TECHNIQUE))->mPass = pass;
        mShaders->bindObjects(&mDb);
    }

    /// A loaded capsule of `jointNum` joints whose primitive uses the fixture's technique;
    /// `edit` may change the image first.
    rModel* loadCapsule(uint32_t jointNum, const std::function<void(rModel::Image&)>& edit = nullptr) {
        rModel::Image image = cModelFixture::makeCapsule(jointNum, 4, 2, 1.0f);
        for (rModel::Primitive& p : image.mPrimitive) p.mTechnique = mShaders->getObjectId(TECHNIQUE_SLOT);
        if (edit) edit(image);
        std::vector<uint8_t> bytes = rModel::write(image);
        auto model = std::make_unique<rModel>();
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(model->load(&stream));
        EXPECT_TRUE(model->bindMaterials(nullptr));
        mResources2.push_back(std::move(model));
        return mResources2.back().get();
    }

    /// Starts recording into the fixture's context: pass 12 of branch kind `passBits`, the
    /// camera at (0, 0, `cameraZ`) looking at the origin, viewport `view`.
    void begin(uint32_t passBits, float cameraZ = 10.0f, uint8_t view = 0) {
        mDraw.begin(mTags, 2 * TAG_NUM);
        camera(passBits, cameraZ, view);
    }
    /// Another view in the same context.
    void camera(uint32_t passBits, float cameraZ, uint8_t view) {
        mDraw.mState.mBranchKind = static_cast<uint16_t>(passBits);
        mDraw.setPass(12, false);
        mDraw.mViewportNo = view;
        const int32_t rect[4] = {0, 0, WIDTH, HEIGHT};
        mDraw.setCamera(ZrMatrix44::lookAt(ZrVector3(0, 0, cameraZ), ZrVector3(0, 0, 0), ZrVector3(0, 1, 0)),
                        ZrMatrix44::perspective(0.1f, 100000.0f, 1.0f, 2.0f), rect, 100.0f);
    }

    /// The indexed draws recorded so far.
    std::vector<cModelDrawRecord> draws() {
        void* probe = mRender->allocCommandMemory(16);
        const uint8_t* base = static_cast<uint8_t*>(probe) - mRender->getCommandOffset(probe);
        std::vector<cModelDrawRecord> out;
        for (uint32_t t = 0; t < mDraw.mTagNum; ++t) {
            const auto* d = reinterpret_cast<const nDraw::DrawCommand*>(base + mDraw.mpTag[t].mOffset);
            if (nDraw::getCommandKind(d->mHeader) != nDraw::COMMAND_DRAW_INDEXED) continue;
            out.push_back({mDraw.mpTag[t].mKey & 0x7FFFFFF, mDraw.mpTag[t].mKey >> 27, d->mArg[0], d->mArg[1]});
        }
        return out;
    }

    /// The variant a state slot holds (its key), 0 when unbound.
    uint32_t stateOf(uint32_t slot) const {
        const cDraw::Param* p = mDraw.getParam(slot);
        return p ? p->mKey : 0;
    }
    /// The constant block bound to `slot`, or null.
    const float* blockOf(uint32_t slot) const {
        const cDraw::Param* p = mDraw.getParam(slot);
        return p ? reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15)) : nullptr;
    }

    /// A unit of class T showing `model` at the origin, moved once.
    template <class T>
    T* makeUnit(rModel* model) {
        auto unit = std::make_unique<T>();
        unit->setModel(model);
        unit->move();
        T* raw = unit.get();
        mModels.push_back(std::move(unit));
        return raw;
    }

    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    uint32_t mObjectList[1] = {cDraw::SLOT_DRAW_STATE};
    cDraw mDraw;
    nDraw::Tag mTags[2 * TAG_NUM];
    std::vector<std::unique_ptr<uBaseModel>> mModels;
    std::vector<std::unique_ptr<rModel>> mResources2;
};
