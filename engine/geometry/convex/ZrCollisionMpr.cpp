#include "engine/geometry/convex/ZrCollisionMpr.h"

#include <new>

ZR_DTI_DEFINE(ZrCollisionMpr, ZrObject, 0)

ZrCollisionMpr* ZrCollisionMpr::newInstance() {
    void* p = ZrDTI::allocateClass(DTI, sizeof(ZrCollisionMpr), 16);
    if (!p)
        return nullptr;
    return ::new (p) ZrCollisionMpr();
}
