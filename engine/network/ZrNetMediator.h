#pragma once
// The platform stats client's settings that the game hands over: the table of
// platform achievement identifiers, indexed by the game's achievement ids.
//
// Threads: game thread.

#include <cstdint>

class ZrNetMediator {
public:
    /// Keeps `count` identifiers (the texts themselves stay with the caller, which keeps
    /// them for the program's life). A null table sets none.
    static void setAchievementTable(uint32_t count, const char* const* identifiers);
    /// The identifier of game id `id`, or null outside the table.
    [[nodiscard]] static const char* getAchievementName(uint32_t id);
    [[nodiscard]] static uint32_t getAchievementCount();
};
