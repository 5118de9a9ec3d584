#pragma once
// A benchmark scene's room area.
//
// Stands in for the full area, which comes with the game flow: its class and
// type record, which area requests and the benchmark table name. It loads at
// once and does nothing.

#include "engine/render/cArea.h"

class aBmRoom700 : public cArea {
    ZR_DTI_DECLARE(aBmRoom700)
};
