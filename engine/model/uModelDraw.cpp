// The draw of a drawable model for one view, and the shader state it sets on
// the way (nModelShaderState.h names the slots).
//
//   draw -> checkVisible -> getLodPosition -> prepareDraw -> applyShadowState
//        -> drawParts: per candidate primitive cullPrimitive, material, applyPrimitiveState,
//           sort key, lighting, depth resolve, one indexed draw
//
// "Pass bits" are the context's branch kind (0x1 colour, 0x4 / 0x100 the two shadow
// groups, 0x8 / 0x200 their variants, 0x20 no models, 0x813 lit); the pass number is the
// low five bits of the state block's pass word, and the sort key of a draw goes above them.
// The context draws one viewport at a time: its viewport number is the view number.

#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/model/nModelShaderState.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/draw/nDrawCommandCache.h"
#include "engine/render/light/uShadow.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/uLightSpaceShadow.h"
#include "engine/render/uPointShadow.h"
#include "engine/render/uSpotShadow.h"
#include "engine/render/uStableShadow.h"
#include "engine/render/uUniformShadow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace S = nModelShaderState;
using Primitive = rModel::Primitive;

namespace {

/// Scene target-set flag: multi-shadow receiving.
constexpr uint32_t SCENE_MULTI_SHADOW = 0x4;
/// Techniques drawn with the alternative lighting state; the first also shares the vertex
/// variant of kinds 3 and 4.
constexpr uint32_t TECHNIQUE_ALT_LIGHT_A = 0x2f55c03e;
constexpr uint32_t TECHNIQUE_ALT_LIGHT_B = 0x4325a03f;
constexpr uint32_t TECHNIQUE_FREEZE_DISTORTION = 0x305b6b54;

const Primitive& primOf(const void* p) { return *static_cast<const Primitive*>(p); }

ZrVector3 vec3(const float* f) { return ZrVector3(f[0], f[1], f[2]); }

} // namespace

// --- visibility and level of detail ---------------------------------------------------------

int32_t uBaseModel::checkVisible(cDraw& draw) const {
    const int32_t level = getVFCullLevel();
    if (level == 0) return CULL_IN;
    const ZrVector3 centre(mWorldSphere.x, mWorldSphere.y, mWorldSphere.z);
    int32_t r = draw.checkFrustumSphere(centre, mWorldSphere.w, 0);
    if (r >= 0 && draw.isOccludedSphere(centre, mWorldSphere.w)) return CULL_OUT;
    if (r > 0 && r < CULL_IN) r = draw.checkFrustumOBB(mWorldOBB, mWorldOBBExtent, uint32_t(r));
    if (r >= 0 && draw.isOccludedOBB(mWorldOBB, mWorldOBBExtent)) return CULL_OUT;
    // Level 1 decides per model: nothing of it is tested again per primitive.
    if (r > 0 && level == 1) return CULL_IN;
    return r;
}

int32_t uBaseModel::cullPrimitive(cDraw& draw, const rModel& model, const void* primitive,
                                  int32_t planeMask) const {
    if (planeMask == CULL_IN) return CULL_IN;
    const Primitive& p = primOf(primitive);
    if (p.mEnvelopeNum == 0 || p.mEnvelopeIndex >= model.mEnvelopeNum) return planeMask;
    const rModel::Envelope& e = *model.getEnvelope(p);
    const uint32_t known = planeMask < 0 ? 0u : uint32_t(planeMask);
    const bool rigid = (mRenderAttr & RENDER_ROTATION_SCALE) == 0;
    const bool refine = getVFCullLevel() == 3;
    int32_t r;
    if (rigid) {
        ZrVector3 lo = vec3(e.mMin), hi = vec3(e.mMax);
        if (mRenderAttr & RENDER_TRANSLATION) {
            const ZrVector3 t = mWorldMatrix.translation();
            lo = lo + t;
            hi = hi + t;
        }
        r = draw.checkFrustumAABB(lo, hi, known);
        if (r >= 0 && draw.isOccludedAABB(lo, hi)) return CULL_OUT;
    } else {
        const ZrVector3 c = mWorldMatrix.transformPoint(vec3(e.mSphere));
        const float radius = e.mSphere[3] * S::axisScale(mWorldMatrix);
        r = draw.checkFrustumSphere(c, radius, known);
        if (r >= 0 && draw.isOccludedSphere(c, radius)) return CULL_OUT;
    }
    if (!refine || r < 1 || r == CULL_IN) return r;
    // Partly inside at level 3: the envelope's oriented box (axes carry the half extents).
    ZrMatrix44 box;
    for (int row = 0; row < 4; ++row) box.setRow(row, ZrVector4(e.mOBB[row][0], e.mOBB[row][1], e.mOBB[row][2], e.mOBB[row][3]));
    box = box * mWorldMatrix;
    const ZrVector3 unit(1, 1, 1);
    r = draw.checkFrustumOBB(box, unit, uint32_t(r));
    if (r < 0) return r;
    return draw.isOccludedOBB(box, unit) ? CULL_OUT : r;
}

