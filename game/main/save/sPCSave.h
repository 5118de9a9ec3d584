#pragma once
// The save files.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sPCSave : public cSystem {
    ZR_DTI_DECLARE(sPCSave)

    /// Publishes the instance.
    sPCSave();
    ~sPCSave() override;

    /// The one instance, or null.
    [[nodiscard]] static sPCSave* getInstance() { return spInstance; }

    /// Loads the save file the command line names: 0 loaded, -1 failed. Fails until save files are built.
    [[nodiscard]] int32_t loadFromCommandLine(const char* commandLine);

    /// Shows "Load failed." in a message box (logged when no box can be shown).
    void showLoadFailed();

private:
    static sPCSave* spInstance;
};
