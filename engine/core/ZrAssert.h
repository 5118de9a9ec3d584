#pragma once
// Asserts are for programmers' errors only; failures the system expects are
// return values and `ZrLog` lines. Every assert goes through one replaceable
// handler: by default it prints on the fatal channel and ends the process;
// the tests install a handler that turns it into a test failure.

#include <cstdint>

using ZrAssertHandler = void (*)(const char* expression, const char* file, int line, const char* message);

/// Installs the assert handler; null restores the default. Returns the previous handler.
ZrAssertHandler setAssertHandler(ZrAssertHandler handler);
/// Reports a failed assert through the current handler.
void reportAssert(const char* expression, const char* file, int line, const char* message);

#define ZR_ASSERT(expr)                                                                                \
    do {                                                                                               \
        if (!(expr)) reportAssert(#expr, __FILE__, __LINE__, nullptr);                                 \
    } while (0)
#define ZR_ASSERT_MSG(expr, msg)                                                                       \
    do {                                                                                               \
        if (!(expr)) reportAssert(#expr, __FILE__, __LINE__, (msg));                                   \
    } while (0)
