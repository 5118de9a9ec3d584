#pragma once
// The GUI's message table resource ("gmd"): the texts of one language for one
// group of screens. So far only the class, its type record and its extension,
// so that the resource system knows the class; reading the file comes with the
// GUI's messages, and until then a load fails.

#include "engine/io/cResource.h"

class rGUIMessage : public cResource {
    ZR_DTI_DECLARE(rGUIMessage)

    const char* getExtension() override { return "gmd"; }
};
