#include "engine/core/ZrVector.h"

#include "engine/core/ZrMath.h"

#include <cmath>
#include <initializer_list>

namespace {

// Elementary rotations for row vectors (see ZrVector.h).
ZrMatrix44 rotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return ZrMatrix44({1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1});
}
ZrMatrix44 rotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return ZrMatrix44({c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1});
}
ZrMatrix44 rotationZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return ZrMatrix44({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

ZrMatrix44 zeroMatrix() { return ZrMatrix44({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}); }

// The middle angle of an Euler decomposition comes from one element k. The pole
// branches are taken for k >= 1 and k <= -1; the comparisons are ordered so that
// a NaN element falls into the k >= 1 branch.
enum class Pole { NONE, PLUS, MINUS };
Pole poleOf(float k) {
    if (!(k < 1.0f)) return Pole::PLUS;
    if (k <= -1.0f) return Pole::MINUS;
    return Pole::NONE;
}

}  // namespace

ZrMatrix44 ZrMatrix44::makeRotationXYZ(const ZrVector3& angles, const ZrVector3& translation) {
    ZrMatrix44 r = rotationX(angles.x) * rotationY(angles.y) * rotationZ(angles.z);
    r.setRow(3, ZrVector4(translation, 1.0f));
    return r;
}

void ZrMatrix44::applyRotationXYZ(const ZrVector3& angles, const ZrVector3& translation) {
    *this = *this * makeRotationXYZ(angles, translation);
}

namespace {
// The projections differ only in these six elements; all others are 0.
ZrMatrix44 projection(float m00, float m11, float m22, float m23, float m32, float m33) {
    ZrMatrix44 r = zeroMatrix();
    r.m[0][0] = m00;
    r.m[1][1] = m11;
    r.m[2][2] = m22;
    r.m[2][3] = m23;
    r.m[3][2] = m32;
    r.m[3][3] = m33;
    return r;
}
}  // namespace

ZrMatrix44 ZrMatrix44::perspective(float n, float f, float fovY, float aspect) {
    const float k = 1.0f / std::tan(fovY * 0.5f);
    const float q = f / (f - n);
    return projection(k / aspect, k, -q, -1.0f, -q * n, 0.0f);
}

ZrMatrix44 ZrMatrix44::perspectiveLH(float n, float f, float fovY, float aspect) {
    const float k = 1.0f / std::tan(fovY * 0.5f);
    const float q = f / (f - n);
    return projection(k / aspect, k, q, 1.0f, -q * n, 0.0f);
}

ZrMatrix44 ZrMatrix44::frustum(float w, float h, float n, float f) {
    return projection(2.0f * n / w, 2.0f * n / h, f / (n - f), -1.0f, n * f / (n - f), 0.0f);
}

ZrMatrix44 ZrMatrix44::frustumLH(float w, float h, float n, float f) {
    return projection(2.0f * n / w, 2.0f * n / h, f / (f - n), 1.0f, n * f / (n - f), 0.0f);
}

ZrMatrix44 ZrMatrix44::ortho(float w, float h, float n, float f) {
    return projection(2.0f / w, 2.0f / h, 1.0f / (n - f), 0.0f, n / (n - f), 1.0f);
}

ZrMatrix44 ZrMatrix44::orthoLH(float w, float h, float n, float f) {
    return projection(2.0f / w, 2.0f / h, 1.0f / (f - n), 0.0f, n / (n - f), 1.0f);
}

namespace {
// Columns 0-2 of a view matrix from three axes; row 3 is set by the caller.
ZrMatrix44 viewFromColumns(const ZrVector3& c0, const ZrVector3& c1, const ZrVector3& c2, const ZrVector4& row3) {
    return ZrMatrix44({c0.x, c1.x, c2.x, 0}, {c0.y, c1.y, c2.y, 0}, {c0.z, c1.z, c2.z, 0}, row3);
}
}  // namespace

ZrMatrix44 ZrMatrix44::lookAt(const ZrVector3& eye, const ZrVector3& target, const ZrVector3& up) {
    const ZrVector3 fwd = (target - eye).normalized();
    const ZrVector3 side = up.cross(fwd).normalized();
    const ZrVector3 up2 = fwd.cross(side);
    return viewFromColumns(-side, up2, -fwd, {eye.dot(side), -eye.dot(up2), eye.dot(fwd), 1.0f});
}

ZrMatrix44 ZrMatrix44::lookAtLH(const ZrVector3& eye, const ZrVector3& target, const ZrVector3& up) {
    const ZrVector3 fwd = (target - eye).normalized();
    const ZrVector3 side = up.cross(fwd).normalized();
    const ZrVector3 up2 = fwd.cross(side);
    return viewFromColumns(side, up2, fwd, {-eye.dot(side), -eye.dot(up2), -eye.dot(fwd), 1.0f});
}

ZrMatrix44 ZrMatrix44::makeFromDirection(const ZrVector3& pos, const ZrVector3& dir) {
    ZrVector3 r0, r1;
    // Build the first side axis against the world axis farther from the direction.
    if (std::fabs(dir.y) <= 0.5f) {
        r0 = dir.cross({0, 1, 0}).normalized();
        r1 = r0.cross(dir);
    } else {
        r1 = dir.cross({1, 0, 0}).normalized();
        r0 = r1.cross(dir);
    }
    return ZrMatrix44(ZrVector4(r0), ZrVector4(r1), ZrVector4(dir), ZrVector4(pos, 1.0f));
}

ZrMatrix44 ZrMatrix44::reflect(const ZrVector4& plane) {
    ZrVector3 n = plane.xyz();
    float d = plane.w;
    const float len = n.length();
    // A normal too short to normalise is used as it is; dividing the distance by
    // its length would turn a degenerate plane into a matrix of NaNs.
    if (len >= ZrMath::EPSILON) {
        n = n / len;
        d = d / len;
    }
    ZrMatrix44 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
    r.setRow(3, {-2.0f * n.x * d, -2.0f * n.y * d, -2.0f * n.z * d, 1.0f});
    return r;
}

void ZrMatrix44::blend(ZrMatrix44& result, const ZrMatrix44& a, const ZrMatrix44& b, float t) {
    const float s = 1.0f - t;
    ZrMatrix44 r;
    // Directions of rows 0 and 2 are blended as unit vectors.
    for (int i : {0, 2}) r.setRow(i, (a.row(i).normalized() * t + b.row(i).normalized() * s).normalized());
    r.setRow(3, a.row(3) * t + b.row(3) * s);
    // Row 1 and then row 2 are rebuilt so that the frame is orthonormal again.
    const ZrVector3 r1 = r.axis(2).cross(r.axis(0)).normalized();
    r.setRow(1, ZrVector4(r1));
    r.setRow(2, ZrVector4(r.axis(0).cross(r1)));
    // Lengths (the scale of each axis) are blended on their own.
    for (int i = 0; i < 3; ++i) r.setRow(i, r.row(i) * (s * b.row(i).length() + t * a.row(i).length()));
    result = r;
}

ZrVector3 ZrMatrix44::toEulerAngleXYZ() const {
    const float k = m[0][2];
    switch (poleOf(k)) {
    case Pole::PLUS: return {-std::atan2(m[1][0], m[1][1]), -ZrMath::HALF_PI, 0.0f};
    case Pole::MINUS: return {std::atan2(m[1][0], m[1][1]), ZrMath::HALF_PI, 0.0f};
    case Pole::NONE: break;
    }
    return {std::atan2(m[1][2], m[2][2]), -std::asin(k), std::atan2(m[0][1], m[0][0])};
}

ZrVector3 ZrMatrix44::toEulerAngleXZY() const {
    const float k = m[0][1];
    switch (poleOf(k)) {
    case Pole::PLUS: return {std::atan2(m[2][0], m[2][2]), 0.0f, ZrMath::HALF_PI};
    case Pole::MINUS: return {-std::atan2(m[2][0], m[2][2]), 0.0f, -ZrMath::HALF_PI};
    case Pole::NONE: break;
    }
    return {-std::atan2(m[2][1], m[1][1]), -std::atan2(m[0][2], m[0][0]), std::asin(k)};
}

ZrVector3 ZrMatrix44::toEulerAngleYXZ() const {
    const float k = m[1][2];
    switch (poleOf(k)) {
    case Pole::PLUS: return {ZrMath::HALF_PI, std::atan2(m[0][1], m[0][0]), 0.0f};
    case Pole::MINUS: return {-ZrMath::HALF_PI, -std::atan2(m[0][1], m[0][0]), 0.0f};
    case Pole::NONE: break;
    }
    return {std::asin(k), -std::atan2(m[0][2], m[2][2]), -std::atan2(m[1][0], m[1][1])};
}

ZrVector3 ZrMatrix44::toEulerAngleYZX() const {
    const float k = m[1][0];
    switch (poleOf(k)) {
    case Pole::PLUS: return {0.0f, -std::atan2(m[2][1], m[2][2]), -ZrMath::HALF_PI};
    case Pole::MINUS: return {0.0f, std::atan2(m[2][1], m[2][2]), ZrMath::HALF_PI};
    case Pole::NONE: break;
    }
    return {std::atan2(m[1][2], m[1][1]), std::atan2(m[2][0], m[0][0]), -std::asin(k)};
}

ZrVector3 ZrMatrix44::toEulerAngle() const {
    const float k = m[2][1];
    switch (poleOf(k)) {
    case Pole::PLUS: return {-ZrMath::HALF_PI, 0.0f, -std::atan2(m[0][2], m[0][0])};
    // At this pole m(2,0) is always 0; the angle lies in m(0,2) and m(0,0), as at the other pole.
    case Pole::MINUS: return {ZrMath::HALF_PI, 0.0f, std::atan2(m[0][2], m[0][0])};
    case Pole::NONE: break;
    }
    return {-std::asin(k), std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])};
}

