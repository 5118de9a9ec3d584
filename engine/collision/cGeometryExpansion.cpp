#include "engine/collision/cGeometryExpansion.h"

ZR_DTI_DEFINE(nCollision::cGeometryExpansion, nCollision::cGeometry, 0)

namespace nCollision {

cGeometryExpansion::~cGeometryExpansion() {
    if (AutoDelete)
        delete mpUserPtr;
}

} // namespace nCollision
