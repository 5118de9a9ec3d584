// Direct drawing of model parts through a primitive recorder: a part of a
// loaded model goes straight into the recorder's draw context with its own
// world matrix, colour and lighting, outside packets, sorting and batching.
// The recorder only holds the current model, the saved camera of an effect
// element and a few values.
//
// Depth-only branches (branch kind bit 3 or 9) draw depth alone. The shaded
// path chooses its draw layer (21, 25 or 17), its draw scale from the colour's
// alpha, a fresh copy of the material constant block with the colour, and a
// sort key either from the caller's layer or, without one, the recorder's
// priority (opaque layer 25), or from the view depth of the world position
// (the others).

#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimModel.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>

namespace {

bool isDepthOnly(const cDraw* context) { return (context->mState.mBranchKind & 0x208) != 0; }

/// Binds slot `slot` to the default of slot `from` (keyed by `from`).
void bindFrom(cDraw* context, uint32_t slot, uint32_t from) { sScene::setParamDefault(context, slot, from, from); }

/// The world block (slot 366): the first three rows of the transposed world matrix.
void writeWorldBlock(cDraw* context, const ZrMatrix44& world) {
    if (float* b = sScene::allocParamBlock(context, cDraw::SLOT_WORLD, 12)) {
        const ZrMatrix44 t = world.transposed();
        std::memcpy(b, &t.m[0][0], 12 * sizeof(float));
    }
}

/// A fresh copy of the material constant block: the colour's RGB / 255 times `scale`, and up
/// to three texture-animation pairs at values 11 + 8i and 15 + 8i.
void writeColorBlock(cDraw* context, const uint8_t color[4], float scale, const cPrim::PartRecord* record) {
    const sShader2* shaders = sShader2::getInstance();
    const uint32_t handle = shaders ? shaders->findObject(nDraw::Material::ID_MAIN_CBUFFER) : 0;
    if (!handle) return;
    float* b = sScene::allocParamBlock(context, handle & 0xFFF, 32);
    if (!b) return;
    for (uint32_t c = 0; c < 3; ++c) b[c] = float(color[c]) / 255.0f * scale;
    const uint32_t pairs = record ? std::min<uint32_t>(record->mAnimNum, 3) : 0;
    for (uint32_t i = 0; i < pairs; ++i) {
        b[11 + 8 * i] = record->mAnim[i][0];
        b[15 + 8 * i] = record->mAnim[i][1];
    }
}

/// The view depth of `world`'s translation, truncated and clamped to 0-32767.
int32_t viewDepthOf(const cDraw* context, const ZrMatrix44& world) {
    const float* v = context->getViewMatrix();
    const ZrVector3 p = world.translation();
    const float z = v ? -(p.x * v[2] + p.y * v[6] + p.z * v[10] + v[14]) : 0.0f;
    return !(z > 0.0f) ? 0 : z >= 32767.0f ? 32767 : static_cast<int32_t>(z);
}

/// A draw key clamped to 0-0x7FFF000: the layer field (bits 12-26) at most 32767 with
/// nothing below it, so that shifted above the 5 pass bits it never reaches past bit 31.
uint32_t clampDrawKey(int64_t key) { return uint32_t(std::clamp<int64_t>(key, 0, 0x7FFF000)); }

/// The depth key: `level` over the inverted depth.
uint32_t depthKey(int32_t level, int32_t depth) { return clampDrawKey(int64_t(level) + int64_t(32767 - depth) * 4096); }

/// Feature bits of the shaded path's layer rule and of its separate level block.
constexpr uint32_t FEATURE_LAYER21 = 1u << 0 | 1u << 21 | 1u << 24;
constexpr uint32_t FEATURE_NOT_OPAQUE = 1u << 25 | 1u << 29 | 1u << 30;
constexpr uint32_t FEATURE_SEPARATE_LEVEL = 1u << 29 | 1u << 30;

} // namespace

