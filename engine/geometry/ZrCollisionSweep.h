#pragma once
// Casts against boxes and oriented boxes, and the sweeps of spheres and boxes
// against boxes, triangles, ground cells and planes. The forms and result
// conventions are those of the casts and sphere sweeps in ZrCollision.h.

#include "engine/geometry/ZrCollision.h"

namespace ZrCollision {

// ---------------------------------------------------------------------------
// Casts against axis-aligned boxes. The start lies inside when minpos <= p <=
// maxpos on every axis (the surface counts as inside); a ray starting inside
// reports where it leaves, with its record's normal pointing back into the
// box (against the motion) and the box record's out of the exit face. Per axis only the face that can be crossed
// first is tried, in the order x, y, z, so an edge or corner crossing belongs
// to the earlier axis. A direction component within 1e-5 of 0 skips its axis.

bool castRayAABB(const ZrRay& ray, const ZrAABB& box, float* t = nullptr, Contact* contactRay = nullptr,
                 Contact* contactBox = nullptr);
/// Only the bottom or top face is tried.
bool castRayYAABB(const ZrRayY& ray, const ZrAABB& box, float* t = nullptr, Contact* contactRay = nullptr,
                  Contact* contactBox = nullptr);
/// A segment wholly inside gives true with both records at p1, travel and t
/// the segment's length, `dist` the box's penetration contact with the
/// segment, `hit` left as it was. A segment leaving the box reports the exit
/// face with the distance measured back from p1.
bool castSegmentAABB(const ZrLineSegment& segment, const ZrAABB& box, float* t = nullptr,
                     Contact* contactSegment = nullptr, Contact* contactBox = nullptr);
/// The first crossing along the direction, from three half diagonals before
/// `from`: the signed distance from `from` goes to the line record's
/// `travel` only; `t` is never written.
bool castLineAABB(const ZrLine& line, const ZrAABB& box, float* t = nullptr, Contact* contactLine = nullptr,
                  Contact* contactBox = nullptr);

// ---------------------------------------------------------------------------
// Casts against oriented boxes: the query is carried into the box's frame
// (general inverse of `coord`, the identity when singular; directions are not
// renormalised there), cast against the box from -extent to +extent, and the
// records of a hit are carried back (normals renormalised). A ray's distance
// stays a parameter along its world direction; the segment and line casts
// measure lengths in the box's frame. For a rigid frame all are world lengths.

bool castRayOBB(const ZrRay& ray, const ZrOBB& box, float* t = nullptr, Contact* contactRay = nullptr,
                Contact* contactBox = nullptr);
/// The vertical ray becomes a general ray in the box's frame.
bool castRayYOBB(const ZrRayY& ray, const ZrOBB& box, float* t = nullptr, Contact* contactRay = nullptr,
                 Contact* contactBox = nullptr);
/// A segment of squared length at most TOLERANCE is its start point: it hits
/// when p0 lies in the box, with distance 0, the segment record at p0 and the
/// box record the box's point contact.
bool castSegmentOBB(const ZrLineSegment& segment, const ZrOBB& box, float* t = nullptr,
                    Contact* contactSegment = nullptr, Contact* contactBox = nullptr);
/// `t` is never written; the signed distance is in the line record's `travel`.
bool castLineOBB(const ZrLine& line, const ZrOBB& box, float* t = nullptr, Contact* contactLine = nullptr,
                 Contact* contactBox = nullptr);

// ---------------------------------------------------------------------------
// Sphere sweeps against boxes: the ray of the centre against the box grown by
// the radius with rounded edges and corners. The square-cornered grown box is
// entered first (from twice the radius behind the centre); the region of the
// box the entry lies in then picks the face, the edge capsule or the corner
// sphere (and its three edge capsules). A move of squared length below
// TOLERANCE is no move: the contact test decides, with distance 0.

/// A sphere touching the box at the start gives distance 0 and the contact
/// test's records with `travel` 0 and `hit` set. A start that, backed up by
/// twice the radius, still lies in the grown box (moving away from it) misses.
bool sweepSphereAABB(const ZrSphere& sphere, const ZrAABB& box, const ZrVector3& move, float* t = nullptr,
                     Contact* contactSphere = nullptr, Contact* contactBox = nullptr);
/// In the box's frame: the radius scaled by the longest row of the inverse
/// frame; distances are box-frame values.
bool sweepSphereOBB(const ZrSphere& sphere, const ZrOBB& box, const ZrVector3& move, float* t = nullptr,
                    Contact* contactSphere = nullptr, Contact* contactBox = nullptr);

// ---------------------------------------------------------------------------
// Sphere sweeps against triangles and ground-grid cells: the sphere is swept
// against the shape's plane, the point where it meets the plane is
// classified, and outside the shape the centre is cast against the edge or
// corner that the region names, grown by the radius.

/// Two-sided. A triangle spanning no plane (normal shorter than EPSILON) is
/// never hit. An edge contact's records are written also when the edge is missed.
bool sweepSphereTriangle(const ZrSphere& sphere, const ZrTriangle& triangle, const ZrVector3& move,
                         float* t = nullptr, Contact* contactSphere = nullptr, Contact* contactTriangle = nullptr);
/// A triangle of a collision mesh with its unit normal. An edge flag marks an
/// outline edge (p0-p1, p1-p2, p2-p0); a shared edge is left to the
/// neighbour except within a squared distance of TOLERANCE of it.
bool sweepSphereMeshTriangle(const ZrSphere& sphere, const ZrTriangle& triangle, const ZrVector3& normal,
                             const ZrVector3& move, Contact& contact, bool outline01, bool outline12,
                             bool outline20);
/// `region` receives the cell region code of the point where the sphere meets
/// the cell's plane. A one-sided cell ignores a sphere moving along its normal.
/// A centre already within the radius of the named edge or corner reports the
/// centre as `pos`, the normal toward the feature and `dist` the depth.
bool sweepSphereRectXZ(const ZrSphere& sphere, const RectXZ& rect, const ZrVector3& move, Contact& contact,
                       int* region, bool oneSided);
bool sweepSphereQuad(const ZrSphere& sphere, const Quad& quad, const ZrVector3& move, Contact& contact, int* region,
                     bool oneSided);

// ---------------------------------------------------------------------------
// Box sweeps against planes: the box meets the plane when the sphere about its
// centre with the box's extent along the normal does; the contact is then
// taken from the box 0.001 short of that moment (its corner nearest the
// plane). Unlike the sphere sweeps, the box's record carries the normal out
// of the plane toward the box, and the distance output is written only for a
// box that straddles the plane at the start (0): a hit's distance stands in
// the box record's `travel`. A parallel move, or one away from the plane,
// writes nothing.

bool sweepAABBPlane(const ZrAABB& box, const ZrPlane& plane, const ZrVector3& move, float* t = nullptr,
                    Contact* contactBox = nullptr, Contact* contactPlane = nullptr);
bool sweepAABBPlaneXZ(const ZrAABB& box, const ZrPlaneXZ& plane, const ZrVector3& move, float* t = nullptr,
                      Contact* contactBox = nullptr, Contact* contactPlane = nullptr);

// ---------------------------------------------------------------------------
// Oriented box against oriented box: the fifteen-axis separating test (three
// face axes of each box, nine edge cross products) and one contact for both
// boxes. Each record's point lies on its own box, its normal leaves that box
// toward the other, `dist` is the signed separation (negative: depth),
// `travel` 0 and `hit` the verdict. Touching (a separation of exactly 0)
// overlaps. A face of the first box wins ties against a face of the second,
// and an edge pair wins only when its separation times 1.05 exceeds the best
// face's. Apart boxes get the records of their closest features.

/// With `stopAtSeparation` the test returns at the first separating axis;
/// without `wantContact` nothing but the hit flags (cleared on entry) is written.
bool testOBBOBB(const ZrOBB& a, const ZrOBB& b, Contact& contactA, Contact& contactB, bool stopAtSeparation,
                bool wantContact);
bool hitOBBOBB(const ZrOBB& a, const ZrOBB& b, Contact* contactA = nullptr, Contact* contactB = nullptr);
bool isHitOBBOBB(const ZrOBB& a, const ZrOBB& b);
/// The axis-aligned box is tested as the oriented box with the identity axes about its centre.
bool isHitAABBOBB(const ZrAABB& box, const ZrOBB& obb);
bool isHitOBBAABB(const ZrOBB& obb, const ZrAABB& box);
/// The first record describes the axis-aligned box's side.
bool hitAABBOBB(const ZrAABB& box, const ZrOBB& obb, Contact* contactBox = nullptr, Contact* contactOBB = nullptr);

// ---------------------------------------------------------------------------
// Overlap of a triangle with a box, an oriented box and another triangle.

/// Separating axes: the nine box-axis-by-edge crosses, the box axes (the
/// triangle's bounds) and the triangle's plane. Touching counts.
bool isHitTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box);
/// The triangle carried into the box's frame (identity for a singular frame).
bool isHitTriangleOBB(const ZrTriangle& triangle, const ZrOBB& box);
/// B's edges against A: near-equal orientations test them as segments in A's
/// plane; otherwise the points where they cross A's plane are tested against
/// A (with the edge band of the triangle predicates) and against A's edges.
/// Only B's edges are tested: a coplanar A inside B is not reported.
bool isHitTriangleTriangle(const ZrTriangle& a, const ZrTriangle& b);

