#include "engine/core/ZrFixedCount.h"

uint32_t getFixedCount8(void*) { return 8; }
