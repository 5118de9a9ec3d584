#pragma once
// The support-map interface of the convex geometry objects, on which the GJK
// and expanding-polytope queries run: the point of the shape farthest along a
// direction, the same pushed out by the collision margin, and a point inside.

#include "engine/geometry/object/ZrGeometry.h"

class ZrGeomConvex : public ZrGeometry {
    ZR_DTI_DECLARE(ZrGeomConvex)

    /// The margin every convex shape is created with; nothing changes it.
    static constexpr float DEFAULT_MARGIN = 0.04f;

    ZrGeomConvex() = default;
    ~ZrGeomConvex() override = default;

    /// Appends the base's entries, then "mMargin" (kept out of the binary form).
    void createProperty(ZrPropertyList* list) override;

    /// `getSupport` pushed out by the margin along the normalised `d` (d must not be zero).
    virtual ZrVector3* getSupportMargin(ZrVector3* out, const ZrVector3& d) const;
    /// `getSupportPoint` pushed out by the margin along the normalised `d`.
    virtual ZrVector3* getSupportPointMargin(ZrVector3* out, const ZrVector3& d) const;
    /// The point of the shape farthest along `d`; `d` is used as given (not
    /// normalised). The base has no shape and gives the zero vector.
    virtual ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const;
    /// The same as `getSupport`.
    virtual ZrVector3* getSupportPoint(ZrVector3* out, const ZrVector3& d) const;
    /// A point inside the shape (the zero vector for the base).
    virtual ZrVector3* getOrigin(ZrVector3* out) const;
    virtual void setMargin(float margin) { mMargin = margin; }
    virtual float getMargin() const { return mMargin; }
    /// Scales the shape about the world origin.
    virtual void scale(float) {}
    virtual void translate(const ZrVector3&) {}

    float mMargin = DEFAULT_MARGIN;
};
