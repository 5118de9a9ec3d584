// The named render-target list: scratch targets that several users ask for by
// one name ("tt1": the models' normal scratch target) and that share one
// device texture when their descriptions are equal. The list is a front on
// the shared-texture pool (sRenderUtility.cpp): every named target is pooled
// under one owner name and its own name, so that equal targets of one name
// share and targets of two names never alias.

#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"

nDraw::Texture* sRender::createNamedTarget(const char* name, uint32_t width, uint32_t height, uint32_t format,
                                           uint32_t flags) {
    // The texture's size word holds 16 bits of width and 14 of height: a larger target would
    // be made smaller than asked.
    if (!name || !name[0] || width == 0 || height == 0 || width > 0xFFFF || height > 0x3FFF) return nullptr;
    auto* texture = new nDraw::Texture(); // class allocator: null when exhausted
    if (!texture) return nullptr;
    const nDraw::Texture::SharedDesc desc{NAMED_TARGET_OWNER, name, width, height, 1, 1, format,
                                          nDraw::Buffer::USAGE_RENDER_TARGET, flags};
    texture->initShared(desc);
    // A target the device refused is of no use as a target: given back (leaving the pool).
    if (!texture->getTargetView(0)) {
        texture->release();
        return nullptr;
    }
    return texture;
}
