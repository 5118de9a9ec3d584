#include "engine/geometry/ZrCollisionGjk.h"

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <new>

ZR_DTI_DEFINE(ZrCollisionGjk, ZrObject, 0)

using ZrCollision::EPSILON;

ZrCollisionGjk::ZrCollisionGjk(float eps, uint32_t iterationLimit, float polytopeTolerance, float simplexTolerance)
    : mIterationLimit(iterationLimit), mEps(eps), mPolytopeTolerance(polytopeTolerance),
      mSimplexTolerance(simplexTolerance) {}

ZrCollisionGjk* ZrCollisionGjk::create() {
    void* p = ZrDTI::allocateClass(DTI, sizeof(ZrCollisionGjk), alignof(ZrCollisionGjk));
    if (!p) return nullptr;
    return ::new (p) ZrCollisionGjk(0.002f, 64, 0.001f, 0.001f);
}

void ZrCollisionGjk::Simplex::reset() {
    mCount = 0;
    mbValid = false;
    mbNeedsUpdate = true;
    mClosestPoint = ZrVector3();
    mLastPoint = ZrVector3(ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING);
}

void ZrCollisionGjk::Simplex::moveVertex(int to, int from) {
    mW[to] = mW[from];
    mP[to] = mP[from];
    mQ[to] = mQ[from];
}

bool ZrCollisionGjk::Simplex::add(const ZrVector3& w, const ZrVector3& a, const ZrVector3& b) {
    mLastPoint = ZrCollision::xyz(w);
    mbNeedsUpdate = true;
    const float tol = mTolerance;
    if (mCount == 1) {
        if (std::fabs(w.x - mW[0].x) <= tol && std::fabs(w.y - mW[0].y) <= tol && std::fabs(w.z - mW[0].z) <= tol)
            return false;
    } else if (mCount == 2) {
        // A distance, like the other two cases. (The squared distance against
        // the tolerance itself refused points up to 0.03 off the segment, and
        // the distance queries stopped that far short of the shapes.)
        if (ZrCollision::getDistanceSqSegmentPoint({mW[0], mW[1]}, w) < tol * tol) return false;
    } else if (mCount == 3) {
        const ZrVector3 m = (mW[1] - mW[0]).cross(mW[2] - mW[0]).normalized();
        if (std::fabs(m.dot(w) - m.dot(mW[0])) < tol) return false;
    }
    // The arrays are fixed: a full simplex takes nothing more.
    if (mCount < 0 || mCount >= CAPACITY) return false;
    mW[mCount] = ZrCollision::xyz(w);
    mP[mCount] = ZrCollision::xyz(a);
    mQ[mCount] = ZrCollision::xyz(b);
    ++mCount;
    return true;
}

void ZrCollisionGjk::Simplex::reduceSegment(ZrVector3& v) {
    const ZrVector3 a = mW[0], b = mW[1];
    const ZrVector3 ab = b - a;
    const float d = ab.dot(-a);
    const float lengthSq = ab.dot(ab);
    if (d < 0) {
        mCount = 1;
        v = a;
    } else if (d > lengthSq) {
        mCount = 1;
        moveVertex(0, 1);
        v = b;
    } else {
        // d <= |ab|^2 here, and a zero |ab|^2 with d >= 0 means d = 0: the first vertex.
        const float t = lengthSq > 0 ? d / lengthSq : 0.0f;
        // The point of the W segment itself. (Built from the support points
        // P - Q instead, it would leave the hull whenever W is more than their
        // difference: by the margin term, and in the casts, whose W is the ray
        // point less the Minkowski point, by the sign and the ray point too.)
        v = a + ab * t;
    }
}

void ZrCollisionGjk::Simplex::reduceTriangle(ZrVector3& v) {
    const ZrVector3 a = mW[0], b = mW[1], c = mW[2];
    const ZrVector3 ab = b - a, ac = c - a;
    const float d1 = ab.dot(-a), d2 = ac.dot(-a);
    auto keepA = [&] {
        mCount = 1;
        v = a;
    };
    auto keepB = [&] {
        moveVertex(0, 1);
        mCount = 1;
        v = b;
    };
    if (d1 <= 0 && d2 <= 0) return keepA();
    const float d3 = ab.dot(-b), d4 = ac.dot(-b);
    if (d3 >= 0 && d4 <= d3) return keepB();
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const float den = d1 - d3;
        const float t = den == 0 ? 0.0f : d1 / den;
        if (t < 0) return keepA();
        mCount = 2;
        v = a + ab * t;
        return;
    }
    const float d5 = ab.dot(-c), d6 = ac.dot(-c);
    if (d6 >= 0 && d5 <= d6) {
        moveVertex(0, 2);
        mCount = 1;
        v = c;
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const float den = d2 - d6;
        const float w = den == 0 ? 0.0f : d2 / den;
        if (w < 0) return keepA();
        moveVertex(1, 2);
        mCount = 2;
        v = a + ac * w;
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        const float den = (d4 - d3) + (d5 - d6);
        const float w = den == 0 ? 0.0f : (d4 - d3) / den;
        if (w < 0) return keepB();
        v = b + (c - b) * w;
        moveVertex(0, 1);
        moveVertex(1, 2);
        mCount = 2;
        return;
    }
    // Inside the triangle's prism. A degenerate triangle can reach here with
    // all three areas 0: its first vertex stands in.
    const float sum = va + vb + vc;
    if (sum == 0) return keepA();
    const float s = 1 / sum;
    v = a + ab * (vb * s) + ac * (vc * s);
}

