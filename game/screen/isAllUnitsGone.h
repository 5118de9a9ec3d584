#pragma once
// The flow areas' wait for the units they asked to die.
//
// Threads: the game thread.

/// True when no unit without the keep-alive flag (0x2000) is left on any move line;
/// true without a unit system.
[[nodiscard]] bool isAllUnitsGone();
