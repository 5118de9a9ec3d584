// Triangle contact tests against a point, a sphere and a triangle, and the
// contact of a segment crossing a triangle.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

namespace {

/// A feature of a triangle's region code: an edge (1 p0-p1, 2 p2-p0, 4 p1-p2) or a corner (3 p0, 5 p1, 6 p2).
struct TriangleFeature {
    bool isEdge;
    ZrLineSegment edge;
    ZrVector3 corner;
};

TriangleFeature getFeature(const ZrTriangle& t, int code) {
    switch (code) {
        case 1: return {true, {t.p0, t.p1}, {}};
        case 2: return {true, {t.p2, t.p0}, {}};
        case 4: return {true, {t.p1, t.p2}, {}};
        case 3: return {false, {}, t.p0};
        case 5: return {false, {}, t.p1};
        default: return {false, {}, t.p2};
    }
}

/// Closest pair of a segment and a feature: squared distance, the segment's
/// parameter and point S, the feature's point T.
struct FeaturePair {
    float d2 = NO_CROSSING;
    float s = 0;
    ZrVector3 onSegment, onFeature;
};

FeaturePair getFeaturePair(const ZrLineSegment& segment, const TriangleFeature& feature) {
    FeaturePair r;
    const SegmentFrame f = getSegmentFrame(segment);
    if (feature.isEdge) {
        float sb = 0;
        r.d2 = getDistanceSqSegmentSegment(segment, feature.edge, &r.s, &sb, TOLERANCE);
        r.onFeature = feature.edge.p0 + getSegmentFrame(feature.edge).u * sb;
    } else {
        r.d2 = getDistanceSqSegmentPoint(segment, feature.corner, &r.s);
        r.onFeature = feature.corner;
    }
    r.onSegment = segment.p0 + f.u * r.s;
    return r;
}

/// The nearer of a segment's pairs with the three edges of a triangle.
FeaturePair getNearestEdgePair(const ZrLineSegment& segment, const ZrTriangle& t) {
    FeaturePair best;
    for (int code : {1, 4, 2}) {
        const FeaturePair p = getFeaturePair(segment, getFeature(t, code));
        if (p.d2 < best.d2) best = p;
    }
    return best;
}

/// Whether a triangle is fit to have corners tested against its face.
bool isUsableFace(const ZrTriangle& t) {
    const ZrVector3 e01 = t.p1 - t.p0, e12 = t.p2 - t.p1, e20 = t.p0 - t.p2;
    // Most faces pass the length and angle limits by far, which squares
    // show without a root or a division: squared lengths within [1e-12,
    // 1e11] put every length within [1e-6, 316228], inside the limits, and
    // a squared dot product of at most 0.999 times the squared lengths puts
    // the cosine's magnitude below 0.9996, short of the limit by far more
    // than rounding moves it (those squares neither overflow nor, but for a
    // dot product near 0, underflow). Other faces take the limits as stated.
    const float l01 = e01.lengthSq(), l12 = e12.lengthSq(), l20 = e20.lengthSq();
    const float d = e01.dot(e12);
    const bool clearly = l01 >= 1e-12f && l01 <= 1e11f && l12 >= 1e-12f && l12 <= 1e11f && l20 >= 1e-12f &&
                         l20 <= 1e11f && d * d <= 0.999f * (l01 * l12);
    if (!clearly) {
        for (const ZrVector3& e : {e01, e12, e20}) {
            const float len = e.length();
            if (!(len < 500000.0f) || len < EPSILON) return false;
        }
        const float c = d / (e01.length() * e12.length());
        if (!(std::fabs(c) < 0.9999999f)) return false;
    }
    const ZrVector3 a = t.p2 - t.p0, b = t.p1 - t.p0;
    if (a.cross(b).lengthSq() < 1e-4f) return false;
    return a.lengthSq() * b.lengthSq() - a.dot(b) * a.dot(b) != 0;
}

}  // namespace

