#include "engine/network/ZrNetMediator.h"

namespace {
struct AchievementTable {
    uint32_t mCount = 0;
    const char* const* mpNames = nullptr;
};

AchievementTable& achievementTable() {
    static AchievementTable s;
    return s;
}
} // namespace

void ZrNetMediator::setAchievementTable(uint32_t count, const char* const* identifiers) {
    AchievementTable& t = achievementTable();
    t.mpNames = identifiers;
    t.mCount = identifiers ? count : 0;
}

const char* ZrNetMediator::getAchievementName(uint32_t id) {
    const AchievementTable& t = achievementTable();
    return id < t.mCount ? t.mpNames[id] : nullptr;
}

uint32_t ZrNetMediator::getAchievementCount() { return achievementTable().mCount; }
