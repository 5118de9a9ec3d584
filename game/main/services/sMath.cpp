#include "game/main/services/sMath.h"

#include <cmath>

ZR_DTI_DEFINE(sMath, cSystem, 0)
ZR_DTI_DEFINE(cFrustum, ZrObject, 0)

sMath* sMath::spInstance = nullptr;

sMath::sMath() { spInstance = this; }

sMath::~sMath() {
    if (spInstance == this) spInstance = nullptr;
}

// --- vectors -------------------------------------------------------------------------------

void sMath::copyVector(ZrVector3& d, const ZrVector3& s) {
    d.x = s.x;
    d.y = s.y;
    d.z = s.z;
}
void sMath::addVector(ZrVector3& d, const ZrVector3& a, const ZrVector3& b) {
    d.x = a.x + b.x;
    d.y = a.y + b.y;
    d.z = a.z + b.z;
}
void sMath::subVector(ZrVector3& d, const ZrVector3& a, const ZrVector3& b) {
    d.x = a.x - b.x;
    d.y = a.y - b.y;
    d.z = a.z - b.z;
}
float sMath::dot(const ZrVector3& a, const ZrVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float sMath::dotXZ(const ZrVector3& a, const ZrVector3& b) { return a.x * b.x + a.z * b.z; }
void sMath::scaleVector(ZrVector3& d, const ZrVector3& v, float s) {
    d.x = v.x * s;
    d.y = v.y * s;
    d.z = v.z * s;
}
ZrVector3& sMath::addAssign(ZrVector3& a, const ZrVector3& b) {
    addVector(a, a, b);
    return a;
}
ZrVector3& sMath::subAssign(ZrVector3& a, const ZrVector3& b) {
    subVector(a, a, b);
    return a;
}
ZrVector3& sMath::addScaled(ZrVector3& a, const ZrVector3& b, float s) {
    a.x += b.x * s;
    a.y += b.y * s;
    a.z += b.z * s;
    return a;
}
void sMath::mulVector(ZrVector3& d, const ZrVector3& a, const ZrVector3& b) {
    d.x = a.x * b.x;
    d.y = a.y * b.y;
    d.z = a.z * b.z;
}
void sMath::cross(ZrVector3& d, const ZrVector3& a, const ZrVector3& b) {
    const float x = a.y * b.z - a.z * b.y, y = a.z * b.x - a.x * b.z, z = a.x * b.y - a.y * b.x;
    d.x = x;
    d.y = y;
    d.z = z;
}
void sMath::normalize(ZrVector3& d, const ZrVector3& v) { scaleVector(d, v, 1.0f / std::sqrt(lengthSq(v))); }
ZrVector3& sMath::normalizeScale(ZrVector3& d, const ZrVector3& v, float s) {
    normalize(d, v);
    scaleVector(d, d, s);
    return d;
}
float sMath::length(const ZrVector3& v) { return std::sqrt(lengthSq(v)); }
float sMath::lengthSq(const ZrVector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
bool sMath::isNonZero(const ZrVector3& v) { return lengthSq(v) > 0.0f; }
void sMath::lerp(ZrVector3& d, const ZrVector3& a, const ZrVector3& b, float t) {
    const float u = 1.0f - t;
    d.x = b.x * u + a.x * t;
    d.y = b.y * u + a.y * t;
    d.z = b.z * u + a.z * t;
}
void sMath::lerp4(ZrVector4& d, const ZrVector4& a, const ZrVector4& b, float t) {
    const float u = 1.0f - t;
    d.x = b.x * u + a.x * t;
    d.y = b.y * u + a.y * t;
    d.z = b.z * u + a.z * t;
    d.w = b.w * u + a.w * t;
}
void sMath::copyVector(ZrFloat3& d, const ZrFloat3& s) { d = s; }
void sMath::addVector(ZrFloat3& d, const ZrFloat3& a, const ZrFloat3& b) { d = {a.x + b.x, a.y + b.y, a.z + b.z}; }
void sMath::subVector(ZrFloat3& d, const ZrFloat3& a, const ZrFloat3& b) { d = {a.x - b.x, a.y - b.y, a.z - b.z}; }
float sMath::dot(const ZrFloat3& a, const ZrFloat3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
void sMath::cross(ZrFloat3& d, const ZrFloat3& a, const ZrFloat3& b) {
    d = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float sMath::length(const ZrFloat3& v) { return std::sqrt(dot(v, v)); }

// --- scalars and angles --------------------------------------------------------------------------

float sMath::abs(float x) { return std::fabs(x); }
float sMath::sqrt(float x) { return std::sqrt(x); }
float sMath::invSquare(float x) { return x == 0.0f ? 0.0f : 1.0f / (x * x); }

float sMath::wrapAngle(float x) {
    if (x < -PI) {
        while (x < -PI) x += TWO_PI;
    } else {
        while (x > PI) x -= TWO_PI;
    }
    return x;
}

float sMath::angle16ToRadian(int16_t a) { return float(a) * (PI / 32768.0f); }
int32_t sMath::atanToAngle16(float x) { return int32_t(std::atan(x) * (32768.0f / PI) + 0.5f); }
int32_t sMath::atan2ToAngle16(float x, float y) { return int32_t(std::atan2(y, x) * (32768.0f / PI) + 0.5f); }
float sMath::acosSafe(float x) { return std::acos(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x)); }
float sMath::asinSafe(float x) { return std::asin(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x)); }

// --- distances and planes ------------------------------------------------------------------------

float sMath::getDistance(const ZrVector3& a, const ZrVector3& b) {
    const long double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}
float sMath::getDistanceXZ(const ZrVector3& a, const ZrVector3& b) {
    const long double dx = a.x - b.x, dz = a.z - b.z;
    return float(std::sqrt(dx * dx + dz * dz));
}
float sMath::getPlaneDistance(const ZrVector3& p0, const ZrVector3& n, const ZrVector3& q) {
    return dot(n, q) - dot(n, p0);
}
bool sMath::getTriangleNormal(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, ZrVector3& out) {
    ZrVector3 e0, e1;
    subVector(e0, p1, p0);
    subVector(e1, p2, p1);
    cross(out, e0, e1);
    return lengthSq(out) > 0.0f;
}

ZrVector3& sMath::getHitPolygonNormal(ZrVector3& out, const sCollision::TriangleInfo& hit) {
    ZrVector3 p0, p1, p2;
    (void)hit.getTriangle(&p0, &p1, &p2); // no triangle: the corners stay zero, and so does the normal
    ZrVector3 e0, e1, n;
    subVector(e0, p1, p0);
    subVector(e1, p2, p0);
    cross(n, e0, e1);
    const float len = length(n);
    if (len >= EPSILON) scaleVector(n, n, 1.0f / len);
    out = ZrVector3(n.x, n.y, n.z, 0.0f);
    return out;
}

uint32_t sMath::intersectSegmentPlane(ZrVector3& out, const ZrVector3& p0, const ZrVector3& n, const ZrVector3& a,
                                      const ZrVector3& b) {
    float da = dot(n, a) - dot(n, p0), db = dot(n, b) - dot(n, p0);
    uint32_t code = 0;
    if (std::fabs(da) < 0.001f) da = 0.0f;
    else code |= da > 0.0f ? 1u : 2u;
    if (std::fabs(db) < 0.001f) db = 0.0f;
    else code |= db > 0.0f ? 0x10u : 0x20u;
    switch (code) {
    case 1: case 2:
        copyVector(out, b);
        break;
    case 0x10: case 0x20:
        copyVector(out, a);
        break;
    case 0x12: case 0x21: {
        // The crossing: a weighted by b's share of the whole span.
        const float t = std::fabs(db) / (std::fabs(da) + std::fabs(db));
        out.x = a.x * t + b.x * (1.0f - t);
        out.y = a.y * t + b.y * (1.0f - t);
        out.z = a.z * t + b.z * (1.0f - t);
        break;
    }
    default:
        break;
    }
    return code;
}

// --- basis builders ------------------------------------------------------------------------------

namespace {

enum class Product { AB, BA };

void setRow(ZrMatrix44& m, int r, const ZrVector3& v) {
    // Unit length when it can be had; a vector shorter than 2^-23 is stored as it is.
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float k = len >= sMath::EPSILON ? 1.0f / len : 1.0f;
    m.m[r][0] = v.x * k;
    m.m[r][1] = v.y * k;
    m.m[r][2] = v.z * k;
    m.m[r][3] = 0.0f;
}

/// Steps 1-3 of every builder: zero inputs replaced, c from the table's product, and the
/// nudged fallback a x b' when c is zero.
ZrVector3 basisSecond(ZrVector3& a, ZrVector3& b, Product p) {
    if (sMath::length(a) == 0.0f) a = ZrVector3(1, 0, 0, 0);
    if (sMath::length(b) == 0.0f) b = ZrVector3(0, 1, 0, 0);
    ZrVector3 c;
    if (p == Product::AB) sMath::cross(c, a, b);
    else sMath::cross(c, b, a);
    static constexpr float kNudge[3][2] = {{0.1f, 0.0f}, {0.1f, 0.1f}, {0.1f, 0.2f}};
    for (int i = 0; i < 3 && sMath::length(c) == 0.0f; ++i) {
        const ZrVector3 nudged(b.x + kNudge[i][0], b.y + kNudge[i][1], b.z);
        sMath::cross(c, a, nudged);
    }
    return c;
}

ZrVector3 crossOf(const ZrVector3& a, const ZrVector3& b) {
    ZrVector3 c;
    sMath::cross(c, a, b);
    return c;
}

ZrMatrix44& finishBasis(ZrMatrix44& out, const ZrVector3& x, const ZrVector3& y, const ZrVector3& z) {
    setRow(out, 0, x);
    setRow(out, 1, y);
    setRow(out, 2, z);
    out.m[3][3] = 1.0f;
    return out;
}

} // namespace

ZrMatrix44& sMath::makeMatrixAxisX(ZrMatrix44& out, ZrVector3& a, ZrVector3& b) {
    const ZrVector3 c = basisSecond(a, b, Product::AB);
    return finishBasis(out, a, crossOf(c, a), c);
}
ZrMatrix44& sMath::makeMatrixAxisXZ(ZrMatrix44& out, ZrVector3& a, ZrVector3& b) {
    const ZrVector3 c = basisSecond(a, b, Product::BA);
    return finishBasis(out, a, c, crossOf(a, c));
}
ZrMatrix44& sMath::makeMatrixAxisYX(ZrMatrix44& out, ZrVector3& a, ZrVector3& b) {
    const ZrVector3 c = basisSecond(a, b, Product::BA);
    return finishBasis(out, crossOf(a, c), a, c);
}
ZrMatrix44& sMath::makeMatrixAxisY(ZrMatrix44& out, ZrVector3& a, ZrVector3& b) {
    const ZrVector3 c = basisSecond(a, b, Product::AB);
    return finishBasis(out, c, a, crossOf(c, a));
}
ZrMatrix44& sMath::makeMatrixAxisZX(ZrMatrix44& out, ZrVector3& a, ZrVector3& b) {
    const ZrVector3 c = basisSecond(a, b, Product::AB);
    return finishBasis(out, crossOf(c, a), c, a);
}
ZrMatrix44& sMath::makeMatrixAxisZ(ZrMatrix44& out, ZrVector3& a, ZrVector3& b) {
    const ZrVector3 c = basisSecond(a, b, Product::BA);
    return finishBasis(out, c, crossOf(a, c), a);
}

void sMath::blendMatrix(ZrMatrix44& out, const ZrMatrix44& m1, const ZrMatrix44& m2, float wa, float wb) {
    auto rowLength = [](const ZrMatrix44& m, int r) {
        return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2] +
                         m.m[r][3] * m.m[r][3]);
    };
    ZrVector3 z(m1.m[2][0] * wa + m2.m[2][0] * wb, m1.m[2][1] * wa + m2.m[2][1] * wb,
                m1.m[2][2] * wa + m2.m[2][2] * wb);
    ZrVector3 y(m1.m[1][0] * wa + m2.m[1][0] * wb, m1.m[1][1] * wa + m2.m[1][1] * wb,
                m1.m[1][2] * wa + m2.m[1][2] * wb);
    float scale[3];
    for (int r = 0; r < 3; ++r) scale[r] = rowLength(m1, r) * wa + rowLength(m2, r) * wb;
    out = ZrMatrix44::identity();
    makeMatrixAxisZ(out, z, y);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) out.m[r][k] *= scale[r];
    for (int k = 0; k < 3; ++k) out.m[3][k] = m1.m[3][k] * wa + m2.m[3][k] * wb;
}

