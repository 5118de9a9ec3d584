// Oriented box against oriented box: the separating-axis test over the face
// axes of both boxes and the nine edge cross products, and the contact of the
// winning axis (the closest points of two edges, or the incident face clipped
// against the reference face).

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// Edge pairs whose cross product is at most this long (squared) are parallel.
constexpr float PARALLEL_EDGES_SQ = 1.0000001e-6f;
/// An edge pair must beat the best face value by this factor to win.
constexpr float EDGE_PREFERENCE = 1.05f;

enum class ObbPairFeature { FaceA, FaceB, Edges };

struct ObbPairFrame {
    ZrMatrix44 inverse;
    ZrVector3 axis[3];
    ZrVector3 centre;
    ZrVector3 extent;

    explicit ObbPairFrame(const ZrOBB& box) : inverse(getInverseFrame(box.coord)), extent(xyz(box.extent)) {
        for (int k = 0; k < 3; ++k) axis[k] = box.coord.axis(k);
        centre = box.coord.translation();
    }
};

/// The other two axes of k, in increasing order.
void getOtherAxes(int k, int& lo, int& hi) {
    lo = k == 0 ? 1 : 0;
    hi = k == 2 ? 1 : 2;
}

void setPair(Contact& a, Contact& b, const ZrVector3& pa, const ZrVector3& pb, const ZrVector3& normalA, float dist) {
    writeContactSurface(&a, pa, normalA, dist);
    writeContactSurface(&b, pb, -normalA, dist);
}

/// The contact of the edge pair (i, j) along `normal` (from A toward B).
void getEdgeContact(const ZrOBB& boxA, const ZrOBB& boxB, const ObbPairFrame& A, const ObbPairFrame& B, int i, int j,
                    const ZrVector3& normal, float best, bool apart, Contact& ca, Contact& cb) {
    ZrVector3 pa = A.centre, pb = B.centre;
    float sa[3], sb[3];
    for (int k = 0; k < 3; ++k) {
        sa[k] = normal.dot(A.axis[k]) > 0 ? 1.0f : -1.0f;
        sb[k] = normal.dot(B.axis[k]) > 0 ? -1.0f : 1.0f;
        pa += A.axis[k] * (sa[k] * A.extent[k]);
        pb += B.axis[k] * (sb[k] * B.extent[k]);
    }
    // The whole edges through those corners, parallel to A_i and B_j.
    const ZrLineSegment edgeA{pa, pa - A.axis[i] * (sa[i] * 2 * A.extent[i])};
    const ZrLineSegment edgeB{pb, pb - B.axis[j] * (sb[j] * 2 * B.extent[j])};
    const ZrVector3 ua = getSegmentFrame(edgeA).u, ub = getSegmentFrame(edgeB).u;
    if (!apart) {
        float ta = 0, tb = 0;
        (void)getDistanceSqSegmentSegment(edgeA, edgeB, &ta, &tb, TOLERANCE);
        setPair(ca, cb, pa + ua * ta, pb + ub * tb, normal, best);
        return;
    }
    Contact x, y;
    float ta = 0, tb = 0;
    (void)hitOBBSegment(boxB, edgeA, &x, &ta);
    (void)hitOBBSegment(boxA, edgeB, &y, &tb);
    if (x.dist <= y.dist)
        setPair(ca, cb, pa + ua * ta, x.pos, -x.normal, x.dist);
    else
        setPair(ca, cb, y.pos, pb + ub * tb, y.normal, y.dist);
}

