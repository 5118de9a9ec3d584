#include "engine/app/cSystem.h"

#include "engine/core/ZrAllocator.h"

// Systems are made by the program's own set-up, never by a loader: the mark holds for every system.
ZR_DTI_DEFINE_ABSTRACT(cSystem, ZrObject, ZrDTI::FLAG_NOT_FROM_FILES)

constinit std::atomic<bool> cSystem::sJobMode{false};

void cSystem::createMenu(ZrPropertyList*) {}

void cSystem::setJobMode(bool on) {
    sJobMode.store(on, std::memory_order_relaxed);
    gZrJobMode.store(on, std::memory_order_relaxed);
}
