#include "engine/model/uBaseModel.h"

#include "engine/app/sCamera.h"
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
    if (mpMaterialData) cResource::release(mpMaterialData);
    mpMaterialData = nullptr;
    if (mpModel) cResource::release(mpModel);
    mpModel = nullptr;
    clearCache();
}

void uBaseModel::moveModel() {
    updateViewMask();
    updateLocalMatrix();
    updateWorldMatrix();
}

bool uBaseModel::getModelSphere(ZrVector4* sphere) {
    if (!mpModel) return false;
    if (sphere) *sphere = mWorldSphere;
    return true;
}

const char* uBaseModel::getModelTypeName() {
    if (!mpModel) return getDTI()->getName();
    const char* path = mpModel->getPath();
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void uBaseModel::releaseMaterials() {
    for (uint32_t i = 0; mpMaterials && i < mMaterialNum; ++i) {
        if (mpMaterials[i]) mpMaterials[i]->release();
        mpMaterials[i] = nullptr;
    }
    mpMaterials = nullptr;
    mMaterialArray.reset();
    mMaterialNum = 0;
}

void uBaseModel::bindModel(rModel* model) {
    if (model == mpModel) return;
    if (mpModel) cResource::release(mpModel);
    mpModel = nullptr;
    clearCache();
    if (model) model->addRef();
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
        for (uint32_t i = 0; i < model->mPartsNum; ++i) largest = std::max(largest, model->mpPartsInfo[i].mPartNo);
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
    if (data == mpMaterialData) return;
    if (mpMaterialData) cResource::release(mpMaterialData);
    mpMaterialData = data;
    if (data) data->addRef();
    resetAllMaterial();
}

void uBaseModel::resetAllMaterial() {
    if (!mpModel || !mpMaterials) return;
    for (uint32_t i = 0; i < mMaterialNum; ++i) {
        if (mpMaterials[i]) mpMaterials[i]->release();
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
        if (!made) made = new nDraw::MaterialNull();
        if (made) made->mFlag = 0;
        mpMaterials[i] = made;
        clearCache();
    }
}

nDraw::Material* uBaseModel::getMaterial(uint32_t index) const {
    return mpMaterials && index < mMaterialNum ? mpMaterials[index] : nullptr;
}

void uBaseModel::setMaterial(nDraw::Material* material, uint32_t index) {
    if (!mpMaterials || index >= mMaterialNum) return;
    if (mpMaterials[index]) mpMaterials[index]->release();
    mpMaterials[index] = material && material->tryAddRef() ? material : nullptr;
    clearCache();
}

void uBaseModel::updateModelWorldMatrix() {
    uCoord::updateWorldMatrix();
    const ZrMatrix44 identity;
    bool axes = true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) axes = axes && mWorldMatrix.m[r][c] == identity.m[r][c];
    if (axes) mRenderAttr &= ~RENDER_ROTATION_SCALE;
    else mRenderAttr |= RENDER_ROTATION_SCALE;
    const bool origin = mWorldMatrix.m[3][0] == 0.0f && mWorldMatrix.m[3][1] == 0.0f && mWorldMatrix.m[3][2] == 0.0f &&
                        mWorldMatrix.m[3][3] == 1.0f;
    if (origin) mRenderAttr &= ~RENDER_TRANSLATION;
    else mRenderAttr |= RENDER_TRANSLATION;
    updateWorldBounds();
}

namespace {

ZrVector4 baseModelTransform(const float p[3], const ZrMatrix44& m) {
    ZrVector4 out;
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    return out;
}

} // namespace

void uBaseModel::updateWorldBounds() {
    if (!mpModel) return;
    const ZrVector4 centre = baseModelTransform(mpModel->mSphere, mWorldMatrix);
    mWorldSphere = ZrVector4(centre.x, centre.y, centre.z, mpModel->mSphere[3] * std::max({mScale.x, mScale.y, mScale.z}));
    float mid[3], half[3];
    for (int c = 0; c < 3; ++c) {
        mid[c] = (mpModel->mMin[c] + mpModel->mMax[c]) * 0.5f;
        half[c] = mpModel->mMax[c] - mid[c];
    }
    for (int r = 0; r < 3; ++r) mWorldOBB.setRow(r, mWorldMatrix.row(r));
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
            if (!camera || !camera->mViewport[v].mpCamera) mViewDraw &= static_cast<uint16_t>(~(1u << v));
    } else {
        mViewDraw = 0;
        mViewDrawnMask = static_cast<uint16_t>(getDrawView());
        mModelState &= ~MODEL_STATE_VIEW_DRAWN;
    }
}

void uBaseModel::updateMaterials() {
    if (!mpModel) return;
    for (uint32_t i = 0; mpMaterials && i < mMaterialNum; ++i) {
        nDraw::Material* m = mpMaterials[i];
        if (!m) continue;
        m->update(mDeltaTime);
        if (m->isAnimated()) mbMaterialAnimated = true;
    }
}