bool hitTrianglePoint(const ZrTriangle& triangle, const ZrVector3& point, Contact* contact) {
    // The normal and the degenerate test of ZrGeomMath.h from one cross
    // product; the normal is formed only where a record needs it.
    const ZrVector3 cross = (triangle.p1 - triangle.p0).cross(triangle.p2 - triangle.p0);
    const float crossLength = cross.length();
    auto getNormal = [&] { return crossLength < EPSILON ? cross : cross / crossLength; };
    int code = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, point);
    bool hit;
    if (code == 0 && !(crossLength < EPSILON)) {
        const ZrVector3 n = getNormal();
        const float u = n.dot(point) - n.dot(triangle.p0);
        hit = std::fabs(u) < TOLERANCE;
        if (hit)
            writeContact(contact, point, n, 0, 0, false);
        else
            writeContact(contact, point - n * u, u >= 0 ? n : -n, std::fabs(u), 0, false);
        return hit;
    }
    // The nearest point of the region's edges: one edge for an edge region;
    // for a corner region both edges that meet there, since beside an obtuse
    // corner a point of that region can be nearer to the inside of an edge
    // than to the corner. A collinear triangle classifies every point as over
    // its face but has none: all three edges stand in.
    static constexpr int EDGES_OF_REGION[7][3] = {{1, 4, 2}, {1, 0, 0}, {2, 0, 0}, {1, 2, 0},
                                                  {4, 0, 0}, {1, 4, 0}, {2, 4, 0}};
    ZrVector3 c;
    float e2 = NO_CROSSING;
    for (int edgeCode : EDGES_OF_REGION[code]) {
        if (edgeCode == 0) break;
        const ZrLineSegment edge = getFeature(triangle, edgeCode).edge;
        const EdgePoint e = getNearestOnEdge(edge.p0, edge.p1, point);
        if (e.d2 < e2) {
            e2 = e.d2;
            c = e.closest;
        }
    }
    hit = e2 < TOLERANCE;
    if (hit) {
        writeContact(contact, c, getNormal(), 0, 0, false);
    } else {
        const float len = std::sqrt(e2);
        writeContact(contact, c, (point - c) / len, len, 0, false);
    }
    return hit;
}

bool hitTriangleSphere(const ZrTriangle& triangle, const ZrSphere& sphere, Contact* contactTriangle,
                       Contact* contactSphere) {
    Contact c;
    (void)hitTrianglePoint(triangle, sphere.pos(), &c);
    const float sep = c.dist - sphere.r;
    const bool hit = sep < TOLERANCE;
    writeContact(contactTriangle, c.pos, c.normal, sep, 0, hit);
    writeContact(contactSphere, sphere.pos() - c.normal * sphere.r, -c.normal, sep, 0, hit);
    return hit;
}