void uBaseModel::getLodPosition(ZrVector4* out) {
    *out = ZrVector4(mWorldSphere.x, mWorldSphere.y, mWorldSphere.z, 0.0f);
    cUnit* top = getParent();
    if (!top) return;
    // The topmost unit of the parent chain (bounded: a chain never loops in practice, but a
    // bad one must not hang the draw thread).
    for (uint32_t guard = 0; guard < 256; ++guard) {
        auto* coord = top->isKindOf(&uCoord::DTI) ? static_cast<uCoord*>(top) : nullptr;
        cUnit* up = coord ? coord->getParent() : nullptr;
        if (!up) break;
        top = up;
    }
    ZrVector4 sphere;
    if (top->getBoundingSphere(&sphere)) *out = ZrVector4(sphere.x, sphere.y, sphere.z, 0.0f);
}

uint32_t uBaseModel::getLodMask(const cDraw& draw, const ZrVector4& lodPos) const {
    const int32_t type = getLODType();
    if (type >= 0) return uint32_t(type);
    const float* cam = draw.getCameraPos();
    const ZrVector3 c = cam ? vec3(cam) : ZrVector3(0, 0, 0);
    const float dx = lodPos.x - c.x, dy = lodPos.y - c.y, dz = lodPos.z - c.z;
    // Whole units: 500.9 counts as 500. The low distance is tested first.
    const int32_t d = S::clampInt(std::sqrt(dx * dx + dy * dy + dz * dz), 0, INT32_MAX);
    if (float(d) > mLODLowDist) return 4;
    if (float(d) > mLODMidDist) return 2;
    return 1;
}

bool uBaseModel::isCandidate(const cDraw& draw, const void* primitive, uint32_t lodMask) const {
    const Primitive& p = primOf(primitive);
    return getPartsDisp(p.getPartNo()) && (p.mFlags & 1) && (p.getLODMask() & lodMask) &&
           (p.mPassMask & draw.mState.mBranchKind);
}

// --- the draw ---------------------------------------------------------------------------------

void uBaseModel::drawModel(cDraw& draw) {
    const uint16_t viewBit = uint16_t(1u << (draw.mViewportNo & 0xF));
    mViewDrawnMask &= uint16_t(~viewBit);
    mModelState |= MODEL_STATE_VIEW_DRAWN;
    if (!mpModel || mTransparency == 0.0f) return;
    const int32_t visible = checkVisible(draw);
    if (visible == CULL_OUT) return;

    ZrVector4 lodPos;
    getLodPosition(&lodPos);
    prepareDraw(draw);
    const int32_t shadow = applyShadowState(draw);
    const uint32_t kind = getCacheKind(draw);
    const sUnit* units = sUnit::getInstance();
    const bool cached = units && units->mCommandCacheActive && kind != CACHE_NONE && mTransparency >= 1.0f &&
                        drawCached(kind, draw, mpModel, mpMaterials, lodPos, visible, shadow);
    if (!cached) drawParts(draw, mpModel, mpMaterials, lodPos, visible, shadow);

    // The per-draw states go back to their defaults for the next unit.
    S::select(draw, S::SLOT_TRANSFORM, S::SLOT_TRANSFORM);
    S::select(draw, S::SLOT_OBJECT, S::SLOT_OBJECT);
    if (getDissolveEnable()) S::select(draw, S::SLOT_DISSOLVE, S::DISSOLVE_OFF);
    mViewDrawnMask |= viewBit;
    mModelState |= MODEL_STATE_VIEW_DRAWN;
}

// --- shader state ----------------------------------------------------------------------------