ZrVector3 ZrMatrix44::toEulerAngleZYX() const {
    const float k = m[2][0];
    switch (poleOf(k)) {
    case Pole::PLUS: return {0.0f, ZrMath::HALF_PI, std::atan2(m[0][1], -m[0][2])};
    case Pole::MINUS: return {0.0f, -ZrMath::HALF_PI, std::atan2(m[0][1], m[0][2])};
    case Pole::NONE: break;
    }
    return {-std::atan2(m[2][1], m[2][2]), std::asin(k), -std::atan2(m[1][0], m[0][0])};
}

ZrMatrix44* ZrMatrix44::makeFrame(ZrMatrix44* out, const ZrVector3& z, const ZrVector3& up, const ZrVector3& position) {
    ZrVector3 x = up.cross(z);
    // A direction parallel to up leaves no cross product to divide by: another up is taken.
    if (x.lengthSq() < 1.1920929e-7f * 1.1920929e-7f) {
        const float along = z.lengthSq() > 0 ? std::fabs(z.x) / z.length() : 0;
        x = (along > 0.999f ? ZrVector3(0, 1, 0) : ZrVector3(1, 0, 0)).cross(z);
    }
    x = x.normalized();
    const ZrVector3 y = z.cross(x);
    out->setRow(0, {x.x, x.y, x.z, 0});
    out->setRow(1, {y.x, y.y, y.z, 0});
    out->setRow(2, {z.x, z.y, z.z, 0});
    out->setRow(3, {position.x, position.y, position.z, 1});
    return out;
}
