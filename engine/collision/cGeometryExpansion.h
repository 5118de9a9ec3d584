#pragma once
// A collision entry with an attribute word, a user id and an optional user
// object for the entry's users. The user object is deleted with the entry
// only while `AutoDelete` is set.

#include "engine/collision/cGeometry.h"

#include <cstdint>

namespace nCollision {

class cGeometryExpansion : public cGeometry {
    ZR_DTI_DECLARE(cGeometryExpansion)

    cGeometryExpansion() = default;
    /// Deletes the user object when the entry owns it.
    ~cGeometryExpansion() override;

    uint32_t Attribute = 0xFFFFFFFF; ///< attribute bits for the entry's users
    uint32_t UserID = 0xFFFFFFFF;
    ZrObject* mpUserPtr = nullptr; ///< user object, or null
    bool AutoDelete = false;       ///< the entry owns the user object
};

} // namespace nCollision
