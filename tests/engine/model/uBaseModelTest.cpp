#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/rMaterial.h"
#include "tools/model_builder/cModelFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A drawable model unit (the base class is concrete too; uModel adds joints on top).
class uBaseModelTestUnit : public uBaseModel {};

// Loads `image` into a model resource that outlives the units bound to it.
struct BaseModelLoaded {
    rModel mModel;
    explicit BaseModelLoaded(const rModel::Image& image) {
        std::vector<uint8_t> bytes = rModel::write(image);
        mModel.setPath("chr\\pl\\body");
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()),
                              ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(mModel.load(&stream));
        EXPECT_TRUE(mModel.bindMaterials(nullptr));
    }
};

rModel::Image baseModelWithParts(uint32_t largestPart, uint32_t materials) {
    rModel::Image image = cModelFixture::makeCapsule(0, 4, 1, 1.0f);
    image.mParts.resize(2);
    image.mParts[1].mPartNo = largestPart;
    image.mMaterial.assign(materials, {});
    image.mLODMidDist = 150;
    image.mLODLowDist = 600;
    image.mLightGroup = 5;
    return image;
}

} // namespace

TEST(uBaseModelTest, DefaultsOfTheSettingWords) {
    uBaseModelTestUnit unit;
    EXPECT_EQ(unit.getUnitKind(), 0x20u);
    EXPECT_EQ(unit.mDrawMode, 7u);
    EXPECT_EQ(unit.getVFCullLevel(), 3);
    EXPECT_EQ(unit.getLODType(), -1);
    EXPECT_EQ(unit.getShaderQuality(), -1);
    EXPECT_EQ(unit.getDebugFlags(), 0);
    EXPECT_EQ(unit.getMaxLightNum(), 8u);
    EXPECT_EQ(unit.getMaxNumGroup0MultiShadowReceive(), 1u);
    EXPECT_EQ(unit.getMaxNumGroup1MultiShadowReceive(), 1u);
    EXPECT_TRUE(unit.getPartsDisp(0));
    EXPECT_TRUE(unit.getPartsDisp(511));
    EXPECT_FALSE(unit.getPartsDisp(512)); // no display bit past 511
    EXPECT_FLOAT_EQ(unit.mWorldSphere.w, 100.0f);
    ZrVector4 sphere;
    EXPECT_FALSE(unit.getBoundingSphere(&sphere)); // no model
    EXPECT_STREQ(unit.getTypeName(), "uBaseModel");

    // Signed fields read back sign-extended and touch only their bits.
    unit.setLODType(2);
    unit.setVFCullLevel(-1);
    EXPECT_EQ(unit.getLODType(), 2);
    EXPECT_EQ(unit.getVFCullLevel(), -1);
    EXPECT_EQ(unit.getMaxLightNum(), 8u);
    EXPECT_EQ(unit.getShaderQuality(), -1);
    unit.setFixPosition(true);
    EXPECT_TRUE(unit.getFixPosition());
    EXPECT_EQ(unit.getLODType(), 2);
}

TEST(uBaseModelTest, PriorityBiasIsClampedAndCacheModeFlushesOnChange) {
    uBaseModelTestUnit unit;
    unit.setPriorityBias(0x7fffffff);
    EXPECT_EQ(unit.getPriorityBias(), 0x7fff0000);
    unit.setPriorityBias(-5);
    EXPECT_EQ(unit.getPriorityBias(), -5);

    unit.mCommandCache[2].mKeyB = 9;
    unit.setCacheMode(1); // unchanged: kept
    EXPECT_EQ(unit.mCommandCache[2].mKeyB, 9u);
    unit.setCacheMode(0);
    EXPECT_EQ(unit.mCommandCache[2].mKeyB, 0u);
}

