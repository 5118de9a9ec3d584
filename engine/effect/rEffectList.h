#pragma once
// The effect list resource ("efl"): the complete description of one visual
// effect, which effect units bind and play. So far only the class, its type
// record and its extension, so that effect units can bind one; reading the
// file comes with the effect lists, and until then a load fails.

#include "engine/io/cResource.h"

class rEffectList : public cResource {
    ZR_DTI_DECLARE(rEffectList)

    const char* getExtension() override { return "efl"; }
};
