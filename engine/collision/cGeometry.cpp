#include "engine/collision/cGeometry.h"

#include "engine/geometry/object/ZrGeometry.h"

ZR_DTI_DEFINE(nCollision::cGeometry, nCollision::cObjectBase, 0)

namespace nCollision {

cGeometry::~cGeometry() {
    // A borrowed shape belongs to somebody else.
    if (mLocalAllocate)
        delete mpGeometry;
}

} // namespace nCollision
