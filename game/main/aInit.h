#pragma once
// The first area of a normal start.
//
// Stands in for the full area, which comes with the game flow: its class and
// type record, which area requests and the benchmark table name. It loads at
// once and does nothing.

#include "engine/render/cArea.h"

class aInit : public cArea {
    ZR_DTI_DECLARE(aInit)
};
