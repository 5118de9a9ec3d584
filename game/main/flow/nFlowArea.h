#pragma once
// Two steps every flow area takes: asking every unit to die, and asking the area
// manager for the next area by its class name (so that an area refers to one
// that lives elsewhere in the flow through its type record only).
//
// Threads: the game thread.

namespace nFlowArea {

/// `sUnit::killAll`; nothing without a unit system. Units with the keep-alive flag stay.
void killAllUnits();
/// Requests the area of class `name`; nothing when the class or the area manager does
/// not exist (a line names a missing class).
void requestArea(const char* name);

} // namespace nFlowArea
