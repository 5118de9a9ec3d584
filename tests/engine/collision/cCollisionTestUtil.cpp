#include "tests/engine/collision/cCollisionTestUtil.h"

ZR_DTI_DEFINE(cTrackedUserObject, ZrObject, 0)
ZR_DTI_DEFINE(cTrackedShape, ZrGeometry, 0)
ZR_DTI_DEFINE(cTrackedEntry, nCollision::cGeometry, 0)

int cTrackedUserObject::sDeleted = 0;
int cTrackedShape::sDeleted = 0;
int cTrackedEntry::sDeleted = 0;
