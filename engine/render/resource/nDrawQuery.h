#pragma once
// An occlusion query as the command executor begins and ends it. The least
// form: the device query only; reading its results comes with the occlusion queries.

#include "engine/render/resource/nDrawResource.h"

namespace nDraw {

class Query : public Resource {
    ZR_DTI_DECLARE(Query)

    /// Creates the device query (a refusal is checked and leaves it null).
    Query();
    ~Query() override;

    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuQuery* mpQuery = nullptr;
};

} // namespace nDraw
