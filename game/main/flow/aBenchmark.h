#pragma once
// The benchmark mission (mission number 80): a fixed run through four rooms that
// measures the frame rate. So far its class, which the style counter tests (no
// style points in the benchmark); the run itself comes with the benchmark rooms.

#include "game/main/flow/aMission.h"

class aBenchmark : public aMission {
    ZR_DTI_DECLARE(aBenchmark)

    const char* getName() override { return "Benchmark"; }
    int32_t getMissionNo() override { return 80; }
};
