#include "engine/app/cSystem.h"

#include "engine/core/ZrAllocator.h"

ZR_DTI_DEFINE_ABSTRACT(cSystem, ZrObject, 0)

constinit std::atomic<bool> cSystem::sJobMode{false};

void cSystem::createMenu(ZrPropertyList*) {}

void cSystem::setJobMode(bool on) {
    sJobMode.store(on, std::memory_order_relaxed);
    gZrJobMode.store(on, std::memory_order_relaxed);
}
