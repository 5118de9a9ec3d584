#pragma once
// A scene system with a unit system, a shader system's parameter tables and a
// draw context, and small units of each kind the scene selects from (lights,
// shadows, fogs, tone maps, shadow lights) that report what the scene asks of
// them and record what it asks them to do.

#include "engine/app/cUnit.h"
#include "engine/app/sUnit.h"
#include "engine/render/cDraw.h"
#include "engine/render/filter/uToneMapControl.h"
#include "engine/render/grass/uGrassWind.h"
#include "engine/render/light/uFog.h"
#include "engine/render/light/uLight.h"
#include "engine/render/light/uShadow.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/scene/sShadow.h"
#include "engine/render/sShader2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

/// What the test units were asked to do, in order.
struct ZrSceneCallLog {
    std::vector<std::string> mCalls;
    void add(const std::string& s) { mCalls.push_back(s); }
};

/// A light that writes a recognisable slot (its id x 1,000 + register float index) and
/// reports a fixed approximate contribution.
class ZrTestLight : public uLight {
public:
    uint32_t mId = 0;
    ZrSceneCallLog* mpLog = nullptr;
    bool mContributes = false;
    float mContribution[36] = {};
    bool mSawFullTechnique = false; ///< bit 16 as the light saw it when writing its slot

    bool getApproximateLight(cDraw*, const ZrSphere&, float out[36]) override {
        if (!mContributes) return false;
        std::memcpy(out, mContribution, sizeof(mContribution));
        return true;
    }
    void applyLightSlot(cDraw* context, uint32_t slot, bool approximate) override {
        mSawFullTechnique = (mLightFlag & FLAG_FULL_TECHNIQUE) != 0;
        if (mpLog) mpLog->add("light " + std::to_string(mId) + " slot " + std::to_string(slot) + (approximate ? " approx" : ""));
        for (uint32_t param : {sScene::SLOT_LIGHT_BLOCK, sScene::SLOT_LIGHT_BLOCK2}) {
            float* b = sScene::allocParamBlock(context, param, sScene::LIGHT_SLOT_NUM * sScene::LIGHT_SLOT_FLOATS);
            ASSERT_NE(b, nullptr);
            for (uint32_t k = 0; k < sScene::LIGHT_SLOT_FLOATS; ++k)
                b[slot * sScene::LIGHT_SLOT_FLOATS + k] = float(mId * 1000 + k + (param == sScene::SLOT_LIGHT_BLOCK2 ? 500 : 0));
        }
    }
};

class ZrTestAmbient : public uAmbientLight {};

class ZrTestShadow : public uShadow {
public:
    uint32_t mId = 0;
    bool mReach = true;
    ZrSceneCallLog* mpLog = nullptr;
    bool isReaching(const void*) override { return mReach; }
    void apply(cDraw*, uint32_t, uint32_t) override {
        if (mpLog) mpLog->add("shadow " + std::to_string(mId) + " apply");
    }
    void applySlot(cDraw*, uint32_t slot) override {
        if (mpLog) mpLog->add("shadow " + std::to_string(mId) + " slot " + std::to_string(slot));
    }
};

class ZrTestShadowSystem : public sShadow {
public:
    ZrSceneCallLog* mpLog = nullptr;
    void clearShadowSlot(cDraw*, uint32_t slot) override {
        if (mpLog) mpLog->add("clear slot " + std::to_string(slot));
    }
};

class ZrTestShadowLight : public uShadowLight {
public:
    float mAmount = 0;
    float getShadowAmount(const ZrVector4&) override { return mAmount; }
};

class ZrTestFog : public uFog {
public:
    uint32_t mId = 0;
    ZrSceneCallLog* mpLog = nullptr;
    void applyFog(cDraw*) override {
        if (mpLog) mpLog->add("fog " + std::to_string(mId));
    }
};

class ZrTestToneMap : public uToneMapControl {
public:
    uint32_t mId = 0;
    ZrSceneCallLog* mpLog = nullptr;
    void applyToneMap(cDraw*) override {
        if (mpLog) mpLog->add("tonemap " + std::to_string(mId));
    }
};

/// The scene, the unit system that decides what is drawable, the parameter tables and a
/// draw context. Parameter defaults are {0x100000 + 16 x slot, slot} (never dereferenced),
/// except slot 535, whose default holds no block.
class ZrSceneTest : public ::testing::Test {
protected:
    static constexpr uint32_t PARAM_NUM = 2048;

    void SetUp() override {
        mShaders.setParamTables(PARAM_NUM);
        for (uint32_t i = 0; i < PARAM_NUM; ++i) mShaders.mParamDefault[i] = {0x100000u + 16u * i, i};
        mShaders.mParamDefault[sScene::SLOT_LIGHT_GROUP] = {0, 0};
        mShadowSystem.mpLog = &mLog;
        mDraw.begin(mTags, 64);
    }

    /// A new unit of `T` on line 0, alive (state 2) and so drawable; it attached itself
    /// (or, for a plain unit, is attached here). The unit system deletes it.
    template <class T>
    T* add() {
        T* u = new T();
        mUnits.addUnit(0, u, 0);
        u->setState(cUnit::STATE_ACTIVE);
        return u;
    }
    /// A light of priority `priority` with its sphere and box at `x`.
    ZrTestLight* addLight(uint32_t id, bool local, uint32_t priority, float x = 0, float radius = 1,
                          uint32_t technique = 0x4A0FB545) {
        ZrTestLight* l = add<ZrTestLight>();
        l->mId = id;
        l->mpLog = &mLog;
        l->mLightFlag = local ? uLight::FLAG_LOCAL : 0;
        l->setPriority(priority);
        l->mTechnique = technique;
        l->mBoundingSphere = ZrSphere(ZrVector3(x, 0, 0), radius);
        l->mBoundingBox.minpos = ZrVector3(x - radius, -radius, -radius);
        l->mBoundingBox.maxpos = ZrVector3(x + radius, radius, radius);
        return l;
    }
    /// The block parameter `slot` points at.
    const float* block(uint32_t slot) const {
        return reinterpret_cast<const float*>(mDraw.getParam(slot)->mValue & ~uintptr_t(15));
    }
    const cDraw::Param& param(uint32_t slot) const { return *mDraw.getParam(slot); }
    const sShader2::Param& defaults(uint32_t slot) const { return mShaders.mParamDefault[slot]; }

    sShader2 mShaders;
    ZrTestShadowSystem mShadowSystem;
    ZrSceneCallLog mLog;
    sScene mScene;
    sUnit mUnits{4, 16};
    cDraw mDraw;
    nDraw::Tag mTags[64];
};