TEST(uBaseModelTest, SetModelSizesThePartsAndTakesDistancesAndLightGroup) {
    struct Case {
        uint32_t largest;
        uint32_t bytes;
    };
    for (const Case c : {Case{0, 4}, Case{31, 4}, Case{32, 8}, Case{511, 64}, Case{4095, 64}}) {
        SCOPED_TRACE(c.largest);
        BaseModelLoaded loaded(baseModelWithParts(c.largest, 1));
        uBaseModelTestUnit unit;
        unit.setModel(&loaded.mModel);
        EXPECT_EQ(unit.getPartsByteNum(), c.bytes);
        EXPECT_FLOAT_EQ(unit.mLODMidDist, 150.0f);
        EXPECT_FLOAT_EQ(unit.mLODLowDist, 600.0f);
        EXPECT_EQ(unit.mLightGroup, 5u);
        EXPECT_STREQ(unit.getTypeName(), "body");
        unit.setModel(nullptr);
        EXPECT_EQ(unit.getPartsByteNum(), 0u);
        EXPECT_FLOAT_EQ(unit.mLODLowDist, 1000.0f);
        EXPECT_FLOAT_EQ(unit.mLODMidDist, 3000.0f);
    }
}

TEST(uBaseModelTest, EveryMaterialSlotHoldsAPrivateClone) {
    for (uint32_t count : {4u, 5u}) {
        SCOPED_TRACE(count);
        BaseModelLoaded loaded(baseModelWithParts(0, count));
        uBaseModelTestUnit unit;
        unit.setModel(&loaded.mModel);
        ASSERT_EQ(unit.getMaterialNum(), count);
        EXPECT_EQ(unit.mpMaterials == unit.mMaterialInline, count <= 4);
        for (uint32_t i = 0; i < count; ++i) {
            nDraw::Material* m = unit.getMaterial(i);
            ASSERT_NE(m, nullptr);
            EXPECT_NE(m, loaded.mModel.getMaterial(i)); // a clone, not the model's object
            EXPECT_EQ(m->getRefCount(), 1);
        }
        EXPECT_EQ(unit.getMaterial(count), nullptr);

        // A single material replaced: a reference taken, the cache emptied.
        nDraw::Material* own = new nDraw::Material();
        unit.mCommandCache[0].mKeyB = 3;
        unit.setMaterial(own, 1);
        EXPECT_EQ(unit.getMaterial(1), own);
        EXPECT_EQ(own->getRefCount(), 2);
        EXPECT_EQ(unit.mCommandCache[0].mKeyB, 0u);
        unit.setModel(nullptr); // frees the materials and the array
        EXPECT_EQ(own->getRefCount(), 1);
        EXPECT_EQ(unit.getMaterialNum(), 0u);
        EXPECT_EQ(unit.mpMaterials, nullptr);
        own->release();
    }
}

namespace {

class uBaseModelTestMaterials : public rMaterial {
public:
    nDraw::Material* findMaterial(const char* name) override {
        mNames.emplace_back(name);
        return mNames.back() == "skin" ? &mSkin : nullptr;
    }
    std::vector<std::string> mNames;
    nDraw::Material mSkin;
};

} // namespace

TEST(uBaseModelTest, MaterialDataReplacesMaterialsByRecordName) {
    rModel::Image image = baseModelWithParts(0, 2);
    std::memcpy(image.mMaterial[0].data(), "skin", 5);
    std::memcpy(image.mMaterial[1].data(), "cloth", 6);
    BaseModelLoaded loaded(image);
    uBaseModelTestUnit unit;
    unit.setModel(&loaded.mModel);
    uBaseModelTestMaterials data;
    unit.setMaterialData(&data);
    ASSERT_EQ(data.mNames.size(), 2u);
    EXPECT_EQ(data.mNames[0], "skin");
    EXPECT_EQ(data.mNames[1], "cloth");
    EXPECT_EQ(unit.getMaterial(0)->getDTI(), &nDraw::Material::DTI); // a clone of "skin"
    EXPECT_NE(unit.getMaterial(0), &data.mSkin);
    EXPECT_EQ(unit.getMaterial(1)->getDTI(), &nDraw::MaterialNull::DTI); // missing: the placeholder
    unit.setModel(nullptr);
    unit.mpMaterialData = nullptr; // the holder is on the stack
}