bool getCrossingContactTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment,
                                       const ZrPlane& plane, float /*h0*/, float /*h1*/, Contact* contact, float* s,
                                       int mode) {
    const ZrVector3 n = plane.normal();
    const ZrPlane own(n, -n.dot(triangle.p0));
    // The crossing point. Callers pass crossing segments; for one that does not
    // cross, the plane point under its end nearer the plane stands in.
    Contact crossing;
    float u = 0;
    ZrVector3 x;
    if (castLineSegmentPlane(segment, own, &u, &crossing)) {
        x = crossing.pos;
    } else {
        const float g0 = getSignedDistance(own, segment.p0), g1 = getSignedDistance(own, segment.p1);
        const bool useP0 = std::fabs(g0) <= std::fabs(g1);
        u = useP0 ? 0.0f : getSegmentFrame(segment).length;
        x = useP0 ? segment.p0 - n * g0 : segment.p1 - n * g1;
    }
    float w0 = 0, w1 = 0, w2 = 0;
    const int code = getBarycentric(triangle.p0, triangle.p1, triangle.p2, x, &w0, &w1, &w2);

    if (code == 0) {
        // The edge opposite the corner of smallest weight.
        ZrLineSegment edge;
        ZrVector3 third;
        if (w0 > w1) {
            edge = w1 > w2 ? ZrLineSegment{triangle.p0, triangle.p1} : ZrLineSegment{triangle.p0, triangle.p2};
            third = w1 > w2 ? triangle.p2 : triangle.p1;
        } else {
            edge = w0 > w2 ? ZrLineSegment{triangle.p1, triangle.p0} : ZrLineSegment{triangle.p1, triangle.p2};
            third = w0 > w2 ? triangle.p2 : triangle.p0;
        }
        const SegmentFrame fe = getSegmentFrame(edge);
        float se = 0;
        float d2 = getDistanceSqSegmentPoint(edge, x, &se);
        if (mode == 1 && d2 < EPSILON) {
            // On that edge: out of the triangle across it, in its plane.
            float tf = 0;
            (void)getDistanceSqLinePoint({edge.p0, fe.u}, third, &tf);
            writeContact(contact, x, (edge.p0 + fe.u * tf - third).normalized(), 0, 0, true);
            writeOut(s, u);
            return true;
        }
        Contact r;
        float uR = 0, d0 = 0, d1 = 0;
        (void)hitPlaneLineSegment(own, segment, d0, d1, &r, &uR, false);
        ZrVector3 onSegment = x, onTriangle = edge.p0 + fe.u * se;
        float param = u;
        for (const ZrVector3* end : {&segment.p0, &segment.p1}) {
            const int endCode = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, *end);
            if (endCode == 0) continue;
            const FeaturePair p = getFeaturePair(segment, getFeature(triangle, endCode));
            if (p.d2 < d2) {
                d2 = p.d2;
                onSegment = p.onSegment;
                onTriangle = p.onFeature;
                param = p.s;
            }
        }
        if (d2 > r.dist * r.dist) {
            if (contact) *contact = r;
            writeOut(s, uR);
            return true;
        }
        // Out across the nearest border: the direction and the distance to go.
        writeContact(contact, onTriangle, (onTriangle - onSegment).normalized(), -std::sqrt(d2), 0, true);
        writeOut(s, param);
        return true;
    }

    // Beyond an edge or a corner (a degenerate triangle: its nearest edge).
    const FeaturePair p =
        code == 7 ? getNearestEdgePair(segment, triangle) : getFeaturePair(segment, getFeature(triangle, code));
    writeOut(s, p.s);
    if (p.d2 < TOLERANCE) {
        writeContact(contact, p.onSegment, n, 0, 0, true);
        return true;
    }
    const float len = std::sqrt(p.d2);
    writeContact(contact, p.onFeature, (p.onSegment - p.onFeature) / len, len, 0, false);
    return false;
}

namespace {
// True when the segment passes through the triangle's plane strictly from one side
// to the other (or ends on it) at a point inside the triangle, edges included; no
// tolerance, so triangles that only come near each other do not count. n is the
// triangle's normal (p1 - p0) x (p2 - p0) unnormalised; d0 and d1 the ends'
// values n.(end - p0).
bool crossesTriangleInside(const ZrLineSegment& e, const ZrTriangle& t, const ZrVector3& n, double d0, double d1,
                           ZrVector3* at) {
    if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0) || d0 == d1) return false;
    const float k = static_cast<float>(d0 / (d0 - d1));
    const ZrVector3 x = e.p0 + (e.p1 - e.p0) * k;
    if (n.dot((t.p1 - t.p0).cross(x - t.p0)) < 0 || n.dot((t.p2 - t.p1).cross(x - t.p1)) < 0 ||
        n.dot((t.p0 - t.p2).cross(x - t.p2)) < 0)
        return false;
    *at = x;
    return true;
}

/// One triangle of a pair, as the closest-pair search reads it: its edges
/// p0-p1, p1-p2, p2-p0, their bounds and whether each is too short to have a
/// direction, the unit frames (made when first needed), its unnormalised
/// normal and the other triangle's corners measured along it.
struct PairSide {
    ZrLineSegment edges[3];
    PointBounds bounds[3];
    bool shortEdge[3];
    SegmentFrame frames[3];
    bool haveFrame[3] = {};
    ZrVector3 n;
    float nn;
    /// n.(corner - p0) of the other triangle's corners.
    float other[3];
    /// getPlaneGapSq of the other triangle's edges.
    float planeGap[3];
    /// Whether the corners lie on the plane up to rounding (the corner angle
    /// not too small), so that a distance to the plane bounds distances to the triangle.
    bool flat;

