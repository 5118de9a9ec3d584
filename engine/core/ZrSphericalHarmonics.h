#pragma once
// Second-order spherical-harmonics projection of lights: nine coefficients per
// colour channel, in the order L00, L1-1, L10, L11, L2-2, L2-1, L20, L21, L22.
// The light units add these into the ambient lighting the shaders get.
//
//   float r[12], g[12], b[12];            // records 48 bytes apart in a light's data
//   projectDirectionalSH(dir, colour, r, g, b);
//
// Only the nine words of each record are written. Threads: any; no state.

#include "engine/core/ZrVector.h"

/// A light of `colour` (red, green, blue) arriving along the unit vector `dir`.
void projectDirectionalSH(const ZrVector3& dir, const ZrVector3& colour, float* red, float* green, float* blue);

/// A two-colour light: `toward` on the side `dir` points to, `opposite` on the other.
/// Only the constant and first-order coefficients are non-zero.
void projectHemisphereSH(const ZrVector3& dir, const ZrVector3& toward, const ZrVector3& opposite, float* red,
                         float* green, float* blue);
