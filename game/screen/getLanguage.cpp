#include "game/screen/getLanguage.h"

#include <atomic>

namespace {
std::atomic<int32_t> sGameLanguageIndex{1};
}

int32_t getLanguage() { return sGameLanguageIndex.load(std::memory_order_relaxed); }

void setLanguage(int32_t language) { sGameLanguageIndex.store(language, std::memory_order_relaxed); }