TEST(uBaseModelTest, WorldMatrixBitsAndBoundsFollowTheFrame) {
    BaseModelLoaded loaded(baseModelWithParts(0, 1));
    uBaseModelTestUnit unit;
    unit.setModel(&loaded.mModel);

    // Identity: no rotation, scale or translation bits.
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    EXPECT_EQ(unit.mRenderAttr &
                  (uBaseModel::RENDER_ROTATION_SCALE | uBaseModel::RENDER_TRANSLATION),
              0u);

    // A translation only sets bit 8; the sphere and box follow.
    unit.mPos = ZrVector3(10, 0, 0);
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    EXPECT_EQ(unit.mRenderAttr & uBaseModel::RENDER_ROTATION_SCALE, 0u);
    EXPECT_NE(unit.mRenderAttr & uBaseModel::RENDER_TRANSLATION, 0u);
    ZrVector4 sphere;
    ASSERT_TRUE(unit.getBoundingSphere(&sphere));
    EXPECT_FLOAT_EQ(sphere.x, 10.0f);
    EXPECT_FLOAT_EQ(sphere.y, 0.5f);
    EXPECT_FLOAT_EQ(sphere.w, loaded.mModel.mSphere[3]);
    EXPECT_FLOAT_EQ(unit.mWorldOBB.m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(unit.mWorldOBB.m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(unit.mWorldOBBExtent.x, 0.125f);
    EXPECT_FLOAT_EQ(unit.mLightReceiveSphere.x, 10.0f);

    // A rotation sets bits 6-7; a larger scale grows the radius.
    unit.mQuat = ZrQuaternion(0, 0.70710678f, 0, 0.70710678f);
    unit.mScale = ZrVector3(1, 3, 2);
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    EXPECT_EQ(unit.mRenderAttr & uBaseModel::RENDER_ROTATION_SCALE,
              uBaseModel::RENDER_ROTATION_SCALE);
    ASSERT_TRUE(unit.getBoundingSphere(&sphere));
    EXPECT_FLOAT_EQ(sphere.w, loaded.mModel.mSphere[3] * 3.0f);
}

TEST(uBaseModelTest, TheViewMaskKeepsViewsDrawnLastFrameAndInUse) {
    uBaseModelTestUnit unit;
    unit.setDrawView(0x3);
    unit.mViewDraw = 0x3;
    // Not active and drawn: the mask is empty and the drawn mask takes the draw views.
    unit.updateViewMask();
    EXPECT_EQ(unit.mViewDraw, 0u);
    EXPECT_EQ(unit.mViewDrawnMask, 0x3u);
    // Active, drawn and enabled, but no camera system: no viewport is in use.
    unit.setState(cUnit::STATE_ACTIVE);
    unit.setFlag(cUnit::BE_DRAW | cUnit::BE_DRAW_ENABLE, true);
    unit.mModelState |= uBaseModel::MODEL_STATE_VIEW_DRAWN;
    unit.updateViewMask();
    EXPECT_EQ(unit.mViewDraw, 0u);
    EXPECT_EQ(unit.mModelState & uBaseModel::MODEL_STATE_VIEW_DRAWN, 0u);
    unit.setState(cUnit::STATE_CREATED);
}

TEST(uBaseModelTest, BitFieldPropertiesTouchOnlyTheirBits) {
    uBaseModelTestUnit unit;
    ZrPropertyList list;
    unit.createProperty(&list);
    ASSERT_NE(list.find("ModelData"), nullptr);
    ASSERT_NE(list.find("mIgnoreMotionBlur"), nullptr);

    const uint32_t before = unit.mRenderAttr;
    ZrProperty* lod = list.find("mLODType");
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->getInteger(), -1);
    lod->setU32(4);
    EXPECT_EQ(unit.getLODType(), 4);
    EXPECT_EQ(unit.mRenderAttr & ~(0xFu << 9), before & ~(0xFu << 9));

    ZrProperty* bias = list.find("mPriorityBias");
    ASSERT_NE(bias, nullptr);
    bias->setU32(0x7fffffffu);
    EXPECT_EQ(bias->getU32(), 0x7fff0000u);

    // One part bit through the indexed entry; the events switch all.
    ZrProperty* parts = list.find("PartsDisp");
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->getCount(), 512u);
    parts->mIndex = 40;
    parts->setU8(0);
    EXPECT_FALSE(unit.getPartsDisp(40));
    EXPECT_TRUE(unit.getPartsDisp(41));
    list.find("AllOff")->invokeEvent();
    EXPECT_FALSE(unit.getPartsDisp(0));
    list.find("AllOn")->invokeEvent();
    EXPECT_TRUE(unit.getPartsDisp(40));

    // The cache mode through its setter empties the cache on a change only.
    unit.mCommandCache[1].mKeyB = 4;
    list.find("mCacheMode")->setU32(1);
    EXPECT_EQ(unit.mCommandCache[1].mKeyB, 4u);
    list.find("mCacheMode")->setU32(2);
    EXPECT_EQ(unit.mCommandCache[1].mKeyB, 0u);
    list.clear();
}