void uBaseModel::prepareModelDraw(cDraw& draw) {
    // 1. Materials once per render frame: the view whose exchange moves the stamp runs it.
    if (const sRender* render = sRender::getInstance()) {
        const auto frame = static_cast<uint32_t>(render->getFrameStamp());
        std::atomic_ref<uint32_t> stamp(mFrameStamp);
        uint32_t seen = stamp.load(std::memory_order_acquire);
        if (seen != frame && stamp.compare_exchange_strong(seen, frame, std::memory_order_acq_rel)) {
            for (uint32_t i = 0; mpMaterials && i < mMaterialNum; ++i)
                if (mpMaterials[i]) mpMaterials[i]->updateParams();
        }
    }

    // 2-3. World transform and the per-object variant.
    if (!getFixPosition()) {
        S::select(draw, S::SLOT_TRANSFORM, S::TRANSFORM_WORLD);
        if (float* b = S::allocBlock(draw, cDraw::SLOT_WORLD, 12)) S::writeColumns3(b, mWorldMatrix);
    } else {
        S::select(draw, S::SLOT_TRANSFORM, S::TRANSFORM_FIXED);
    }
    S::select(draw, S::SLOT_OBJECT, S::OBJECT_NORMAL);

    // 4. Scene textures and lighting.
    const nDraw::Scene* set = draw.mState.mpTargetSet;
    S::bindTexture(draw, S::SLOT_SCENE_DEPTH, set ? set->mpDepthStencilRO : nullptr);
    S::bindTexture(draw, S::SLOT_SCENE_COLOR, set ? set->mpMainTarget : nullptr);
    const uint32_t bits = draw.mState.mBranchKind;
    sScene* scene = sScene::getInstance();
    const ZrSphere sphere(ZrVector3(mWorldSphere.x, mWorldSphere.y, mWorldSphere.z), mWorldSphere.w);
    if (scene && (bits & S::PASS_LIT)) {
        scene->applyApproximateLighting(&draw, mLightGroup, (getLightAttr() & 0x4) ? 7u : 5u, sphere);
        scene->applyLighting(&draw, mLightGroup, getMaxLightNum(), sphere);
    }

    // 5-6. Transparency and dissolve.
    S::setTransparency(draw, mTransparency);
    if (getDissolveEnable() && !(bits & S::PASS_NO_DISSOLVE)) {
        // A per-object copy of the current dissolve constants.
        (void)S::allocBlock(draw, S::SLOT_DISSOLVE_BLOCK, 4);
        S::select(draw, S::SLOT_DISSOLVE, S::DISSOLVE_ON);
        S::bindTexture(draw, S::SLOT_DISSOLVE_TEXTURE, scene ? scene->getSystemTexture(sScene::SYSTEX_NOISE) : nullptr);
    }

    // 7. Noise-animated materials: values stepped every period.
    if (mLightAttrWord & LIGHT_NOISE_SHADER) {
        const sMain* main = sMain::getInstance();
        const float t = main ? float(main->mFrameTimer) : 0.0f;
        for (uint32_t i = 0; mpMaterials && i < mMaterialNum; ++i) {
            nDraw::Material* m = mpMaterials[i];
            uint32_t* out = m ? m->getCBuffer(S::CBUFFER_NOISE_VALUE) : nullptr;
            if (!out) continue;
            float phase[8] = {};
            float period = S::NOISE_PERIOD_DEFAULT;
            if (const uint32_t* p = m->getCBuffer(S::CBUFFER_NOISE_PARAM)) {
                std::memcpy(phase, p, sizeof(phase));
                std::memcpy(&period, p + S::NOISE_PERIOD_FLOAT, 4);
            }
            float values[16];
            S::stepNoiseValues(phase, period, t, values);
            std::memcpy(out, values, sizeof(values));
        }
    }

    // 8. Object-space materials: offset, scale, world matrix and its inverse.
    if ((mLightAttrWord & LIGHT_OBJECT_SPACE_SHADER) && mpModel) {
        if (float* b = S::allocBlock(draw, S::SLOT_SKIN_OBJECT_SPACE, S::OBJECT_SPACE_FLOATS)) {
            b[0] = mpModel->mPosOffset[0];
            b[1] = mpModel->mPosOffset[1];
            b[2] = mpModel->mPosOffset[2];
            b[3] = mpModel->mPosScale;
            S::writeColumns3(b + 4, mWorldMatrix);
            S::writeColumns3(b + 16, S::inverseOrIdentity(mWorldMatrix));
        }
    }
}

