#pragma once
// The interface of the light-volume draw handlers: the objects that draw a
// local light's volume (a sphere, a cone, a box) in the deferred light pass.
// A light, or a spot or point shadow, owns one handler; the handler classes
// that implement it come with the lights' and shadows' own drawing.
//
// The interface has no type record and no operator delete of its own: a
// handler deleted through it is freed by the global one, through the default
// allocator (engine/core/ZrGlobalNew.cpp), unless its class brings its own.
// The destructor is the last virtual operation, after the three below.

class cDraw;
class uLight;

class cLightVolumeHandler {
public:
    /// Refreshes the handler's geometry from `light` (its position, reach and shape).
    virtual void update(uLight* light) = 0;
    /// True when the volume of `light` cannot be seen from `context`'s camera, so that
    /// nothing is drawn.
    [[nodiscard]] virtual bool isCulled(cDraw* context, uLight* light) = 0;
    /// Records the volume of `light` into `context`.
    virtual void draw(cDraw* context, uLight* light) = 0;
    /// Does no work of its own.
    virtual ~cLightVolumeHandler();
};
