#pragma once
// A value the GUI binds to its objects' parameters. Abstract: never created by
// name; only the class and its type record are built.

#include "engine/core/ZrObject.h"

class cGUIVariable : public ZrObject {
    ZR_DTI_DECLARE(cGUIVariable)

    cGUIVariable() = default;
};
