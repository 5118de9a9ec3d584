#pragma once
// A collision entry with an attribute word, a user id and an optional user
// object for the entry's users. The user object is deleted with the entry
// only while `AutoDelete` is set.
//
// Stored form: the entry's record (cGeometry.h), u32 `Attribute`, u32
// `UserID`, u8 `AutoDelete`, u32 id of the user object's class (0: none) and,
// with one, the object as a binary object tree on the stream under the reader.
//
// A user object has one owner: an entry that copies the user object of an
// entry owning it borrows it (its own `AutoDelete` is cleared), so two entries
// never both delete one object.

#include "engine/collision/cGeometry.h"

#include <cstdint>

namespace nCollision {

class cGeometryExpansion : public cGeometry {
    ZR_DTI_DECLARE(cGeometryExpansion)

    cGeometryExpansion() = default;
    /// Deletes the user object when the entry owns it.
    ~cGeometryExpansion() override;

    /// The entry's five, then the attribute group and the user data group.
    void createProperty(ZrPropertyList* list) override;
    /// The entry's record, then the fields above. False on a short record, an unknown or
    /// uncreatable class, or a user object the serialiser refuses.
    [[nodiscard]] bool read(ZrDataReader* reader, ZrStream* stream) override;
    bool write(ZrDataWriter* writer, ZrStream* stream) override;
    /// From another expansion entry: the entry's copy, `Attribute`, `UserID` and the user
    /// object (borrowed when `other` owns it); `AutoDelete` keeps its value otherwise.
    void copy(const ZrObject* other) override;

    /// Nothing when `object` is held already; else the old one is deleted when owned and
    /// `object` stored (`AutoDelete` unchanged).
    void setUserPtr(ZrObject* object);

    uint32_t Attribute = 0xFFFFFFFF; ///< attribute bits for the entry's users
    uint32_t UserID = 0xFFFFFFFF;
    ZrObject* mpUserPtr = nullptr; ///< user object, or null
    bool AutoDelete = false;       ///< the entry owns the user object
};

/// The user fields that entries and node objects store alike: two words, the ownership
/// byte and the user object (its class id, 0 for none, then a binary object tree on the
/// stream). The read fails on a short record, on an id naming no class files may create,
/// and on a tree the serialiser refuses (the half-read object is deleted, `*object` null).
struct cUserFields {
    uint32_t mWord0 = 0;
    uint32_t mWord1 = 0;
    bool mbAutoDelete = false;
    ZrObject* mpObject = nullptr;

    [[nodiscard]] bool read(ZrDataReader* reader, ZrStream* stream, const char* owner);
    /// The serialiser's result (true without an object).
    bool write(ZrDataWriter* writer, ZrStream* stream) const;
};

} // namespace nCollision
