#pragma once
// The engine's small vector and matrix value types, as members and files hold them.
//
// Points and directions are `ZrVector3`: x, y, z and a fourth word (0 unless
// stated), 16 bytes, 16-byte aligned. Matrices are `ZrMatrix44`: 16 floats
// row by row; points are row vectors multiplied on the left (p x M) and the
// fourth row holds the translation. These layouts are written to files as
// they are, so their sizes are fixed.
//
// `ZrFloat3` and `ZrFloat2` are the packed forms without a fourth word;
// `ZrMatrix33` is the 48-byte stored form of a 2-D transform.
//
// The operators here are the plain scalar forms that every module shares;
// geometry code is built with -ffp-contract=off so results are reproducible.
// The matrix builders (projections, views, Euler angles) are in ZrVector.cpp.

#include <cmath>
#include <cstdint>

struct alignas(16) ZrVector3 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr ZrVector3() = default;
    constexpr ZrVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0) {}
    constexpr ZrVector3(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

    // Arithmetic acts on x, y, z; results carry w = 0.
    constexpr ZrVector3 operator+(const ZrVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr ZrVector3 operator-(const ZrVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr ZrVector3 operator-() const { return {-x, -y, -z}; }
    constexpr ZrVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr ZrVector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr ZrVector3& operator+=(const ZrVector3& o) { return *this = *this + o; }
    constexpr ZrVector3& operator-=(const ZrVector3& o) { return *this = *this - o; }
    constexpr ZrVector3& operator*=(float s) { return *this = *this * s; }
    /// Component-wise equality of x, y, z (w is ignored).
    constexpr bool operator==(const ZrVector3& o) const { return x == o.x && y == o.y && z == o.z; }

    constexpr float dot(const ZrVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr ZrVector3 cross(const ZrVector3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float lengthSq() const { return dot(*this); }
    float length() const { return std::sqrt(lengthSq()); }
    /// Divides by the length unless it is below the single-precision epsilon; then unchanged.
    ZrVector3 normalized() const {
        const float len = length();
        return len < 1.1920929e-7f ? ZrVector3(x, y, z) : ZrVector3(x / len, y / len, z / len);
    }
    void normalize() { *this = normalized(); }
};
static_assert(sizeof(ZrVector3) == 16);

inline constexpr ZrVector3 operator*(float s, const ZrVector3& v) { return v * s; }

struct alignas(16) ZrVector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr ZrVector4() = default;
    constexpr ZrVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr explicit ZrVector4(const ZrVector3& v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}

    constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr ZrVector4 operator+(const ZrVector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr ZrVector4 operator-(const ZrVector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr ZrVector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const ZrVector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr float dot(const ZrVector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    constexpr ZrVector3 xyz() const { return {x, y, z}; }
    float length() const { return std::sqrt(dot(*this)); }
    /// All four words divided by the length, unless it is below the single-precision epsilon; then unchanged.
    ZrVector4 normalized() const {
        const float len = length();
        return len < 1.1920929e-7f ? *this : ZrVector4(x / len, y / len, z / len, w / len);
    }
};
static_assert(sizeof(ZrVector4) == 16);

/// Rotation quaternion x, y, z, w (w the real part).
struct alignas(16) ZrQuaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr ZrQuaternion() = default;
    constexpr ZrQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const ZrQuaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    /// v turned by this unit quaternion: v + 2w (q x v) + 2 q x (q x v); the result's w is 0.
    constexpr ZrVector3 rotate(const ZrVector3& v) const {
        const ZrVector3 q(x, y, z);
        const ZrVector3 t = q.cross(v) * 2.0f;
        return v + t * w + q.cross(t);
    }
};
static_assert(sizeof(ZrQuaternion) == 16);

/// Three packed floats (12 bytes), where a layout has no fourth word.
struct ZrFloat3 {
    float x = 0, y = 0, z = 0;
    constexpr bool operator==(const ZrFloat3& o) const { return x == o.x && y == o.y && z == o.z; }
};
static_assert(sizeof(ZrFloat3) == 12);

/// Two packed floats: the "float2" and "vector2" values (8 bytes).
struct ZrFloat2 {
    float x = 0, y = 0;
    constexpr bool operator==(const ZrFloat2& o) const { return x == o.x && y == o.y; }
};
static_assert(sizeof(ZrFloat2) == 8);

struct alignas(16) ZrMatrix44 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    constexpr ZrMatrix44() = default;
    constexpr ZrMatrix44(const ZrVector4& r0, const ZrVector4& r1, const ZrVector4& r2, const ZrVector4& r3)
        : m{{r0.x, r0.y, r0.z, r0.w}, {r1.x, r1.y, r1.z, r1.w}, {r2.x, r2.y, r2.z, r2.w}, {r3.x, r3.y, r3.z, r3.w}} {}

    static constexpr ZrMatrix44 identity() { return ZrMatrix44(); }

    /// Row r as a vector (all four words).
    constexpr ZrVector4 row(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
    constexpr void setRow(int r, const ZrVector4& v) {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
        m[r][3] = v.w;
    }
    /// Row r's x, y, z (w = 0): an axis for rows 0-2, the translation for row 3.
    constexpr ZrVector3 axis(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    constexpr ZrVector3 translation() const { return axis(3); }

    /// this x o (row-vector convention: apply this, then o).
    constexpr ZrMatrix44 operator*(const ZrMatrix44& o) const {
        ZrMatrix44 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
        return r;
    }
    constexpr bool operator==(const ZrMatrix44& o) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != o.m[i][j]) return false;
        return true;
    }

    /// p x M with p = (x, y, z, 1); the result's w is 0.
    constexpr ZrVector3 transformPoint(const ZrVector3& p) const {
        return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
    }
    /// d x M with d = (x, y, z, 0): rotation and scale only.
    constexpr ZrVector3 transformDir(const ZrVector3& d) const {
        return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
    }
    constexpr ZrVector4 transform(const ZrVector4& v) const {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
                v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
                v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]};
    }
    constexpr ZrMatrix44 transposed() const {
        ZrMatrix44 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
        return r;
    }

    // Builders. Angles are radians; the elementary rotations for row vectors are
    // Rx(a) = [[1,0,0],[0,c,s],[0,-s,c]], Ry(a) = [[c,0,-s],[0,1,0],[s,0,c]],
    // Rz(a) = [[c,s,0],[-s,c,0],[0,0,1]].

    /// Rx(x) x Ry(y) x Rz(z) in rows 0-2, `translation` (with 1) in row 3.
    static ZrMatrix44 makeRotationXYZ(const ZrVector3& angles, const ZrVector3& translation);
    /// this = this x makeRotationXYZ(angles, translation).
    void applyRotationXYZ(const ZrVector3& angles, const ZrVector3& translation);
    /// Right-handed projection (depth 0 to 1) from near, far, vertical field of view and aspect (width / height).
    static ZrMatrix44 perspective(float n, float f, float fovY, float aspect);
    /// Left-handed projection, arguments as `perspective`.
    static ZrMatrix44 perspectiveLH(float n, float f, float fovY, float aspect);
    /// Right-handed projection from the width and height of the view at the near plane.
    static ZrMatrix44 frustum(float w, float h, float n, float f);
    static ZrMatrix44 frustumLH(float w, float h, float n, float f);
    /// Right-handed orthographic projection of a w x h view.
    static ZrMatrix44 ortho(float w, float h, float n, float f);
    static ZrMatrix44 orthoLH(float w, float h, float n, float f);
    /// Right-handed view matrix of a camera at `eye` looking at `target`.
    /// The world matrix of a frame whose Z axis is `z` (kept as given, not normalised), whose
    /// Y axis is the part of `up` perpendicular to it, placed at `position`; returns `out`.
    /// A `z` parallel to `up` takes world X (or Y, for a `z` along X) as its up instead.
    static ZrMatrix44* makeFrame(ZrMatrix44* out, const ZrVector3& z, const ZrVector3& up, const ZrVector3& position);
    static ZrMatrix44 lookAt(const ZrVector3& eye, const ZrVector3& target, const ZrVector3& up);
    static ZrMatrix44 lookAtLH(const ZrVector3& eye, const ZrVector3& target, const ZrVector3& up);
    /// A frame at `pos` whose row 2 is `dir` (expected of unit length).
    static ZrMatrix44 makeFromDirection(const ZrVector3& pos, const ZrVector3& dir);
    /// Reflection about the plane a x + b y + c z + d = 0 (the normal need not be of unit length).
    static ZrMatrix44 reflect(const ZrVector4& plane);
    /// Blends two frames: `a` at t = 1, `b` at t = 0. Axes are blended in direction and
    /// length separately and made orthogonal again; `result` may be `a` or `b`.
    static void blend(ZrMatrix44& result, const ZrMatrix44& a, const ZrMatrix44& b, float t);

    /// Euler angles (x, y, z, w 0) of a rotation matrix, one function per rotation order:
    /// XYZ inverts Rx x Ry x Rz, and so on. `toEulerAngle` is the ZXY order (Rz x Rx x Ry).
    /// At the poles (middle angle +-pi/2) the last angle is 0; a NaN element is treated as the + pole.
    ZrVector3 toEulerAngleXYZ() const;
    ZrVector3 toEulerAngleXZY() const;
    ZrVector3 toEulerAngleYXZ() const;
    ZrVector3 toEulerAngleYZX() const;
    ZrVector3 toEulerAngle() const;
    ZrVector3 toEulerAngleZYX() const;
};
static_assert(sizeof(ZrMatrix44) == 64);

/// The "matrix33" value as files hold it: three rows of four floats, (m00, m01, 0, 0),
/// (m10, m11, 0, 0), (tx, ty, 1, 0); 48 bytes. Its users hold it as a 4 x 4 matrix.
struct alignas(16) ZrMatrix33 {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    /// The 4 x 4 form: rows (m00, m01, 0, 0), (m10, m11, 0, 0), (0, 0, 1, 0), (tx, ty, 0, 1).
    constexpr ZrMatrix44 toMatrix44() const {
        return ZrMatrix44({m[0][0], m[0][1], 0, 0}, {m[1][0], m[1][1], 0, 0}, {0, 0, 1, 0}, {m[2][0], m[2][1], 0, 1});
    }
    /// The stored form of a 4 x 4 matrix: its 2 x 2 part and its x, y translation.
    static constexpr ZrMatrix33 fromMatrix44(const ZrMatrix44& s) {
        ZrMatrix33 r;
        r.m[0][0] = s.m[0][0];
        r.m[0][1] = s.m[0][1];
        r.m[1][0] = s.m[1][0];
        r.m[1][1] = s.m[1][1];
        r.m[2][0] = s.m[3][0];
        r.m[2][1] = s.m[3][1];
        return r;
    }
};
static_assert(sizeof(ZrMatrix33) == 48);