/// The contact of a face of the reference box against the incident box's face
/// most turned toward it. `nf` leaves the reference face toward the incident box.
void getFaceContact(const ZrOBB& refBox, const ObbPairFrame& ref, const ObbPairFrame& inc, int face, const ZrVector3& nf,
                    bool refIsA, bool apart, Contact& ca, Contact& cb) {
    const ZrVector3 m = inc.inverse.transformDir(nf);
    const int lk = pickLargestAxis(std::fabs(m.x), std::fabs(m.y), std::fabs(m.z));
    int a1 = 0, a2 = 0;
    getOtherAxes(lk, a1, a2);
    const ZrVector3 toFace = inc.axis[lk] * inc.extent[lk];
    const ZrVector3 c = (inc.centre - ref.centre) + (m[lk] >= 0 ? -toFace : toFace);
    const ZrVector3 u = inc.axis[a1] * inc.extent[a1], v = inc.axis[a2] * inc.extent[a2];
    const ZrVector3 quad[4] = {c + u + v, c - u + v, c - u - v, c + u - v};
    ZrVector3 buffers[2][16] = {{quad[0], quad[1], quad[2], quad[3]}};
    float values[2][16] = {};
    int count = 4, cur = 0;
    auto assign = [&](const ZrVector3& refPoint, const ZrVector3& incPoint) {
        return refIsA ? std::pair{refPoint, incPoint} : std::pair{incPoint, refPoint};
    };
    if (!apart) {
        int c1 = 0, c2 = 0;
        getOtherAxes(face, c1, c2);
        const ZrPlane planes[5] = {{-ref.axis[c1], ref.extent[c1]}, {ref.axis[c1], ref.extent[c1]},
                                   {-ref.axis[c2], ref.extent[c2]}, {ref.axis[c2], ref.extent[c2]},
                                   {-nf, ref.extent[face]}};
        // Each clip adds at most one point: 4 + 5 fit the buffers.
        for (const ZrPlane& plane : planes) {
            int out = 0;
            (void)clipPolygonPlane(plane, buffers[cur], count, buffers[1 - cur], values[1 - cur], &out);
            cur = 1 - cur;
            count = out;
            if (count == 0) break;
        }
        int deepest = -1;
        for (int k = 0; k < count; ++k)
            if (deepest < 0 || values[cur][k] > values[cur][deepest]) deepest = k;
        if (deepest >= 0 && values[cur][deepest] > -TOLERANCE) {
            const float depth = values[cur][deepest];
            const ZrVector3 incPoint = buffers[cur][deepest] + ref.centre;
            const auto [pa, pb] = assign(incPoint + nf * depth, incPoint);
            const ZrVector3 normalA = refIsA ? nf : -nf;
            setPair(ca, cb, pa, pb, normalA, -depth);
            return;
        }
        // Nothing left after clipping: the nearest corner of the incident face.
    }
    float bestD2 = NO_CROSSING;
    ZrVector3 refPoint, incPoint;
    for (int k = 0; k < 4; ++k) {
        const ZrVector3 corner = quad[k] + ref.centre;
        ZrVector3 closest;
        const float d2 = getDistanceSqOBBPoint(refBox, corner, closest);
        // Ties go to the later corner.
        if (d2 <= bestD2) {
            bestD2 = d2;
            refPoint = closest;
            incPoint = corner;
        }
    }
    const auto [pa, pb] = assign(refPoint, incPoint);
    const ZrVector3 n = (pb - pa).normalized();
    setPair(ca, cb, pa, pb, n, (pb - pa).length());
}

ZrOBB toOBB(const ZrAABB& box) {
    const ZrVector3 centre = (box.minpos + box.maxpos) * 0.5f;
    ZrOBB obb;
    obb.coord.setRow(3, ZrVector4(centre, 1));
    obb.extent = box.maxpos - centre;
    return obb;
}

}  // namespace

