#include "engine/model/uPreviewModel.h"

ZR_DTI_DEFINE(nCollision::uPreviewModel, uModel, 0)

namespace nCollision {

void uPreviewModel::move() {
    if (mpWatched && mpWatched->isAlive()) {
        uModel::move();
        return;
    }
    mBeFlag &= ~BE_FIX;
    die();
}

} // namespace nCollision
