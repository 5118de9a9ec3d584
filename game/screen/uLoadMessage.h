#pragma once
// The load-message unit.
//
// Stands in for the full unit, which comes with the sprite-layout screens: it
// keeps its argument and draws nothing.

#include "engine/app/cUnit.h"

#include <cstdint>

class uLoadMessage : public cUnit {
    ZR_DTI_DECLARE(uLoadMessage)

    explicit uLoadMessage(int32_t arg = 0);
    ~uLoadMessage() override;

    int32_t mArg = 0; ///< the argument it was made with
};
