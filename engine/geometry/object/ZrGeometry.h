#pragma once
// Geometry objects: one geometry value (sphere, capsule, box, ...) wrapped in
// an engine object with a type record, a property list, a float stream form
// and a fixed table of virtual queries against every other value kind.
//
// A shape class overrides the overloads it supports, in most cases by calling
// one free test of `ZrCollision` with its own value; every overload it leaves
// alone answers false and writes nothing. Contact outputs are always given
// from the called object's side. The kind dispatchers (`isHitGeometry`,
// `hitGeometry`, `sweepGeometry`, `sweep2Geometry`) test one object against
// another by the other's kind; pairs with a convex hull go to the GJK solver.
//
//   ZrGeomSphere* s = static_cast<ZrGeomSphere*>(ZrGeomSphere::DTI.newInstance());
//   s->mSphere = ZrSphere({0, 0, 0}, 1);
//   ZrCollision::Contact c;
//   if (s->hitGeometry(*box, &c)) ...   // c.pos on the sphere, c.normal toward the box
//   delete s;
//
// Threads: the queries only read the object; `transform`, `scale`,
// `translate`, `copy`, `read` and `setMargin` need the owner's exclusion.

#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrObject.h"
#include "engine/geometry/ZrCollision.h"

#include <cstdint>

class ZrDataReader;
class ZrDataWriter;

class ZrGeometry : public ZrObject {
    ZR_DTI_DECLARE(ZrGeometry)

    using Contact = ZrCollision::Contact;

    /// Shape kinds (`mType`). 0 is a bare object with no shape; 12-16 are unused.
    enum Kind : uint32_t {
        KIND_NONE = 0,
        KIND_LINE = 1,
        KIND_SEGMENT = 2,
        KIND_RAY = 3,
        KIND_PLANE = 4,
        KIND_SPHERE = 5,
        KIND_CAPSULE = 6,
        KIND_AABB = 7,
        KIND_OBB = 8,
        KIND_CYLINDER = 9,
        KIND_CONVEX_HULL = 10,
        KIND_TRIANGLE = 11,
        KIND_SEGMENT4 = 17,
        KIND_AABB4 = 18,
        KIND_SWEPT_SPHERE = 19,
        KIND_PLANE_XZ = 20,
        KIND_RAY_Y = 21,
    };

    ZrGeometry() = default;
    ~ZrGeometry() override = default;

    /// Appends "mType" (kept out of the binary form, read-only in the editors).
    void createProperty(ZrPropertyList* list) override;

    /// Reads the value's floats in the class's stream order (4 little-endian
    /// bytes each, no header). False, value unchanged and a line printed, when
    /// the data ends early or holds a value that is not a finite number.
    [[nodiscard]] virtual bool read(ZrDataReader* reader);
    /// Writes the value's floats in the same order.
    virtual void write(ZrDataWriter* writer) const;
    /// The most floats a value streams (the four-at-once boxes and segments).
    static constexpr uint32_t STREAM_FLOATS_MAX = 24;
    /// The value's floats in stream order; returns their count (0: no value).
    virtual uint32_t getStreamFields(const float** fields) const {
        (void)fields;
        return 0;
    }
    /// The bounding box; the base gives the box from (-1, -1, -1) to (1, 1, 1).
    virtual ZrAABB* getAABB(ZrAABB* out) const;
    /// An enclosing sphere (radius in the fourth word); the base gives the unit sphere at the
    /// origin.
    virtual ZrSphere* getCenter(ZrSphere* out) const;
    /// True when the shape is degenerate.
    virtual bool isInvalid() const { return false; }
    /// Applies a matrix of row vectors to the value.
    virtual void transform(const ZrMatrix44&) {}
    /// Copies the value of an object of the same class (kind and margin stay);
    /// an object of another class leaves the value as it is.
    virtual void copy(const ZrGeometry&) {}

    // Overlap tests: true when this shape and the value overlap. Nothing is written.
    virtual bool isHit(const ZrCylinder&) const { return false; }
    virtual bool isHit(const ZrTriangle&) const { return false; }
    virtual bool isHit(const ZrPlaneXZ&) const { return false; }
    virtual bool isHit(const ZrPlane&) const { return false; }
    virtual bool isHit(const ZrOBB&) const { return false; }
    virtual bool isHit(const ZrAABB&) const { return false; }
    virtual bool isHit(const ZrCapsule&) const { return false; }
    virtual bool isHit(const ZrSphere&) const { return false; }
    virtual bool isHit(const ZrLineSegment&) const { return false; }
    virtual bool isHit(const ZrRay&) const { return false; }
    virtual bool isHit(const ZrLine&) const { return false; }
    virtual bool isHit(const ZrVector3&) const { return false; }

