// Contact tests of a sphere against a box and of two boxes.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// The six box faces: outward normal (axis, sign) and four corners, each a
/// choice of minimum (0) or maximum (1) per coordinate x, y, z. A face's
/// edges run from corner 0 to 1, 1 to 2, 2 to 3 and 3 to 0.
struct FaceCorners {
    unsigned char corner[4][3];
};
constexpr FaceCorners FACES[6] = {
    {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},  // x minimum
    {{{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}}},  // x maximum
    {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}},  // y minimum
    {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},  // y maximum
    {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},  // z minimum
    {{{0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}}},  // z maximum
};

int getBoxPairFaceIndex(int axis, bool positive) { return 2 * axis + (positive ? 1 : 0); }

ZrVector3 getFaceCorner(const ZrAABB& box, int face, int i) {
    ZrVector3 c;
    for (int k = 0; k < 3; ++k) c[k] = FACES[face].corner[i][k] ? box.maxpos[k] : box.minpos[k];
    return c;
}

/// Whether p lies in the box (closed) on every axis other than `skip` (-1: all three).
bool liesIn(const ZrAABB& box, const ZrVector3& p, int skip) {
    for (int k = 0; k < 3; ++k)
        if (k != skip && !(box.minpos[k] <= p[k] && p[k] <= box.maxpos[k])) return false;
    return true;
}

ZrVector3 getUnitAxis(int axis, float sign) {
    ZrVector3 n;
    n[axis] = sign;
    return n;
}

/// A point on A's face across the normal axis, within both boxes' ranges on
/// the two other axes (the middle of their overlap).
ZrVector3 getOverlapPoint(const ZrAABB& a, const ZrAABB& b, int axis, bool positive) {
    ZrVector3 p;
    for (int k = 0; k < 3; ++k) {
        const float lo = a.minpos[k] > b.minpos[k] ? a.minpos[k] : b.minpos[k];
        const float hi = a.maxpos[k] < b.maxpos[k] ? a.maxpos[k] : b.maxpos[k];
        p[k] = (lo + hi) * 0.5f;
    }
    p[axis] = positive ? a.maxpos[axis] : a.minpos[axis];
    return p;
}

/// The facing faces' contact points of meeting boxes: the first corner, in
/// the order A0, B0, A1, B1, ..., that lies in the other box.
bool findFacingCorner(const ZrAABB& a, const ZrAABB& b, int faceA, int faceB, const ZrVector3& shift, ZrVector3& pA,
                      ZrVector3& pB) {
    for (int i = 0; i < 4; ++i) {
        const ZrVector3 ca = getFaceCorner(a, faceA, i);
        if (liesIn(b, ca, -1)) {
            pA = ca;
            pB = ca + shift;
            return true;
        }
        const ZrVector3 cb = getFaceCorner(b, faceB, i);
        if (liesIn(a, cb, -1)) {
            pB = cb;
            pA = cb - shift;
            return true;
        }
    }
    return false;
}

/// Records of two boxes that are apart along `axis` only (the face region).
void writeFaceSeparation(const ZrAABB& a, const ZrAABB& b, int axis, Contact* contactA, Contact* contactB,
                         bool points) {
    const float p = b.minpos[axis] - a.maxpos[axis];
    const float nn = a.minpos[axis] - b.maxpos[axis];
    const bool positive = !(std::fabs(nn) <= std::fabs(p));
    const float gap = positive ? std::fabs(p) : std::fabs(nn);
    const ZrVector3 n = getUnitAxis(axis, positive ? 1.0f : -1.0f);
    ZrVector3 pA, pB;
    if (points) {
        const int faceA = getBoxPairFaceIndex(axis, positive), faceB = getBoxPairFaceIndex(axis, !positive);
        bool found = false;
        // Here all of A's corners come first, then B's, each within the other box across the axis.
        for (int i = 0; i < 4 && !found; ++i) {
            const ZrVector3 ca = getFaceCorner(a, faceA, i);
            if (liesIn(b, ca, axis)) {
                pA = ca;
                pB = ca + n * gap;
                found = true;
            }
        }
        for (int i = 0; i < 4 && !found; ++i) {
            const ZrVector3 cb = getFaceCorner(b, faceB, i);
            if (liesIn(a, cb, axis)) {
                pB = cb;
                pA = cb - n * gap;
                found = true;
            }
        }
        // The two face rectangles cross: a pair of their edges at the gap.
        static constexpr int PAIRS[4][4] = {{0, 1, 0, 3}, {2, 3, 1, 2}, {0, 3, 0, 1}, {1, 2, 2, 3}};
        for (int i = 0; i < 4 && !found; ++i) {
            const ZrLineSegment ea{getFaceCorner(a, faceA, PAIRS[i][0]), getFaceCorner(a, faceA, PAIRS[i][1])};
            const ZrLineSegment eb{getFaceCorner(b, faceB, PAIRS[i][2]), getFaceCorner(b, faceB, PAIRS[i][3])};
            float sa = 0;
            const float d2 = getDistanceSqSegmentSegment(ea, eb, &sa, nullptr, TOLERANCE);
            if (std::fabs(d2 - gap * gap) < EPSILON) {
                pA = ea.p0 + getSegmentFrame(ea).u * sa;
                pB = pA + n * gap;
                found = true;
            }
        }
        // Rounding alone leads here: the middle of the overlap across the axis.
        if (!found) {
            pA = getOverlapPoint(a, b, axis, positive);
            pB = pA + n * gap;
        }
    }
    writeContact(contactA, pA, n, gap, 0, false);
    writeContact(contactB, pB, -n, gap, 0, false);
}

}  // namespace

