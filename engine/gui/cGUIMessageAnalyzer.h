#pragma once
// The GUI's message layout context, which parses a message text into its tags
// and lays it out. So far only the class and its type record; parsing and
// layout come with the GUI's messages.

#include "engine/core/ZrObject.h"

class cGUIMessageAnalyzer : public ZrObject {
    ZR_DTI_DECLARE(cGUIMessageAnalyzer)
};