int32_t uBaseModel::applyShadowState(cDraw& draw) {
    const uint32_t mode = mDrawMode;
    const uint32_t bits = draw.mState.mBranchKind;
    const bool alt = (mode & (S::PASS_GROUP0 | S::PASS_GROUP1)) && (mode & (S::PASS_GROUP0_ALT | S::PASS_GROUP1_ALT));
    S::select(draw, S::SLOT_SHADOW_CAST, alt ? S::SHADOW_CAST_ALT : S::SHADOW_CAST_NORMAL);

    const nDraw::Scene* set = draw.mState.mpTargetSet;
    sScene* scene = sScene::getInstance();
    int32_t result = -1;
    if (set && !(set->mFlags & SCENE_MULTI_SHADOW)) {
        if ((bits & S::PASS_COLOR) && (mode & (S::PASS_GROUP0 | S::PASS_GROUP1)) && scene && draw.pushState(false)) {
            const uint32_t group = (mode & S::PASS_GROUP0) ? 0u : 1u;
            if (scene->applyShadowByKind(&draw, group)) {
                result = checkVisible(draw);
                if (result >= 0) {
                    // The shadow view's camera words travel with the draw.
                    const float* cam = draw.getCameraBlock();
                    float shadowView[S::SHADOW_VIEW_WORDS] = {};
                    if (cam) std::memcpy(shadowView, cam, sizeof(shadowView));
                    (void)draw.popState(false);
                    if (float* b = S::allocBlock(draw, S::SLOT_SHADOW_VIEW, S::SHADOW_VIEW_WORDS))
                        std::memcpy(b, shadowView, sizeof(shadowView));
                } else {
                    (void)draw.popState(false);
                }
            } else {
                (void)draw.popState(false);
            }
        }
        if (result < 0) S::select(draw, S::SLOT_SHADOW_CAST, S::SHADOW_CAST_NONE);
    }

    if (getMultiShadowReceive()) {
        const bool alt0 = (mode & S::PASS_GROUP0) && (mode & S::PASS_GROUP0_ALT);
        const bool alt1 = (mode & S::PASS_GROUP1) && (mode & S::PASS_GROUP1_ALT);
        S::select(draw, S::SLOT_RECEIVE0, alt0 ? S::RECEIVE0_ALT : S::RECEIVE0_NORMAL);
        S::select(draw, S::SLOT_RECEIVE1, alt1 ? S::RECEIVE1_ALT : S::RECEIVE1_NORMAL);
        if (scene && set && (set->mFlags & SCENE_MULTI_SHADOW) && (bits & S::PASS_COLOR)) {
            if (mode & (S::PASS_GROUP0 | S::PASS_GROUP1)) {
                const uint32_t groups = ((mode & S::PASS_GROUP0) ? 1u : 0u) | ((mode & S::PASS_GROUP1) ? 2u : 0u);
                const ZrSphere sphere(ZrVector3(mWorldSphere.x, mWorldSphere.y, mWorldSphere.z), mWorldSphere.w);
                scene->applyShadows(&draw, groups, getMaxNumGroup0MultiShadowReceive(),
                                    getMaxNumGroup1MultiShadowReceive(), &sphere);
            } else {
                scene->clearShadows(&draw);
            }
        }
    } else {
        S::select(draw, S::SLOT_RECEIVE0, S::RECEIVE0_OFF);
        S::select(draw, S::SLOT_RECEIVE1, S::RECEIVE1_OFF);
    }

    const bool hasMask = mAmbientMask.x != 0.0f || mAmbientMask.y != 0.0f || mAmbientMask.z != 0.0f ||
                         mAmbientMask.w != 0.0f;
    if (float* b = S::allocBlock(draw, S::SLOT_AMBIENT_MASK, 4)) {
        const ZrVector4 v = hasMask && set && set->mpAmbientMask ? mAmbientMask : ZrVector4(0, 0, 0, 0);
        b[0] = v.x;
        b[1] = v.y;
        b[2] = v.z;
        b[3] = v.w;
    }
    return result;
}

ZrVector4 uBaseModel::getShadowDirection() const {
    const sScene* scene = sScene::getInstance();
    const uint32_t mode = mDrawMode;
    float sum[4] = {};
    uint32_t n = 0;
    static const ZrDTI* const kClass[5] = {&uStableShadow::DTI, &uSpotShadow::DTI, &uUniformShadow::DTI,
                                           &uPointShadow::DTI, &uLightSpaceShadow::DTI};
    for (uint32_t i = 0; scene && i < scene->getUnitNum(); ++i) {
        cUnit* u = scene->getUnit(i);
        if (!u || !u->isKindOf(&uShadow::DTI) || u->getState() != STATE_ACTIVE) continue;
        if (!u->hasFlag(BE_MOVE) || !u->hasFlag(BE_DRAW) || !u->hasFlag(BE_DRAW_ENABLE)) continue;
        bool excluded = false;
        for (uint32_t k = 0; k < 5; ++k)
            if ((mIgnoreShadowBit >> k & 1) && u->isKindOf(kClass[k])) excluded = true;
        if (excluded) continue;
        const auto* s = static_cast<const uShadow*>(u);
        const ZrVector4* dir = nullptr;
        if (s->mKind == 0 && (mode & S::PASS_GROUP0))
            dir = (mode & S::PASS_GROUP0_ALT) || !s->mbUseDirection2 ? &s->mDirection : &s->mDirection2;
        else if (s->mKind == 1 && (mode & S::PASS_GROUP1))
            dir = (mode & S::PASS_GROUP1_ALT) || !s->mbUseDirection2 ? &s->mDirection : &s->mDirection2;
        if (!dir) continue;
        sum[0] += dir->x;
        sum[1] += dir->y;
        sum[2] += dir->z;
        sum[3] += dir->w;
        ++n;
    }
    if (n == 0) return ZrVector4(0, 0, 0, 0);
    const float k = 1.0f / float(n);
    return ZrVector4(sum[0] * k, sum[1] * k, sum[2] * k, sum[3] * k);
}

