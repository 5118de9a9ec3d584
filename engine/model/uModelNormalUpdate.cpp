// The normal recalculation of animated models whose file carries its data:
// in draw pass 9 every vertex writes its skinned position into its own texel
// of two position textures (the position pass), then three point draws over
// the model's normal-update input recompute the normals into a scratch target
// that is copied into the normal texture (the normal pass). The draws of the
// other passes read the three textures as vertex textures (`prepareDraw`).
//
// The scratch target comes from the renderer's named render-target list as
// "tt1": every model of one normal-update size shares its device texture, which
// each model's normal pass clears, fills and copies out within its own branch.

#include "engine/core/ZrLog.h"
#include "engine/model/nModelShaderState.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuDevice.h"

namespace S = nModelShaderState;
using Primitive = rModel::Primitive;

namespace {

/// The unit state bit of a model that keeps normal-recalculation textures.
constexpr uint32_t kNormalUpdateState = 0x2000000;
/// The renderer's clear colour of the normal-recalculation targets.
constexpr float kClearColor[4] = {0, 0, 0, 0};

/// The name of the normal pass's scratch target in the renderer's named render-target list.
constexpr const char* kScratchTargetName = "tt1";

nDraw::Texture* makeTarget(uint32_t width, uint32_t height) {
    auto* t = new nDraw::Texture(); // class allocator: null when exhausted
    if (t) t->initTexture2D(width, height, 1, 1, nDraw::Texture::FORMAT_RGBA32F, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
    return t;
}

/// The scratch target of the named list; null without a renderer or when it refuses.
nDraw::Texture* makeScratchTarget(uint32_t width, uint32_t height) {
    sRender* render = sRender::getInstance();
    return render ? render->createNamedTarget(kScratchTargetName, width, height, nDraw::Texture::FORMAT_RGBA32F, 0)
                  : nullptr;
}

nDraw::RenderTargetView* targetOf(const nDraw::Texture* t) { return t ? t->getTargetView(0) : nullptr; }

/// An identity camera over the whole of `texture`, target distance 100.
void textureCamera(cDraw& draw, const nDraw::Texture* texture) {
    const int32_t rect[4] = {0, 0, texture ? int32_t(texture->getWidth()) : 0,
                             texture ? int32_t(texture->getHeight()) : 0};
    draw.setCamera(ZrMatrix44(), ZrMatrix44(), rect, 100.0f);
}

/// The techniques of the two passes, by name in the shader database.
constexpr const char* kPositionTechnique = "TModelUpdatePosition";
constexpr const char* kNormalTechnique[3] = {"TModelUpdateNormal0", "TModelUpdateNormal1", "TModelUpdateNormal2"};
constexpr const char* kCopyTechnique = "TModelUpdateNormalCopy";

/// Selects technique `name` with the pass state `variant` (its depth, blend and rasterizer
/// states); a database without the technique leaves none selected, so nothing is drawn.
void selectPass(cDraw& draw, const char* name, uint32_t variant) {
    const sShader2* shaders = sShader2::getInstance();
    const uint32_t id = shaders ? shaders->findObjectByName(name) : 0;
    cDraw::State& s = draw.mState;
    if (s.mTechnique != id) {
        s.mTechnique = id;
        s.mShaderFlags |= 3;
    }
    S::select(draw, S::SLOT_NORMAL_UPDATE, variant);
}

/// Opens the pass-9 tag: pass 0, the tag, pass 0 again, sort key 1.
void openTag(cDraw& draw, const char* name) {
    draw.setPass(0, false);
    (void)draw.beginBranch(1, name);
    draw.setPass(0, true);
    S::setSortKey(draw, 1);
}

} // namespace

namespace {

/// Whether textures of the model's normal-update size can be made: a size of 0, or past the
/// device's largest two-dimensional texture, would be refused by the device, which ends the
/// program.
bool isNormalUpdateSizeUsable(const rModel& model) {
    const uint32_t w = model.getNormalUpdateWidth(), h = model.getNormalUpdateHeight();
    return w != 0 && h != 0 && w <= ZrGpuDevice::MAX_TEXTURE_2D && h <= ZrGpuDevice::MAX_TEXTURE_2D;
}

bool carriesNormalUpdate(const rModel* model) {
    return model && model->mNormalPointNum != 0 && model->mpNormalOffset && model->mpVertexToTexel &&
           model->mpNormalInput;
}

} // namespace

bool uModel::hasNormalUpdate() const { return carriesNormalUpdate(mpModel) && isNormalUpdateSizeUsable(*mpModel); }

void uModel::releaseNormalUpdate() {
    for (nDraw::Texture*& t : mpNormalUpdateTexture) {
        if (t) t->release();
        t = nullptr;
    }
}

void uModel::resetNormalUpdate() {
    releaseNormalUpdate();
    if (!hasNormalUpdate()) {
        // Data whose textures cannot be made is left unused: the model skins as usual.
        if (carriesNormalUpdate(mpModel))
            ZrLog::print("uModel : normal-update size %u x %u cannot be made; normals are not recalculated.\n",
                         unsigned(mpModel->getNormalUpdateWidth()), unsigned(mpModel->getNormalUpdateHeight()));
        return;
    }
    setFlag(kNormalUpdateState, true);
    const uint32_t w = mpModel->getNormalUpdateWidth(), h = mpModel->getNormalUpdateHeight();
    for (uint32_t i = NU_POSITION; i <= NU_NORMAL; ++i) mpNormalUpdateTexture[i] = makeTarget(w, h);
    mpNormalUpdateTexture[NU_SCRATCH] = makeScratchTarget(w, h);
}

void uModel::bindNormalUpdateTextures(cDraw& draw) const {
    S::bindTexture(draw, S::SLOT_VERTEX_TEXTURE + 0, mpNormalUpdateTexture[NU_POSITION]);
    S::bindTexture(draw, S::SLOT_VERTEX_TEXTURE + 1, mpNormalUpdateTexture[NU_NORMAL]);
    S::bindTexture(draw, S::SLOT_VERTEX_TEXTURE + 2, mpNormalUpdateTexture[NU_POSITION2]);
    for (uint32_t i = NU_POSITION; i <= NU_NORMAL; ++i) nDraw::Material::stampUsed(mpNormalUpdateTexture[i]);
}

void uModel::updatePosition(cDraw& draw) {
    if (!hasNormalUpdate() || !mpNormalUpdateTexture[NU_POSITION]) return;
    const rModel& model = *mpModel;
    openTag(draw, "uModel-updatePosition");
    textureCamera(draw, mpNormalUpdateTexture[NU_POSITION]);
    nDraw::RenderTargetView* targets[2] = {targetOf(mpNormalUpdateTexture[NU_POSITION]),
                                           targetOf(mpNormalUpdateTexture[NU_POSITION2])};
    draw.setRenderTargets(2, targets, nullptr, 0);
    draw.clear(15, kClearColor, 1.0f, 0);

    // This frame's skinning matrices, the index buffer, the position-pass states.
    prepareDraw(draw);
    if (draw.mState.mInput.mpIndex != model.mpIndexBuffer) {
        draw.mState.mInput.mpIndex = model.mpIndexBuffer;
        draw.mState.mInput.mChanged = 1;
    }
    nDraw::Material::stampUsed(model.mpIndexBuffer);
    for (uint32_t i = 0; i < model.mPrimitiveNum; ++i) {
        const Primitive& p = model.mpPrimitive[i];
        if ((p.mTopology & 0x80) || !(p.mFlags & 0x1) || !getPartsDisp(p.getPartNo())) continue;
        applyPrimitiveState(draw, &p);
        // The primitive's own technique gives way to the position pass's.
        selectPass(draw, kPositionTechnique, S::NORMAL_UPDATE_POSITION);
        bindPrimitiveStream(draw, model, &p, model.mpVertexToTexel, model.mpNormalOffset[i] * 4u);
        draw.applyShader();
        (void)draw.drawIndexed(p.mIndexNum, p.mIndexStart, static_cast<int32_t>(p.mBaseVertex));
    }
    draw.mState.mInput.mpVertex[1] = nullptr;
    draw.mState.mInput.mStride[1] = 0;
    draw.mState.mInput.mOffset[1] = 0;
    draw.mState.mInput.mChanged = 1;
    (void)draw.endBranch();
}

void uModel::updateNormal(cDraw& draw) {
    if (!hasNormalUpdate() || !mpNormalUpdateTexture[NU_SCRATCH]) return;
    const rModel& model = *mpModel;
    openTag(draw, "uModel-updateNormal");
    textureCamera(draw, mpNormalUpdateTexture[NU_NORMAL]);
    draw.setRenderTarget(targetOf(mpNormalUpdateTexture[NU_SCRATCH]), nullptr, 0);
    draw.clear(15, kClearColor, 1.0f, 0);

    // The positions as a vertex texture, the normal-update input as the vertex stream.
    S::bindTexture(draw, S::SLOT_VERTEX_TEXTURE + 0, mpNormalUpdateTexture[NU_POSITION]);
    nDraw::Material::stampUsed(mpNormalUpdateTexture[NU_POSITION]);
    nDraw::StreamRecord& in = draw.mState.mInput;
    in.mpVertex[0] = model.mpNormalInput;
    in.mStride[0] = 12;
    in.mOffset[0] = 0;
    in.mpVertex[1] = nullptr;
    in.mStride[1] = 0;
    in.mOffset[1] = 0;
    in.mChanged = 1;
    nDraw::Material::stampUsed(model.mpNormalInput);
    for (uint32_t t = 0; t < 3; ++t) {
        selectPass(draw, kNormalTechnique[t], S::NORMAL_UPDATE_NORMAL + t);
        draw.applyShader();
        (void)draw.drawVertices(model.mNormalPointNum, 0);
    }

    // The scratch target into the normal texture.
    if (mpNormalUpdateTexture[NU_NORMAL] != mpNormalUpdateTexture[NU_SCRATCH]) {
        draw.setRenderTarget(targetOf(mpNormalUpdateTexture[NU_NORMAL]), nullptr, 0);
        S::bindTexture(draw, S::SLOT_NORMAL_COPY_SOURCE, mpNormalUpdateTexture[NU_SCRATCH]);
        nDraw::Material::stampUsed(mpNormalUpdateTexture[NU_SCRATCH]);
        selectPass(draw, kCopyTechnique, S::NORMAL_UPDATE_COPY);
        draw.drawFullScreenQuad();
    }
    (void)draw.endBranch();
}