void cPrim::setCurrentModel(cDraw* context, cPrimModel* model) {
    if (!model || model == mpModel) return;
    mpModel = model;
    nDraw::Texture* texture = model->getTexture();
    nDraw::Material::stampUsed(texture);
    sScene::setParamIfChanged(context, SLOT_MODEL_TEXTURE, reinterpret_cast<uintptr_t>(texture), SLOT_MODEL_TEXTURE);
    mMaterialIndex = -1;
}

void cPrim::applyDirectLighting(cDraw* context, cPrimModel* model, const ZrSphere& sphere, uint32_t groupMask) {
    if (!context) return;
    if (sScene* scene = sScene::getInstance()) {
        scene->applyApproximateLighting(context, groupMask, 7, sphere);
        const sPrimitive* prim = sPrimitive::getInstance();
        scene->applyLighting(context, groupMask, prim ? prim->mPrimModelLtNum : 8, sphere);
    }
    setCurrentModel(context, model);
    if (mLightExtra[0]) {
        if (float* b = sScene::allocParamBlock(context, SLOT_LIGHT_EXTRA, 2)) {
            std::memcpy(b, &mLightExtra[1], 2 * sizeof(uint32_t));
        }
    }
}

void cPrim::beginView(cDraw* context, cPrimModel* model, const ZrSphere& sphere, uint32_t groupMask,
                      const ViewCamera& camera, uint32_t value) {
    if (!context) return;
    const ZrVector3 eye(camera.mEye[0], camera.mEye[1], camera.mEye[2]);
    const ZrVector3 up(camera.mUp[0], camera.mUp[1], camera.mUp[2]);
    const ZrVector3 target(camera.mTarget[0], camera.mTarget[1], camera.mTarget[2]);
    mLookAt = ZrMatrix44::lookAt(eye, target, up);
    mPerspective = ZrMatrix44::perspective(camera.mNear, camera.mFar, camera.mFovY * 0.017453292f, 1.0f);
    // What `endView` brings back (the identity where the context has no camera yet).
    const float* view = context->getViewMatrix();
    const float* proj = context->getProjParamBlock();
    mSavedView = ZrMatrix44();
    mSavedProj = ZrMatrix44();
    if (view) std::memcpy(&mSavedView.m[0][0], view, sizeof(mSavedView.m));
    if (proj) std::memcpy(&mSavedProj.m[0][0], proj, sizeof(mSavedProj.m));
    std::memcpy(mSavedViewport, context->mViewport, sizeof(mSavedViewport));
    mDirectValue = value;
    if (!isDepthOnly(context)) {
        std::fill(std::begin(mLightExtra), std::end(mLightExtra), 0u);
        applyDirectLighting(context, model, sphere, groupMask);
    } else {
        setCurrentModel(context, model);
    }
    mDirectLevel = 0;
}

void cPrim::endView(cDraw* context) {
    if (!context) return;
    // `setCamera` sets the viewport too (nothing is recorded when it is the current one).
    context->setCamera(mSavedView, mSavedProj, mSavedViewport, 100.0f);
}

void cPrim::bindModelState(cDraw* context, cPrimModel* model, const ZrSphere& sphere, uint32_t groupMask,
                           int32_t level, const uint32_t extra[3]) {
    if (!context) return;
    if (!isDepthOnly(context)) {
        if (extra) std::memcpy(mLightExtra, extra, sizeof(mLightExtra));
        applyDirectLighting(context, model, sphere, groupMask);
    } else {
        setCurrentModel(context, model);
    }
    mDirectLevel = std::clamp(level, -LEVEL_MAX, LEVEL_MAX);
}

uint32_t cPrim::drawModelPrim(cDraw* context, uint32_t part, const ZrMatrix44& world, const uint8_t color[4],
                              int32_t level, const uint32_t header[2], const void* override, float scale,
                              const PartRecord* record) {
    if (!context) return 0;
    if (isDepthOnly(context)) {
        bindFrom(context, 1708, 1709);
        (void)drawModelDepth(context, part, world);
    } else {
        (void)drawModelShaded(context, part, world, color, level, header, override, scale, record);
    }
    return 0;
}

