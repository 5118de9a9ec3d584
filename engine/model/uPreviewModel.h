#pragma once
// A model unit that lives as long as the object it previews (a collision
// object shown in the tools): it moves as a model while the watched object
// lives and dies on its first move after it is gone.
//
// Threads: the unit's move phase, as every model.

#include "engine/model/uModel.h"

namespace nCollision {

class uPreviewModel : public uModel {
    ZR_DTI_DECLARE(uPreviewModel)

    uPreviewModel() = default;

    /// The model's move while the watched object lives; otherwise the unit stops
    /// ignoring `die` and dies.
    void move() override;

    ZrObject* mpWatched = nullptr; ///< the previewed object, not owned
};

} // namespace nCollision
