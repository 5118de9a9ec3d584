#include "engine/render/cArea.h"

ZR_DTI_DEFINE_ABSTRACT(cArea, ZrObject, 0)
