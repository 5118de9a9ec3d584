#pragma once
// The run-time instances of a GUI layout's placed elements: the abstract
// instance base, the placed group (`cGUIInstNull`) and the message and typed
// text instances derived from it. So far only the classes and their type
// records, so that the names and parents layouts and tools refer to are
// known; placement, drawing and texts come with the GUI unit.

#include "engine/core/ZrObject.h"

class cGUIInstance : public ZrObject {
    ZR_DTI_DECLARE(cGUIInstance)
    ~cGUIInstance() override = default;
};

class cGUIInstNull : public cGUIInstance {
    ZR_DTI_DECLARE(cGUIInstNull)
};

class cGUIInstMessage : public cGUIInstNull {
    ZR_DTI_DECLARE(cGUIInstMessage)
};

class cGUIInstText : public cGUIInstMessage {
    ZR_DTI_DECLARE(cGUIInstText)
};