nDraw::Material* cPrim::beginModelPart(cDraw* context, uint32_t index, const ZrMatrix44& world, void* out) {
    auto* model = static_cast<cPrimModel*>(mpModel);
    auto& part = *static_cast<cPrimModel::Part*>(out);
    if (!model || !model->getPart(index, &part)) return nullptr;
    writeWorldBlock(context, world);
    // The material is fetched before the skip word is looked at.
    nDraw::Material* material = model->getPartMaterial(index);
    if (part.mSkipWord < 0 || !material || part.mIndexNum == 0) return nullptr;
    mMaterialIndex = static_cast<int32_t>(part.mMaterialNo & 0xFFF);
    if (material->begin(*context, context->mState.mPass & 0x1F) == 0) return nullptr;

    // Input layout, topology and the model's vertex stream, each when it differs.
    cDraw::State& s = context->mState;
    if (part.mInputKey && s.mInputKey[0] != part.mInputKey) {
        s.mInputKey[0] = part.mInputKey;
        s.mInput.mChanged = 1;
        s.mShaderFlags |= 3;
    }
    const uint32_t topology = nDraw::ShaderRecord::topologyFlags(part.mTopology & 0x3F);
    if ((s.mShaderFlags & (0xFFu << 21)) != topology) s.mShaderFlags = (s.mShaderFlags & ~(0xFFu << 21)) | topology | 1;
    nDraw::VertexBuffer* vertices = model->getVertexBuffer();
    nDraw::IndexBuffer* indices = model->getIndexBuffer();
    if (s.mInput.mpVertex[0] != vertices || s.mInput.mStride[0] != part.mStride ||
        s.mInput.mOffset[0] != part.mVertexOffset || s.mInput.mpIndex != indices) {
        s.mInput.mpVertex[0] = vertices;
        s.mInput.mStride[0] = part.mStride;
        s.mInput.mOffset[0] = part.mVertexOffset;
        s.mInput.mpIndex = indices;
        s.mInput.mChanged = 1;
    }
    nDraw::Material::stampUsed(vertices);
    nDraw::Material::stampUsed(indices);
    return material;
}

bool cPrim::recordModelPart(cDraw* context, nDraw::Material* material, const void* out) {
    const auto& part = *static_cast<const cPrimModel::Part*>(out);
    context->applyShader();
    const bool recorded = context->drawIndexed(part.mIndexNum, part.mIndexStart,
                                               static_cast<int32_t>(part.mBaseVertex)) != nullptr;
    context->commitState();
    material->endDraw(*context, 0);
    return recorded;
}

bool cPrim::drawModelDepth(cDraw* context, uint32_t index, const ZrMatrix44& world) {
    if (!context) return false;
    bindFrom(context, 1291, 1292);
    cPrimModel::Part part;
    bindFrom(context, 1565, 1565);
    nDraw::Material* material = beginModelPart(context, index, world, &part);
    if (!material) return false;
    bindFrom(context, 1421, 1421);
    sScene::setParamIfChanged(context, SLOT_MODEL_TEXTURE, 0, SLOT_MODEL_TEXTURE);
    cDraw::State& s = context->mState;
    s.mPass = uint32_t(part.mKeyByte) << 5 | (s.mPass & 0x1F);
    return recordModelPart(context, material, &part);
}

