#include "engine/core/ZrAssert.h"

#include "engine/core/ZrLog.h"

#include <atomic>

namespace {
void defaultAssertHandler(const char* expression, const char* file, int line, const char* message) {
    ZrLog::fatal("Assertion failed: %s (%s:%d) %s\n", expression, file, line, message ? message : "");
}
std::atomic<ZrAssertHandler> sHandler{defaultAssertHandler};
} // namespace

ZrAssertHandler setAssertHandler(ZrAssertHandler handler) {
    return sHandler.exchange(handler ? handler : defaultAssertHandler);
}

void reportAssert(const char* expression, const char* file, int line, const char* message) {
    sHandler.load()(expression, file, line, message);
}
