#pragma once
// The issue reporter: it keeps its own copy of the program's argument list
// from start-up on, so that a report started at the end of the program can
// hand the arguments on, and at shutdown it starts the separate report
// process when a report was marked for sending.
//
// Threads: `startup` and `shutdown` run on the primary thread; `markReport`
// may be called from any thread in between.

#include <cstdint>

namespace nAutomation {

/// The routine that starts the report process with the copied arguments; true when it
/// started. The program installs it; without one a marked report is dropped.
using ReportLauncher = bool (*)(int32_t argc, const char* const* argv);

/// Copies the application's argument list (count and strings). Primary thread.
void startup(int32_t argc, const char* const* argv);
/// Starts the report process when a report is marked, then frees the copies.
void shutdown();
/// Marks a report for sending at shutdown.
void markReport();
void setReportLauncher(ReportLauncher launcher);

/// The copied arguments (0 and null outside startup and shutdown).
int32_t getArgc();
const char* const* getArgv();

} // namespace nAutomation
