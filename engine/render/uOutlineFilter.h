#pragma once
// The outline filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uOutlineFilter : public uFilter {
    ZR_DTI_DECLARE(uOutlineFilter)

    /// The edge detector of the filter (only its type record is built).
    class Detector : public ZrObject {
        ZR_DTI_DECLARE(Detector)

        Detector() = default;
    };

    uOutlineFilter() = default;
};