    // Tests with contact output: the contact (null allowed) as seen from this shape.
    virtual bool hit(const ZrTriangle&, Contact*) const { return false; }
    virtual bool hit(const ZrPlaneXZ&, Contact*) const { return false; }
    virtual bool hit(const ZrPlane&, Contact*) const { return false; }
    virtual bool hit(const ZrOBB&, Contact*) const { return false; }
    virtual bool hit(const ZrAABB&, Contact*) const { return false; }
    virtual bool hit(const ZrCapsule&, Contact*) const { return false; }
    virtual bool hit(const ZrSphere&, Contact*) const { return false; }
    virtual bool hit(const ZrLineSegment&, Contact*) const { return false; }
    virtual bool hit(const ZrRay&, Contact*) const { return false; }
    virtual bool hit(const ZrLine&, Contact*) const { return false; }
    virtual bool hit(const ZrVector3&, Contact*) const { return false; }

    // Contact generation of the pair, from this shape's side.
    virtual bool getContact(const ZrOBB&, Contact*) const { return false; }
    virtual bool getContact(const ZrAABB&, Contact*) const { return false; }
    virtual bool getContact(const ZrCapsule&, Contact*) const { return false; }
    virtual bool getContact(const ZrSphere&, Contact*) const { return false; }

    // This shape moved by `move` against the still value; the contact's
    // `travel` is the distance along the move's unit direction.
    virtual bool sweep(const ZrTriangle&, const ZrVector3&, Contact*) const { return false; }
    virtual bool sweep(const ZrPlaneXZ&, const ZrVector3&, Contact*) const { return false; }
    virtual bool sweep(const ZrPlane&, const ZrVector3&, Contact*) const { return false; }
    virtual bool sweep(const ZrOBB&, const ZrVector3&, Contact*) const { return false; }
    virtual bool sweep(const ZrAABB&, const ZrVector3&, Contact*) const { return false; }
    virtual bool sweep(const ZrCapsule&, const ZrVector3&, Contact*) const { return false; }
    virtual bool sweep(const ZrSphere&, const ZrVector3&, Contact*) const { return false; }

    // Both moving over the same step: this shape by `moveThis`, the value by `moveOther`.
    virtual bool sweep2(const ZrCapsule&, const ZrVector3&, const ZrVector3&, Contact*,
                        Contact*) const {
        return false;
    }
    virtual bool sweep2(const ZrSphere&, const ZrVector3&, const ZrVector3&, Contact*,
                        Contact*) const {
        return false;
    }

    /// No class gives it an effect.
    virtual void refresh() {}

    /// This shape's contact generation against the other object, chosen by the
    /// other's kind: sphere, capsule, box and oriented box pass `contact` on; a
    /// swept sphere is taken as its capsule and answers yes or no only (`contact`
    /// is left as the caller prepared it). False for every other kind.
    [[nodiscard]] bool getContactByKind(const ZrGeometry& other, Contact* contact) const;

    /// A new object of `kind` (line 1, segment 2, ray 3, plane 4, sphere 5, capsule 6,
    /// box 7, oriented box 8, cylinder 9, triangle 11, four-segment group 17, four-box
    /// group 18, swept sphere 19) with default dimensions of 100 units. Null for every
    /// other kind and when the class's allocator refuses. The caller owns it.
    [[nodiscard]] static ZrGeometry* createGeometry(uint32_t kind);

    /// Overlap with another object, by the other's kind. False for kinds no
    /// overload answers (cylinders, the four-at-once kinds, the vertical ray).
    [[nodiscard]] bool isHitGeometry(const ZrGeometry& other) const;
    /// As `isHitGeometry` with this shape's contact (null allowed).
    [[nodiscard]] bool hitGeometry(const ZrGeometry& other, Contact* contact) const;
    /// This shape moved by `move` against the still other. Against a line,
    /// segment or ray the path sweeps along its own extent against this shape
    /// and the contact is the path's.
    [[nodiscard]] bool sweepGeometry(const ZrGeometry& other, const ZrVector3& move,
                                     Contact* contact) const;
    /// Both moving. A swept-sphere other moves as the sphere at its first point
    /// to its second point; `moveOther` is then not used.
    [[nodiscard]] bool sweep2Geometry(const ZrGeometry& other, const ZrVector3& moveThis,
                                      const ZrVector3& moveOther, Contact* contactThis,
                                      Contact* contactOther) const;

    uint32_t mType = KIND_NONE;

protected:
    /// One member of a value as the editors show it.
    struct PropertyMember {
        const char* mpName;
        uint16_t mType;
        void* mpLocation;
    };
    /// Appends the page "Single Param" (or `page`) holding the members one by
    /// one (kept out of the binary form; the whole value follows it in the list).
    void addSingleParamPage(ZrPropertyList* list, const PropertyMember* members, uint32_t count,
                            const char* page = "Single Param");
};
