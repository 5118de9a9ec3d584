#pragma once
// The game's effect system: the engine's effect system with the game's
// per-frame counters of effects set and ended, kept for the last ten frames.
//
// The counters and their shift are built, and the placing of effect units from
// the effect tables (a table is an effect list and its entry count, set by id);
// the effect work itself stands in for the full system (engine/effect/sEffect.h).
//
// Threads: game thread.

#include "engine/effect/sEffect.h"

#include "engine/core/ZrVector.h"

#include <cstdint>

class cUnit;
class rEffectList;
class uEffect;

class sKaldoEffect : public sEffect {
    ZR_DTI_DECLARE(sKaldoEffect)

    static constexpr uint32_t HISTORY_NUM = 10;
    static constexpr uint32_t TABLE_NUM = 60;
    static constexpr uint32_t MOVE_LINE_NUM = 32;

    sKaldoEffect();
    ~sKaldoEffect() override;

    /// The one instance, or null.
    [[nodiscard]] static sKaldoEffect* getInstance() { return spInstance; }

    /// Moves both histories one frame on: entries 0 to 8 become 1 to 9 (entry 9 is
    /// dropped) and entry 0 of each starts again at 0.
    void shiftCounters();

    /// Table `id` (below 60): `list` with `count` entries; null clears it. False for an id
    /// out of range.
    bool setEffectTable(uint32_t id, rEffectList* list, uint32_t count);
    /// An effect unit of entry `number` of table `id` attached to `parent`, added to
    /// `line`; `actor` is the actor it belongs to. Null for a null parent, an id, number
    /// or line out of range, or a table without a list (a message names the parent's type).
    uEffect* setEffectConst(uint32_t id, uint32_t number, cUnit* parent, int32_t groupFlag, int32_t materialFlag,
                            uint32_t line, cUnit* actor);
    /// The same for an effect that stays at `pos` (w ignored) turned by `rotation`.
    uEffect* setEffectStayQuat(uint32_t id, uint32_t number, const ZrQuaternion& rotation, const ZrVector3& pos,
                               int32_t groupFlag, int32_t materialFlag, uint32_t line, cUnit* actor);

    int32_t mSetCtr[HISTORY_NUM] = {}; ///< effects set, [0] this frame
    int32_t mEndCtr[HISTORY_NUM] = {}; ///< effects ended, [0] this frame

private:
    struct Table {
        rEffectList* mpList = nullptr;
        uint32_t mCount = 0;
    };
    /// A new effect of entry `number` of table `id` on `line`, or null (see setEffectConst).
    uEffect* createEffect(uint32_t id, uint32_t number, int32_t groupFlag, int32_t materialFlag, uint32_t line,
                          const char* owner);

    Table mTable[TABLE_NUM];
    static sKaldoEffect* spInstance;
};
