#pragma once
// An animated model with a clip plane that follows the unit: a point of the
// plane relative to the unit's world position and the plane's normal give the
// world-space plane n . x + d = 0, recomputed after each move while clipping
// is on. The shaders that clip lie elsewhere; this class provides the plane.

#include "engine/model/uModel.h"

class uModelPlaneClip : public uModel {
    ZR_DTI_DECLARE(uModelPlaneClip)

    uModelPlaneClip() = default;

    /// uModel's list, then "ClipPlane": `mEnableClip`, `mPlaneNormal`, `mPlaneOffset`.
    void createProperty(ZrPropertyList* list) override;
    /// uModel's move, then (clipping on) d from the offset point and the world position.
    void move() override;

    /// Normalises `normal` (a vector shorter than 1.1920929e-7 in squared length is stored as
    /// given); d is left as it was.
    void setPlaneNormal(const ZrVector3& normal);
    [[nodiscard]] ZrVector3 getPlaneNormal() const { return ZrVector3(mPlane.x, mPlane.y, mPlane.z); }
    /// Stores the point and recomputes d (also while clipping is off).
    void setPlaneOffset(const ZrVector3& offset);
    [[nodiscard]] ZrVector3 getPlaneOffset() const { return ZrVector3(mPlaneOffset.x, mPlaneOffset.y, mPlaneOffset.z); }
    /// d = -((offset + world position) . normal).
    void updatePlaneDistance();

    bool mEnableClip = false;
    ZrVector4 mPlaneOffset{0, 0, 0, 0};
    ZrVector4 mPlane{0, 1, 0, 0}; ///< normal (x, y, z) and distance (w)
};
