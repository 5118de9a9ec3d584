#pragma once
// The occluder system, as far as the camera system reaches it: the count of
// occluders gathered for the frame's views, emptied at the start of every
// viewport pass. The occluders themselves and their tests come with the
// lights-and-shadows code.
//
// One instance exists at most; `getInstance` is null before it is created.

#include "engine/app/cSystem.h"

#include <cstdint>

class sOccluder : public cSystem {
    ZR_DTI_DECLARE(sOccluder)

    /// Publishes the instance; no occluders.
    sOccluder();
    ~sOccluder() override;

    [[nodiscard]] static sOccluder* getInstance() { return spInstance; }

    /// Forgets every occluder of the last pass (count 0), under the system lock.
    virtual void reset();

    /// Occluders gathered since the last `reset`.
    uint32_t mOccluderNum = 0;

private:
    static sOccluder* spInstance;
};
