#pragma once
// The room script runner: the branch-script runner with the room's actions
// (codes 0x00-0x7E, each of a fixed length of 1 to 25 bytes) and conditions
// (codes 0x00-0x30 behind the control bytes, 1 to 5 bytes). Rooms, missions
// and the script-player unit share it.
//
// Operands follow the code byte, little-endian and unaligned: byte, word
// (u16), long (s32) and milli (s32 / 1000). A condition reads the live areas
// (game 1, mission 2, room 3) and the hub, and is false when what it needs is
// absent. Codes 0x7F-0xEF and conditions above 0x30 are outside the format:
// the run ends with one log line.
//
// `action` hands each action to `execAction` (cRoomScriptActions.cpp), which
// answers go on, retry (the position stays on the action and the run stops) or
// pause (the position moves past it and the run stops); an action whose
// systems are absent steps over its bytes. Game thread.

#include "game/enemy/cBranchScript.h"

#include <cstdint>

class cRoomScript : public cBranchScript {
public:
    static constexpr uint8_t ACTION_NUM = 0x7F;
    static constexpr uint8_t CONDITION_NUM = 0x31;

    /// Length in bytes of action `code` (code byte included); 0 outside the format.
    static uint8_t getActionLength(uint8_t code) { return code < ACTION_NUM ? kActionLength[code] : 0; }
    /// Length in bytes of condition `code`; 0 outside the format.
    static uint8_t getConditionLength(uint8_t code) { return code < CONDITION_NUM ? kConditionLength[code] : 0; }

    static uint16_t readWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
    static int32_t readLong(const uint8_t* p) {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    static float readMilli(const uint8_t* p) { return static_cast<float>(readLong(p)) * 0.001f; }

    float mScriptWait = 0.0f; ///< frames left of a wait action; survives `setData`

protected:
    Step action(const uint8_t*& pos) override;
    int32_t condition(const uint8_t*& pos) override;
    bool skipAction(const uint8_t*& pos) override;
    bool skipCondition(const uint8_t*& pos) override;
    const char* getScriptName() const override { return "cRoomScript"; }

public:
    // --- actions (cRoomScriptActions.cpp) ------------------------------------------------
    /// What an action asks of the run: go on, run it again next time (retry), or go on
    /// next time after it (pause).
    enum class Exec : uint8_t { NEXT, RETRY, PAUSE };
    /// Executes action `code` with its operands at `op`.
    Exec execAction(uint8_t code, const uint8_t* op);
    /// One row of the survival floor table (floor 1..101): enemy rate, time bonus in frames,
    /// no-damage factor, boss time bonus; false outside the floors.
    static bool getSurvivalFloor(int32_t floor, float row[4]);
    /// Kills line 18 and, with `all`, the plain effects of lines 19 to 21.
    static void killEffects(bool all);
    /// Gives the game camera back after a boss camera.
    static void resetBossCamera();
    static constexpr float SURVIVAL_TIMER_MAX = 359999.0f;

private:
    /// Action 0x16: the player to entrance `entrance`.
    static void warp(uint8_t entrance);
    /// Action 0x17.
    static void clearEnemies(uint8_t keep);
    /// Action 0x55.
    static void checkSecretObjective(uint8_t kind);
    /// Action 0x5B.
    static void stepSurvivalFloor(uint8_t kind);
    /// Actions 0x0D and 0x66: the wait counted down by rate group 5.
    Exec countWait();
    /// The truth of condition `code` with its operands at `op`.
    bool checkCondition(uint8_t code, const uint8_t* op);

    static const uint8_t kActionLength[ACTION_NUM];
    static const uint8_t kConditionLength[CONDITION_NUM];
};