bool ZrCollisionGjk::Simplex::reduceTetrahedron(ZrVector3& v, const ZrVector3& w0, const ZrVector3& w1,
                                                const ZrVector3& w2, const ZrVector3& w3) {
    const ZrVector3* w[4] = {&w0, &w1, &w2, &w3};
    // The faces with the vertex opposite each.
    static constexpr int FACES[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    Simplex best;
    ZrVector3 bestV;
    float bestSq = 0;
    bool found = false;
    for (const auto& f : FACES) {
        const ZrVector3& a = *w[f[0]];
        const ZrVector3 n = (*w[f[1]] - a).cross(*w[f[2]] - a);
        const float origin = -n.dot(a);
        const float fourth = n.dot(*w[f[3]] - a);
        if (origin * fourth > 0) continue;
        Simplex face;
        face.mCount = 3;
        for (int k = 0; k < 3; ++k) {
            face.mW[k] = *w[f[k]];
            face.mP[k] = mP[f[k]];
            face.mQ[k] = mQ[f[k]];
        }
        ZrVector3 fv;
        face.reduceTriangle(fv);
        const float sq = fv.lengthSq();
        if (!found || sq < bestSq) {
            best = face;
            bestV = fv;
            bestSq = sq;
            found = true;
        }
    }
    if (!found) return false;
    mCount = best.mCount;
    for (int k = 0; k < best.mCount; ++k) {
        mW[k] = best.mW[k];
        mP[k] = best.mP[k];
        mQ[k] = best.mQ[k];
    }
    v = bestV;
    return true;
}

bool ZrCollisionGjk::Simplex::closest(ZrVector3& v) {
    if (!mbNeedsUpdate) {
        v = mClosestPoint;
        return mbValid;
    }
    mbNeedsUpdate = false;
    switch (mCount) {
        case 1: v = mW[0]; break;
        case 2: reduceSegment(v); break;
        case 3: reduceTriangle(v); break;
        case 4:
            if (!reduceTetrahedron(v, mW[0], mW[1], mW[2], mW[3])) v = ZrVector3();
            break;
        default:
            mbValid = false;
            return false;
    }
    mClosestPoint = ZrCollision::xyz(v);
    mbValid = true;
    return true;
}

void ZrCollisionGjk::Simplex::getClosestPoints(ZrVector3& pointA, ZrVector3& pointB, ZrVector3& ab, ZrVector3& ba,
                                               const ZrVector3& offsetA, const ZrVector3& offsetB) const {
    // Barycentric weights of the closest point over the W vertices.
    float weight[4] = {1, 0, 0, 0};
    const ZrVector3 x = mClosestPoint;
    if (mCount == 2) {
        const ZrVector3 e = mW[1] - mW[0];
        const float len2 = e.lengthSq();
        const float t = len2 > 0 ? (x - mW[0]).dot(e) / len2 : 0.0f;
        weight[0] = 1 - t;
        weight[1] = t;
    } else if (mCount >= 3) {
        // Solves x - W0 = e1 l1 + e2 l2 (+ e3 l3) by Cramer's rule.
        const ZrVector3 e1 = mW[1] - mW[0], e2 = mW[2] - mW[0], q = x - mW[0];
        const ZrVector3 e3 = mCount == 4 ? mW[3] - mW[0] : e1.cross(e2);
        const float det = e1.dot(e2.cross(e3));
        if (det != 0) {
            const float l1 = q.dot(e2.cross(e3)) / det, l2 = e1.dot(q.cross(e3)) / det;
            const float l3 = mCount == 4 ? e1.dot(e2.cross(q)) / det : 0.0f;
            weight[0] = 1 - l1 - l2 - l3;
            weight[1] = l1;
            weight[2] = l2;
            weight[3] = l3;
        }
    }
    // An empty simplex has no points to combine: both sides stand at their offsets.
    ZrVector3 a, b;
    const int n = mCount < 4 ? mCount : 4;
    for (int k = 0; k < n; ++k) {
        a += mP[k] * weight[k];
        b += mQ[k] * weight[k];
    }
    pointA = ZrCollision::xyz(a + offsetA);
    pointB = ZrCollision::xyz(b + offsetB);
    ab = pointB - pointA;
    ba = pointA - pointB;
}