    explicit PairSide(const ZrTriangle& t) {
        edges[0] = {t.p0, t.p1};
        edges[1] = {t.p1, t.p2};
        edges[2] = {t.p2, t.p0};
        for (int i = 0; i < 3; ++i) {
            bounds[i] = PointBounds(edges[i].p0, edges[i].p1);
            shortEdge[i] = (edges[i].p1 - edges[i].p0).lengthSq() < EPSILON;
        }
        const ZrVector3 e1 = t.p1 - t.p0, e2 = t.p2 - t.p0;
        n = e1.cross(e2);
        nn = n.lengthSq();
        flat = nn >= 0.01f * (e1.lengthSq() * e2.lengthSq()) && nn > 0;
    }
    /// The other triangle's corners along the normal, and the plane gaps of its edges.
    void measure(const ZrTriangle& self, const ZrTriangle& o, float slack) {
        other[0] = n.dot(o.p0 - self.p0);
        other[1] = n.dot(o.p1 - self.p0);
        other[2] = n.dot(o.p2 - self.p0);
        for (int i = 0; i < 3; ++i) planeGap[i] = getPlaneGapSq(i, slack);
    }
    const SegmentFrame& frame(int i) {
        if (!haveFrame[i]) {
            frames[i] = getSegmentFrame(edges[i]);
            haveFrame[i] = true;
        }
        return frames[i];
    }
    /// A lower bound of the squared distance from this plane to the other
    /// triangle's edge i (p_i to p_{i+1}): 0 unless both ends lie on one side.
    float getPlaneGapSq(int i, float slack) const {
        if (!flat) return 0;
        const float a = other[i], b = other[i == 2 ? 0 : i + 1];
        if (!((a > 0 && b > 0) || (a < 0 && b < 0))) return 0;
        const float h = std::sqrt(minOf(a * a, b * b) / nn) - 2 * slack;
        return h > 0 ? h * h : 0;
    }
};
} // namespace