void sMath::makeMatrixTurnLimited(ZrMatrix44& out, const ZrMatrix44& from, const ZrMatrix44& to,
                                  const ZrVector3& minAngles, const ZrVector3& maxAngles) {
    const ZrVector3 e1 = from.toEulerAngle(), e2 = to.toEulerAngle();
    auto turn = [](float d, float lo, float hi) {
        float w = d - float(int32_t(d / TWO_PI)) * TWO_PI;
        if (d < 0.0f) w += TWO_PI;
        if (w >= PI) w -= TWO_PI;
        return w < lo ? lo : (w > hi ? hi : w);
    };
    const float rx = e1.x + turn(e2.x - e1.x, minAngles.x, maxAngles.x);
    const float ry = e1.y + turn(e2.y - e1.y, minAngles.y, maxAngles.y);
    const float rz = e1.z + turn(e2.z - e1.z, minAngles.z, maxAngles.z);
    const float sx = std::sin(rx), cx = std::cos(rx), sy = std::sin(ry), cy = std::cos(ry), sz = std::sin(rz),
                cz = std::cos(rz);
    out.setRow(0, ZrVector4(cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz, 0));
    out.setRow(1, ZrVector4(sx * sy * cz - cy * sz, cx * cz, sx * cy * cz + sy * sz, 0));
    out.setRow(2, ZrVector4(sy * cx, -sx, cy * cx, 0));
    out.setRow(3, ZrVector4(0, 0, 0, 1));
}

