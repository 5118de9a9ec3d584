#pragma once
// The game's resource system: the engine resource system with the game's
// 2 MiB load buffer, reachable through its own instance pointer, and the load
// operations the game's areas call.
//
//   cResource* r = sKaldoResource::getInstance()->loadResource(&rArchive::DTI, "rom\\room\\st998", 2);
//   ...  // poll r->getState() for the loaded bit, then r->release()
//
// Threads: as the engine resource system (any thread).

#include "engine/io/sResource.h"

#include <cstdint>

class sKaldoResource : public sResource {
    ZR_DTI_DECLARE(sKaldoResource)

    /// The engine's load buffer of this size, in bytes.
    static constexpr uint32_t BUFFER_SIZE = 2 * 1024 * 1024;

    /// Builds the engine system with the game's buffer and publishes the instance.
    sKaldoResource();
    /// Clears the instance before the engine part releases everything it holds.
    ~sKaldoResource() override;

    [[nodiscard]] static sKaldoResource* getInstance() { return spInstance; }

    /// The resource of class `dti` at `path` with a reference added for the caller: a known
    /// one gains a reference, otherwise it loads by `flags` (1 at once, 2 in the
    /// background, ...). Null when it cannot be had.
    [[nodiscard]] virtual cResource* loadResource(const ZrDTI* dti, const char* path, uint32_t flags);
    /// As `loadResource`; `check` has no effect.
    [[nodiscard]] virtual cResource* loadResourceEx(const ZrDTI* dti, const char* path, bool check, uint32_t flags);

private:
    static sKaldoResource* spInstance;
};
