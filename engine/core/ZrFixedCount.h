#pragma once
// One routine for the engine's constant queries that answer 8: the element
// count of the fixed eight-entry members that property entries show indexed
// (the effect system's cull distances, the GUI system's font slots, the area
// manager's live areas, ...) and the virtual queries whose answer is that
// same constant. Every such user takes this function, so that the count is
// written once.

#include <cstdint>

/// 8, whatever `owner` is (a property entry's count function; null is fine).
uint32_t getFixedCount8(void* owner);
