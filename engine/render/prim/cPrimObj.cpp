#include "engine/render/prim/cPrimObj.h"

ZR_DTI_DEFINE(cPrimObj, ZrObject, 0)

void* cPrimObj::allocArray(const ZrDTI& dti, size_t bytes) {
    return bytes ? ZrDTI::allocateClass(dti, bytes, 16) : nullptr;
}

void cPrimObj::freeArray(const ZrDTI& dti, void* p) {
    if (p) ZrDTI::freeClass(dti, p);
}
