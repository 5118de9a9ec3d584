#include "engine/diagnostics/sCapture.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sCapture, ZrObject, 0)

sCapture* sCapture::spInstance = nullptr;

sCapture::sCapture() {
    spInstance = this;
    ZR_STAND_IN("sCapture::sCapture");
}

sCapture::~sCapture() {
    if (spInstance == this) spInstance = nullptr;
}

void sCapture::move() {
    ZR_STAND_IN("sCapture::move");
}

void sCapture::clear() {
    ZR_STAND_IN("sCapture::clear");
}
