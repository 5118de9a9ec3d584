#include "engine/render/scene/sScene.h"

#include "engine/render/cDraw.h"

ZR_DTI_DEFINE(sScene, cSystem, 0)

sScene* sScene::spInstance = nullptr;

sScene::sScene() { spInstance = this; }

sScene::~sScene() {
    if (spInstance == this) spInstance = nullptr;
}

int32_t sScene::getTextureDetail(const char*) { return TextureDetail; }

int32_t sScene::getTextureMipLimit(const char*) { return TextureMipLimite; }

void sScene::applyViewUnit(cDraw* context) {
    if (context) context->mViewParam = ZrVector4(0.5f, 2.0f, 1.0f, 1.0f);
}

void sScene::applyPassUnit(cDraw*, uint32_t) {}
