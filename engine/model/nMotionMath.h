#pragma once
// Quaternion and vector helpers of the motion code. Quaternions are (x, y, z, w) and
// multiplied as Hamilton products; vectors are row vectors turned by the row-vector
// rotation matrix of a quaternion, built from the quaternion as it stands (a unit
// quaternion rotates, any other one scales as well, exactly as the matrix says).
// Everything is scalar single precision on the stack.

#include "engine/core/ZrVector.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace nMotionMath {

/// Squared lengths below this count as zero.
inline constexpr float EPSILON = 1.1920929e-7f;

/// The 4 x 4 matrix of 16 floats stored row by row (the model file's matrices).
inline ZrMatrix44 matrixOf(const float* m) {
    ZrMatrix44 r;
    for (int row = 0; row < 4; ++row)
        r.setRow(row, ZrVector4(m[4 * row], m[4 * row + 1], m[4 * row + 2], m[4 * row + 3]));
    return r;
}

/// a ⊗ b.
inline ZrQuaternion mul(const ZrQuaternion& a, const ZrQuaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float dot(const ZrQuaternion& a, const ZrQuaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

/// The conjugate over the squared length; the zero quaternion for a zero one.
inline ZrQuaternion inverse(const ZrQuaternion& q) {
    const float n = dot(q, q);
    if (!(n > 0.0f))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

/// q scaled to unit length (left as it is when its length is zero).
[[gnu::always_inline]] inline ZrQuaternion normalize(const ZrQuaternion& q) {
    const float n = dot(q, q);
    if (!(n > 0.0f))
        return q;
    const float s = 1.0f / std::sqrt(n);
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

/// nlerp: b negated when the dot product is below 0, a + (b - a) w, normalised.
[[gnu::always_inline]] inline ZrQuaternion nlerp(const ZrQuaternion& a, const ZrQuaternion& bIn, float w) {
    ZrQuaternion b = bIn;
    if (dot(a, b) < 0.0f)
        b = {-b.x, -b.y, -b.z, -b.w};
    return normalize({a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w,
                      a.w + (b.w - a.w) * w});
}

/// v times the row-vector rotation matrix of q (q not normalised); w of the result 0.
inline ZrVector3 rotate(const ZrQuaternion& q, const ZrVector3& v) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    return {v.x * (1.0f - 2.0f * (yy + zz)) + v.y * 2.0f * (xy - zw) + v.z * 2.0f * (xz + yw),
            v.x * 2.0f * (xy + zw) + v.y * (1.0f - 2.0f * (xx + zz)) + v.z * 2.0f * (yz - xw),
            v.x * 2.0f * (xz - yw) + v.y * 2.0f * (yz + xw) + v.z * (1.0f - 2.0f * (xx + yy))};
}

/// The YZ-plane reflection of a root sample: x of the translation, y and z of the rotation.
inline void mirror(ZrVector3& t, ZrQuaternion& q) {
    t.x = -t.x;
    q.y = -q.y;
    q.z = -q.z;
}

/// f truncated toward zero as a 64-bit integer; NaN gives 0 and values beyond the range
/// saturate (a frame read from a file may be anything).
inline int64_t truncate(float f) {
    if (!(f == f))
        return 0;
    constexpr float limit = 9.0e18f;
    if (f >= limit)
        return static_cast<int64_t>(limit);
    if (f <= -limit)
        return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(f);
}

/// A 64-bit frame number as the 32-bit frame the sequence lists take, saturated.
inline int32_t toFrame32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace nMotionMath