void uBaseModel::applyPrimitiveState(cDraw& draw, const void* primitive) {
    const Primitive& p = primOf(primitive);
    const nDraw::Scene* set = draw.mState.mpTargetSet;
    const uint32_t mode = mDrawMode;
    const uint32_t pass = draw.mState.mPass & 0x1F;

    // 1. Receive technique and flags.
    if (set && (p.mPassMask & mode & 0x104)) {
        if (set->mFlags & SCENE_MULTI_SHADOW) {
            uint32_t variant = 0;
            bool off = false;
            if (pass == 17) {
                if (getMultiShadowReceive())
                    variant = !(mode & S::PASS_GROUP0) ? 2u : (mode & S::PASS_GROUP1) ? 3u : 1u;
                else
                    off = true;
            }
            S::select(draw, S::SLOT_RECEIVE_TECH, S::RECEIVE_TECH_VARIANT + variant);
            if (float* b = S::allocBlock(draw, S::SLOT_RECEIVE_FLAGS, 3)) {
                b[0] = (variant == 1 || variant == 3) ? 1.0f : 0.0f;
                b[1] = (variant == 2 || variant == 3) ? 1.0f : 0.0f;
                b[2] = off ? 1.0f : 0.0f;
            }
        } else {
            const uint32_t fixed = (pass == 17 ? 1u : 0u) + ((mode & S::PASS_GROUP0) ? 2u : 0u);
            S::select(draw, S::SLOT_RECEIVE_TECH, S::RECEIVE_TECH_FIXED + fixed);
        }
    } else {
        S::select(draw, S::SLOT_RECEIVE_TECH, S::RECEIVE_TECH_PLAIN);
    }

    // 2. The averaged shadow direction, in a copy of the current block.
    if (p.mPassMask & mode & 0x105) {
        const ZrVector4 dir = getShadowDirection();
        if (float* b = S::allocBlock(draw, S::SLOT_SHADOW_DIR, S::SHADOW_DIR_FLOAT + 4)) {
            b[S::SHADOW_DIR_FLOAT + 0] = dir.x;
            b[S::SHADOW_DIR_FLOAT + 1] = dir.y;
            b[S::SHADOW_DIR_FLOAT + 2] = dir.z;
            b[S::SHADOW_DIR_FLOAT + 3] = dir.w;
        }
    }

    // 3. Technique and topology.
    cDraw::State& s = draw.mState;
    if (s.mTechnique != p.mTechnique) {
        s.mTechnique = p.mTechnique;
        s.mShaderFlags |= 3;
    }
    const uint32_t topology = nDraw::ShaderRecord::topologyFlags(p.mTopology & 0x3F);
    if ((s.mShaderFlags & (0xFFu << 21)) != topology) s.mShaderFlags = (s.mShaderFlags & ~(0xFFu << 21)) | topology | 1;
    const uint32_t techniqueHash = p.mTechnique & 0xFFFFF000u;
    const bool altLight = techniqueHash == (TECHNIQUE_ALT_LIGHT_A & 0xFFFFF000u) ||
                          techniqueHash == (TECHNIQUE_ALT_LIGHT_B & 0xFFFFF000u);
    S::select(draw, S::SLOT_LIGHTING, altLight ? S::LIGHTING_ALT : S::LIGHTING_NORMAL);

    // 4. Vertex-transform variant by skin-weight kind.
    const uint32_t kind = p.mFlags >> 3;
    uint32_t variant = S::VERTEX_NONE;
    if (kind == 1) variant = S::VERTEX_KIND1;
    else if (kind == 2) variant = S::VERTEX_KIND2;
    else if (kind == 3 || kind == 4) variant = S::VERTEX_KIND34;
    else if (kind > 4) variant = techniqueHash == (TECHNIQUE_ALT_LIGHT_A & 0xFFFFF000u) ? S::VERTEX_KIND34 : S::VERTEX_KIND_MANY;
    S::select(draw, S::SLOT_VERTEX, variant);
}

// --- primitives ------------------------------------------------------------------------------

void uBaseModel::bindPrimitiveStream(cDraw& draw, const rModel& model, const void* primitive,
                                     nDraw::VertexBuffer* second, uint32_t secondOffset) {
    const Primitive& p = primOf(primitive);
    nDraw::StreamRecord& in = draw.mState.mInput;
    auto set = [&](auto& field, auto value) {
        if (field != value) {
            field = value;
            in.mChanged = 1;
        }
    };
    set(in.mpVertex[0], model.mpVertexBuffer);
    set(in.mStride[0], p.mStride);
    set(in.mOffset[0], p.mVertexOffset);
    set(in.mpVertex[1], second);
    set(in.mStride[1], uint8_t(second ? 4 : 0));
    set(in.mOffset[1], second ? secondOffset : 0u);
    set(in.mpIndex, model.mpIndexBuffer);
    nDraw::Material::stampUsed(model.mpIndexBuffer);
    nDraw::Material::stampUsed(model.mpVertexBuffer);
    nDraw::Material::stampUsed(second);
}

bool uBaseModel::recordPrimitive(cDraw& draw, const void* primitive, uint32_t key) {
    const Primitive& p = primOf(primitive);
    S::setSortKey(draw, key);
    draw.applyShader();
    const bool recorded = draw.drawIndexed(p.mIndexNum, p.mIndexStart, static_cast<int32_t>(p.mBaseVertex)) != nullptr;
    draw.commitState();
    return recorded;
}

void uBaseModel::endMaterial(cDraw& draw, nDraw::Material* material) {
    if (material) material->endDraw(draw, 0);
}

