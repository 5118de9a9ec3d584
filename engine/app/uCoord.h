#pragma once
// The unit with a coordinate frame: position, rotation (a quaternion, also
// editable as Euler angles in one of six rotation orders), scale, an optional
// parent (another unit, or one joint of a model unit), a local and a world
// matrix. Matrices use row vectors (p x M) with the translation in row 3.
//
// `uCoord` has no per-frame behaviour of its own; its subclasses decide when
// to call `updateLocalMatrix` and `updateWorldMatrix`. A parent that has
// ended (state other than 1 or 2) is dropped at the next world update, and
// the unit keeps its local frame as its world frame from then on. The parent
// link is a weak pointer (cUnitWatch.h): the once-a-frame check clears it as
// soon as the parent ends, so it never dangles once the unit system deletes
// the parent two move passes later.

#include "engine/app/cUnit.h"
#include "engine/app/cUnitWatch.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class uCoord : public cUnit {
    ZR_DTI_DECLARE(uCoord)

    /// Rotation orders of the Euler angles (`mOrder`): the axes in the order they apply.
    enum Order : uint16_t { ORDER_XYZ = 0, ORDER_XZY = 1, ORDER_YXZ = 2, ORDER_YZX = 3, ORDER_ZXY = 4, ORDER_ZYX = 5 };
    /// What the unit takes over from its parent (`mParentFlags`).
    enum ParentMode : uint16_t {
        PARENT_POSITION = 0, ///< position only: rotation rows become the identity
        PARENT_ROTATION = 1, ///< position and rotation, not scale
        PARENT_SCALE = 2,    ///< position and scale, not rotation
        PARENT_ALL = 3,      ///< the whole matrix
    };

    uCoord();

    void createProperty(ZrPropertyList* list) override;

    /// Adds `offset` to the world position, and to `mPos` when there is no parent.
    void addPos(const ZrVector3& offset, uint32_t argument) override;
    /// Follows `parent`'s world matrix (`joint` < 0) or its joint `joint`.
    virtual void setParent(cUnit* parent, int32_t joint);
    /// Local matrix from `mQuat` (not normalised) and `mPos`; no scale.
    virtual void updateLocalMatrix();
    /// World matrix from the local one, the parent's (by `mParentFlags`) and `mScale`.
    virtual void updateWorldMatrix();
    /// The matrix of joint `joint`; the base's own world matrix whatever the number.
    virtual const ZrMatrix44* getJointMatrix(int32_t joint);

    /// Euler angles of `mQuat` in the order `mOrder` (w 0); zero for an unknown order.
    ZrVector3 getAngle() const;
    /// `mQuat` from Euler angles in the order `mOrder` (w >= 0); identity for an unknown order.
    void setAngle(const ZrVector3& angles);
    /// Replaces the y angle only.
    void setAngleY(float y);
    /// Row 3 of the world matrix, all four words.
    ZrVector3 getWorldPos() const;

    /// The rotation rows of quaternion `q` (not normalised) in rows 0-2, row 3 (0, 0, 0, 1).
    static ZrMatrix44 rotationOf(const ZrQuaternion& q);
    /// The rotation of order `order` from three angles; the identity for an unknown order.
    static ZrMatrix44 rotationOf(uint16_t order, const ZrVector3& angles);
    /// The quaternion of a rotation matrix (trace method), with w >= 0.
    static ZrQuaternion quaternionOf(const ZrMatrix44& m);

    /// The parent unit, or null.
    cUnit* getParent() const { return mParent.mpUnit; }

    cUnitWatch mParent;          ///< the parent unit (`mpParent`), cleared when it ends
    int32_t mParentNo = -1;      ///< -1: the parent's world matrix; else its joint
    uint16_t mOrder = ORDER_ZXY;
    uint16_t mParentFlags = PARENT_ALL;
    ZrVector3 mPos;
    ZrQuaternion mQuat;
    ZrVector3 mScale{1, 1, 1};
    ZrMatrix44 mLocalMatrix;
    ZrMatrix44 mWorldMatrix;
};