// ---------------------------------------------------------------------------
// Capsule sweeps. The GJK cast of the capsule against the obstacle gives the
// moment of first touch; the point of the axis nearest the obstacle at that
// moment, taken back to the start, is then swept as a sphere of the capsule's
// radius with the full move, which gives the distance and the records (the
// sphere sweeps' convention). A capsule touching the obstacle at the start
// gets the pair's contact test and distance 0. A capsule whose axis is
// shorter than sqrt(EPSILON) is the sphere at p0.

bool sweepCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere, const ZrVector3& move, float* t = nullptr,
                        Contact* contactCapsule = nullptr, Contact* contactSphere = nullptr);
bool sweepCapsuleCapsule(const ZrCapsule& capsule, const ZrCapsule& obstacle, const ZrVector3& move,
                         float* t = nullptr, Contact* contactCapsule = nullptr, Contact* contactObstacle = nullptr);
bool sweepCapsuleAABB(const ZrCapsule& capsule, const ZrAABB& box, const ZrVector3& move, float* t = nullptr,
                      Contact* contactCapsule = nullptr, Contact* contactBox = nullptr);
bool sweepCapsuleOBB(const ZrCapsule& capsule, const ZrOBB& box, const ZrVector3& move, float* t = nullptr,
                     Contact* contactCapsule = nullptr, Contact* contactBox = nullptr);
