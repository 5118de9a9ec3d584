#pragma once
// The colour-correction filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uColorCorrectFilter : public uFilter {
    ZR_DTI_DECLARE(uColorCorrectFilter)

    /// One colour corrector of the filter (only its type record is built).
    class Corrector : public ZrObject {
        ZR_DTI_DECLARE(Corrector)

        Corrector() = default;
    };

    uColorCorrectFilter() = default;
};