bool uBaseModel::bindPartMaterial(cDraw& draw, nDraw::Material** materials, uint32_t no, uint32_t primitive,
                                  bool again, MaterialBinding& binding, bool hooks) {
    if (no == binding.mNo && !again) return false;
    endMaterial(draw, binding.mpBound);
    binding.mpBound = materials && no < mMaterialNum ? materials[no] : nullptr;
    binding.mNo = no;
    binding.mbOn = binding.mpBound && binding.mpBound->begin(draw, draw.mState.mPass & 0x1F) != 0;
    if (hooks) onMaterialBound(draw, binding.mpBound, primitive);
    return true;
}

void uBaseModel::drawDepthResolve(cDraw& draw, const void* primitive, uint32_t key, bool zWrite) {
    const Primitive& p = primOf(primitive);
    const nDraw::Material* m = mpMaterials && p.getMaterialNo() < mMaterialNum ? mpMaterials[p.getMaterialNo()] : nullptr;
    const uint32_t bit = m ? (m->mCounts >> 22) & 0x1F : 32;
    if (!mZbufferResolvePrioritySet || bit >= 32 || !(mZbufferResolveMaterialBit >> bit & 1)) return;
    if (!draw.pushState(false)) return;
    // The resolve writes the depth of what was drawn so far, one step ahead of the primitive.
    S::select(draw, S::SLOT_RESOLVE, zWrite ? S::RESOLVE_ZWRITE : S::RESOLVE_PLAIN);
    (void)recordPrimitive(draw, primitive, key - 1);
    (void)draw.popState(false);
}

void uBaseModel::drawModelParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                                int32_t planeMask, int32_t shadow) {
    (void)shadow;
    const uint32_t bits = draw.mState.mBranchKind;
    if ((bits & S::PASS_NO_MODELS) || !model || model->mPrimitiveNum == 0) return;
    const uint32_t lodMask = getLodMask(draw, lodPos);
    const uint32_t baseKey =
        getBaseKey(draw, double(mWorldSphere.w) - S::viewZ(draw, ZrVector3(lodPos.x, lodPos.y, lodPos.z)));
    // Off while cached draws are on: a recording must not carry one view's lights.
    const sUnit* units = sUnit::getInstance();
    const bool perPrimLight =
        (mLightAttrWord & 1) && (bits & S::PASS_LIT) && !(mCacheMode != 0 && units && units->mCommandCacheActive);
    sScene* scene = sScene::getInstance();
    nDraw::RenderTargetView* const startColor = draw.mState.mpTarget[0];
    nDraw::DepthStencilView* const startDepth = draw.mState.mpDepthTarget;
    const uint32_t startFlags = draw.mState.mTargetFlags;

    MaterialBinding binding;
    for (uint32_t i = 0; i < model->mPrimitiveNum; ++i) {
        const Primitive& p = model->mpPrimitive[i];
        if (!isCandidate(draw, &p, lodMask)) continue;
        if (planeMask != CULL_IN && cullPrimitive(draw, *model, &p, planeMask) == CULL_OUT) continue;
        const uint32_t filter = filterPrimitive(draw, i);
        if (filter == 0) continue;

        // 1. Material, with the colour limit of its id.
        if (bindPartMaterial(draw, materials, p.getMaterialNo(), i, filter == 2, binding) && mUseLegacyColorLimit >= 0) {
            const nDraw::Material* m = binding.mpBound;
            const bool alt = m && int32_t((m->mCounts >> 22) & 0xFF) == mUseLegacyColorLimit;
            S::select(draw, S::SLOT_COLOR_LIMIT, alt ? S::COLOR_LIMIT_ALT : S::COLOR_LIMIT_NORMAL);
        }
        if (!binding.mbOn) continue;

        // 2. Primitive state and its vertex range.
        applyPrimitiveState(draw, &p);
        bindPrimitiveStream(draw, *model, &p, nullptr, 0);

        // 3. Sort key.
        const uint32_t pass = draw.mState.mPass & 0x1F;
        uint32_t key = p.mSortByte + baseKey;
        if (pass == 15 || pass == 17) {
            if (p.mFlags & 0x4) {
                const rModel::Envelope* e = p.mEnvelopeNum && p.mEnvelopeIndex < model->mEnvelopeNum ? model->getEnvelope(p) : nullptr;
                const ZrVector3 c = e ? mWorldMatrix.transformPoint(vec3(e->mSphere)) : mWorldMatrix.translation();
                const float z = S::viewZ(draw, c);
                if (mbLegacySortPriority) {
                    const int32_t d = S::clampInt(-double(z), 0, 4093);
                    key = p.mSortByte + uint32_t(S::clampInt((double(mPriorityBias) - d + 4094) * 256.0, 0, 0xFFF00));
                } else {
                    const int32_t q = S::clampInt(double(mPriorityBias) - double(z), 0, 0x7FFF);
                    key = p.mSortByte + uint32_t(0x7FFF - q) * 4096u;
                }
            } else if (filter == 2) {
                key = p.mSortByte + uint32_t(mPriorityBias) - 0x1000u;
            } else {
                key = p.mSortByte + (uint32_t(mPriorityBias) << 8);
            }
        }

        // 4. Per-primitive lighting on the envelope's world sphere.
        if (perPrimLight && scene && p.mEnvelopeNum && p.mEnvelopeIndex < model->mEnvelopeNum) {
            const rModel::Envelope& e = *model->getEnvelope(p);
            const ZrVector3 c = mWorldMatrix.transformPoint(vec3(e.mSphere));
            scene->applyLighting(&draw, mLightGroup, getMaxLightNum(), ZrSphere(c, e.mSphere[3] * S::axisScale(mWorldMatrix)));
        }

        // 5. Hook, then the scene's colour source (the distortion copy for freeze distortion).
        beforePrimitive(draw, i);
        const nDraw::Scene* set = draw.mState.mpTargetSet;
        if (FrzDistortion == 2 && (draw.mState.mTechnique & 0xFFFFF000u) == (TECHNIQUE_FREEZE_DISTORTION & 0xFFFFF000u)) {
            draw.setPass(17, false);
            S::bindTexture(draw, S::SLOT_SCENE_COLOR, set ? set->mpTempDistortionTex : nullptr);
        } else {
            S::bindTexture(draw, S::SLOT_SCENE_COLOR, set ? set->mpMainTarget : nullptr);
        }

        // 6. Depth resolve in pass 17.
        if ((draw.mState.mPass & 0x1F) == 17) drawDepthResolve(draw, &p, key, false);

        // 7. The draw; a material the context asks to bind again is forgotten.
        // A failed preparation binds the material again for the next primitive.
        if (!recordPrimitive(draw, &p, key) && (draw.mDrawFlags & 0x10)) binding.mNo = UINT32_MAX;
    }
    endMaterial(draw, binding.mpBound);
    if (draw.mState.mpTarget[0] != startColor || draw.mState.mpDepthTarget != startDepth)
        draw.setRenderTarget(startColor, startDepth, (startFlags >> 4) & 0xFFF);
    if (mUseLegacyColorLimit >= 0) S::select(draw, S::SLOT_COLOR_LIMIT, S::COLOR_LIMIT_NORMAL);
}

