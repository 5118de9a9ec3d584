#pragma once
// Approximate comparison of the engine's vector and matrix values in tests.
//
//   EXPECT_TRUE(zrNear(m.toEulerAngleXYZ(), ZrVector3(0.3f, -0.7f, 1.1f), 1e-5f));
//
// Each overload compares every word (w included) within an absolute tolerance
// and, on failure, prints both values.

#include "engine/core/ZrVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

inline bool zrNearWords(const float* a, const float* b, int n, float tol) {
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol)) return false;
    return true;
}
inline std::string zrWords(const float* a, int n) {
    std::ostringstream s;
    s << "(";
    for (int i = 0; i < n; ++i) s << (i ? (i % 4 == 0 ? " | " : ", ") : "") << a[i];
    s << ")";
    return s.str();
}
inline ::testing::AssertionResult zrNearWordsResult(const float* a, const float* b, int n, float tol) {
    if (zrNearWords(a, b, n, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << zrWords(a, n) << " differs from " << zrWords(b, n) << " by more than " << tol;
}

inline ::testing::AssertionResult zrNear(const ZrVector3& a, const ZrVector3& b, float tol = 1e-5f) {
    return zrNearWordsResult(&a.x, &b.x, 4, tol);
}
inline ::testing::AssertionResult zrNear(const ZrVector4& a, const ZrVector4& b, float tol = 1e-5f) {
    return zrNearWordsResult(&a.x, &b.x, 4, tol);
}
inline ::testing::AssertionResult zrNear(const ZrMatrix44& a, const ZrMatrix44& b, float tol = 1e-5f) {
    return zrNearWordsResult(&a.m[0][0], &b.m[0][0], 16, tol);
}
