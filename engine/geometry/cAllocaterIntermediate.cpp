#include "engine/geometry/cAllocaterIntermediate.h"

ZR_DTI_DEFINE_ABSTRACT(nCollision::cAllocaterIntermediate, ZrObject, 0)