void uBaseModel::updateModelPartVisibility(cDraw& draw, uint8_t* bits, rModel* model, int32_t planeMask,
                                           uint32_t lodMask) {
    if (!bits || !model) return;
    uint32_t n = 0;
    for (uint32_t i = 0; i < model->mPrimitiveNum; ++i) {
        const Primitive& p = model->mpPrimitive[i];
        if (!isCandidate(draw, &p, lodMask)) continue;
        const bool on = planeMask == CULL_IN || cullPrimitive(draw, *model, &p, planeMask) != CULL_OUT;
        if (on) bits[n >> 3] |= uint8_t(1u << (n & 7));
        else bits[n >> 3] &= uint8_t(~(1u << (n & 7)));
        ++n;
    }
}

// --- command cache ---------------------------------------------------------------------------

uint32_t uBaseModel::getCacheKind(const cDraw& draw) const {
    if (mCacheMode == 0) return CACHE_NONE;
    const uint32_t bits = draw.mState.mBranchKind;
    static constexpr uint32_t kOrder[5][2] = {
        {S::PASS_COLOR, 0}, {S::PASS_GROUP0_ALT, 2}, {S::PASS_GROUP1_ALT, 4}, {S::PASS_GROUP0, 1}, {S::PASS_GROUP1, 3}};
    for (const auto& o : kOrder)
        if (bits & o[0]) return o[1];
    return CACHE_NONE;
}

uint32_t uBaseModel::getBaseKey(const cDraw& draw, double depth) const {
    if (draw.mDrawFlags & 0x100) return 0; // recording a command cache
    return mDrawPriority << 24 | uint32_t(S::clampInt(depth, 0, 0xFFFFFF));
}

