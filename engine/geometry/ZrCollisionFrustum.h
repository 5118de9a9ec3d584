#pragma once
// A light's view frustum: six planes in the light's local space looking along
// -z, with the inside on each plane's positive side.

#include "engine/geometry/ZrCollision.h"

#include <cstdint>

namespace ZrCollision {

struct Frustum {
    enum Plane { TOP, BOTTOM, RIGHT, LEFT, NEAR, FAR, PLANE_COUNT };
    /// All six planes are used.
    static constexpr uint8_t KIND_FULL = 0;
    /// The far plane is not used by the box test.
    static constexpr uint8_t KIND_NO_FAR = 1;

    ZrPlane planes[PLANE_COUNT];
    uint8_t kind = KIND_FULL;

    /// `angle` is the full view angle in radians.
    void setPerspective(float angle, float aspect, float nearZ, float farZ);
    /// The far plane is built at the near distance and never used by the box test.
    void setPerspectiveNoFar(float angle, float aspect, float nearZ);
    /// The planes alone; the kind stays.
    void build(float angle, float aspect, float nearZ, float farZ);
    /// The planes of `other`; the kind becomes KIND_FULL.
    void copy(const Frustum& other);
    /// Maps the planes from local to world space by `m` (identity for a
    /// singular matrix); each plane is renormalised by its new normal.
    void transform(const ZrMatrix44& m);
    /// False when the sphere lies wholly outside one of the six planes (a
    /// sphere touching a plane from outside counts as outside).
    bool isHitSphere(const ZrSphere& sphere) const;
    /// False when the box lies wholly outside one of the used planes.
    bool isHitOBB(const ZrOBB& box) const;
};

}  // namespace ZrCollision
