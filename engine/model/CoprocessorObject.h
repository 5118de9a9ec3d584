#pragma once
// A job record: a behaviour word and a local-store size that a job runner would
// read. The chain unit embeds one and exposes it through its property list; no
// code here runs it.

#include "engine/core/ZrObject.h"

#include <cstdint>

class CoprocessorObject : public ZrObject {
    ZR_DTI_DECLARE(CoprocessorObject)

    /// Behaviour 4, local-store size 0.
    CoprocessorObject() = default;

    /// "mBehavior" and "mSizeLS".
    void createProperty(ZrPropertyList* list) override;
    void setBehavior(uint32_t behavior) { mBehavior = behavior; }

    uint32_t mBehavior = 4;
    uint32_t mSizeLS = 0;
};
