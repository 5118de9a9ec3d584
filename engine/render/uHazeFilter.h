#pragma once
// The haze (heat shimmer) filter. Only the class, its type record and its on switch are
// built; its settings and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uHazeFilter : public uFilter {
    ZR_DTI_DECLARE(uHazeFilter)

    uHazeFilter() = default;

    /// Switches the filter on or off (off at construction).
    void setEnable(bool on) { mEnable = on; }
    [[nodiscard]] bool isEnable() const { return mEnable; }

private:
    bool mEnable = false;
};
