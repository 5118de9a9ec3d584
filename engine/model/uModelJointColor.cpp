// The per-joint shader colours of an animated model: one 256 x 1 texture of
// four floats a texel per render-frame parity, written on the thread that moves
// the model and read by the draws of the next frame.

#include "engine/model/uModel.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t renderParity() {
    const sRender* render = sRender::getInstance();
    return render ? uint32_t(render->getFrameStamp()) & 1u : 0u;
}

} // namespace

void uModel::updateJointColors() {
    nDraw::Texture*& texture = mpJointColorTexture[renderParity()];
    if (!getShaderAttributes()) {
        if (texture) texture->release();
        texture = nullptr;
        return;
    }
    if (!texture) {
        texture = new nDraw::Texture(); // class allocator: null when exhausted
        if (!texture) return;
        texture->initTexture2D(JOINT_COLOR_WIDTH, 1, 1, 1, nDraw::Texture::FORMAT_RGBA32F, nDraw::Buffer::USAGE_DEFAULT, 0, nullptr);
    }
    uint32_t rowPitch = 0, depthPitch = 0;
    auto* texels = static_cast<uint8_t*>(texture->map(0, 3, nullptr, &rowPitch, &depthPitch));
    if (!texels) return;
    // Never more texels than the row holds, whatever the joint count.
    const uint32_t n = std::min({mJointNum, JOINT_COLOR_WIDTH, rowPitch / 16});
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = mpJoint[i].mShaderAttributes;
        const float rgba[4] = {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                               float((c >> 16) & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
        std::memcpy(texels + 16 * i, rgba, sizeof(rgba));
    }
    texture->unmap(0);
}

void uModel::releaseJointColors() {
    for (nDraw::Texture*& t : mpJointColorTexture) {
        if (t) t->release();
        t = nullptr;
    }
}
