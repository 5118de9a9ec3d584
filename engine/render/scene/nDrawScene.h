#pragma once
// A set of render targets that a scene is drawn into, as far as the camera
// system uses it: the main colour target and the colour that the scene's
// preparation clears it to. The deferred pipeline's further targets join it
// as the pipeline is built.

#include "engine/core/ZrColor.h"

namespace nDraw {

class Texture;

class Scene {
public:
    Texture* mpColorTarget = nullptr; ///< not owned
    ZrColor mClearColor{0x40, 0x40, 0x40, 0xFF};
};

} // namespace nDraw
