#include "engine/core/ZrMath.h"

#include <cmath>

float ZrMath::sinTable[ZrMath::SIN_TABLE_SIZE];

void ZrMath::initTables() {
    // Single precision throughout, as every reader of the table expects.
    const float step = TWO_PI / static_cast<float>(SIN_TABLE_SIZE);
    for (int i = 0; i < SIN_TABLE_SIZE; ++i) sinTable[i] = std::sin(static_cast<float>(i) * step);
}

namespace {
struct ZrMathTableInit {
    ZrMathTableInit() { ZrMath::initTables(); }
} gZrMathTableInit;
}  // namespace
