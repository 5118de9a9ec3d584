// Numbered box edges and faces, the oriented box's cross-section by a plane,
// and the crossing line of two planes.

#include "engine/geometry/convex/ZrCollisionBoxRegion.h"

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

// A corner is named by three bits: bit 0 x, bit 1 y, bit 2 z; a set bit takes
// the maximum on that axis, a clear one the minimum.
constexpr uint8_t X = 1, Y = 2, Z = 4;

/// First and second end point of each numbered edge.
constexpr uint8_t kEdgeCorners[AABB_EDGE_NUM][2] = {
    {Y | Z, X | Y | Z}, {X | Y | Z, X | Z}, {X | Z, Z}, {Z, Y | Z},  // around the face z max
    {Y, X | Y},         {X | Y, X},         {X, 0},     {0, Y},      // around the face z min
    {Y, Y | Z},         {X | Y, X | Y | Z}, {X, X | Z}, {0, Z},      // the four edges along z
};

/// The six faces in the order of their region bits (1, 2, 4, 8, 16, 32):
/// the corners in the documented order, then the edges.
struct FaceFeatures {
    uint8_t corner[4];
    uint8_t edge[4];
};
constexpr FaceFeatures kFaces[6] = {
    {{0, Z, Y | Z, Y}, {3, 7, 8, 11}},
    {{X, X | Z, X | Y | Z, X | Y}, {1, 5, 9, 10}},
    {{0, Z, X | Z, X}, {2, 6, 10, 11}},
    {{Y, Y | Z, X | Y | Z, X | Y}, {0, 4, 8, 9}},
    {{0, X, X | Y, Y}, {4, 5, 6, 7}},
    {{Y | Z, X | Y | Z, X | Z, Z}, {0, 1, 2, 3}},
};

ZrVector3 getBoxCorner(const ZrAABB& box, int c) {
    return {(c & X) ? box.maxpos.x : box.minpos.x, (c & Y) ? box.maxpos.y : box.minpos.y,
            (c & Z) ? box.maxpos.z : box.minpos.z};
}

/// The face index (0 to 5) of a one-bit region code, or -1.
int getBoxRegionFaceIndex(int code) {
    for (int f = 0; f < 6; ++f)
        if (code == 1 << f) return f;
    return -1;
}

}  // namespace

void getAABBEdgeMask(int code, uint8_t flags[AABB_EDGE_NUM]) {
    const uint8_t all = code == 0 ? 1 : 0;
    for (int i = 0; i < AABB_EDGE_NUM; ++i) flags[i] = all;
    for (int f = 0; f < 6; ++f) {
        if (!(code & (1 << f))) continue;
        for (uint8_t e : kFaces[f].edge) flags[e] = 1;
    }
}

bool getAABBEdge(const ZrAABB& box, ZrLineSegment& edge, const uint8_t flags[AABB_EDGE_NUM], int index) {
    if (index < 0 || index >= AABB_EDGE_NUM || flags[index] == 0) return false;
    edge.p0 = getBoxCorner(box, kEdgeCorners[index][0]);
    edge.p1 = getBoxCorner(box, kEdgeCorners[index][1]);
    return true;
}

bool getAABBFace(ZrVector3& p0, ZrVector3& p1, ZrVector3& p2, ZrVector3& p3, const ZrAABB& box, int code) {
    const int f = getBoxRegionFaceIndex(code);
    if (f < 0) return false;
    p0 = getBoxCorner(box, kFaces[f].corner[0]);
    p1 = getBoxCorner(box, kFaces[f].corner[1]);
    p2 = getBoxCorner(box, kFaces[f].corner[2]);
    p3 = getBoxCorner(box, kFaces[f].corner[3]);
    return true;
}

int getOBBPlaneSection(const ZrOBB& box, const ZrPlane& plane, ZrLineSegment segments[12]) {
    // The corners: centre +- extent along each of the frame's axis rows.
    const ZrVector3 centre = box.coord.translation();
    const ZrVector3 half[3] = {box.coord.axis(0) * box.extent.x, box.coord.axis(1) * box.extent.y,
                               box.coord.axis(2) * box.extent.z};
    ZrVector3 corners[8];
    for (int c = 0; c < 8; ++c) {
        ZrVector3 p = centre;
        for (int k = 0; k < 3; ++k) p = (c & (1 << k)) ? p + half[k] : p - half[k];
        corners[c] = p;
    }
    // Where each edge crosses the plane, when it does.
    bool crosses[AABB_EDGE_NUM];
    ZrVector3 crossing[AABB_EDGE_NUM];
    for (int i = 0; i < AABB_EDGE_NUM; ++i) {
        const ZrLineSegment edge{corners[kEdgeCorners[i][0]], corners[kEdgeCorners[i][1]]};
        float t = 0;
        crosses[i] = intersectSegmentPlane(edge, plane, t, EPSILON);
        if (crosses[i]) crossing[i] = xyz(edge.p0 + getSegmentFrame(edge).u * t);
    }
    int count = 0;
    for (const FaceFeatures& face : kFaces) {
        bool found = false;
        for (int a = 0; a < 4 && !found; ++a) {
            if (!crosses[face.edge[a]]) continue;
            for (int b = a + 1; b < 4 && !found; ++b) {
                if (!crosses[face.edge[b]]) continue;
                segments[count++] = {crossing[face.edge[a]], crossing[face.edge[b]]};
                found = true;
            }
        }
    }
    return count;
}

bool intersectPlanePlane(const ZrPlane& a, const ZrPlane& b, ZrLine& line) {
    const ZrVector3 na = a.normal(), nb = b.normal();
    // Planes facing opposite ways are as parallel as planes facing the same way:
    // the cross product vanishes for both.
    if (std::fabs(na.dot(nb)) >= 0.99999988f) return false;
    const ZrVector3 dir = na.cross(nb);
    const float lengthSq = dir.lengthSq();
    if (lengthSq < EPSILON) return false;
    // The point of the line nearest the origin: with nA.p = -dA and nB.p = -dB,
    // p = ((dB nA - dA nB) x (nA x nB)) / |nA x nB|^2.
    line.from = xyz((na * b.d - nb * a.d).cross(dir) / lengthSq);
    line.dir = dir.normalized();
    return true;
}

}  // namespace ZrCollision
