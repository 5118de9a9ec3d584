#include "engine/core/ZrObject.h"

#include "engine/core/ZrAllocator.h"

namespace {
// The root class is flagged abstract and still creates objects, from the global allocator.
ZrObject* newRootInstance(const ZrDTI&) {
    void* p = gZrAllocatorTable[ZrAllocator::CATEGORY_GLOBAL]->allocateTyped(sizeof(ZrObject), 16,
                                                                             ZrObject::DTI.getId());
    return p ? ::new (p) ZrObject() : nullptr;
}
} // namespace

constinit ZrDTI ZrObject::DTI{"ZrObject", nullptr, sizeof(ZrObject), 0, ZrDTI::FLAG_ABSTRACT, 0, &newRootInstance};
static ZrDTIRegistrar sZrObjectRegistrar{ZrObject::DTI};

uint32_t ZrObject::notifyProperty(ZrProperty*) { return 0; }
bool ZrObject::isAlive() { return true; }
void ZrObject::createProperty(ZrPropertyList*) {}

bool ZrObject::isKindOf(const ZrDTI* dti) const {
    if (!dti) return false;
    const char* name = dti->getName();
    for (const ZrDTI* r = getDTI(); r; r = r->getParent())
        if (r->getName() == name) return true;
    return false;
}

void* ZrObject::operator new(size_t size) noexcept { return ZrAllocator::globalNew(size); }
void ZrObject::operator delete(void* p) noexcept { ZrAllocator::globalDelete(p); }
