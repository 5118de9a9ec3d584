#pragma once
// The image-plane filter (a picture laid over the frame). Only the class and its type record are
// built; its settings and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uImagePlaneFilter : public uFilter {
    ZR_DTI_DECLARE(uImagePlaneFilter)

    uImagePlaneFilter() = default;
};
