#include "platform/online/ZrPlatformOnline.h"

#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {
struct OnlineState {
    std::mutex mLock;
    std::vector<std::function<void()>> mQueue;
    bool mbRunning = false;
    bool mbFailInit = false;
    bool mbFailStats = false;
    std::set<std::string> mAchievements;
    std::string mGameLanguage = "english";
};

OnlineState& onlineState() {
    static OnlineState s;
    return s;
}
} // namespace

bool ZrPlatformOnline::init() {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (s.mbFailInit) return false;
    s.mbRunning = true;
    return true;
}

void ZrPlatformOnline::runCallbacks() {
    OnlineState& s = onlineState();
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> guard(s.mLock);
        if (!s.mbRunning) return;
        ready.swap(s.mQueue);
    }
    // Outside the lock: a callback may queue the next one.
    for (auto& callback : ready) callback();
}

void ZrPlatformOnline::shutdown() {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mbRunning = false;
    s.mQueue.clear();
}

bool ZrPlatformOnline::isRunning() {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    return s.mbRunning;
}

void ZrPlatformOnline::queueCallback(std::function<void()> callback) {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (s.mbRunning && callback) s.mQueue.push_back(std::move(callback));
}

void ZrPlatformOnline::setFailInit(bool fail) {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mbFailInit = fail;
}

std::string ZrPlatformOnline::getGameLanguage() {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    return s.mGameLanguage;
}

void ZrPlatformOnline::setGameLanguage(const char* name) {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mGameLanguage = name ? name : "";
}

bool ZrPlatformOnline::requestStats() {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    return s.mbRunning && !s.mbFailStats;
}

bool ZrPlatformOnline::setAchievement(const char* name) {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (!s.mbRunning || s.mbFailStats || !name || !*name) return false;
    s.mAchievements.insert(name);
    return true;
}

bool ZrPlatformOnline::isAchievementSet(const char* name) {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    return name && s.mAchievements.count(name) != 0;
}

void ZrPlatformOnline::clearAchievements() {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mAchievements.clear();
}

void ZrPlatformOnline::setFailStats(bool fail) {
    OnlineState& s = onlineState();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mbFailStats = fail;
}
