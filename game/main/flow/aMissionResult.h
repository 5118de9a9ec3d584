#pragma once
// The mission result: records the clear in the save data and leaves to the
// mission select (the benchmark to the title). Its result screens are screens
// of their own; until they exist the result goes on as if no answer was given.

#include "engine/render/cArea.h"

#include <cstdint>

class cResource;

class aMissionResult : public cArea {
    ZR_DTI_DECLARE(aMissionResult)

    ~aMissionResult() override;

    bool load() override;
    void start() override;
    void move() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "MissionResult"; }
    /// Requests `aMissionSelect`.
    virtual void requestNextArea();

    uint32_t mRno = 0;
    cResource* mpResultGuiArc = nullptr;
    cResource* mpClearArc = nullptr;
};
