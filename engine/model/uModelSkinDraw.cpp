// The draw of an animated model: skinning matrices into the scene's joint
// block (the first view of a frame writes them), the skinning variant by joint
// count, morph weights, the object-space block of the root joint, and the
// primitive walk without per-primitive culling or lighting. Transparent
// primitives sort by a point their envelope's joint carries.
//
// Skinning matrix of joint i: S_i = B_i x W_i (B_i the inverse bind matrix, W_i the
// joint's world matrix; row vectors, so a bind-pose vertex v goes to v x S_i), stored as
// its first three columns, four floats each.

#include "engine/model/nModelShaderState.h"
#include "engine/model/rModel.h"
#include "engine/model/nMotionMath.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/sScene.h"

#include <cstring>

namespace S = nModelShaderState;
using Primitive = rModel::Primitive;

namespace {

/// View depth of world point `p`: positive in front of the camera.
float viewDepth(const cDraw& draw, const ZrVector3& p) { return -nModelShaderState::viewZ(draw, p); }

} // namespace

void uModel::JointBlockHolder::release() {
    if (mHandle != sScene::JOINT_NONE)
        if (sScene* scene = sScene::getInstance()) scene->freeJointBlock(mHandle);
    mHandle = sScene::JOINT_NONE;
    mJointNum = 0;
}

uint32_t uModel::acquireJointBlock() {
    JointBlockHolder& h = mJointBlockHolder;
    if (h.mHandle != sScene::JOINT_NONE && h.mJointNum != mJointNum) h.release();
    if (h.mHandle == sScene::JOINT_NONE && mJointNum > 0)
        if (sScene* scene = sScene::getInstance()) {
            h.mHandle = scene->allocJointBlock(mJointNum);
            h.mJointNum = h.mHandle == sScene::JOINT_NONE ? 0 : mJointNum;
        }
    mJointBlock = static_cast<int32_t>(h.mHandle);
    return h.mHandle;
}

void uModel::writeSkinMatrices(float* out) const {
    if (!mpModel) return;
    for (uint32_t i = 0; i < mJointNum; ++i) {
        const ZrMatrix44 skin = i < mpModel->mJointNum ? nMotionMath::matrixOf(mpModel->getInverseMatrix(i)) * mpJoint[i].mWmat
                                                        : mpJoint[i].mWmat;
        S::writeColumns3(out + 12 * i, skin);
    }
}

void uModel::draw(cDraw* draw) {
    if (!draw) return;
    // Pass 9 rewrites the normal-recalculation textures, and draws nothing else.
    if ((draw->mState.mPass & 0x1F) == PASS_NORMAL_UPDATE) {
        if (hasNormalUpdate() && mIsRCNEnable) {
            updatePosition(*draw);
            updateNormal(*draw);
        }
        return;
    }
    if (!draw->pushState(false)) return;
    drawModel(*draw);
    (void)draw->popState(false);
}

void uModel::prepareDraw(cDraw& draw) {
    prepareModelDraw(draw);
    if (mJointNum == 0 || !mpModel) return;

    // Texture-driven vertices: the skinned positions and normals of pass 9 stand in for the
    // skinning matrices.
    const bool fromTextures = (draw.mState.mPass & 0x1F) != PASS_NORMAL_UPDATE && hasNormalUpdate() &&
                              mIsRCNEnable && !(draw.mState.mBranchKind & (S::PASS_STENCIL_MASK | S::PASS_NO_MODELS));
    if (fromTextures && !mIsFromTextureCalcTangent) {
        S::select(draw, S::SLOT_TEXTURE_VERTEX, S::TEXTURE_VERTEX_ON);
        bindNormalUpdateTextures(draw);
        return;
    }

    // Skinning variant by joint count and the renderer's border (0 until set: the buffer).
    const sRender* render = sRender::getInstance();
    const uint32_t variant = getSkinningVariant(mJointNum, render ? render->mSkinningBorder : 0);
    S::select(draw, S::SLOT_SKIN_A, S::SKIN_A_VARIANT + variant);
    S::select(draw, S::SLOT_SKIN_B, S::SKIN_B_VARIANT + variant);

    // Skinning matrices: only the first view of the frame gets the block's memory.
    if (sScene* scene = sScene::getInstance()) {
        const uint32_t handle = acquireJointBlock();
        if (uint8_t* block = scene->mapJointBlock(handle)) {
            // The run holds (n + 7) / 8 blocks of 8 joints, 12 floats a joint.
            writeSkinMatrices(reinterpret_cast<float*>(block));
        }
        scene->bindJointTexture(&draw, handle);
    }

    // Joint colours: this render frame's colour texture while the shader-colour bit is on.
    nDraw::Texture* colors =
        getShaderAttributes() ? getJointColorTexture(render ? uint32_t(render->getFrameStamp()) : 0u) : nullptr;
    if (colors) {
        S::select(draw, S::SLOT_JOINT_COLOR, S::JOINT_COLOR_ON);
        S::bindTexture(draw, S::SLOT_JOINT_COLOR_TEXTURE, colors);
    } else {
        S::select(draw, S::SLOT_JOINT_COLOR, S::JOINT_COLOR_PLAIN);
    }

    // Morph weights in the first four floats of a fresh block.
    if (float* b = S::allocBlock(draw, S::SLOT_MORPH, 4)) std::memcpy(b, mMorphWeight, sizeof(mMorphWeight));

    // Object-space materials: the root joint's skinning matrix and its inverse.
    if (mLightAttrWord & LIGHT_OBJECT_SPACE_SHADER) {
        const ZrMatrix44 root = nMotionMath::matrixOf(mpModel->getInverseMatrix(0)) * mpJoint[0].mWmat;
        if (float* b = S::allocBlock(draw, S::SLOT_SKIN_OBJECT_SPACE, 36)) {
            b[0] = mpModel->mPosOffset[0];
            b[1] = mpModel->mPosOffset[1];
            b[2] = mpModel->mPosOffset[2];
            b[3] = mpModel->mPosScale;
            S::writeColumns4(b + 4, root);
            S::writeColumns4(b + 20, S::inverseOrIdentity(root));
        }
    }

    // Tangents from the textures as well.
    if (fromTextures && mIsFromTextureCalcTangent) {
        S::select(draw, S::SLOT_TEXTURE_VERTEX, S::TEXTURE_VERTEX_TANGENT);
        bindNormalUpdateTextures(draw);
    }
}