ZrQuaternion sMath::toQuaternion(const ZrMatrix44& m) {
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    ZrQuaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float k = 0.5f / s;
        q.x = (m.m[1][2] - m.m[2][1]) * k;
        q.y = (m.m[2][0] - m.m[0][2]) * k;
        q.z = (m.m[0][1] - m.m[1][0]) * k;
        return q;
    }
    // The largest diagonal element leads.
    int i = 0;
    if (m.m[1][1] > m.m[0][0]) i = 1;
    if (m.m[2][2] > m.m[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const float s = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
    float v[3];
    v[i] = s * 0.5f;
    const float f = s != 0.0f ? 0.5f / s : 0.0f;
    q.w = (m.m[j][k] - m.m[k][j]) * f;
    v[j] = (m.m[i][j] + m.m[j][i]) * f;
    v[k] = (m.m[i][k] + m.m[k][i]) * f;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    return q;
}

// --- polynomials ---------------------------------------------------------------------------------

int32_t sMath::solveCubic(float roots[3], const float coef[4]) {
    const float a = coef[0];
    const float b3 = (coef[1] / a) / 3.0f;
    const float ca = coef[2] / a, da = coef[3] / a;
    const float p = ca / 3.0f - b3 * b3;
    const float q = ((2.0f * b3 * b3 - ca) * b3 + da) / 2.0f;
    if (std::fabs(double(p)) < 1e-6 && std::fabs(double(q)) < 1e-6) {
        roots[0] = -b3;
        return 1;
    }
    const float d = q * q + p * p * p;
    constexpr double kThird = 0.3333333432674408;
    if (d > 0.0f) {
        const float sd = std::sqrt(d);
        const float g = q >= 0.0f ? float(std::pow(double(sd + q), kThird)) : -float(std::pow(double(sd - q), kThird));
        const float g2 = g * g;
        const float r = p < 0.0f ? p / g - g : -2.0f * q * g2 / (g2 * (g2 + p) + p * p);
        roots[0] = r - b3;
        return 1;
    }
    float g = std::sqrt(-p);
    if (q >= 0.0f) g = -g;
    if (std::fabs(double(d)) < 1e-6) {
        roots[0] = 2.0f * g - b3;
        roots[1] = -g - b3;
        return 2;
    }
    const float theta = std::atan2(std::sqrt(-d), -q) / 3.0f;
    const float o = g * std::cos(theta), s = g * std::sin(theta) * 1.7320508f;
    roots[0] = 2.0f * o - b3;
    roots[1] = -o - s - b3;
    roots[2] = s - o - b3;
    return 3;
}

void sMath::divideComplex(float out[2], const float p[2], const float q[2]) {
    const float d = q[0] * q[0] + q[1] * q[1];
    if (d == 0.0f) {
        out[0] = p[0];
        out[1] = p[1];
        return;
    }
    const float re = (p[0] * q[0] + p[1] * q[1]) / d, im = (p[1] * q[0] - p[0] * q[1]) / d;
    out[0] = re;
    out[1] = im;
}

void sMath::solveQuintic(float roots[5][2], const float coef[6]) {
    float c[6] = {1.0f};
    for (int k = 1; k <= 5; ++k) c[k] = coef[k] / coef[0];
    float r = 0.0f;
    for (int k = 2; k <= 5; ++k) r = std::fmax(r, std::pow(std::fabs(c[k]), 1.0f / float(k)));
    static constexpr float kStart[5][2] = {{0.9510565f, 0.309017f}, {0.0f, 1.0f}, {-0.9510565f, 0.309017f},
                                           {-0.5877852f, -0.809017f}, {0.5877852f, -0.809017f}};
    for (int i = 0; i < 5; ++i) {
        roots[i][0] = 5.0f * r * kStart[i][0];
        roots[i][1] = 5.0f * r * kStart[i][1];
    }
    for (int sweep = 0; sweep < 26; ++sweep) {
        for (int i = 0; i < 5; ++i) {
            const float zr = roots[i][0], zi = roots[i][1];
            // p(z) by Horner's rule.
            float p[2] = {1.0f, 0.0f};
            for (int k = 1; k <= 5; ++k) {
                const float re = p[0] * zr - p[1] * zi + c[k], im = p[0] * zi + p[1] * zr;
                p[0] = re;
                p[1] = im;
            }
            // q = product of (z_i - z_j) over the other roots as they stand.
            float q[2] = {1.0f, 0.0f};
            for (int j = 0; j < 5; ++j) {
                if (j == i) continue;
                const float dr = zr - roots[j][0], di = zi - roots[j][1];
                const float re = q[0] * dr - q[1] * di, im = q[0] * di + q[1] * dr;
                q[0] = re;
                q[1] = im;
            }
            float step[2];
            divideComplex(step, p, q);
            roots[i][0] = zr - step[0];
            roots[i][1] = zi - step[1];
        }
    }
}

// --- frustum ------------------------------------------------------------------------------------

cFrustum::cFrustum(const cFrustum& o) : ZrObject() { *this = o; }

cFrustum& cFrustum::operator=(const cFrustum& o) {
    if (this == &o) return *this;
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 4; ++k) mPlane[r][k] = o.mPlane[r][k];
    for (int i = 0; i < 8; ++i) mCorner[i] = ZrVector3(o.mCorner[i].x, o.mCorner[i].y, o.mCorner[i].z, 0);
    mOffset = ZrVector3(o.mOffset.x, o.mOffset.y, o.mOffset.z, 0);
    return *this;
}

void cFrustum::set(float n, float f, float hx, float hy, float ox, float oy, float oz) {
    const float ax = hx * (1.0f / 360.0f) * sMath::TWO_PI, ay = hy * (1.0f / 360.0f) * sMath::TWO_PI;
    const float tx = std::sin(ax) * (1.0f / std::cos(ax)), ty = std::sin(ay) * (1.0f / std::cos(ay));
    const float d[2] = {n, f};
    for (int g = 0; g < 2; ++g) {
        const float x = d[g] * tx, y = d[g] * ty;
        mCorner[4 * g + 0] = ZrVector3(x, y, d[g], 0);
        mCorner[4 * g + 1] = ZrVector3(-x, y, d[g], 0);
        mCorner[4 * g + 2] = ZrVector3(x, -y, d[g], 0);
        mCorner[4 * g + 3] = ZrVector3(-x, -y, d[g], 0);
    }
    mOffset = ZrVector3(ox, oy, oz, 0);
}
