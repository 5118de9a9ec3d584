#pragma once
// The mission-select area, the first area when a save file is named on the command line.
//
// Stands in for the full area, which comes with the game flow: its class and
// type record, which area requests and the benchmark table name. It loads at
// once and does nothing.

#include "engine/render/cArea.h"

class aMissionSelect : public cArea {
    ZR_DTI_DECLARE(aMissionSelect)
};
