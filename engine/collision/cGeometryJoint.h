#pragma once
// A collision entry whose shape rides on a model: the shape is kept in the
// frame of a model joint (or of the model itself), and a second object of the
// shape's class, the world copy, holds it in world space. Collision tests see
// the world copy, and the entry's box is taken from the world shape. A swept
// sphere also remembers where its end point was at the previous step, so its
// world shape covers the motion of one frame.
//
//   entry->setGeometryType(ZrGeometry::KIND_SPHERE);  // local sphere, world copy
//   entry->mAttachMode = 1;                            // the joint's position only
//   entry->mJointNo[0] = 3;
//   entry->mpModel = model;                            // normally set by the group
//   entry->update();                                   // world copy and box follow
//
// Attach modes (`mAttachMode`), with M the frame matrix and T its translation:
// 0 the model's rotation and position (world = local x M); 1 a joint's
// position (world = local + T); 2 a joint's whole matrix (local x M); 3 the
// joint's position alone (world = T); 4 a capsule spanning joints [0] and [1]
// (a sphere as mode 2, other kinds as stored); 5 and above the identity. With
// a model, radii scale by the largest of its scale components and box half
// sizes by its scale vector (unless the scale flag is off). Without a model
// the world shape is the local one. Spheres, capsules, oriented boxes,
// cylinders and swept spheres follow; other kinds are carried as they are.
//
// Stored form: that of `cGeometry`; the joint members are not part of it.
// Entries are created and driven by their group (cGeometryJointGroup.h).
//
// Threads: no lock; updated on the thread that runs the group's owner.

#include "engine/collision/cGeometry.h"

#include <cstdint>

class uCoord;
class uModel;

namespace nCollision {

class cGeometryJoint : public cGeometry {
    ZR_DTI_DECLARE(cGeometryJoint)

    static constexpr uint8_t ATTACH_MODEL = 0;     ///< the model's rotation and position
    static constexpr uint8_t ATTACH_JOINT_POS = 1; ///< local point plus the joint's position
    static constexpr uint8_t ATTACH_JOINT = 2;     ///< local point through the joint's matrix
    static constexpr uint8_t ATTACH_JOINT_ORIGIN =
        3; ///< the joint's position; the local point unused
    static constexpr uint8_t ATTACH_TWO_JOINTS = 4; ///< a capsule between joints [0] and [1]

    cGeometryJoint() = default;
    /// Deletes the world copy and the free object, then the entry part.
    ~cGeometryJoint() override;

    /// "ID ", "Type", "mAttachMode", the joint group, the world shape page, the free
    /// words and object, and the system page with the entry's own list.
    void createProperty(ZrPropertyList* list) override;
    /// With a shape and enabled: `updateWorld`, then `updateAABB`.
    void update() override;
    /// From another geometry joint (or derived): the entry's copy, the world copy, mode,
    /// joints, scale flag, free object and model. Other classes are ignored.
    void copy(const ZrObject* other) override;
    /// Enabling a disabled entry brings the world copy up to date at once.
    void setEnable(bool flag) override;
    /// The box of the world shape (fourth words 0); other kinds: the local shape's box.
    void updateAABB() override;
    /// A new world copy of the shape's class holding a copy of the shape; none without one.
    void onSetGeometry() override;
    /// Nothing when the entry owns a shape of `type`; otherwise a default shape of that kind
    /// (`ZrGeometry::createGeometry`) becomes its own.
    void setGeometryType(uint32_t type) override;
    /// `copy`; then, when asked, the free words and the free object; then the model.
    virtual void copyAttach(const cGeometryJoint* other, bool copyFree, bool copyFreeObject);

    /// The frame of joint `jointNo` in the current mode: the identity without a model or in
    /// modes 5 and above; the model's rotation and world position in mode 0 and for joint
    /// numbers -1 and -2; else the joint's world matrix, the identity when the model lacks it.
    [[nodiscard]] ZrMatrix44 getJointMatrix(int32_t jointNo) const;
    /// The largest of the model's scale components with a model and the scale flag; else 1.
    [[nodiscard]] float getScale() const;
    /// The model's scale with a model and the scale flag; else (1, 1, 1).
    [[nodiscard]] ZrVector3 getScaleVector() const;

