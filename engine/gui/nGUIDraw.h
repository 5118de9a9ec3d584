#pragma once
// The GUI draw context, which GUI objects and instances record their drawing
// through over a renderer draw context. So far only the class and its type
// record; its state and drawing come with the GUI objects.

#include "engine/core/ZrObject.h"

namespace nGUI {

class Draw : public ZrObject {
    ZR_DTI_DECLARE(Draw)
};

} // namespace nGUI