bool hitSphereAABB(const ZrSphere& sphere, const ZrAABB& box, Contact* contactSphere, Contact* contactBox) {
    const ZrVector3 centre = sphere.pos();
    ZrVector3 closest;
    const float d2 = getClosestAABBPoint(box, centre, closest);
    if (!(d2 < EPSILON)) {
        // The centre outside: hitAABBPoint's outside record (closest point,
        // unit normal toward the centre, distance) formed in place.
        float len = 0;
        const ZrVector3 n = getOutsideNormal(centre, closest, d2, len);
        const float sep = len - sphere.r;
        const bool hit = sep <= 0;
        writeContact(contactSphere, centre - n * sphere.r, -n, sep, 0, hit);
        writeContact(contactBox, closest, n, sep, 0, hit);
        return hit;
    }
    Contact rec;
    (void)hitAABBPoint(box, centre, &rec);
    const float sep = rec.dist - sphere.r;
    const bool hit = sep <= 0;
    writeContact(contactSphere, centre - rec.normal * sphere.r, -rec.normal, sep, 0, hit);
    writeContact(contactBox, rec.pos, rec.normal, sep, 0, hit);
    return hit;
}

bool hitAABBAABB(const ZrAABB& a, const ZrAABB& b, Contact* contactA, Contact* contactB, bool points,
                 bool separation) {
    bool overlap[3];
    int separated = 0;
    for (int k = 0; k < 3; ++k) {
        overlap[k] = a.minpos[k] <= b.maxpos[k] && b.minpos[k] <= a.maxpos[k];
        separated += overlap[k] ? 0 : 1;
    }

    if (separated == 0) {
        // Push-out distances of B along +k (P) and -k (N), all zero or negative.
        float P[3], N[3];
        for (int k = 0; k < 3; ++k) {
            P[k] = b.minpos[k] - a.maxpos[k];
            N[k] = a.minpos[k] - b.maxpos[k];
        }
        const int iP = pickLargestAxis(P[0], P[1], P[2]);
        const int iN = pickLargestAxis(N[0], N[1], N[2]);
        // The shallower side; a tie goes to the minus side.
        const bool positive = !(P[iP] <= N[iN]);
        const int axis = positive ? iP : iN;
        const float d = positive ? P[iP] : N[iN];
        const ZrVector3 n = getUnitAxis(axis, positive ? 1.0f : -1.0f);
        ZrVector3 pA, pB;
        if (points) {
            const int faceA = getBoxPairFaceIndex(axis, positive), faceB = getBoxPairFaceIndex(axis, !positive);
            // Bars crossing without a corner of either face in the other box:
            // the middle of the overlap on A's face.
            if (!findFacingCorner(a, b, faceA, faceB, n * d, pA, pB)) {
                pA = getOverlapPoint(a, b, axis, positive);
                pB = pA + n * d;
            }
        }
        writeContact(contactA, pA, n, d, 0, true);
        writeContact(contactB, pB, -n, d, 0, true);
        return true;
    }
    if (!separation) return false;

    if (separated == 1) {
        const int axis = !overlap[0] ? 0 : !overlap[1] ? 1 : 2;
        writeFaceSeparation(a, b, axis, contactA, contactB, points);
        return false;
    }

    const ZrVector3 centreA = (a.minpos + a.maxpos) * 0.5f;
    const ZrVector3 centreB = (b.minpos + b.maxpos) * 0.5f;
    ZrVector3 pA, pB;
    if (separated == 2) {
        // The facing edges along the one overlapping axis.
        const int j = overlap[0] ? 0 : overlap[1] ? 1 : 2;
        ZrLineSegment ea{a.minpos, a.minpos}, eb{b.minpos, b.minpos};
        for (int k = 0; k < 3; ++k) {
            if (k == j) continue;
            const bool above = centreB[k] >= centreA[k];
            ea.p0[k] = ea.p1[k] = above ? a.maxpos[k] : a.minpos[k];
            eb.p0[k] = eb.p1[k] = above ? b.minpos[k] : b.maxpos[k];
        }
        ea.p1[j] = a.maxpos[j];
        eb.p1[j] = b.maxpos[j];
        float sa = 0, sb = 0;
        (void)getDistanceSqSegmentSegment(ea, eb, &sa, &sb, TOLERANCE);
        pA = ea.p0 + getSegmentFrame(ea).u * sa;
        pB = eb.p0 + getSegmentFrame(eb).u * sb;
    } else {
        // The nearest corners.
        for (int k = 0; k < 3; ++k) {
            pA[k] = centreB[k] > centreA[k] ? a.maxpos[k] : a.minpos[k];
            pB[k] = centreB[k] < centreA[k] ? b.maxpos[k] : b.minpos[k];
        }
    }
    const ZrVector3 v = pB - pA;
    const float dist = v.length();
    const ZrVector3 n = v.normalized();
    writeContact(contactA, points ? pA : ZrVector3(), n, dist, 0, false);
    writeContact(contactB, points ? pB : ZrVector3(), -n, dist, 0, false);
    return false;
}

}  // namespace ZrCollision
