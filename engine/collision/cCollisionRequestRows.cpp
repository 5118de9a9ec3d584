#include "engine/collision/cCollisionRequestRows.h"

ZR_DTI_DEFINE(nCollision::cCollisionRequest, ZrObject, 0)