namespace {

// A material that names one shader for the entry the model asks about.
class uBaseModelTestShaderMaterial : public nDraw::Material {
public:
    // The shader is bound as the function parameter of the entry; the value word only
    // marks the entry bound (no shader system runs here, and nothing draws it).
    explicit uBaseModelTestShaderMaterial(uint32_t shader) : mShader(shader) {
        const Parameter entry{(uBaseModel::SHADER_ENTRY_ID & 0xFFFu) << 20 | KIND_FUNCTION, 1, shader};
        setParameters(&entry, 1, nullptr, 0, true);
    }
    Material* clone() const override { return new uBaseModelTestShaderMaterial(mShader); }
    uint32_t mShader;
};

class uBaseModelTestShaderData : public rMaterial {
public:
    nDraw::Material* findMaterial(const char* name) override {
        if (std::string(name) == "noise")
            return &mNoise;
        if (std::string(name) == "object")
            return &mObject;
        return nullptr;
    }
    uBaseModelTestShaderMaterial mNoise{uBaseModel::SHADER_NOISE_B};
    uBaseModelTestShaderMaterial mObject{uBaseModel::SHADER_OBJECT_SPACE};
};

} // namespace

TEST(uBaseModelTest, MaterialShadersMarkNoiseAndObjectSpaceBits) {
    struct Case {
        const char* name;
        uint32_t bits;
    };
    for (const Case c : {Case{"plain", 0u}, Case{"noise", uBaseModel::LIGHT_NOISE_SHADER},
                         Case{"object", uBaseModel::LIGHT_OBJECT_SPACE_SHADER}}) {
        SCOPED_TRACE(c.name);
        rModel::Image image = baseModelWithParts(0, 1);
        std::memcpy(image.mMaterial[0].data(), c.name, std::strlen(c.name) + 1);
        BaseModelLoaded loaded(image);
        uBaseModelTestUnit unit;
        unit.setModel(&loaded.mModel);
        uBaseModelTestShaderData data;
        unit.setMaterialData(&data);
        EXPECT_EQ(unit.mLightAttrWord &
                      (uBaseModel::LIGHT_NOISE_SHADER | uBaseModel::LIGHT_OBJECT_SPACE_SHADER),
                  c.bits);
        unit.setModel(nullptr);
        unit.mpMaterialData = nullptr;
    }
}
