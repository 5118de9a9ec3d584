#pragma once
// The staff-roll counter unit (move line 26), made by a room script with its count.
// It keeps the count; the staff roll it drives comes with the screens.

#include "engine/app/cUnit.h"

#include <cstdint>

class uStaffRollCnt : public cUnit {
    ZR_DTI_DECLARE(uStaffRollCnt)

    explicit uStaffRollCnt(int32_t count = 0) : mCount(count) {}

    int32_t mCount = 0;
};
