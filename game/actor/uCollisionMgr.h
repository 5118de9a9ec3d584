#pragma once
// The game's collision manager of an actor's bodies. So far what the hit effect
// helpers read: a body's primitives with the bones they follow, and the hit
// record a blow hands to its reactions (the contact position and the body hit).

#include "engine/core/ZrVector.h"

#include <cstdint>

class uCollisionMgr {
public:
    /// One collision primitive of a body: the bone it follows (-1 none).
    struct Primitive {
        int32_t mBoneNo = -1;
    };

    /// A body: its primitives (borrowed).
    class Body {
    public:
        /// The bone of the first primitive; -1 without primitives.
        [[nodiscard]] int32_t getBoneNo() const {
            return mpPrimitive && mPrimitiveNum > 0 ? mpPrimitive[0].mBoneNo : -1;
        }
        const Primitive* mpPrimitive = nullptr;
        uint32_t mPrimitiveNum = 0;
    };

    /// A hit between two bodies.
    struct HitRecord {
        ZrVector3 mContactPos;          ///< where the bodies met (w unused)
        const Body* mpBody = nullptr;   ///< the body that was hit, or null
    };
};
