#include "engine/model/uModelSymmetry.h"

#include "engine/app/sUnit.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/model/nModelShaderState.h"
#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawState.h"

ZR_DTI_DEFINE(uModelSymmetry, uBaseModel, 0)

namespace S = nModelShaderState;

uModelSymmetry::~uModelSymmetry() = default;

void uModelSymmetry::drawParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                               int32_t planeMask, int32_t shadow) {
    (void)shadow;
    const uint32_t bits = draw.mState.mBranchKind;
    if ((bits & S::PASS_NO_MODELS) || !model || model->mPrimitiveNum == 0) return;
    const uint32_t lodMask = getLodMask(draw, lodPos);
    const double z = S::viewZ(draw, ZrVector3(lodPos.x, lodPos.y, lodPos.z));
    const double r = mWorldSphere.w;
    // A command-cache recording keeps the opaque draws at 0: the replay gives them the
    // model's key of its frame.
    const uint32_t opaqueKey = (draw.mDrawFlags & 0x100) ? 0u : uint32_t(S::clampInt(r - z, 0, 0x7ffffff));
    const uint32_t layerKey = uint32_t(0x7fff - S::clampInt(r - z + mPriorityBias, 0, 0x7fff)) << 12;
    const sUnit* units = sUnit::getInstance();
    const bool perPrimLight = (mLightAttrWord & 1) && (bits & S::PASS_LIT) &&
                              !(mCacheMode != 0 && units && units->mCommandCacheActive);
    sScene* scene = sScene::getInstance();

    MaterialBinding binding;
    for (uint32_t i = 0; i < model->mPrimitiveNum; ++i) {
        const rModel::Primitive& p = model->mpPrimitive[i];
        if (!isCandidate(draw, &p, lodMask)) continue;
        if (planeMask != CULL_IN && cullPrimitive(draw, *model, &p, planeMask) == CULL_OUT) continue;
        if (bindPartMaterial(draw, materials, p.getMaterialNo(), i, false, binding, false) && binding.mpBound) {
            // Face culling by the material's cull kind: 1 and 2 take the alternative states.
            const nDraw::RasterizerState* own = binding.mpBound->mpRasterizerState;
            const uint32_t cull = own ? (own->mPacked[0] >> 3) & 7 : 0;
            if (cull == 1 || cull == 2) {
                const cDraw::Param* alt = draw.getParam(cull == 1 ? S::SLOT_RASTER_ALT_A : S::SLOT_RASTER_ALT_B);
                auto* state = alt ? reinterpret_cast<nDraw::RasterizerState*>(alt->mValue) : nullptr;
                if (state && draw.mState.mpRasterizerState != state) {
                    draw.mState.mpRasterizerState = state;
                    draw.mState.mStencilRef |= 0x1000;
                }
            }
        }
        if (!binding.mbOn) continue;
        applyPrimitiveState(draw, &p);
        S::select(draw, S::SLOT_OBJECT, S::OBJECT_SYMMETRY);
        bindPrimitiveStream(draw, *model, &p, nullptr, 0);

        const rModel::Envelope* e =
            p.mEnvelopeNum && p.mEnvelopeIndex < model->mEnvelopeNum ? model->getEnvelope(p) : nullptr;
        const uint32_t pass = draw.mState.mPass & 0x1F;
        uint32_t key = opaqueKey;
        if (pass == 15 || pass == 17) {
            if ((p.mFlags & 0x4) && e) {
                const ZrVector3 c = mWorldMatrix.transformPoint(ZrVector3(e->mSphere[0], e->mSphere[1], e->mSphere[2]));
                const double zc = S::viewZ(draw, c);
                key = uint32_t(0x7fff - S::clampInt(double(mPriorityBias) - zc, 0, 0x7fff)) << 12 | p.mSortByte;
            } else {
                key = p.mSortByte + layerKey;
            }
        }
        if (perPrimLight && scene && e) {
            const ZrVector3 c = mWorldMatrix.transformPoint(ZrVector3(e->mSphere[0], e->mSphere[1], e->mSphere[2]));
            scene->applyLighting(&draw, mLightGroup, getMaxLightNum(), ZrSphere(c, e->mSphere[3] * S::axisScale(mWorldMatrix)));
        }
        if (!recordPrimitive(draw, &p, key) && (draw.mDrawFlags & 0x10)) binding.mNo = UINT32_MAX;
    }
    endMaterial(draw, binding.mpBound);
}
