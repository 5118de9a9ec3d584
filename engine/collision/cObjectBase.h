#pragma once
// The common base of the collision objects: an object that can be switched on
// and off, read from and written to a buffered stream field by field, and
// copied from another object. Entries (cGeometry.h) and nodes
// (cCollisionNode.h) derive from it.
//
// Stored form: the enable flag as one byte (1 or 0); derived classes append
// their own fields. Readers treat the bytes as outside input: a record that
// ends early fails its `read` (false) with a line in the log.
//
// Threads: no lock; an object is changed by its owner's thread only.

#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrDataReader;
class ZrDataWriter;
class ZrStream;

namespace nCollision {

class cObjectBase : public ZrObject {
    ZR_DTI_DECLARE(cObjectBase)

    cObjectBase() = default;

    /// Appends "Active".
    void createProperty(ZrPropertyList* list) override;

    /// Reads the enable byte. False (flag cleared) when the data ends first.
    [[nodiscard]] virtual bool read(ZrDataReader* reader, ZrStream* stream);
    /// Writes the enable byte. Always true.
    virtual bool write(ZrDataWriter* writer, ZrStream* stream);
    /// The per-frame refresh; nothing here.
    virtual void update() {}
    /// Takes the enable flag of `other` (null ignored).
    virtual void copy(const ZrObject* other);
    /// The enable flag.
    virtual bool isEnable() const { return mActive; }
    virtual void setEnable(bool flag) { mActive = flag; }

    bool mActive = true; ///< enable flag

    // Field readers of the stored records: false, the value untouched, when fewer bytes
    // than the field needs remain.
    [[nodiscard]] static bool readByte(ZrDataReader* reader, uint8_t* out);
    [[nodiscard]] static bool readWord(ZrDataReader* reader, uint32_t* out);
    /// 32 raw bytes: minimum x, y, z, pad, maximum x, y, z, pad (pads stored as read).
    [[nodiscard]] static bool readBox(ZrDataReader* reader, ZrAABB* out);
    static void writeBox(ZrDataWriter* writer, const ZrAABB& box);
};

/// True when the boxes overlap; touching counts.
inline bool isOverlap(const ZrAABB& a, const ZrAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
           b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

} // namespace nCollision
