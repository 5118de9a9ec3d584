#include "game/main/flow/cFlowRef.h"

#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "game/main/services/sKaldoResource.h"

void cFlowRef::request(const ZrDTI* dti, const char* path, uint32_t flags) {
    release();
    mbRequested = true;
    mpPath = path ? path : "";
    if (sKaldoResource* resources = sKaldoResource::getInstance())
        mpResource = resources->loadResource(dti, mpPath, flags);
}

bool cFlowRef::isReady(const char* areaName) {
    if (!mbRequested) return false;
    if (mpResource && (mpResource->getState() & cResource::STATE_LOADED)) return true;
    if (mpResource && !(mpResource->getState() & cResource::STATE_FAILED)) return false;
    // Failed or refused: the step goes on without it.
    if (!mbReported) {
        ZrLog::print("%s: can't load %s\n", areaName, mpPath);
        mbReported = true;
    }
    if (mpResource) {
        mpResource->release();
        mpResource = nullptr;
    }
    return true;
}

void cFlowRef::release() {
    if (mpResource) {
        if (!(mpResource->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)))
            mpResource->addState(cResource::STATE_CANCELLED);
        mpResource->release();
        mpResource = nullptr;
    }
    mbRequested = false;
    mbReported = false;
}

void cFlowRef::set(cResource* resource) {
    release();
    mbRequested = true;
    mpResource = resource;
}

cResource* cFlowRef::take() {
    cResource* r = mpResource;
    mpResource = nullptr;
    return r;
}
