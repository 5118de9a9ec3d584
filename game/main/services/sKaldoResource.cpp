#include "game/main/services/sKaldoResource.h"

ZR_DTI_DEFINE(sKaldoResource, sResource, 0)

sKaldoResource* sKaldoResource::spInstance = nullptr;

sKaldoResource::sKaldoResource() : sResource(BUFFER_SIZE) { spInstance = this; }

sKaldoResource::~sKaldoResource() {
    if (spInstance == this) spInstance = nullptr;
}

cResource* sKaldoResource::loadResource(const ZrDTI* dti, const char* path, uint32_t flags) {
    return getResource(dti, path, flags);
}

cResource* sKaldoResource::loadResourceEx(const ZrDTI* dti, const char* path, bool check, uint32_t flags) {
    (void)check;
    return loadResource(dti, path, flags);
}