    // The world shape of each kind. An entry without a shape gives a default of the kind
    // (points (0, 0, 0) and (1, 1, 1), identity axes, sizes 0.1), one with a shape of
    // another kind the same with sizes 1.
    [[nodiscard]] ZrSphere getWorldSphere() const;
    [[nodiscard]] ZrCapsule getWorldCapsule() const;
    [[nodiscard]] ZrOBB getWorldOBB() const;
    [[nodiscard]] ZrCylinder getWorldCylinder() const;
    [[nodiscard]] ZrCapsule getWorldSweptSphere() const;
    /// The world swept sphere's end point and radius.
    [[nodiscard]] ZrSphere getWorldSweptSphereEnd() const;

    // Set the local shape so that the matching getter gives `world` (each does nothing when
    // the shape is not of its kind). A singular joint matrix is taken as the identity; a zero
    // scale leaves sizes as given; a result that is not finite leaves the local shape as it was.
    void setWorldSphere(const ZrSphere& world);
    void setWorldCapsule(const ZrCapsule& world);
    void setWorldOBB(const ZrOBB& world);
    void setWorldCylinder(const ZrCylinder& world);
    /// The local sweep becomes a zero-length sweep at the end point of `world`.
    void setWorldSweptSphere(const ZrCapsule& world);
    /// `setWorldSweptSphere` with both points at the sphere's centre.
    void setWorldSweptSphereEnd(const ZrSphere& end);

    /// The centre the world copy reports (fourth word 0); (0, 0, 0) without a world copy.
    [[nodiscard]] ZrVector3 getWorldCenter() const;
    /// Moves the world shape so that its centre is `point`; nothing without a world copy.
    void setWorldCenter(const ZrVector3& point);

    /// Stores the current world shape in the world copy; nothing without a shape or when
    /// disabled. A swept sphere first keeps its previous end point in `mBeforeAttachPos0`.
    void updateWorld();
    /// Swept sphere only: the world copy becomes a zero-length sweep at the current end
    /// point, which `mBeforeAttachPos0` takes too.
    void resetSweep();
    /// Nothing when the free object is of class `record` or both are absent; otherwise the
    /// free object is deleted and, for a record, replaced by a new instance of it.
    void setFreeObjectClass(const ZrDTI* record);

    /// `*mine` takes `theirs`: a property copy between objects of one class, otherwise the
    /// old object is deleted and replaced by a clone of `theirs` (or nothing).
    static void copyOwnedObject(ZrObject** mine, const ZrObject* theirs);
    /// Appends `object`'s own entries (none for null), marked so that the serialisers skip
    /// them: an owner shows its free object's members without storing them.
    static void addShownProperties(ZrPropertyList* list, ZrObject* object);

    ZrGeometry* mpAttachGeometry = nullptr; ///< the world copy (owned), of the shape's class
    uint8_t mAttachMode = ATTACH_MODEL;
    int32_t mJointNo[2] = {-1, -1}; ///< [0] the shape (first end), [1] a capsule's second end
    bool mbScale = true;            ///< sizes follow the model's scale
    uint32_t Free0 = 0, Free1 = 0, Free2 = 0, Free3 = 0; ///< free words for the entry's users
    ZrObject* mpFreeObject = nullptr;                    ///< owned
    ZrVector3 mBeforeAttachPos0; ///< swept sphere: the world end point of the previous step
    uModel* mpModel = nullptr;   ///< the model followed (set by the group), not owned
    uint32_t mID = 0xFFFFFFFFu;  ///< "ID ": for the entry's users

private:
    /// The shape's kind when this entry makes it follow the model (5, 6, 8, 9 or 19, the
    /// object of the matching class); 0 for every other shape and without one.
    uint32_t getAttachKind() const;
    /// The model's link, or null without a model (or without model code).
    uCoord* getModelCoord() const;
    /// The world point of `local` by the mode's point rule with joint `jointNo`.
    ZrVector3 toWorld(const ZrVector3& local, int32_t jointNo) const;
    /// The local point of `world` by the inverse rule (modes 0 to 3).
    ZrVector3 toLocal(const ZrVector3& world, int32_t jointNo) const;
    /// Makes sure the world copy is an object of the shape's class; false without a shape or
    /// when none could be made.
    bool ensureWorldCopy();
};

} // namespace nCollision
