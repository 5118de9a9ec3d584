#pragma once
// What the geometry benchmarks share: one seeded random stream, Bullet's
// view of a point, and the 26-point hulls of the "geometry pairs" workload.
// Each benchmark program is one source file; these live in its unnamed namespace.

#include "engine/core/ZrVector.h"

#include <LinearMath/btTransform.h>

#include <random>

namespace {

constexpr int HULL_POINTS = 26;

std::mt19937& rng() {
    static std::mt19937 r(12345);
    return r;
}
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng()); }
ZrVector3 unit() {
    std::normal_distribution<float> n(0, 1);
    for (;;) {
        const ZrVector3 v(n(rng()), n(rng()), n(rng()));
        if (v.length() > 1e-3f) return v.normalized();
    }
}
btVector3 bt(const ZrVector3& v) { return btVector3(v.x, v.y, v.z); }
btTransform at(const ZrVector3& p) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(bt(p));
    return t;
}

/// The 26 directions of the cube's faces, edges and corners, scaled by a
/// random 0.6 to 1.2, turned at random and placed at `centre`.
void makeHullPoints(ZrVector3 (&points)[HULL_POINTS], const ZrVector3& centre) {
    const float r = uniform(0.6f, 1.2f);
    const ZrMatrix44 turn = ZrMatrix44::makeRotationXYZ(
        ZrVector3(uniform(-3.1f, 3.1f), uniform(-3.1f, 3.1f), uniform(-3.1f, 3.1f)), centre);
    int n = 0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
                if (x || y || z)
                    points[n++] = turn.transformPoint(ZrVector3(float(x), float(y), float(z)).normalized() * r);
}

}  // namespace
