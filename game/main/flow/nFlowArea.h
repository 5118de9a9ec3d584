#pragma once
// Two steps every flow area takes: asking every unit to die, and asking the area
// manager for the next area by its class name (so that an area refers to one
// that lives elsewhere in the flow through its type record only).
//
// Threads: the game thread.

#include <cstdint>

class ZrDTI;
class ZrObject;
class cUnit;

namespace nFlowArea {

/// `sUnit::killAll`; nothing without a unit system. Units with the keep-alive flag stay.
void killAllUnits();
/// Sets the camera system's clear colour to opaque black (the colour the areas load
/// over); nothing without a camera system.
void clearToBlack();
/// Loads the texture "system\texture\DefaultCube_CM" at once and lets it go again, so
/// that the scene's copy stays in the resource cache across the area change.
void touchDefaultCube();
/// Requests the area of class `name`; nothing when the class or the area manager does
/// not exist (a line names a missing class).
void requestArea(const char* name);
/// A unit of class `name`, made through its type record and put on move line `line`.
/// Null when the class does not exist, is not a `base` (a line names it), or the unit
/// system refuses the unit (then it is deleted): the caller takes the road of a unit
/// that cannot be made.
[[nodiscard]] cUnit* createUnit(const char* name, const ZrDTI& base, uint32_t line);
/// The integer value of `object`'s property `name` (bool, integer or float entries);
/// `fallback` without the object or the property. The areas read the flags of screens
/// and schedule players that they make by class name this way.
[[nodiscard]] int32_t getValue(ZrObject* object, const char* name, int32_t fallback);
/// Stores `value` into `object`'s property `name`; false without the object or the property.
bool setValue(ZrObject* object, const char* name, int32_t value);

} // namespace nFlowArea
