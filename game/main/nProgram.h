#pragma once
// The program's whole run, apart from `main` so that a test can start it with an
// argument vector of its own: the application system on the caller's stack, its
// start-up, the message loop until the game ends, and the exit code.
//
//   int main(int argc, char** argv) { return nProgram::run(argc, argv); }

#include <cstdint>

namespace nProgram {

/// Runs the game with the process's arguments (`argv[0]` the program's path; a response
/// file named by "@file" after it is read by the application system). Primary thread.
/// Returns the exit code: the message loop's; 0 when another copy runs (its window is
/// raised instead); 1 when the program could not start (no window, no online service).
int32_t run(int32_t argc, const char* const* argv);

} // namespace nProgram