void uModel::updatePartVisibility(cDraw& draw, uint8_t* bits, rModel* model, int32_t planeMask, uint32_t lodMask) {
    if (mJointNum == 0) updateModelPartVisibility(draw, bits, model, planeMask, lodMask);
}

void uModel::drawParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                       int32_t planeMask, int32_t shadow) {
    if (mJointNum == 0 || !model) {
        drawModelParts(draw, model, materials, lodPos, planeMask, shadow);
        return;
    }
    const uint32_t bits = draw.mState.mBranchKind;
    // 1. In the no-models pass a skinned model still draws, but not beyond its blur distance.
    const float d = viewDepth(draw, ZrVector3(lodPos.x, lodPos.y, lodPos.z));
    if ((bits & S::PASS_NO_MODELS) && !(d <= mMotionBlurDist)) return;
    if (model->mPrimitiveNum == 0) return;

    // 2. Models with normal-recalculation data read the vertex-to-texel stream.
    const bool texelStream = model->mNormalPointNum != 0 && model->mpVertexToTexel && model->mpNormalOffset &&
                             !(bits & (S::PASS_STENCIL_MASK | S::PASS_NO_MODELS));
    if (texelStream) S::select(draw, S::SLOT_TEXTURE_VERTEX, S::TEXTURE_VERTEX_STREAM);

    // 3-4. Level of detail and keys.
    const uint32_t lodMask = getLodMask(draw, lodPos);
    const uint32_t baseKey = getBaseKey(draw, double(mWorldSphere.w) + d);
    const uint32_t layerKey = uint32_t(0x7FFF - S::clampInt(double(d) - double(mPriorityBias), 0, 0x7FFF)) << 12;

    MaterialBinding binding;
    for (uint32_t i = 0; i < model->mPrimitiveNum; ++i) {
        const Primitive& p = model->mpPrimitive[i];
        if (!isCandidate(draw, &p, lodMask)) continue;
        const uint32_t filter = filterPrimitive(draw, i);
        if (filter == 0) continue;
        (void)bindPartMaterial(draw, materials, p.getMaterialNo(), i, filter == 2, binding);
        if (!binding.mbOn) continue;
        applyPrimitiveState(draw, &p);
        beforePrimitive(draw, i);
        bindPrimitiveStream(draw, *model, &p, texelStream ? model->mpVertexToTexel : nullptr,
                            texelStream ? model->mpNormalOffset[i] * 4u : 0u);

        // 7. Sort key.
        const uint32_t pass = draw.mState.mPass & 0x1F;
        uint32_t key = p.mSortByte + baseKey;
        if (pass == 15 || pass == 17) {
            const rModel::Envelope* e =
                p.mEnvelopeNum && p.mEnvelopeIndex < model->mEnvelopeNum ? model->getEnvelope(p) : nullptr;
            if ((p.mFlags & 0x4) && e) {
                const ZrMatrix44& w = e->mJoint < mJointNum ? mpJoint[e->mJoint].mWmat : mWorldMatrix;
                const ZrVector3 c = w.transformPoint(ZrVector3(e->mSphere[0], e->mSphere[1], e->mSphere[2]));
                const float depth = viewDepth(draw, c);
                key = p.mSortByte +
                      (uint32_t(0x7FFF - S::clampInt(double(mPriorityBias) + double(depth), 0, 0x7FFF)) << 12);
            } else if (filter == 2) {
                key = p.mSortByte + uint32_t(mPriorityBias) - 0x1000u;
            } else {
                key = p.mSortByte + layerKey;
            }
        }

        // 8. Depth resolve in pass 17.
        if (pass == 17) drawDepthResolve(draw, &p, key, mbResolveZBufferZwrite);

        // 9. The draw.
        if (!recordPrimitive(draw, &p, key) && (draw.mDrawFlags & 0x10)) binding.mNo = UINT32_MAX;
    }
    endMaterial(draw, binding.mpBound);
    if (texelStream) {
        // The second stream is not left bound for the next unit.
        draw.mState.mInput.mpVertex[1] = nullptr;
        draw.mState.mInput.mStride[1] = 0;
        draw.mState.mInput.mOffset[1] = 0;
        draw.mState.mInput.mChanged = 1;
        S::select(draw, S::SLOT_TEXTURE_VERTEX, S::TEXTURE_VERTEX_OFF);
    }
}