bool cPrim::drawModelShaded(cDraw* context, uint32_t index, const ZrMatrix44& world, const uint8_t color[4],
                            int32_t level, const uint32_t header[2], const void* override, float scale,
                            const PartRecord* record) {
    (void)scale;
    if (!context || !color) return false;
    const uint32_t headerWord = header ? header[0] : 0;
    const uint32_t feature = header ? header[1] : 0;
    cDraw::State& s = context->mState;

    // 1. Draw layer.
    uint32_t layer = 17;
    if (feature & FEATURE_LAYER21)
        layer = 21;
    else if (color[3] == 255 && !override && !mLightExtra[0] && !(feature & FEATURE_NOT_OPAQUE))
        layer = 25;
    s.mLayer = (s.mLayer & ~0x1Fu) | layer;

    cPrimModel::Part part;
    nDraw::Material* material = beginModelPart(context, index, world, &part);
    if (!material) return false;

    // 2. Draw scale from the alpha.
    context->setDrawScale(float(color[3]) / 255.0f);

    // 3-4. A fresh copy of the material constant block with the colour (scaled by the level
    // unless a separate level block carries it) and the texture-animation pairs.
    const float k = float(level) / 256.0f;
    const bool separate = (feature & FEATURE_SEPARATE_LEVEL) != 0;
    writeColorBlock(context, color, separate ? 1.0f : k, record);
    if (separate)
        if (float* b = sScene::allocParamBlock(context, SLOT_LEVEL, 4)) b[0] = k;

    // 6. Sort key and depth state.
    const uint32_t pass = s.mPass & 0x1F;
    if (layer == 25 && pass != 17) {
        if (pass == 15) {
            s.mPass = uint32_t(part.mKeyByte) << 14 | 15;
            auto* depth = reinterpret_cast<nDraw::DepthStencilState*>(
                context->getParam(438) ? context->getParam(438)->mValue : 0);
            if (s.mpDepthStencilState != depth || (s.mStencilRef & 0xFF) != 0) {
                s.mpDepthStencilState = depth;
                s.mStencilRef = (s.mStencilRef & ~0xFFu) | 0x1000;
            }
        } else {
            // The caller's layer (the level `bindModelState` was given), clamped as a draw
            // key; without one, the first non-zero 12-bit field of the recorder's priority word.
            uint32_t priority = 0;
            if (mDirectLevel != 0) {
                priority = clampDrawKey(mDirectLevel);
            } else {
                for (uint32_t shift : {4u, 8u, 12u}) {
                    priority = (mPriority >> shift) & 0xFFF;
                    if (priority) break;
                }
                if (!priority) ZrLog::print("sPrimitive::getCPrim : priority is 0. \n");
            }
            s.mPass = priority << 5 | pass;
        }
    } else {
        // View depth of the world position: the key is the level over the inverted depth.
        s.mPass = depthKey(mDirectLevel, viewDepthOf(context, world)) << 5 | pass;
        if (sPrimitive* prim = sPrimitive::getInstance()) prim->applyDepthState(context, headerWord, feature);
    }

    // 7. Blend, then the draw.
    primApplyBlendKey(context, headerWord);
    return recordModelPart(context, material, &part);
}

void cPrim::drawEffectView(cDraw* context, const int32_t rect[4], const EffectPart& part) {
    if (!context || !rect) return;
    // `setCamera` sets the rectangle as viewport (and its halves) when it differs.
    context->setCamera(mLookAt, mPerspective, rect, 100.0f);
    (void)drawEffectPart(context, part, mDirectValue);
}

bool cPrim::drawEffectPart(cDraw* context, const EffectPart& part, uint32_t lightExtra) {
    if (!context) return false;
    cPrimModel::Part record;
    nDraw::Material* material = beginModelPart(context, part.mPart, part.mWorld, &record);
    if (!material) return false;
    writeColorBlock(context, part.mColor, float(part.mIntensity) / 256.0f, part.mpRecord);
    // The layer: computed from the view depth for 32767, else the one given.
    cDraw::State& s = context->mState;
    const int32_t depth = part.mLayer == LAYER_COMPUTED ? viewDepthOf(context, part.mWorld)
                                                        : std::clamp<int32_t>(part.mLayer, 0, 32767);
    s.mPass = depthKey(mDirectLevel, depth) << 5 | (s.mPass & 0x1F);
    if (part.mbClear) {
        const float black[4] = {};
        context->clear(0x30, black, 1.0f, 0);
    }
    if (lightExtra >= 1 && lightExtra <= 4) bindFrom(context, 2013, 2013 + lightExtra);
    return recordModelPart(context, material, &record);
}
