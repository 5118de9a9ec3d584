#include "engine/network/sNetwork.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPerformanceTimer.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrStandIn.h"
#include "engine/network/nAchievement.h"

#include <cinttypes>
#include <cstdio>

ZR_DTI_DEFINE(sNetwork, cSystem, 0)

sNetwork* sNetwork::spInstance = nullptr;

namespace {

int32_t networkGetLogLevel(void*) { return sNetwork::getLog().mLevel; }
void networkSetLogLevel(void*, int32_t level) { sNetwork::getLog().mLevel = level; }

} // namespace

sNetwork::NetLog::NetLog(const char* name) : mpName(name ? name : ""), mLast(ZrPerformanceTimer::getTime()) {}

void sNetwork::NetLog::update(uint32_t now) {
    std::lock_guard<std::mutex> lock(mLock);
    mElapsed += static_cast<uint32_t>(now - mLast); // modulo 2^32: the wrap is absorbed
    mLast = now;
}

uint64_t sNetwork::NetLog::getTime() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mElapsed;
}

void sNetwork::NetLog::formatHeader(char* out, size_t size) const {
    const uint64_t ms = getTime();
    std::snprintf(out, size, "%s<%d.%03d>", mpName, static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000));
}

bool sNetwork::NetLog::print(int32_t level, const char* className, const char* function, const char* text) {
    if (level > mLevel) return false;
    update(ZrPerformanceTimer::getTime());
    char header[160];
    formatHeader(header, sizeof(header));
    if (className && function) ZrLog::printInfo("%s%s::%s: %s", header, className, function, text ? text : "");
    else ZrLog::printInfo("%s%s", header, text ? text : "");
    return true;
}

sNetwork::NetLog& sNetwork::getLog() {
    static NetLog log("Network");
    return log;
}

sNetwork::sNetwork() {
    spInstance = this;
    ZR_STAND_IN("sNetwork::sNetwork");
}

sNetwork::~sNetwork() {
    if (spInstance == this) spInstance = nullptr;
}

void sNetwork::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addAccessor("LogLevel", ZrProperty::TYPE_S32, 0, this, &networkGetLogLevel, &networkSetLogLevel);
}

void sNetwork::move() {
    ZR_STAND_IN("sNetwork::move");
}

void sNetwork::clear() {
    ZR_STAND_IN("sNetwork::clear");
}

void sNetwork::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sNetwork::createMenu");
}

void sNetwork::bootupAchievement() {
    if (!mpAchievement) mpAchievement = std::make_unique<nNetwork::nAchievement::Object>();
}

void sNetwork::shutdownAchievement() { mpAchievement.reset(); }