bool uBaseModel::drawCached(uint32_t kind, cDraw& draw, rModel* model, nDraw::Material** materials,
                            const ZrVector4& lodPos, int32_t planeMask, int32_t shadow) {
    if (!model) return false;
    // The depth-sorted passes key each primitive by its own depth, which one replayed key
    // cannot carry: they walk the primitives.
    const uint32_t pass = draw.mState.mPass & 0x1F;
    if (pass == 15 || pass == 17) return false;
    const sRender* render = sRender::getInstance();
    const int32_t frame = render ? render->getFrameStamp() : 0;
    // 1. Keys: the target set; parity of an animated material, kind, view and level.
    const uint32_t lodMask = getLodMask(draw, lodPos);
    const uintptr_t keyA = reinterpret_cast<uintptr_t>(draw.mState.mpTargetSet);
    const uint32_t parity = (frame & 1) ? 2u : 1u;
    const uint32_t keyB = ((mbMaterialAnimated ? parity : 0u) & 3) | (kind & 7) << 2 |
                          ((uint32_t(draw.mViewportNo) + 1) & 15) << 5 | (lodMask & 7) << 9;

    // 2. The matching entry, claimed; else one recycled within this frame's budget.
    auto claim = [](CacheEntry& e) {
        uint32_t expected = CACHE_FREE;
        return std::atomic_ref<uint32_t>(e.mLock).compare_exchange_strong(expected, CACHE_OWNED);
    };
    auto unlock = [](CacheEntry& e) { std::atomic_ref<uint32_t>(e.mLock).exchange(CACHE_FREE); };
    CacheEntry* entry = nullptr;
    uint32_t entryNo = 0;
    for (uint32_t i = 0; i < COMMAND_CACHE_NUM && !entry; ++i) {
        CacheEntry& e = mCommandCache[i];
        if (e.mKeyA == keyA && e.mKeyB == keyB) {
            if (claim(e)) {
                entry = &e;
                entryNo = i;
            }
            break;
        }
    }
    std::atomic_ref<int32_t> budget(mCacheFreeCount);
    while (!entry) {
        const int32_t n = budget.fetch_sub(1) - 1;
        if (n < 0) return false;
        CacheEntry& e = mCommandCache[n];
        if (!claim(e)) continue;
        int32_t used = std::atomic_ref<int32_t>(e.mLastUse).load();
        if (used != frame && std::atomic_ref<int32_t>(e.mLastUse).compare_exchange_strong(used, frame)) {
            e.mKeyA = keyA;
            e.mKeyB = keyB;
            if (e.mpCache) e.mpCache->release();
            e.mpCache = nullptr;
            entry = &e;
            entryNo = uint32_t(n);
        } else {
            unlock(e);
        }
    }

    // 3. Record when empty or recorded for other function bindings.
    if (!entry->mpCache || !entry->mpCache->isCurrent(draw)) {
        if (entry->mpCache) entry->mpCache->release();
        entry->mpCache = nullptr;
        draw.beginCache();
        drawParts(draw, model, materials, lodPos, CULL_IN, shadow);
        uint32_t captured = 0;
        entry->mpCache = draw.endCache(&captured);
        // The context tells once whether the capture left commands out of the cache.
        const bool leftOut = draw.takeCacheSecondPass();
        entry->mbSecondPass = kind == 0 && leftOut ? 1 : 0;
        if (!entry->mpCache) {
            if ((draw.mState.mDrawMode & 0x1000) && (draw.mDrawFlags & S::DRAW_DEBUG))
                ZrLog::print("\ncreate failed command cache [name=%s][cache=%d] : failed to request shader during "
                             "the recording of command.\n\n",
                             getTypeName(), int(entryNo));
            unlock(*entry);
            return false;
        }
    }

    // 4. Replay: culled primitives switched off, buffers and textures stamped for the frame.
    nDraw::CommandCache* cache = entry->mpCache;
    if (getVFCullLevel() >= 2) {
        std::vector<uint8_t> bits((model->mPrimitiveNum + 7) / 8, 0);
        updatePartVisibility(draw, bits.data(), model, planeMask, lodMask);
        for (uint32_t n = 0; n < cache->getCommandNum() && n / 8 < bits.size(); ++n)
            cache->setEnable(n, (bits[n / 8] >> (n & 7)) & 1);
    }
    nDraw::Material::stampUsed(model->mpVertexBuffer);
    nDraw::Material::stampUsed(model->mpIndexBuffer);
    for (uint32_t i = 0; materials && i < mMaterialNum; ++i) {
        nDraw::Texture* textures[32];
        const uint32_t n = materials[i] ? materials[i]->getTextures(textures, 32) : 0;
        for (uint32_t t = 0; t < n; ++t) nDraw::Material::stampUsed(textures[t]);
    }
    // The draws were recorded relative to the model's key (`getBaseKey`): they take this
    // frame's, from the camera's distance to the level-of-detail position.
    const float* cam = draw.getCameraPos();
    const ZrVector3 c = cam ? vec3(cam) : ZrVector3(0, 0, 0);
    const double dx = double(lodPos.x) - c.x, dy = double(lodPos.y) - c.y, dz = double(lodPos.z) - c.z;
    const uint32_t key =
        mDrawPriority << 24 |
        uint32_t(S::clampInt(std::sqrt(dx * dx + dy * dy + dz * dz) + double(mWorldSphere.w), 0, 0xFFFFFF));
    const bool ok = draw.drawCache(cache, key);
    if (ok) {
        // What the cache could not hold is drawn by walking the primitives once more.
        if (kind == 0 && entry->mbSecondPass) drawParts(draw, model, materials, lodPos, planeMask, shadow);
        std::atomic_ref<int32_t>(entry->mLastUse).store(frame);
    } else {
        cache->release();
        entry->mpCache = nullptr;
    }
    unlock(*entry);
    return ok;
}
