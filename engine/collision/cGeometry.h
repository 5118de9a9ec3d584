#pragma once
// A collision entry: one geometry object with its bounding box. Nodes
// (cCollisionNode.h) hold arrays of entries and create them through their
// element class's record.
//
// The shape is deleted with the entry only while the entry owns it
// (`mLocalAllocate`); a borrowed shape belongs to somebody else. The box is the
// value of the last `updateAABB` and nothing else refreshes it.
//
//   nCollision::cGeometry e;
//   e.setGeometryType(ZrGeometry::KIND_SPHERE);   // an owned sphere of radius 50
//   e.update();                                    // box from the shape
//   if (e.isHit(other)) ...                        // boxes first, then the shapes
//
// Stored form (after the enable byte): u32 id of the shape's class (0: none)
// and the shape's own fields, then the box as 32 raw bytes. A class id must
// name a geometry class that files may create; anything else, or a record
// that ends early, fails the read.
//
// Threads: no lock; changed by the node that holds it, on its owner's thread.

#include "engine/collision/cObjectBase.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/geometry/ZrCollision.h"

#include <cstdint>

class ZrGeometry;

namespace nCollision {

class cGeometry : public cObjectBase {
    ZR_DTI_DECLARE(cGeometry)

    cGeometry() = default;
    /// Deletes the shape when the entry owns it.
    ~cGeometry() override;
    cGeometry(const cGeometry&) = delete;
    cGeometry& operator=(const cGeometry&) = delete;

    /// "Type", "Active", "LocalAllocate", "GeometryAABB", "Geometry" (its own list: the
    /// base's is not called).
    void createProperty(ZrPropertyList* list) override;

    /// Enable byte, shape (by class id) and box. False on a record that ends early or names
    /// a class that is not a creatable geometry class; the entry then keeps what was read.
    [[nodiscard]] bool read(ZrDataReader* reader, ZrStream* stream) override;
    /// Enable byte, the shape (class id and fields, or 0) and the refreshed box. True.
    bool write(ZrDataWriter* writer, ZrStream* stream) override;
    /// `updateAABB` while enabled.
    void update() override;
    /// From another entry (or derived): enable flag, the shape (an owned one duplicated, a
    /// borrowed one borrowed again) and the box. Other classes are ignored.
    void copy(const ZrObject* other) override;

    /// The box from the shape (fourth words 0); without a shape the box stays.
    virtual void updateAABB();
    /// Called after the entry took a new shape of its own; nothing here.
    virtual void onSetGeometry() {}
    /// A new owned shape of kind `type` around the current shape's enclosing sphere
    /// (radius 50 at the origin without a shape); nothing when it already owns one of
    /// that kind. A kind without a shape here leaves none.
    virtual void setGeometryType(uint32_t type);

    /// Null: drops the shape. `copy` false: borrows `geometry`. `copy` true: the entry's own
    /// copy of it (reusing an owned shape of the same kind).
    void setGeometry(ZrGeometry* geometry, bool copy);
    /// Deletes an owned shape; no shape, ownership false.
    void releaseGeometry() { setGeometry(nullptr, false); }
    /// The shape's kind, 0 without one.
    uint32_t getGeometryType() const;
    ZrGeometry* getGeometry() const { return mpGeometry; }
    /// The "Geometry" setter: an owning entry takes a non-null shape as its own.
    void assignGeometry(ZrGeometry* geometry);

    /// Both hold a shape and their boxes overlap (touching counts).
    [[nodiscard]] bool isOverlapAABB(const cGeometry& other) const;
    /// Boxes, then the exact overlap of the two shapes.
    [[nodiscard]] bool isHit(const cGeometry& other) const;
    /// Boxes, then both shapes moving over one step.
    [[nodiscard]] bool sweep2(const cGeometry& other, const ZrVector3& thisMove, const ZrVector3& otherMove,
                              ZrCollision::Contact* contact) const;

    ZrGeometry* mpGeometry = nullptr; ///< the held shape, or null
    bool mLocalAllocate = false;      ///< the entry created the shape and deletes it
    ZrAABB mGeometryAABB{};           ///< box of the last refresh; fourth words 0

private:
    void deleteOwned();
};

} // namespace nCollision
