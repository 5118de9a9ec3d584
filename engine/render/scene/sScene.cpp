#include "engine/render/scene/sScene.h"

ZR_DTI_DEFINE(sScene, cSystem, 0)

sScene* sScene::spInstance = nullptr;

sScene::sScene() { spInstance = this; }

sScene::~sScene() {
    if (spInstance == this) spInstance = nullptr;
}

int32_t sScene::getTextureDetail(const char*) { return TextureDetail; }

int32_t sScene::getTextureMipLimit(const char*) { return TextureMipLimite; }