bool sweepCapsuleTriangle(const ZrCapsule& capsule, const ZrTriangle& triangle, const ZrVector3& move,
                          float* t = nullptr, Contact* contactCapsule = nullptr, Contact* contactTriangle = nullptr);
/// The GJK forms for a capsule with an axis; a move of squared length below
/// TOLERANCE misses unless the shapes touch at the start.
bool sweepCapsuleSphereGjk(const ZrCapsule& capsule, const ZrSphere& sphere, const ZrVector3& move,
                           float* t = nullptr, Contact* contactCapsule = nullptr, Contact* contactSphere = nullptr);
bool sweepCapsuleCapsuleGjk(const ZrCapsule& capsule, const ZrCapsule& obstacle, const ZrVector3& move,
                            float* t = nullptr, Contact* contactCapsule = nullptr,
                            Contact* contactObstacle = nullptr);
bool sweepCapsuleAABBGjk(const ZrCapsule& capsule, const ZrAABB& box, const ZrVector3& move, float* t = nullptr,
                         Contact* contactCapsule = nullptr, Contact* contactBox = nullptr);
bool sweepCapsuleTriangleGjk(const ZrCapsule& capsule, const ZrTriangle& triangle, const ZrVector3& move,
                             float* t = nullptr, Contact* contactCapsule = nullptr,
                             Contact* contactTriangle = nullptr);
bool sweepCapsuleOBBGjk(const ZrCapsule& capsule, const ZrOBB& box, const ZrVector3& move, float* t = nullptr,
                        Contact* contactCapsule = nullptr, Contact* contactBox = nullptr);
