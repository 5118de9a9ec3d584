// The circumscribed circle of a triangle.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

void getCircumcenterTriangle(const ZrTriangle& triangle, ZrVector3& centre) {
    const ZrVector3 e1 = triangle.p1 - triangle.p0, e2 = triangle.p2 - triangle.p0;
    const ZrVector3 n = e1.cross(e2);
    // The bisectors run in the plane, across their edges, through the midpoints.
    const ZrLine b1{triangle.p0 + e1 * 0.5f, n.cross(e1).normalized()};
    const ZrLine b2{triangle.p0 + e2 * 0.5f, n.cross(e2).normalized()};
    float t1 = 0, t2 = 0;
    (void)getDistanceSqLineLine(b1, b2, &t1, &t2, TOLERANCE);
    centre = xyz(b1.from + b1.dir * t1);
}

void getCircumsphereTriangle(const ZrTriangle& triangle, ZrSphere& sphere) {
    ZrVector3 centre;
    getCircumcenterTriangle(triangle, centre);
    sphere = ZrSphere(centre, (centre - triangle.p0).length());
}

}  // namespace ZrCollision

namespace ZrCollision {

void getAABBCylinder(const ZrCylinder& cylinder, ZrAABB& box) {
    const ZrVector3 r(cylinder.r, cylinder.r, cylinder.r);
    ZrVector3 lo, hi;
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::fmin(cylinder.p0[k], cylinder.p1[k]);
        hi[k] = std::fmax(cylinder.p0[k], cylinder.p1[k]);
    }
    box = {xyz(lo - r), xyz(hi + r)};
}

void diagonalizeSymmetric33(float a[3][3], float axes[3][3]) {
    float v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    static constexpr int PAIRS[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        if (std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]) == 0) break;
        for (const auto& pq : PAIRS) {
            const int p = pq[0], q = pq[1];
            if (a[p][q] == 0) continue;
            const float theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
            const float t = (theta >= 0 ? 1.0f : -1.0f) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
            const float c = 1 / std::sqrt(t * t + 1), s = t * c;
            // A <- J^T A J with J the rotation in the (p, q) plane.
            for (int k = 0; k < 3; ++k) {
                const float akp = a[k][p], akq = a[k][q];
                a[k][p] = c * akp - s * akq;
                a[k][q] = s * akp + c * akq;
            }
            for (int k = 0; k < 3; ++k) {
                const float apk = a[p][k], aqk = a[q][k];
                a[p][k] = c * apk - s * aqk;
                a[q][k] = s * apk + c * aqk;
            }
            for (int k = 0; k < 3; ++k) {
                const float vkp = v[k][p], vkq = v[k][q];
                v[k][p] = c * vkp - s * vkq;
                v[k][q] = s * vkp + c * vkq;
            }
        }
    }
    // The eigenvectors are the columns of V.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) axes[i][k] = v[k][i];
}

void fitOBBPoints(ZrOBB& box, const ZrVector3* points, int count) {
    box.coord = ZrMatrix44::identity();
    box.extent = ZrVector3();
    if (!points || count <= 0) return;
    ZrVector3 mean;
    for (int i = 0; i < count; ++i) mean += xyz(points[i]);
    mean = mean * (1.0f / float(count));
    float cov[3][3] = {};
    for (int i = 0; i < count; ++i) {
        const ZrVector3 d = points[i] - mean;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cov[r][c] += d[r] * d[c];
    }
    float axes[3][3];
    diagonalizeSymmetric33(cov, axes);
    ZrVector3 axis[3], lo, hi;
    for (int k = 0; k < 3; ++k) {
        axis[k] = ZrVector3(axes[k][0], axes[k][1], axes[k][2]);
        lo[k] = hi[k] = axis[k].dot(points[0]);
    }
    for (int i = 1; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            const float p = axis[k].dot(points[i]);
            lo[k] = std::fmin(lo[k], p);
            hi[k] = std::fmax(hi[k], p);
        }
    ZrVector3 centre;
    for (int k = 0; k < 3; ++k) {
        box.coord.setRow(k, ZrVector4(axis[k], 0));
        centre += axis[k] * ((lo[k] + hi[k]) * 0.5f);
        box.extent[k] = (hi[k] - lo[k]) * 0.5f;
    }
    box.coord.setRow(3, ZrVector4(centre, 1));
}

}  // namespace ZrCollision
