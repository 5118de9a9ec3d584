#pragma once
// The game's tool system: the engine's tool system with the game's identity.
//
// Stands in for the full system (its game pages come later); its calls are the
// engine tool system's (engine/app/sTool.h).

#include "engine/app/sTool.h"

class sKaldoTool : public sTool {
    ZR_DTI_DECLARE(sKaldoTool)

    /// A tool system with a 65,536-byte work area.
    sKaldoTool();
    ~sKaldoTool() override;
};
