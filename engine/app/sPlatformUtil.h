#pragma once
// The platform utility system: one instance, reached through `getInstance`,
// kept for platform-specific services. On this platform it has none: no
// members, an empty property list, no menu entries, and a step that does
// nothing.

#include "engine/app/cSystem.h"

#include <cstdint>

class sPlatformUtil : public cSystem {
    ZR_DTI_DECLARE(sPlatformUtil)

    /// Publishes the instance.
    sPlatformUtil();
    ~sPlatformUtil() override;

    /// The one instance, or null.
    [[nodiscard]] static sPlatformUtil* getInstance() { return spInstance; }

    /// The per-frame step: nothing to do here.
    void move() override;

private:
    static sPlatformUtil* spInstance;
};
