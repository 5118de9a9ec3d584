#include "engine/render/cArea.h"

// Areas are made by the area system alone, never by a loader from what a file names.
ZR_DTI_DEFINE_ABSTRACT(cArea, ZrObject, ZrDTI::FLAG_NOT_FROM_FILES)
