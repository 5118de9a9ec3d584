#pragma once
// The owner link of a collision object: whether the object's owner still
// lives. A link that was never registered is always valid; a registered one is
// valid while its owner is alive and, for a unit, still runs or is being made.
//
//   nCollisionUtil::cOwnerSystem link;
//   link.registOwner(unit);
//   if (!link.isValid()) ...   // the unit died
//
// Threads: no lock; read on the threads that use the collision object.

#include "engine/core/ZrObject.h"

#include <cstdint>

namespace nCollisionUtil {

class cOwnerSystem : public ZrObject {
    ZR_DTI_DECLARE(cOwnerSystem)

    cOwnerSystem() = default;

    /// "RegistOwner".
    void createProperty(ZrPropertyList* list) override;

    /// Links `object` (null ignored); notes whether it is a unit.
    void registOwner(ZrObject* object);
    /// Drops the owner; the link stays registered, so it reads as invalid.
    void clearOwner() { mpOwner = nullptr; }
    /// True when not registered; else whether the owner lives (see above).
    [[nodiscard]] bool isValid() const;

    ZrObject* mpOwner = nullptr;
    uint8_t mbRegistered = 0;
    uint8_t mbUnit = 0;
};

} // namespace nCollisionUtil