bool testOBBOBB(const ZrOBB& a, const ZrOBB& b, Contact& ca, Contact& cb, bool stopAtSeparation, bool wantContact) {
    ca.hit = false;
    cb.hit = false;
    const ObbPairFrame A(a), B(b);
    // R[i][j]: A's axis i in B's frame, normalised.
    float R[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i) {
        const ZrVector3 ri = B.inverse.transform(a.coord.row(i)).xyz().normalized();
        for (int j = 0; j < 3; ++j) {
            R[i][j] = ri[j];
            absR[i][j] = std::fabs(ri[j]);
        }
    }
    const ZrVector3 d = B.centre - A.centre;
    const ZrVector3 t = A.inverse.transformDir(d);
    const ZrVector3 u = B.inverse.transformDir(d);
    const ZrVector3& eA = A.extent;
    const ZrVector3& eB = B.extent;
    bool apart = false;
    // True when the test ends here with the boxes apart.
    auto separated = [&](float s) {
        if (!(s > 0)) return false;
        apart = true;
        return stopAtSeparation || !wantContact;
    };

    float sA[3], sB[3];
    for (int i = 0; i < 3; ++i)
        sA[i] = std::fabs(t[i]) - (eA[i] + absR[i][0] * eB[0] + absR[i][1] * eB[1] + absR[i][2] * eB[2]);
    const int faceA = pickLargestAxis(sA[0], sA[1], sA[2]);
    if (separated(sA[faceA])) return false;
    for (int j = 0; j < 3; ++j)
        sB[j] = std::fabs(u[j]) - (eB[j] + absR[0][j] * eA[0] + absR[1][j] * eA[1] + absR[2][j] * eA[2]);
    const int faceB = pickLargestAxis(sB[0], sB[1], sB[2]);
    if (separated(sB[faceB])) return false;

    // Edge pairs A_i x B_j in A's frame.
    ZrVector3 L[3][3];
    float p[3][3], sE[3][3];
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The unit axis i crossed with B_j = (R[0][j], R[1][j], R[2][j]).
            L[i][j][i1] = -R[i2][j];
            L[i][j][i2] = R[i1][j];
            p[i][j] = t.dot(L[i][j]);
            const float rA = eA[i1] * absR[i2][j] + eA[i2] * absR[i1][j];
            const float rB = eB[j1] * absR[i][j2] + eB[j2] * absR[i][j1];
            sE[i][j] = std::fabs(p[i][j]) - (rA + rB);
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(sE[i][j])) return false;
    if (!wantContact) return true;

    float best = sA[faceA];
    ZrVector3 normal = A.axis[faceA];
    float sigma = t[faceA];
    ObbPairFeature feature = ObbPairFeature::FaceA;
    if (sB[faceB] > best) {
        best = sB[faceB];
        normal = B.axis[faceB];
        sigma = u[faceB];
        feature = ObbPairFeature::FaceB;
    }
    float bestEdge = -NO_CROSSING, bestInvLen = 0;
    int edgeI = -1, edgeJ = -1;
    bool edgeChosen = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float lenSq = L[i][j].lengthSq();
            if (lenSq <= PARALLEL_EDGES_SQ) continue;
            const float invLen = 1.0f / std::sqrt(lenSq);
            const float s = sE[i][j] * invLen;
            if (s > bestEdge) {
                bestEdge = s;
                bestInvLen = invLen;
                edgeI = i;
                edgeJ = j;
                edgeChosen = true;
            } else if (s == bestEdge) {
                // Two equally good edge pairs: neither is chosen unless a later one is better.
                edgeChosen = false;
            }
        }
    if (edgeChosen && bestEdge * EDGE_PREFERENCE > best) {
        best = bestEdge;
        const ZrVector3& l = L[edgeI][edgeJ];
        normal = (A.axis[0] * l.x + A.axis[1] * l.y + A.axis[2] * l.z) * bestInvLen;
        sigma = p[edgeI][edgeJ];
        feature = ObbPairFeature::Edges;
    }
    normal = xyz(normal);
    if (sigma < 0) normal = -normal;

    if (feature == ObbPairFeature::Edges)
        getEdgeContact(a, b, A, B, edgeI, edgeJ, normal, best, apart, ca, cb);
    else if (feature == ObbPairFeature::FaceA)
        getFaceContact(a, A, B, faceA, normal, true, apart, ca, cb);
    else
        getFaceContact(b, B, A, faceB, -normal, false, apart, ca, cb);
    ca.travel = 0;
    cb.travel = 0;
    ca.hit = !apart;
    cb.hit = !apart;
    return !apart;
}

bool hitOBBOBB(const ZrOBB& a, const ZrOBB& b, Contact* contactA, Contact* contactB) {
    Contact la, lb;
    const bool hit = testOBBOBB(a, b, la, lb, false, true);
    if (contactA) *contactA = la;
    if (contactB) *contactB = lb;
    return hit;
}

bool isHitOBBOBB(const ZrOBB& a, const ZrOBB& b) {
    Contact la, lb;
    return testOBBOBB(a, b, la, lb, true, false);
}

bool isHitAABBOBB(const ZrAABB& box, const ZrOBB& obb) { return isHitOBBOBB(toOBB(box), obb); }

bool isHitOBBAABB(const ZrOBB& obb, const ZrAABB& box) { return isHitAABBOBB(box, obb); }

bool hitAABBOBB(const ZrAABB& box, const ZrOBB& obb, Contact* contactBox, Contact* contactOBB) {
    return hitOBBOBB(toOBB(box), obb, contactBox, contactOBB);
}

}  // namespace ZrCollision
