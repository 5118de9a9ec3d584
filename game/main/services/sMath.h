#pragma once
// The game's maths system: a system without state or per-frame work, home of
// static operations the cameras, constraints, controllers, splines, weapons,
// enemies and debug drawing use: three-float vector arithmetic, angle
// wrapping and unit conversion, distances, six builders of an orthonormal
// basis from a primary axis and a hint, the blend of two matrices, a rotation
// turned toward a target with per-axis limits, a segment against a plane,
// triangle normals, and cubic and quintic roots. `cFrustum` describes a view
// frustum by its eight corners.
//
// Single precision throughout, built without contraction or fast maths (the
// project's flags), so results match bit for bit on every build. Matrices are
// row-vector (rows X, Y, Z, translation). The operations are pure apart from
// their outputs (the basis builders replace zero inputs in place) and may run
// on any thread.
//
//   ZrMatrix44 m;
//   ZrVector3 forward(0, 0, 1), up(0, 1, 0);
//   sMath::makeMatrixAxisZ(m, forward, up);   // look along +Z, Y up

#include "engine/app/cSystem.h"
#include "engine/collision/sCollision.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class sMath : public cSystem {
    ZR_DTI_DECLARE(sMath)

    static constexpr float PI = 3.1415927f;
    static constexpr float TWO_PI = 6.2831855f;
    static constexpr float EPSILON = 1.1920929e-7f;

    /// Records the instance.
    sMath();
    ~sMath() override;
    [[nodiscard]] static sMath* getInstance() { return spInstance; }

    // --- vectors (x, y, z only) ------------------------------------------------------
    static void copyVector(ZrVector3& dst, const ZrVector3& src);
    static void addVector(ZrVector3& dst, const ZrVector3& a, const ZrVector3& b);
    static void subVector(ZrVector3& dst, const ZrVector3& a, const ZrVector3& b);
    static float dot(const ZrVector3& a, const ZrVector3& b);
    static float dotXZ(const ZrVector3& a, const ZrVector3& b);
    static void scaleVector(ZrVector3& dst, const ZrVector3& v, float s);
    static ZrVector3& addAssign(ZrVector3& a, const ZrVector3& b);
    static ZrVector3& subAssign(ZrVector3& a, const ZrVector3& b);
    static ZrVector3& addScaled(ZrVector3& a, const ZrVector3& b, float s);
    static void mulVector(ZrVector3& dst, const ZrVector3& a, const ZrVector3& b);
    static void cross(ZrVector3& dst, const ZrVector3& a, const ZrVector3& b);
    /// No zero guard: the caller passes a non-zero vector.
    static void normalize(ZrVector3& dst, const ZrVector3& v);
    static ZrVector3& normalizeScale(ZrVector3& dst, const ZrVector3& v, float s);
    static float length(const ZrVector3& v);
    static float lengthSq(const ZrVector3& v);
    static bool isNonZero(const ZrVector3& v);
    /// dst = b (1 - t) + a t: `a` is reached at t = 1.
    static void lerp(ZrVector3& dst, const ZrVector3& a, const ZrVector3& b, float t);
    static void lerp4(ZrVector4& dst, const ZrVector4& a, const ZrVector4& b, float t);
    static float zero() { return 0.0f; }
    // The same for the packed form.
    static void copyVector(ZrFloat3& dst, const ZrFloat3& src);
    static void addVector(ZrFloat3& dst, const ZrFloat3& a, const ZrFloat3& b);
    static void subVector(ZrFloat3& dst, const ZrFloat3& a, const ZrFloat3& b);
    static float dot(const ZrFloat3& a, const ZrFloat3& b);
    static void cross(ZrFloat3& dst, const ZrFloat3& a, const ZrFloat3& b);
    static float length(const ZrFloat3& v);

    // --- scalars and angles ----------------------------------------------------------------
    static float abs(float x);
    static float sqrt(float x);
    /// 1 / (x x); exactly 0 for x = 0.
    static float invSquare(float x);
    /// `x` brought into [-pi, pi] by whole turns (both ends kept as they are).
    static float wrapAngle(float x);
    /// A signed 16-bit angle (65536 a turn) in radians.
    static float angle16ToRadian(int16_t a);
    static int32_t atanToAngle16(float x);
    /// atan2(y, x) in 16-bit units (the first argument is the pair's x).
    static int32_t atan2ToAngle16(float x, float y);
    static float acosSafe(float x);
    static float asinSafe(float x);

    // --- distances and planes --------------------------------------------------------------
    static float getDistance(const ZrVector3& a, const ZrVector3& b);
    static float getDistanceXZ(const ZrVector3& a, const ZrVector3& b);
    /// n.q - n.p0: signed distance of q from the plane through p0 (scaled by |n|).
    static float getPlaneDistance(const ZrVector3& p0, const ZrVector3& n, const ZrVector3& q);
    /// (p1 - p0) x (p2 - p1), unnormalised; true when it is not zero.
    static bool getTriangleNormal(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, ZrVector3& out);
    /// Unit normal (P1 - P0) x (P2 - P0) of the triangle a scene-collision query hit, its corners
    /// as the mesh stores them (left as it is when shorter than 2^-23; zero without a triangle).
    static ZrVector3& getHitPolygonNormal(ZrVector3& out, const sCollision::TriangleInfo& hit);
    /// Classifies segment a-b against the plane through p0 with normal n: bits 1/2 for a in
    /// front/behind, 0x10/0x20 for b, 0 for an end within 0.001; may write a point (see source).
    static uint32_t intersectSegmentPlane(ZrVector3& out, const ZrVector3& p0, const ZrVector3& n,
                                          const ZrVector3& a, const ZrVector3& b);

    // --- matrices ------------------------------------------------------------------------------
    // Each builder writes rows 0-2 (w 0) and row 3's w (1); the translation stays. A zero `a`
    // becomes (1, 0, 0) and a zero `b` (0, 1, 0), in place.
    static ZrMatrix44& makeMatrixAxisX(ZrMatrix44& out, ZrVector3& a, ZrVector3& b);
    static ZrMatrix44& makeMatrixAxisXZ(ZrMatrix44& out, ZrVector3& a, ZrVector3& b);
    static ZrMatrix44& makeMatrixAxisYX(ZrMatrix44& out, ZrVector3& a, ZrVector3& b);
    static ZrMatrix44& makeMatrixAxisY(ZrMatrix44& out, ZrVector3& a, ZrVector3& b);
    static ZrMatrix44& makeMatrixAxisZX(ZrMatrix44& out, ZrVector3& a, ZrVector3& b);
    static ZrMatrix44& makeMatrixAxisZ(ZrMatrix44& out, ZrVector3& a, ZrVector3& b);
    /// Rows re-orthonormalised from the weighted Z and Y, scaled by the weighted row lengths;
    /// the weighted translation.
    static void blendMatrix(ZrMatrix44& out, const ZrMatrix44& m1, const ZrMatrix44& m2, float wa, float wb);
    /// The rotation of `from` turned toward `to` by at most the per-axis Euler limits.
    static void makeMatrixTurnLimited(ZrMatrix44& out, const ZrMatrix44& from, const ZrMatrix44& to,
                                      const ZrVector3& minAngles, const ZrVector3& maxAngles);
    /// The unit quaternion of rotation rows 0-2 of `m` (trace method).
    static ZrQuaternion toQuaternion(const ZrMatrix44& m);

    // --- polynomials ---------------------------------------------------------------------------
    /// Real roots of a x^3 + b x^2 + c x + d (coef = a, b, c, d; a non-zero); returns 1, 2 or 3.
    static int32_t solveCubic(float roots[3], const float coef[4]);
    /// Five complex roots (re, im) of a0 x^5 + ... + a5 (a0 non-zero), by 26 simultaneous sweeps.
    static void solveQuintic(float roots[5][2], const float coef[6]);
    /// p / q; p itself when q is exactly zero.
    static void divideComplex(float out[2], const float p[2], const float q[2]);

private:
    static sMath* spInstance;
};

/// A view frustum by its eight corners: 0-3 on the near plane, 4-7 on the far one, each group
/// (+x, +y), (-x, +y), (+x, -y), (-x, -y); w always 0.
class cFrustum : public ZrObject {
    ZR_DTI_DECLARE(cFrustum)

    cFrustum() = default;
    cFrustum(const cFrustum& o);
    cFrustum& operator=(const cFrustum& o);
    ~cFrustum() override = default;

    /// Corners of a frustum with half-angles `hx`, `hy` in degrees from `n` to `f`; the offset
    /// (ox, oy, oz). The planes are not touched.
    void set(float n, float f, float hx, float hy, float ox, float oy, float oz);

    float mPlane[6][4] = {};
    ZrVector3 mCorner[8];
    ZrVector3 mOffset;
};
