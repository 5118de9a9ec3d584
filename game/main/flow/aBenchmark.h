#pragma once
// The benchmark (mission number 80): a fixed, non-interactive run through four
// rooms that measures the frame rate, 012 -> 306 -> 009 -> 700 -> result -> title
// (room 700 starts over at 012 while the hub's `mBenchmarkLoop` is set). The
// title's benchmark choice requests `aBmRoom012`; the area manager makes this
// mission above it. Each room plays one benchmark scene; the room area switches
// the character per room (Ravik in 012 and 009, Solen in 306 and 700), so the
// mission keeps the archives of both loaded.
//
// The run plays with a fully equipped save: the player's own save data is kept
// aside when the mission starts and put back when it ends, so that nothing of
// the run reaches a later save. The frame cap is lifted and pad vibration is
// off while it runs.
//
// Threads: the game thread.

#include "game/main/flow/aMission.h"
#include "game/main/flow/aRoomClasses.h"

#include <cstdint>
#include <vector>

class cResource;

class aBenchmark : public aMission {
    ZR_DTI_DECLARE(aBenchmark)

    static constexpr uint32_t BM_ARC_NUM = 4;
    static constexpr uint32_t DEMO_NUM = 4;
    /// Solen's costume model and player, Ravik's costume model and player.
    static const char* const kBmArcPath[BM_ARC_NUM];

    aBenchmark() { mPlayerID = PL_RAVIK; }
    /// Releases the four archives, the scene volumes back to 1, the player's save data back.
    ~aBenchmark() override;

    /// The mission's load steps, then the four archives of both characters.
    bool load() override;
    /// Pad vibration back to the save option.
    void leave() override;
    const char* getName() override { return "Benchmark"; }
    const uint8_t* getRoomScript() override;
    const uint8_t* getMissionScript() override;
    uint32_t getMissionTableValue(int32_t) override { return 0; }
    /// The benchmark scenes (index 0-3; null past them).
    const char* getDemoArchiveName(uint32_t index) override;
    const char* getDemoSceneName(uint32_t index) override;
    int32_t getMissionNo() override { return sBenchmarkMissionNo; }
    /// Mission 80, difficulty 2, room 012; the equipped save, a fresh frame-rate record,
    /// no frame cap, no vibration.
    void startMission() override;
    /// No mission title.
    void openTitle() override { gotoNextArea(); }

    /// Whether the player's own save data is kept aside.
    [[nodiscard]] bool hasKeptSave() const { return !mKeptPayload.empty(); }

    cResource* mpBmArc[BM_ARC_NUM] = {};

private:
    static constexpr int32_t sBenchmarkMissionNo = 80;
    /// Keeps the live save data aside (once) and fills in the equipped state.
    void equipSave();
    /// Puts the kept save data back.
    void restoreSave();

    std::vector<uint8_t> mKeptPayload;
    int32_t mKeptOrbCount = 0;
};

/// The benchmark rooms: the ordinary rooms of the same numbers with the benchmark's
/// load script, event script and name table, below the benchmark mission.
#define ZR_BM_ROOM_CLASS(Digits, No)                                                              \
    class aBmRoom##Digits : public aRoom##Digits {                                                 \
        ZR_DTI_DECLARE(aBmRoom##Digits)                                                            \
        aBmRoom##Digits() {                                                                        \
            mNo = No;                                                                              \
            mStageNo = No;                                                                         \
        }                                                                                          \
        ZrDTI* getParentDTI() override { return &aBenchmark::DTI; }                                \
        const uint8_t* getLoadScript() override;                                                   \
        const uint8_t* getEventScript() override;                                                  \
        const char* getScriptString(int32_t index) override;                                       \
    };

ZR_BM_ROOM_CLASS(009, 9)
ZR_BM_ROOM_CLASS(012, 12)
ZR_BM_ROOM_CLASS(306, 306)
ZR_BM_ROOM_CLASS(700, 700)

#undef ZR_BM_ROOM_CLASS
