#include "engine/model/cModelPrimParts.h"

#include "engine/model/rModel.h"

bool cModelPrimParts::getPart(uint32_t index, Part* out) const {
    if (!out || !mpModel || index >= mpModel->mPrimitiveNum) return false;
    const rModel::Primitive& p = mpModel->mpPrimitive[index];
    out->mMaterialNo = p.getMaterialNo();
    out->mSkipWord = static_cast<int32_t>(uint32_t(p.mFlags) | uint32_t(p.mSortByte) << 8 | uint32_t(p.mStride) << 16 |
                                          uint32_t(p.mTopology) << 24);
    out->mKeyByte = p.mSortByte;
    out->mStride = p.mStride;
    out->mTopology = p.mTopology;
    out->mVertexOffset = p.mVertexOffset;
    out->mInputKey = 0;
    out->mIndexNum = p.mIndexNum;
    out->mIndexStart = p.mIndexStart;
    out->mBaseVertex = p.mBaseVertex;
    return true;
}

nDraw::Material* cModelPrimParts::getPartMaterial(uint32_t index) const {
    if (!mpModel || index >= mpModel->mPrimitiveNum) return nullptr;
    return mpModel->getMaterial(mpModel->mpPrimitive[index].getMaterialNo());
}

nDraw::VertexBuffer* cModelPrimParts::getVertexBuffer() const { return mpModel ? mpModel->mpVertexBuffer : nullptr; }

nDraw::IndexBuffer* cModelPrimParts::getIndexBuffer() const { return mpModel ? mpModel->mpIndexBuffer : nullptr; }
