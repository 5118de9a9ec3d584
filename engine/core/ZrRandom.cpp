#include "engine/core/ZrRandom.h"

constinit ZrRandom gRandom{ZrRandom::DEFAULT_SEED};

float getRandomPlusMinus(float x) { return gRandom.randomFloat() * (x + x) - x; }

float getRandomRange(float a, float b) { return a + gRandom.randomFloat() * (b - a); }
