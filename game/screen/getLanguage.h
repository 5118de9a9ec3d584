#pragma once
// The game language index the screens read: 0 Japanese, 1 English, 2 German,
// 3 French, 4 Spanish, 5 Italian. Set once at start-up by the game's main
// system from the platform's language (1 until then).
//
// Threads: set on the game thread before the screens run; read from anywhere.

#include <cstdint>

/// The game language index.
[[nodiscard]] int32_t getLanguage();
/// Sets the game language index (the main system's start-up).
void setLanguage(int32_t language);