bool hitTriangleTriangle(const ZrTriangle& a, const ZrTriangle& b, Contact* contactA, Contact* contactB) {
    PairSide sa(a), sb(b);
    float scale = 1;
    for (int i = 0; i < 3; ++i) scale = sa.bounds[i].extendScale(sb.bounds[i].extendScale(scale));
    // Rounding moves a measured pair of points by far less than this (see getSkipMargin).
    const float slack = 1e-5f * scale;
    sa.measure(a, b, slack);
    sb.measure(b, a, slack);

    // The edge pairs: the one of the nearest lower bound first, then the rest
    // in their own order (A's edges, then B's), skipping each whose lower
    // bound lies beyond the best distance so far. The pair that wins is the
    // one the plain order would keep: the smallest distance, and of equal
    // ones the earliest. The bounds: the gap between the edges' boxes, and the
    // gap of each edge from the other triangle's plane when it lies to one side.
    float lower[9];
    int first = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int k = i * 3 + j;
            float g = sa.bounds[i].getGapSq(sb.bounds[j]);
            g = g > sa.planeGap[j] ? g : sa.planeGap[j];
            g = g > sb.planeGap[i] ? g : sb.planeGap[i];
            lower[k] = g;
            first = g < lower[first] ? k : first;
        }
    float best = NO_CROSSING;
    float margin = NO_CROSSING;
    int bestIndex = 9;
    ZrVector3 pa = a.p0, pb = b.p0;
    for (int step = -1; step < 9; ++step) {
        const int k = step < 0 ? first : step;
        if ((step >= 0 && k == first) || lower[k] > margin) continue;
        const int i = k / 3, j = k % 3;
        const ZrLineSegment& ea = sa.edges[i];
        const ZrLineSegment& eb = sb.edges[j];
        const bool shortA = sa.shortEdge[i], shortB = sb.shortEdge[j];
        float d2, ta = 0, tb = 0;
        if (shortA && shortB)
            d2 = (eb.p0 - ea.p0).lengthSq();
        else if (shortA)
            d2 = getDistanceSqSegmentPoint(eb, sb.frame(j), ea.p0, &tb);
        else if (shortB)
            d2 = getDistanceSqSegmentPoint(ea, sa.frame(i), eb.p0, &ta);
        else
            d2 = getDistanceSqSegmentSegment(ea, sa.frame(i), eb, sb.frame(j), &ta, &tb, TOLERANCE);
        if (d2 < best || (d2 == best && k < bestIndex)) {
            best = d2;
            bestIndex = k;
            margin = getSkipMargin(best, slack);
            pa = shortA ? ea.p0 : ea.p0 + sa.frame(i).u * ta;
            pb = shortB ? eb.p0 : eb.p0 + sb.frame(j).u * tb;
        }
    }
    // Corners against the other face: a small triangle above a large one is
    // nearest by a corner and its foot. `best` holds a squared distance so far;
    // the face records give plain distances, compared on the same scale. The
    // face record reports 0 within the point test's tolerances (0.001 from
    // the plane, a squared 0.001 from an edge, so within 0.0317 of the face)
    // and otherwise no less than the corner's distance from the plane: a
    // corner whose distance to the face's bounds, or to its plane, exceeds
    // both the best distance and 0.032 by more than rounding is skipped.
    float bestDist = std::sqrt(best);
    auto cornersAgainst = [&](const ZrTriangle& corners, const ZrTriangle& face, const PairSide& faceSide,
                              bool cornersOnA) {
        const PointBounds faceBounds(face.p0, face.p1, face.p2);
        int usable = -1;
        const ZrVector3* points[3] = {&corners.p0, &corners.p1, &corners.p2};
        for (int c = 0; c < 3; ++c) {
            const float reach = (bestDist > 0.032f ? bestDist : 0.032f) + slack;
            if (faceSide.flat) {
                const float h = faceSide.other[c];
                if (h * h > (reach + 2 * slack) * (reach + 2 * slack) * faceSide.nn) continue;
            }
            if (faceBounds.getGapSq(PointBounds(*points[c], *points[c])) > reach * reach) continue;
            if (usable < 0) usable = isUsableFace(face);
            if (!usable) return;
            Contact rec;
            (void)hitTrianglePoint(face, *points[c], &rec);
            if (rec.dist < bestDist) {
                bestDist = rec.dist;
                (cornersOnA ? pa : pb) = *points[c];
                (cornersOnA ? pb : pa) = rec.pos;
            }
        }
    };
    cornersAgainst(a, b, sb, true);
    cornersAgainst(b, a, sa, false);

    // Triangles whose faces pass through each other are at distance 0 even when no
    // edge comes near an edge and no corner near a face: an edge of one crosses the
    // inside of the other. Both points are then the crossing. Only an edge whose
    // ends lie on both sides of the other's plane (or on it) can cross.
    if (bestDist > 0) {
        ZrVector3 crossing;
        bool crossed = false;
        auto crossEdges = [&](const PairSide& edgesSide, const PairSide& faceSide, const ZrTriangle& face) {
            if (faceSide.nn < EPSILON) return;
            for (int i = 0; i < 3 && !crossed; ++i) {
                const double d0 = faceSide.other[i], d1 = faceSide.other[i == 2 ? 0 : i + 1];
                crossed = crossesTriangleInside(edgesSide.edges[i], face, faceSide.n, d0, d1, &crossing);
            }
        };
        crossEdges(sa, sb, b);
        crossEdges(sb, sa, a);
        if (crossed) {
            pa = pb = crossing;
            bestDist = 0;
        }
    }

    const ZrVector3 v = pb - pa;
    const float len = v.length();
    const bool touch = len < EPSILON;
    writeContact(contactA, pa, v.normalized(), len, 0, touch);
    writeContact(contactB, pb, -v.normalized(), len, 0, touch);
    return touch;
}

}  // namespace ZrCollision
