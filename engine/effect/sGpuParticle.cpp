#include "engine/effect/sGpuParticle.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sGpuParticle, cSystem, 0)

sGpuParticle* sGpuParticle::spInstance = nullptr;

sGpuParticle::sGpuParticle(uint32_t vertexSize, uint32_t indexSize) {
    spInstance = this;
    mVertexSize = vertexSize;
    mIndexSize = indexSize;
    ZR_STAND_IN("sGpuParticle::sGpuParticle");
}

sGpuParticle::~sGpuParticle() {
    if (spInstance == this) spInstance = nullptr;
}

void sGpuParticle::beginFrame() {
    ZR_STAND_IN("sGpuParticle::beginFrame");
}

void sGpuParticle::move() {
    ZR_STAND_IN("sGpuParticle::move");
}

void sGpuParticle::endFrame() {
    ZR_STAND_IN("sGpuParticle::endFrame");
}

void sGpuParticle::clear() {
    ZR_STAND_IN("sGpuParticle::clear");
}

void sGpuParticle::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sGpuParticle::createMenu");
}
