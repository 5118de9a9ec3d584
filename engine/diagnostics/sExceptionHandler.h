#pragma once
// The exception handler: one instance, which the game's main system creates
// and installs before any other system.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/core/ZrObject.h"

#include <cstdint>

class sExceptionHandler : public ZrObject {
    ZR_DTI_DECLARE(sExceptionHandler)

    /// Publishes the instance.
    sExceptionHandler();
    ~sExceptionHandler() override;

    /// The one instance, or null.
    [[nodiscard]] static sExceptionHandler* getInstance() { return spInstance; }

    /// Takes over the reports of unhandled faults: no work yet.
    void install(uint32_t dumpKind, uint32_t reportKind, uint32_t flags);

    /// Releases what the handler holds: nothing yet.
    void clear();

    /// Adds the handler's menu entries: none yet.
    void createMenu(ZrPropertyList* menu);

private:
    static sExceptionHandler* spInstance;
};
