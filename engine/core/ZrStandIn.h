#pragma once
// Stand-ins: systems and units whose own subsystem comes later, built so far as
// their class, their type record and the calls other code makes of them, with
// no work behind the calls. Each kind of call logs one line on the info channel
// the first time it is made in the process, so a run shows which stand-ins it
// met without a line per frame:
//
//   void sGUI::submit() {
//       ZR_STAND_IN("sGUI::submit");
//   }
//
// Threads: any; the first caller of a kind logs it.

#include "engine/core/ZrLog.h"

#include <atomic>

/// Logs `call` unless `seen` was already set.
inline void zrStandInCall(std::atomic<bool>& seen, const char* call) {
    if (!seen.exchange(true, std::memory_order_relaxed)) ZrLog::printInfo("%s: stand-in, no work yet\n", call);
}

#define ZR_STAND_IN(call)                                   \
    do {                                                    \
        static std::atomic<bool> sZrStandInSeen{false};     \
        zrStandInCall(sZrStandInSeen, call);                \
    } while (0)