/// A box against a triangle through the GJK cast alone: the records' points
/// are the closest points at the time of impact, about 0.08 apart. A box
/// touching the triangle, or within that margin of it, at the start gives
/// distance 0 and the contact test's records. `eps` and `simplexTolerance`
/// are the solver's squared-distance and simplex tolerances.
bool sweepAABBTriangle(const ZrAABB& box, const ZrTriangle& triangle, const ZrVector3& move, float* t,
                       Contact* contactBox, Contact* contactTriangle, float eps, float simplexTolerance);
/// The cell sweeps: `region` and the one-sided flag as for the sphere's. A
/// capsule already within its radius of the cell gets the segment contact
/// turned round: `normal` toward the cell, `dist` the distance less the radius.
bool sweepCapsuleRectXZ(const ZrCapsule& capsule, const RectXZ& rect, const ZrVector3& move, Contact& contact,
                        int* region, bool oneSided);
bool sweepCapsuleQuad(const ZrCapsule& capsule, const Quad& quad, const ZrVector3& move, Contact& contact,
                      int* region, bool oneSided);

// ---------------------------------------------------------------------------
// Box sweeps against spheres, capsules, boxes and oriented boxes. The pair's
// contact test runs first: shapes touching at the start give its records and
// distance 0. Otherwise the portal-refinement solver (`ZrCollisionMpr`)
// advances the box along the move until it touches the obstacle; both records
// then hold the closest points of the last portal's two sides, `dist` 0 and
// `hit` set, the box's normal pointing into the obstacle and its `travel` the
// distance moved (the obstacle's 0). The distance output is written only for
// a start in contact. A move of squared length below EPSILON, or a miss,
// writes nothing.

bool sweepAABBSphere(const ZrAABB& box, const ZrSphere& sphere, const ZrVector3& move, float* t = nullptr,
                     Contact* contactBox = nullptr, Contact* contactSphere = nullptr);
bool sweepAABBCapsule(const ZrAABB& box, const ZrCapsule& capsule, const ZrVector3& move, float* t = nullptr,
                      Contact* contactBox = nullptr, Contact* contactCapsule = nullptr);
bool sweepAABBAABB(const ZrAABB& box, const ZrAABB& obstacle, const ZrVector3& move, float* t = nullptr,
                   Contact* contactBox = nullptr, Contact* contactObstacle = nullptr);
bool sweepAABBOBB(const ZrAABB& box, const ZrOBB& obb, const ZrVector3& move, float* t = nullptr,
                  Contact* contactBox = nullptr, Contact* contactOBB = nullptr);

/// The centre of the circle through the triangle's corners (fourth word 0),
/// where the perpendicular bisectors of p0-p1 and p0-p2 meet in its plane;
/// the sphere form adds the distance to p0 as the radius.
void getCircumcenterTriangle(const ZrTriangle& triangle, ZrVector3& centre);
void getCircumsphereTriangle(const ZrTriangle& triangle, ZrSphere& sphere);

/// The box around both end points grown by the radius.
void getAABBCylinder(const ZrCylinder& cylinder, ZrAABB& box);
/// Jacobi eigen-decomposition of the symmetric `matrix` (diagonalised in
/// place); `axes` receives the eigenvectors as rows. Stops when the
/// off-diagonal part is 0 or after 50 sweeps.
void diagonalizeSymmetric33(float matrix[3][3], float axes[3][3]);
/// The box along the principal axes of the points that holds them all. No
/// points give the empty box at the origin.
void fitOBBPoints(ZrOBB& box, const ZrVector3* points, int count);

/// Cell region codes of a point (bits 1, 2 for the first range, 4, 8 for the second).
int getRectRegion(const RectXZ& rect, const ZrVector3& q);
int getQuadRegion(const Quad& quad, const ZrVector3& q);
/// The feature a cell region code names, for the corners c0..c3: 1 and the
/// edge for a one-bit code (1 c0-c1, 2 c2-c3, 4 c0-c2, 8 c1-c3), 2 and the
/// corner for a corner code (5 c0, 6 c2, 9 c1, 10 c3), 0 for any other code.
int getCellFeature(const ZrVector3 corners[4], int code, ZrLineSegment& edge, ZrVector3& corner);

}  // namespace ZrCollision
