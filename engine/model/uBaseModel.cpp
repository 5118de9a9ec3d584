#include "engine/model/uBaseModel.h"

#include "engine/app/sCamera.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/rMaterial.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(uBaseModel, uCoord, 0)

uBaseModel::uBaseModel() {
    mDrawMode = 7;
    setPartsDispAll(true);
    mWorldOBBExtent = ZrVector3(0, 0, 0);
}

void uBaseModel::destroyModel() {
    releaseMaterials();
    if (mpMaterialData)
        cResource::release(mpMaterialData);
    mpMaterialData = nullptr;
    if (mpModel)
        cResource::release(mpModel);
    mpModel = nullptr;
    clearCache();
}

void uBaseModel::moveModel() {
    updateViewMask();
    updateLocalMatrix();
    updateWorldMatrix();
}

bool uBaseModel::getModelSphere(ZrVector4* sphere) {
    if (!mpModel)
        return false;
    if (sphere)
        *sphere = mWorldSphere;
    return true;
}

const char* uBaseModel::getModelTypeName() {
    if (!mpModel)
        return getDTI()->getName();
    const char* path = mpModel->getPath();
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void uBaseModel::releaseMaterials() {
    for (uint32_t i = 0; mpMaterials && i < mMaterialNum; ++i) {
        if (mpMaterials[i])
            mpMaterials[i]->release();
        mpMaterials[i] = nullptr;
    }
    mpMaterials = nullptr;
    mMaterialArray.reset();
    mMaterialNum = 0;
}

void uBaseModel::bindModel(rModel* model) {
    if (model == mpModel)
        return;
    if (mpModel)
        cResource::release(mpModel);
    mpModel = nullptr;
    clearCache();
    if (model)
        model->addRef();
    releaseMaterials();
    nDraw::Material** array = nullptr;
    uint32_t count = 0;
    if (model) {
        count = model->mMaterialNum;
        if (count <= MATERIAL_INLINE_NUM) {
            array = mMaterialInline;
        } else {
            mMaterialArray.reset(new nDraw::Material*[count]);
            array = mMaterialArray.get();
        }
        std::fill(array, array + count, nullptr);
        uint32_t largest = 0;
        for (uint32_t i = 0; i < model->mPartsNum; ++i)
            largest = std::max(largest, model->mpPartsInfo[i].mPartNo);
        mPartsByteNum = std::min<uint32_t>((largest / 32) * 4 + 4, 64);
        mLODLowDist = static_cast<float>(model->mLODLowDist);
        mLODMidDist = static_cast<float>(model->mLODMidDist);
        mLightGroup = model->mLightGroup;
    } else {
        mLODLowDist = 1000.0f;
        mLODMidDist = 3000.0f;
        mPartsByteNum = 0;
    }
    mModelState &= ~MODEL_STATE_KEEP_JOINT_BLOCK;
    mpMaterials = array;
    mMaterialNum = count;
    mpModel = model;
    resetAllMaterial();
}

void uBaseModel::setMaterialData(rMaterial* data) {
    if (data == mpMaterialData)
        return;
    if (mpMaterialData)
        cResource::release(mpMaterialData);
    mpMaterialData = data;
    if (data)
        data->addRef();
    resetAllMaterial();
}

void uBaseModel::resetAllMaterial() {
    if (!mpModel || !mpMaterials)
        return;
    for (uint32_t i = 0; i < mMaterialNum; ++i) {
        if (mpMaterials[i])
            mpMaterials[i]->release();
        mpMaterials[i] = nullptr;
        nDraw::Material* made = nullptr;
        if (mpMaterialData) {
            // The record's leading text names the material.
            char name[rModel::MATERIAL_RECORD_SIZE + 1] = "Invalid";
            if (i < mpModel->mMaterialNum) {
                std::memcpy(name, mpModel->getMaterialRecord(i), rModel::MATERIAL_RECORD_SIZE);
                name[rModel::MATERIAL_RECORD_SIZE] = '\0';
            }
            nDraw::Material* found = mpMaterialData->findMaterial(name);
            made = found ? found->clone() : new nDraw::MaterialNull();
        } else if (nDraw::Material* own = mpModel->getMaterial(i)) {
            made = own->clone();
        }
        // A slot never stays empty: a failed clone or a model without bound materials
        // takes the placeholder.
        if (!made)
            made = new nDraw::MaterialNull();
        mpMaterials[i] = made;
        clearCache();
        if (!made)
            continue;
        const uint32_t shader = made->getShaderId(SHADER_ENTRY_ID);
        if (shader == SHADER_NOISE_A || shader == SHADER_NOISE_B)
            mLightAttrWord |= LIGHT_NOISE_SHADER;
        if (shader == SHADER_OBJECT_SPACE)
            mLightAttrWord |= LIGHT_OBJECT_SPACE_SHADER;
        made->mFlag = 0;
    }
}

nDraw::Material* uBaseModel::getMaterial(uint32_t index) const {
    return mpMaterials && index < mMaterialNum ? mpMaterials[index] : nullptr;
}

void uBaseModel::setMaterial(nDraw::Material* material, uint32_t index) {
    if (!mpMaterials || index >= mMaterialNum)
        return;
    if (mpMaterials[index])
        mpMaterials[index]->release();
    mpMaterials[index] = material && material->tryAddRef() ? material : nullptr;
    clearCache();
}

void uBaseModel::updateModelWorldMatrix() {
    uCoord::updateWorldMatrix();
    const ZrMatrix44 identity;
    bool axes = true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            axes = axes && mWorldMatrix.m[r][c] == identity.m[r][c];
    if (axes)
        mRenderAttr &= ~RENDER_ROTATION_SCALE;
    else
        mRenderAttr |= RENDER_ROTATION_SCALE;
    const bool origin = mWorldMatrix.m[3][0] == 0.0f && mWorldMatrix.m[3][1] == 0.0f &&
                        mWorldMatrix.m[3][2] == 0.0f && mWorldMatrix.m[3][3] == 1.0f;
    if (origin)
        mRenderAttr &= ~RENDER_TRANSLATION;
    else
        mRenderAttr |= RENDER_TRANSLATION;
    updateWorldBounds();
}

namespace {

ZrVector4 baseModelTransform(const float p[3], const ZrMatrix44& m) {
    ZrVector4 out;
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    return out;
}

} // namespace

void uBaseModel::updateWorldBounds() {
    if (!mpModel)
        return;
    const ZrVector4 centre = baseModelTransform(mpModel->mSphere, mWorldMatrix);
    mWorldSphere = ZrVector4(centre.x, centre.y, centre.z,
                             mpModel->mSphere[3] * std::max({mScale.x, mScale.y, mScale.z}));
    float mid[3], half[3];
    for (int c = 0; c < 3; ++c) {
        mid[c] = (mpModel->mMin[c] + mpModel->mMax[c]) * 0.5f;
        half[c] = mpModel->mMax[c] - mid[c];
    }
    for (int r = 0; r < 3; ++r)
        mWorldOBB.setRow(r, mWorldMatrix.row(r));
    const ZrVector4 boxCentre = baseModelTransform(mid, mWorldMatrix);
    mWorldOBB.setRow(3, ZrVector4(boxCentre.x, boxCentre.y, boxCentre.z, 1.0f));
    mWorldOBBExtent = ZrVector3(half[0], half[1], half[2]);
    mLightReceiveSphere.x = centre.x;
    mLightReceiveSphere.y = centre.y;
    mLightReceiveSphere.z = centre.z;
}

void uBaseModel::updateViewMask() {
    if (getState() == STATE_ACTIVE && hasFlag(BE_DRAW) && hasFlag(BE_DRAW_ENABLE)) {
        if (mModelState & MODEL_STATE_VIEW_DRAWN) {
            mViewDraw = mViewDrawnMask;
            mViewDrawnMask = static_cast<uint16_t>(getDrawView());
            mModelState &= ~MODEL_STATE_VIEW_DRAWN;
        }
        mViewDraw &= static_cast<uint16_t>(getDrawView());
        const sCamera* camera = sCamera::getInstance();
        for (uint32_t v = 0; v < 8; ++v)
            if (!camera || !camera->mViewport[v].mpCamera)
                mViewDraw &= static_cast<uint16_t>(~(1u << v));
    } else {
        mViewDraw = 0;
        mViewDrawnMask = static_cast<uint16_t>(getDrawView());
        mModelState &= ~MODEL_STATE_VIEW_DRAWN;
    }
}

void uBaseModel::updateMaterials() {
    if (!mpModel)
        return;
    for (uint32_t i = 0; mpMaterials && i < mMaterialNum; ++i) {
        nDraw::Material* m = mpMaterials[i];
        if (!m)
            continue;
        m->update(mDeltaTime);
        if (m->isAnimated())
            mbMaterialAnimated = true;
    }
}

// --- properties ------------------------------------------------------------------------------

namespace {

using P = ZrProperty;

uBaseModel* baseModelSelf(void* owner) {
    return static_cast<uBaseModel*>(owner);
}

ZrObject* baseModelGetModel(void* o) {
    return static_cast<ZrObject*>(baseModelSelf(o)->mpModel);
}
void baseModelSetModel(void* o, ZrObject* v) {
    baseModelSelf(o)->setModel(static_cast<rModel*>(v));
}
ZrObject* baseModelGetMaterialData(void* o) {
    return static_cast<ZrObject*>(baseModelSelf(o)->mpMaterialData);
}
void baseModelSetMaterialData(void* o, ZrObject* v) {
    baseModelSelf(o)->setMaterialData(static_cast<rMaterial*>(v));
}
uint32_t baseModelGetViewDraw(void* o) {
    return baseModelSelf(o)->mViewDraw;
}
void baseModelAllOn(void* o) {
    baseModelSelf(o)->setPartsDispAll(true);
}
void baseModelAllOff(void* o) {
    baseModelSelf(o)->setPartsDispAll(false);
}
uint8_t baseModelGetPart(void* o, uint32_t i) {
    return baseModelSelf(o)->getPartsDisp(i) ? 1 : 0;
}
void baseModelSetPart(void* o, uint8_t v, uint32_t i) {
    baseModelSelf(o)->setPartsDisp(i, v != 0);
}
uint32_t baseModelPartCount(void*) {
    return uBaseModel::PARTS_NUM;
}
uint32_t baseModelGetLightAttr(void* o) {
    return baseModelSelf(o)->getLightAttr();
}
void baseModelSetLightAttr(void* o, uint32_t v) {
    baseModelSelf(o)->setLightAttr(v);
}
uint32_t baseModelGetMaxLight(void* o) {
    return baseModelSelf(o)->getMaxLightNum();
}
void baseModelSetMaxLight(void* o, uint32_t v) {
    baseModelSelf(o)->setMaxLightNum(v);
}
uint8_t baseModelGetMultiShadow(void* o) {
    return baseModelSelf(o)->getMultiShadowReceive();
}
void baseModelSetMultiShadow(void* o, uint8_t v) {
    baseModelSelf(o)->setMultiShadowReceive(v != 0);
}
uint32_t baseModelGetGroup0(void* o) {
    return baseModelSelf(o)->getMaxNumGroup0MultiShadowReceive();
}
void baseModelSetGroup0(void* o, uint32_t v) {
    baseModelSelf(o)->setMaxNumGroup0MultiShadowReceive(v);
}
uint32_t baseModelGetGroup1(void* o) {
    return baseModelSelf(o)->getMaxNumGroup1MultiShadowReceive();
}
void baseModelSetGroup1(void* o, uint32_t v) {
    baseModelSelf(o)->setMaxNumGroup1MultiShadowReceive(v);
}
uint32_t baseModelGetCull(void* o) {
    return static_cast<uint32_t>(baseModelSelf(o)->getVFCullLevel());
}
void baseModelSetCull(void* o, uint32_t v) {
    baseModelSelf(o)->setVFCullLevel(static_cast<int32_t>(v));
}
uint32_t baseModelGetLODType(void* o) {
    return static_cast<uint32_t>(baseModelSelf(o)->getLODType());
}
void baseModelSetLODType(void* o, uint32_t v) {
    baseModelSelf(o)->setLODType(static_cast<int32_t>(v));
}
uint32_t baseModelGetBias(void* o) {
    return static_cast<uint32_t>(baseModelSelf(o)->getPriorityBias());
}
void baseModelSetBias(void* o, uint32_t v) {
    baseModelSelf(o)->setPriorityBias(static_cast<int32_t>(v));
}
uint32_t baseModelGetQuality(void* o) {
    return static_cast<uint32_t>(baseModelSelf(o)->getShaderQuality());
}
void baseModelSetQuality(void* o, uint32_t v) {
    baseModelSelf(o)->setShaderQuality(static_cast<int32_t>(v));
}
uint8_t baseModelGetFlat(void* o) {
    return baseModelSelf(o)->getFlatTransparency();
}
void baseModelSetFlat(void* o, uint8_t v) {
    baseModelSelf(o)->setFlatTransparency(v != 0);
}
uint8_t baseModelGetDissolve(void* o) {
    return baseModelSelf(o)->getDissolveEnable();
}
void baseModelSetDissolve(void* o, uint8_t v) {
    baseModelSelf(o)->setDissolveEnable(v != 0);
}
uint8_t baseModelGetFix(void* o) {
    return baseModelSelf(o)->getFixPosition();
}
void baseModelSetFix(void* o, uint8_t v) {
    baseModelSelf(o)->setFixPosition(v != 0);
}
uint8_t baseModelGetShaderAttr(void* o) {
    return baseModelSelf(o)->getShaderAttributes();
}
void baseModelSetShaderAttr(void* o, uint8_t v) {
    baseModelSelf(o)->setShaderAttributes(v != 0);
}
uint32_t baseModelGetCacheMode(void* o) {
    return baseModelSelf(o)->mCacheMode;
}
void baseModelSetCacheMode(void* o, uint32_t v) {
    baseModelSelf(o)->setCacheMode(v);
}
void baseModelClearCache(void* o) {
    baseModelSelf(o)->clearCache();
}
uint32_t baseModelGetDebug(void* o) {
    return static_cast<uint32_t>(baseModelSelf(o)->getDebugFlags());
}
void baseModelSetDebug(void* o, uint32_t v) {
    baseModelSelf(o)->setDebugFlags(static_cast<int32_t>(v));
}
ZrObject* baseModelGetMaterial(void* o, uint32_t i) {
    return baseModelSelf(o)->getMaterial(i);
}
void baseModelSetMaterial(void* o, ZrObject* v, uint32_t i) {
    baseModelSelf(o)->setMaterial(static_cast<nDraw::Material*>(v), i);
}
uint32_t baseModelMaterialCount(void* o) {
    return baseModelSelf(o)->getMaterialNum();
}
void baseModelResetMaterials(void* o) {
    baseModelSelf(o)->resetAllMaterial();
}

} // namespace

void uBaseModel::createModelProperty(ZrPropertyList* list) {
    uCoord::createProperty(list);
    const auto group = [&](const char* name) {
        list->addField(name, P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    };
    const auto end = [&] { list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr); };

    group("ModelData");
    ZrProperty resource;
    list->addCopy(resource.initCustomAccessor(this, "mpModel", "resource",
                                              P::fn(&baseModelGetModel), P::fn(&baseModelSetModel),
                                              P::ATTR_ACCESSOR, nullptr, nullptr));
    list->addCopy(resource.initCustomAccessor(
        this, "mpMaterialData", "resource", P::fn(&baseModelGetMaterialData),
        P::fn(&baseModelSetMaterialData), P::ATTR_ACCESSOR, nullptr, nullptr));
    addAccessor(list, "mViewDraw", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                P::fn(&baseModelGetViewDraw), nullptr);
    end();

    group("Parts");
    list->addEvent("AllOn", this, &baseModelAllOn);
    list->addEvent("AllOff", this, &baseModelAllOff);
    addAccessor(list, "PartsDisp", P::TYPE_BOOL, P::ATTR_ARRAY, this, P::fn(&baseModelGetPart),
                P::fn(&baseModelSetPart), P::fn(&baseModelPartCount));
    end();

    group("Lighting");
    list->addField("mLightGroup", P::TYPE_U32, 0, this, &mLightGroup);
    addAccessor(list, "mLightAttr", P::TYPE_U32, 0, this, P::fn(&baseModelGetLightAttr),
                P::fn(&baseModelSetLightAttr));
    addAccessor(list, "mMaxLightNum", P::TYPE_U32, 0, this, P::fn(&baseModelGetMaxLight),
                P::fn(&baseModelSetMaxLight));
    list->addField("LightReciver", P::TYPE_F32, 0, this, &mLightReceiveSphere.w);
    end();

    group("Shadow");
    addAccessor(list, "mMultiShadowReceive", P::TYPE_BOOL, 0, this, P::fn(&baseModelGetMultiShadow),
                P::fn(&baseModelSetMultiShadow));
    addAccessor(list, "mMaxNumGroup0MultiShadowReceive", P::TYPE_U32, 0, this,
                P::fn(&baseModelGetGroup0), P::fn(&baseModelSetGroup0));
    addAccessor(list, "mMaxNumGroup1MultiShadowReceive", P::TYPE_U32, 0, this,
                P::fn(&baseModelGetGroup1), P::fn(&baseModelSetGroup1));
    end();

    group("AmbientMask");
    list->addField("mAmbientMask", P::TYPE_VECTOR4, 0, this, &mAmbientMask);
    end();

    group("Render");
    addAccessor(list, "mVFCullLevel", P::TYPE_S32, 0, this, P::fn(&baseModelGetCull),
                P::fn(&baseModelSetCull));
    addAccessor(list, "mLODType", P::TYPE_S32, 0, this, P::fn(&baseModelGetLODType),
                P::fn(&baseModelSetLODType));
    list->addField("mZPrepassDist", P::TYPE_S32, 0, this, &mZPrepassDist);
    list->addField("mLODLowDist", P::TYPE_F32, 0, this, &mLODLowDist);
    list->addField("mLODMidDist", P::TYPE_F32, 0, this, &mLODMidDist);
    list->addField("mDrawPriority", P::TYPE_U32, 0, this, &mDrawPriority);
    addAccessor(list, "mPriorityBias", P::TYPE_S32, 0, this, P::fn(&baseModelGetBias),
                P::fn(&baseModelSetBias));
    addAccessor(list, "mShaderQuality", P::TYPE_S32, 0, this, P::fn(&baseModelGetQuality),
                P::fn(&baseModelSetQuality));
    list->addField("mTransparency", P::TYPE_F32, 0, this, &mTransparency);
    addAccessor(list, "mFlatTransparency", P::TYPE_BOOL, 0, this, P::fn(&baseModelGetFlat),
                P::fn(&baseModelSetFlat));
    addAccessor(list, "mDissolveEnable", P::TYPE_BOOL, 0, this, P::fn(&baseModelGetDissolve),
                P::fn(&baseModelSetDissolve));
    addAccessor(list, "mFixPosition", P::TYPE_BOOL, 0, this, P::fn(&baseModelGetFix),
                P::fn(&baseModelSetFix));
    addAccessor(list, "mShaderAttributes", P::TYPE_BOOL, 0, this, P::fn(&baseModelGetShaderAttr),
                P::fn(&baseModelSetShaderAttr));
    addAccessor(list, "mCacheMode", P::TYPE_U32, 0, this, P::fn(&baseModelGetCacheMode),
                P::fn(&baseModelSetCacheMode));
    list->addEvent("Clear Cache", this, &baseModelClearCache);
    end();

    group("Debug");
    addAccessor(list, "mDebugFlags", P::TYPE_S32, 0, this, P::fn(&baseModelGetDebug),
                P::fn(&baseModelSetDebug));
    end();

    group("Material");
    addAccessor(list, "mpMaterials", P::TYPE_CLASSREF, P::ATTR_ARRAY, this,
                P::fn(&baseModelGetMaterial), P::fn(&baseModelSetMaterial),
                P::fn(&baseModelMaterialCount));
    list->addEvent("Reset All Material", this, &baseModelResetMaterials);
    end();

    list->addField("mbLegacySortPriority", P::TYPE_BOOL, 0, this, &mbLegacySortPriority);
    list->addField("mUseLegacyColorLimit", P::TYPE_S32, 0, this, &mUseLegacyColorLimit);
    list->addField("mZbufferResolveMaterialBit", P::TYPE_U32, 0, this, &mZbufferResolveMaterialBit);
    list->addField("FrzDistortion", P::TYPE_S32, 0, this, &FrzDistortion);
    list->addField("mIgnoreShadowBit", P::TYPE_U32, 0, this, &mIgnoreShadowBit);
    list->addField("mZbufferResolvePrioritySet", P::TYPE_BOOL, 0, this,
                   &mZbufferResolvePrioritySet);
    list->addField("mIgnoreMotionBlur", P::TYPE_BOOL, 0, this, &mIgnoreMotionBlur);
}
