#pragma once
// A room's event hit areas: the room's `rEventHit` with the tests that room
// scripts, stage gimmicks and the hub make against it.
//
// An area is a vertical prism: its floor outline is the convex quad `Pos0` ..
// `Pos3` (x and z, in winding order), its height range `PosY` .. `PosY` +
// `Height`; points on the boundary are inside. The player's test point is its
// position raised by 5. A crossing between two points that are both outside
// counts only when they are 100 or more apart, tested against the prism's
// twelve triangles (the faces take each corner's own height).
//
// Owned by the room; game thread.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cEventHitData;
class cEventPosData;
class rEventHit;

class cEventHit : public ZrObject {
    ZR_DTI_DECLARE(cEventHit)

    /// What the condition bits read of the frame, gathered by the caller.
    struct CondInput {
        ZrVector3 mPos;          ///< the player's test point
        float mAngY = 0.0f;      ///< the player's facing, radians
        uint32_t mPadOn = 0;     ///< pad 0's held buttons
        uint32_t mPadTrg = 0;    ///< pad 0's buttons pressed this frame
        bool mKeyAction = false; ///< one of the keyboard's action flags
        bool mEventReady = false;///< a player exists and can use events
    };

    cEventHit() = default;
    /// Releases the resource.
    ~cEventHit() override;

    void createProperty(ZrPropertyList* list) override;

    /// Keeps `resource` (a reference added) and copies its table words; null changes nothing.
    void setResource(rEventHit* resource);
    [[nodiscard]] rEventHit* getResource() const { return mpResource; }

    /// Hit record of entry `n` through the hit table; null for none.
    [[nodiscard]] cEventHitData* getHitData(int32_t n) const;
    /// Position record of entry `n` through the position table; null for none.
    [[nodiscard]] cEventPosData* getPosData(int32_t n) const;
    /// The record at direct index `index`; null past `mHitDataNum`.
    [[nodiscard]] cEventHitData* getRecord(int32_t index) const;

    /// The prism test of `point` against record `index`; false for no record.
    [[nodiscard]] bool isPointIn(int32_t index, const ZrVector3& point) const;
    /// Entering (`leaving` false) or leaving record `index` between `before` and `now`.
    [[nodiscard]] bool isCrossing(int32_t index, const ZrVector3& before, const ZrVector3& now, bool leaving) const;
    /// Record `index`'s area holds `in.mPos` and its condition bits pass.
    [[nodiscard]] bool isIn(int32_t index, const CondInput& in) const;
    /// The condition bits of `record` alone.
    [[nodiscard]] static bool checkCond(const cEventHitData& record, const CondInput& in);

    /// The current player's test point (position raised by 5); false without a player.
    [[nodiscard]] static bool getPlayerPoint(ZrVector3& point);
    /// Record `index` holds the player's test point (no condition).
    [[nodiscard]] bool isPlayerInArea(int32_t index) const;
    /// Record `index` holds the player's test point and its condition passes.
    [[nodiscard]] bool isPlayerIn(int32_t index) const;
    /// Entering hit area `index`: a record whose `Exec` is 1 queues a room change on the
    /// live room's event controller; other values do nothing.
    void execute(int32_t index) const;

    uint8_t* mpHitTable = nullptr;
    int32_t mHitTblNum = 0;
    cEventHitData* mpHitData = nullptr;
    int32_t mHitDataNum = 0;
    uint8_t* mpPosTable = nullptr;
    int32_t mPosTblNum = 0;
    cEventPosData* mpPosData = nullptr;
    int32_t mPosDataNum = 0;

private:
    rEventHit* mpResource = nullptr;
};
