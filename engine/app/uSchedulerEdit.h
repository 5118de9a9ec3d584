#pragma once
// The schedule player of the editing tools: a `uScheduler` in all but its type
// record, which is hidden from development lists. Created only through that record.

#include "engine/app/uScheduler.h"

class uSchedulerEdit : public uScheduler {
    ZR_DTI_DECLARE(uSchedulerEdit)

    ~uSchedulerEdit() override = default;
};
