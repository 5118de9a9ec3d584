#pragma once
// Geometric queries between primitive shapes: overlap predicates (isHit...),
// contact tests (hit...), crossings (intersect...), squared distances
// (getDistanceSq...) and their helpers. Every query is a free function
// without state; it may be called from any thread.
//
// Form of every query: the result is a bool (or a squared distance); shapes
// come by const reference in the order of the name; then optional outputs,
// never written through a null pointer. A contact test takes one `Contact`
// per shape that has a surface, in argument order: the first record describes
// the contact from the first shape. Both records of one test carry the same
// `dist`, `travel` and `hit`, opposite normals, and each `pos` lies on its own
// shape.
//
// Units: line and ray directions are unit vectors; parameters along lines,
// rays and segments are lengths (a segment parameter is the distance from p0,
// from 0 to the segment's length). Distance routines return squared distances.

#include "engine/core/ZrGeomTypes.h"

#include <cstdint>

namespace ZrCollision {

// Shared tolerances.
/// Degenerate squared lengths, vectors too short to normalise, and the tolerance
/// the geometry classes pass to thin-against-thin predicates.
inline constexpr float EPSILON = 1.1920929e-7f;
/// Coincident closest points, the parallel tolerance of the distance routines,
/// a point on a plane, near-parallel slab axes.
inline constexpr float TOLERANCE = 0.001f;
/// A segment or direction is parallel to a plane when |dot(normal, dir)| is below this.
inline constexpr float PARALLEL_TOLERANCE = 1e-5f;
/// Above this absolute cosine with X, a perpendicular is built from Y instead.
inline constexpr float AXIS_SWITCH_COSINE = 0.999f;
/// No crossing; the `dist` of a fresh record.
inline constexpr float NO_CROSSING = 3.4028235e38f;

inline constexpr ZrVector3 AXIS_X{1, 0, 0};
inline constexpr ZrVector3 AXIS_Y{0, 1, 0};
inline constexpr ZrVector3 AXIS_Z{0, 0, 1};

/// A contact as seen from one of the two shapes of a test: `pos` on this
/// record's shape, `normal` from it toward the other shape, `dist` the signed
/// distance between the surfaces (negative: penetration depth), `travel` the
/// distance along a line, ray, segment or move to the contact (0 in static
/// tests), `hit` the result. Users keep it 16-byte aligned.
struct alignas(16) Contact {
    ZrVector3 pos;
    ZrVector3 normal;
    /// A fresh record compares greater than every real contact distance.
    float dist = NO_CROSSING;
    float travel = 0;
    bool hit = false;

    Contact() = default;
    /// Copies x, y, z of the vectors (fourth words 0) and the three scalars.
    Contact(const ZrVector3& pos_, const ZrVector3& normal_, float dist_, float travel_, bool hit_)
        : pos(pos_.x, pos_.y, pos_.z), normal(normal_.x, normal_.y, normal_.z), dist(dist_), travel(travel_),
          hit(hit_) {}
    /// Copies x, y, z of `pos` and `normal` and the scalars; the target's fourth words become 0.
    Contact(const Contact& o) : Contact(o.pos, o.normal, o.dist, o.travel, o.hit) {}
    Contact& operator=(const Contact& o) {
        pos = ZrVector3(o.pos.x, o.pos.y, o.pos.z);
        normal = ZrVector3(o.normal.x, o.normal.y, o.normal.z);
        dist = o.dist;
        travel = o.travel;
        hit = o.hit;
        return *this;
    }
};

/// A horizontal rectangle cell of the ground grid (property type "rect3d_xz"):
/// corners c0 = (x0, y, z0) at the smallest x and z, c1 = (x1, y, z1) at the
/// smallest x and largest z, c2 = (x2, y, z2) at the largest x and smallest z,
/// c3 = (x3, y, z3) at the largest x and z.
struct RectXZ {
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0, x2 = 0, z2 = 0, x3 = 0, z3 = 0, y = 0;

    /// (x2 - x0, z3 - z0).
    void getSize(float size[2]) const {
        size[0] = x2 - x0;
        size[1] = z3 - z0;
    }
    /// The middle of the x and z ranges.
    void getCenter(float centre[2]) const {
        centre[0] = x0 + (x2 - x0) * 0.5f;
        centre[1] = z0 + (z3 - z0) * 0.5f;
    }
};
static_assert(sizeof(RectXZ) == 36);

/// A parallelogram cell: corners c0..c3 (c3 opposite c0), the plane normal n
/// with d = -dot(n, c0), the edges e1 = c2 - c0 and e2 = c1 - c0 with their
/// lengths and unit directions.
struct alignas(16) Quad {
    ZrVector3 c0, c1, c2, c3;
    ZrVector3 n;
    float d = 0;
    ZrVector3 e1, e2;
    float len1 = 0, len2 = 0;
    ZrVector3 u1, u2;
};

// ---------------------------------------------------------------------------
// Distances between points, lines, rays and segments. Each returns the
// squared distance between the two closest points it reports; parameters go
// to the optional pointers. `tol` is compared with 1 - c^2 (c the cosine of
// the two directions): at or below it the pair counts as parallel.

/// Fraction (not clamped) of the projection of q onto the segment: 0 at p0, 1 at p1.
float getParamSegmentPoint(const ZrLineSegment& segment, const ZrVector3& q);
/// t = dot(dir, q - from), unclamped.
float getDistanceSqLinePoint(const ZrLine& line, const ZrVector3& q, float* t = nullptr);
/// t = dot(dir, q - from), raised to 0 when negative.
float getDistanceSqRayPoint(const ZrRay& ray, const ZrVector3& q, float* t = nullptr);
/// s = the projection's distance from p0, clamped to [0, length].
float getDistanceSqSegmentPoint(const ZrLineSegment& segment, const ZrVector3& q, float* s = nullptr);
/// The s of `getDistanceSqSegmentPoint` alone.
float getTravelSegmentPoint(const ZrLineSegment& segment, const ZrVector3& q);
float getDistanceSqLineLine(const ZrLine& a, const ZrLine& b, float* ta, float* tb, float tol);
float getDistanceSqRayLine(const ZrRay& ray, const ZrLine& line, float* tRay, float* tLine, float tol);
float getDistanceSqRayRay(const ZrRay& a, const ZrRay& b, float* ta, float* tb, float tol);
float getDistanceSqSegmentLine(const ZrLineSegment& segment, const ZrLine& line, float* s, float* tLine, float tol);
float getDistanceSqRaySegment(const ZrRay& ray, const ZrLineSegment& segment, float* tRay, float* s, float tol);
float getDistanceSqSegmentSegment(const ZrLineSegment& a, const ZrLineSegment& b, float* sa, float* sb, float tol);

// ---------------------------------------------------------------------------
// Sphere and capsule contact tests. Touching counts as a hit. Records are
// written whether or not the shapes touch. The tests marked "surface only"
// write `pos`, `normal` and `dist` and leave `travel` and `hit` as the caller
// set them. A capsule whose squared axis length is below EPSILON is tested as
// the sphere (p0, r).

/// True when the capsule's squared axis length is below EPSILON (it is then tested as a sphere).
bool isDegenerateCapsule(const ZrCapsule& capsule);
bool hitSphereSphere(const ZrSphere& a, const ZrSphere& b, Contact* contactA = nullptr, Contact* contactB = nullptr);
bool hitSpherePoint(const ZrSphere& sphere, const ZrVector3& point, Contact* contact = nullptr);
/// Surface only; t receives the line parameter of the point nearest the centre.
bool hitSphereLine(const ZrSphere& sphere, const ZrLine& line, Contact* contact = nullptr, float* t = nullptr);
/// Surface only; t receives the ray parameter of the point nearest the centre.
bool hitSphereRay(const ZrSphere& sphere, const ZrRay& ray, Contact* contact = nullptr, float* t = nullptr);
/// Surface only; s receives the distance from p0 of the segment point nearest the centre.
bool hitSphereLineSegment(const ZrSphere& sphere, const ZrLineSegment& segment, Contact* contact = nullptr,
                          float* s = nullptr);
bool hitCapsulePoint(const ZrCapsule& capsule, const ZrVector3& point, Contact* contact = nullptr);
/// Surface only; t receives the line parameter of the closest pair.
bool hitCapsuleLine(const ZrCapsule& capsule, const ZrLine& line, Contact* contact = nullptr, float* t = nullptr);
/// Surface only; t receives the ray parameter of the closest pair.
bool hitCapsuleRay(const ZrCapsule& capsule, const ZrRay& ray, Contact* contact = nullptr, float* t = nullptr);
/// s receives the distance from the segment's p0 of the closest pair.
bool hitCapsuleLineSegment(const ZrCapsule& capsule, const ZrLineSegment& segment, Contact* contact = nullptr,
                           float* s = nullptr);
bool hitCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere, Contact* contactCapsule = nullptr,
                      Contact* contactSphere = nullptr);
bool hitCapsuleCapsule(const ZrCapsule& a, const ZrCapsule& b, Contact* contactA = nullptr,
                       Contact* contactB = nullptr);

// ---------------------------------------------------------------------------
// Overlap predicates of points, lines, rays, segments, spheres and capsules.
// Thin-against-thin members compare a squared distance strictly with the
// caller's tolerance (the geometry classes pass EPSILON); members with a
// radius compare with the squared radius (sum), so touching counts. No
// square root is taken; a distance that is not a number gives false.

bool isHitLinePoint(const ZrLine& line, const ZrVector3& point, float tolerance);
bool isHitLineLine(const ZrLine& line0, const ZrLine& line1, float tolerance);
bool isHitLineRay(const ZrLine& line, const ZrRay& ray, float tolerance);
bool isHitLineSegment(const ZrLine& line, const ZrLineSegment& segment, float tolerance);
bool isHitRayPoint(const ZrRay& ray, const ZrVector3& point, float tolerance);
bool isHitRayLine(const ZrRay& ray, const ZrLine& line, float tolerance);
bool isHitRayRay(const ZrRay& ray0, const ZrRay& ray1, float tolerance);
bool isHitRaySegment(const ZrRay& ray, const ZrLineSegment& segment, float tolerance);
bool isHitSegmentPoint(const ZrLineSegment& segment, const ZrVector3& point, float tolerance);
bool isHitSegmentLine(const ZrLineSegment& segment, const ZrLine& line, float tolerance);
/// Ignores `tolerance` and always compares with EPSILON (callers rely on this form).
bool isHitSegmentRay(const ZrLineSegment& segment, const ZrRay& ray, float tolerance);
bool isHitSegmentSegment(const ZrLineSegment& segment0, const ZrLineSegment& segment1, float tolerance);

bool isHitSpherePoint(const ZrSphere& sphere, const ZrVector3& point);
bool isHitSphereLine(const ZrSphere& sphere, const ZrLine& line);
bool isHitSphereRay(const ZrSphere& sphere, const ZrRay& ray);
bool isHitSphereSegment(const ZrSphere& sphere, const ZrLineSegment& segment);
bool isHitSphereSphere(const ZrSphere& sphere0, const ZrSphere& sphere1);
bool isHitCapsulePoint(const ZrCapsule& capsule, const ZrVector3& point);
bool isHitCapsuleLine(const ZrCapsule& capsule, const ZrLine& line);
bool isHitCapsuleRay(const ZrCapsule& capsule, const ZrRay& ray);
bool isHitCapsuleSegment(const ZrCapsule& capsule, const ZrLineSegment& segment);
bool isHitCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere);
bool isHitCapsuleCapsule(const ZrCapsule& capsule0, const ZrCapsule& capsule1);

// ---------------------------------------------------------------------------
// Contact tests against planes. A plane is two-sided unless a test says
// otherwise: a shape behind it is reported with a normal toward the back
// side. The horizontal-plane forms are the general tests with the normal
// (0, 1, 0) and d = h. Records carry travel 0 except where noted.

/// Plane's record: the foot of the point, normal toward the point's side
/// (n when the distance is above 0), dist = |distance|; hit when |distance| < TOLERANCE.
bool hitPlanePoint(const ZrPlane& plane, const ZrVector3& point, Contact* contact = nullptr);
bool hitPlaneXZPoint(const ZrPlaneXZ& plane, const ZrVector3& point, Contact* contact = nullptr);
/// Plane's record with normal n, travel = the line parameter of the crossing,
/// and `hit` written as false even on a hit. A parallel line on or behind the
/// plane hits at its origin. t receives the parameter.
bool hitLinePlane(const ZrLine& line, const ZrPlane& plane, float* t = nullptr, Contact* contact = nullptr);
/// As `hitLinePlane` for a ray (no upper bound on t); a crossing behind the
/// origin, or a parallel ray off the plane, misses with the foot of the origin.
bool hitRayPlane(const ZrRay& ray, const ZrPlane& plane, float* t = nullptr, Contact* contact = nullptr);
/// The crossing of a segment with the plane, both ends included; nothing is
/// written on a miss except NO_CROSSING into `travel` for a parallel segment.
/// `travel` receives the distance along the segment to the crossing.
bool castLineSegmentPlane(const ZrLineSegment& segment, const ZrPlane& plane, float* travel = nullptr,
                          Contact* contactSegment = nullptr, Contact* contactPlane = nullptr);
/// Plane's record against a segment; d0 and d1 receive the signed distances of
/// the ends. With `crossing` false a segment whose ends lie on both sides is
/// reported by its shallower end, with `crossing` true by its crossing point.
/// `travel` receives the distance along the segment to the reported point.
bool hitPlaneLineSegment(const ZrPlane& plane, const ZrLineSegment& segment, float& d0, float& d1,
                         Contact* contact = nullptr, float* travel = nullptr, bool crossing = false);
/// `hitPlaneLineSegment` with the crossing flag false on the horizontal plane;
/// parallel when the raw height difference of the ends is below TOLERANCE.
bool hitLineSegmentPlaneXZ(const ZrLineSegment& segment, const ZrPlaneXZ& plane, float* travel = nullptr,
                           Contact* contact = nullptr);
/// Hit when r > |distance of the centre| (strict: a sphere resting on the plane does not hit).
bool hitSpherePlane(const ZrSphere& sphere, const ZrPlane& plane, Contact* contactSphere = nullptr,
                    Contact* contactPlane = nullptr);
bool hitSpherePlaneXZ(const ZrSphere& sphere, const ZrPlaneXZ& plane, Contact* contactSphere = nullptr,
                      Contact* contactPlane = nullptr);
bool hitCapsulePlane(const ZrCapsule& capsule, const ZrPlane& plane, Contact* contactCapsule = nullptr,
                     Contact* contactPlane = nullptr);
/// Hit only when the box straddles the plane; a box that just touches it does not hit.
bool hitAABBPlane(const ZrAABB& box, const ZrPlane& plane, Contact* contactBox = nullptr,
                  Contact* contactPlane = nullptr);
bool hitAABBPlaneXZ(const ZrAABB& box, const ZrPlaneXZ& plane, Contact* contactBox = nullptr,
                    Contact* contactPlane = nullptr);
bool hitOBBPlane(const ZrOBB& box, const ZrPlane& plane, Contact* contactBox = nullptr,
                 Contact* contactPlane = nullptr);
bool hitOBBPlaneXZ(const ZrOBB& box, const ZrPlaneXZ& plane, Contact* contactBox = nullptr,
                   Contact* contactPlane = nullptr);

// ---------------------------------------------------------------------------
// Overlap predicates and crossings against planes. With k = dot(normal, dir),
// a direction is parallel when -PARALLEL_TOLERANCE < k < PARALLEL_TOLERANCE;
// a parallel line lies in the plane when |signed distance| <= EPSILON.

bool isHitLinePlane(const ZrLine& line, const ZrPlane& plane);
/// t receives the crossing parameter, or NO_CROSSING for a parallel line.
bool intersectLinePlane(const ZrLine& line, const ZrPlane& plane, float& t);
/// A ray lying in the plane is not reported.
bool isHitRayPlane(const ZrRay& ray, const ZrPlane& plane);
/// t receives the crossing parameter (also a negative one), or NO_CROSSING when parallel.
bool intersectRayPlane(const ZrRay& ray, const ZrPlane& plane, float& t);
bool isHitRayYPlane(const ZrRayY& ray, const ZrPlane& plane);
/// The crossing of a vertical ray: t in units of dy; the ray's record faces
/// away from the side the ray starts on, the plane's toward it; travel t,
/// dist 0, hit true. Nothing is written on a miss.
bool castRayYPlane(const ZrRayY& ray, const ZrPlane& plane, float* t = nullptr, Contact* contactRay = nullptr,
                   Contact* contactPlane = nullptr);
/// t receives the distance from p0 to the crossing (NO_CROSSING when parallel);
/// hit when t >= 0 and t^2 <= length^2 + tolerance.
bool intersectSegmentPlane(const ZrLineSegment& segment, const ZrPlane& plane, float& t, float tolerance);
bool isHitSegmentPlane(const ZrLineSegment& segment, const ZrPlane& plane);
/// Two-sided; touching counts.
bool isHitAABBPlane(const ZrAABB& box, const ZrPlane& plane);
/// Two-sided; the box axes are taken as stored, so a scaled frame scales the projected radius.
bool isHitOBBPlane(const ZrOBB& box, const ZrPlane& plane);
/// Against the plane's solid side: a capsule wholly behind the plane hits. A
/// degenerate capsule is a sphere tested against the thin plane instead.
bool isHitCapsulePlane(const ZrCapsule& capsule, const ZrPlane& plane);

// ---------------------------------------------------------------------------
// Regions and edges of boxes and triangles, intervals and polygon clipping.
//
// Box region code of a point (strict comparisons): bit 1 when x < minpos.x,
// else bit 2 when x > maxpos.x; 4 and 8 for y; 16 and 32 for z. One bit names
// a face region, two bits an edge region, three bits a corner region, 0 the
// inside (the surface included).

int getAABBOutcode(const ZrAABB& box, const ZrVector3& p);
/// Writes the box edges of a region code into `segments` (room for 16) and
/// returns their count: for a one-bit code the four edges of the face, P0-P1,
/// P1-P2, P2-P3, P3-P0 over the corners `getAABBFace` gives; for a two-bit
/// code the edge; for a three-bit code the three edges that meet at the
/// corner, each starting there, along x, then y, then z; 0 for any other code.
int getAABBFeatureSegments(ZrLineSegment* segments, const ZrAABB& box, int code);
/// The box edge of a two-bit region code: the two named coordinates from the
/// sides the bits give, the third running from minpos to maxpos. False
/// (nothing written) for any other code.
bool getAABBEdgeSegment(ZrLineSegment& edge, const ZrAABB& box, int code);
/// The box corner of a three-bit region code (per axis maxpos for the upper
/// bit, else minpos). False (nothing written) for any other code.
bool getAABBCorner(ZrVector3& corner, const ZrAABB& box, int code);
/// Smallest squared distance between the line and the box edges that bound the
/// faces named by `bits` (all twelve for 0), visited in the order of their
/// numbers (`getAABBEdgeMask`); t receives the line parameter of that pair. An
/// equal later distance does not replace an earlier one.
float getDistanceSqAABBEdgesLine(const ZrAABB& box, const ZrLine& line, int bits, float* t = nullptr);
/// As `getDistanceSqAABBEdgesLine` for a ray; t receives the ray parameter.
float getDistanceSqAABBEdgesRay(const ZrAABB& box, const ZrRay& ray, int bits, float* t = nullptr);
/// Barycentric weights of the projection of x into the triangle's plane and
/// the code 4 [w0 < 0] + 2 [w1 < 0] + [w2 < 0]: 0 on the triangle (edges
/// included), 1, 2, 4 beyond the edges p0-p1, p0-p2, p1-p2, 3, 5, 6 beyond the
/// corners p0, p1, p2. A degenerate triangle (collinear or coincident corners)
/// has no weights: all three are written as 0 and the code is 7.
int getBarycentric(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& x,
                    float* w0 = nullptr, float* w1 = nullptr, float* w2 = nullptr);
/// The `classifyPointTriangle` codes of two points.
void classifyPointsTriangle(int codes[2], const ZrTriangle& triangle, const ZrVector3& a, const ZrVector3& b);
/// Compares [lo1, hi1] with [lo2, hi2]: 2 when both are single points or they
/// are identical (nothing written); 0 when apart or touching, with the gap;
/// 1 when they overlap, with the larger (negative) separation. `side` is 0
/// for lo1 - hi2, 1 for lo2 - hi1.
int overlapIntervals(float lo1, float hi1, float lo2, float hi2, float& separation, uint8_t& side);
/// Clips a convex polygon to the side of the plane where n.p + d >= 0; each
/// output point gets its plane value (0 for crossing points). The output
/// arrays hold count + 1 entries. Returns true when a point was emitted.
bool clipPolygonPlane(const ZrPlane& plane, const ZrVector3* points, int count, ZrVector3* outPoints,
                      float* outValues, int* outCount);

// ---------------------------------------------------------------------------
// Triangle regions and the cell contacts of the ground grid.
//
// Triangle region code of a point, its projection q = p0 + s (p1 - p0) +
// t (p2 - p0): 0 inside (edges included); 1 beyond p0-p1 (t < 0); 2 beyond
// p2-p0 (s < 0); 3 beyond corner p0; 4 beyond p1-p2 (s + t > 1); 5 beyond
// corner p1; 6 beyond corner p2. Cell region code: bits 1 and 2 below and
// above the first range (x, or along u1), 4 and 8 for the second (z, or
// along u2); 0 is the face, 1, 2, 4, 8 the edges c0-c1, c2-c3, c0-c2, c1-c3,
// 5, 6, 9, 10 the corners c0, c2, c1, c3.

/// Triangle region code without a division (a collinear triangle gives 0 for every point).
int classifyPointTriangle(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& q);
/// Contact of a segment lying in the triangle's plane. An end inside gives the
/// triangle's record at that end and true (s is 0 for either end); otherwise
/// the record of the nearest triangle edge and false. `d0`, `d1` and `mode`
/// are not read (the form is shared with the crossing contact).
bool getCoplanarContactTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment,
                                       const ZrVector3& normal, float d0, float d1, Contact* contact, float* s,
                                       int mode);
/// The cell's record against a segment; s receives the segment distance from p0.
bool hitLineSegmentRectXZ(const ZrLineSegment& segment, const RectXZ& rect, float& s, Contact& contact);
bool hitLineSegmentQuad(const ZrLineSegment& segment, const Quad& quad, float& s, Contact& contact);
/// A sphere against a parallelogram cell; `region` receives the cell region
/// code once the sphere reaches the cell's plane. On the face the record is
/// the sphere's against the plane; at an edge or corner it is the record of
/// that edge (as a capsule of radius r) or corner against the centre.
bool hitSphereQuad(const ZrSphere& sphere, const Quad& quad, Contact* contact = nullptr, int* region = nullptr);

// ---------------------------------------------------------------------------
// Slab tests of axis-aligned boxes against lines, rays and segments. The
// entry parameter is in units of `dir` (lines, rays) or a length from p0
// (segments); it is negative when the start lies inside the box and is
// written only on a hit. An axis along which the direction is below
// TOLERANCE counts as parallel: a miss unless the start lies within that
// slab. Grazing (entry equal to exit) counts as a hit.

bool intersectAABBLine(const ZrAABB& box, const ZrLine& line, float* tEnter = nullptr);
bool intersectAABBRay(const ZrAABB& box, const ZrRay& ray, float* tEnter = nullptr);
/// A segment shorter than sqrt(EPSILON) is its point p0; tEnter is then 0 (written also on a miss).
bool intersectAABBSegment(const ZrAABB& box, const ZrLineSegment& segment, float* tEnter = nullptr);
bool isHitAABBLine(const ZrAABB& box, const ZrLine& line);
bool isHitAABBRay(const ZrAABB& box, const ZrRay& ray);
bool isHitAABBSegment(const ZrAABB& box, const ZrLineSegment& segment);

// ---------------------------------------------------------------------------
// Squared distances to boxes and triangles, with the closest box point or the
// parameter of the closest point on the linear shape (in length units).

/// The closest box point goes to `closest` (the point itself inside the box).
float getDistanceSqAABBPoint(const ZrAABB& box, const ZrVector3& p, ZrVector3& closest);
float getDistanceSqAABBPoint(const ZrAABB& box, const ZrVector3& p);
/// Measured in the box's frame (the world distance when its axes have unit
/// length); `closest` is the closest box point in world space.
float getDistanceSqOBBPoint(const ZrOBB& box, const ZrVector3& p, ZrVector3& closest);
/// 0 when the line meets the box (t the entry parameter); at most NO_CROSSING.
float getDistanceSqAABBLine(const ZrAABB& box, const ZrLine& line, float* t = nullptr);
float getDistanceSqAABBRay(const ZrAABB& box, const ZrRay& ray, float* t = nullptr);
float getDistanceSqAABBSegment(const ZrAABB& box, const ZrLineSegment& segment, float* t = nullptr);
/// `vector` receives q minus the closest point, `closest` the closest segment
/// point and `t` its distance from p0 (clamped to the segment).
float getDistanceSqSegmentPointEx(const ZrLineSegment& segment, const ZrVector3& q, ZrVector3& vector,
                                  ZrVector3& closest, float& t);
float getDistanceSqTrianglePoint(const ZrTriangle& triangle, const ZrVector3& q);
/// t receives the distance along the segment of its closest point.
float getDistanceSqTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment, float* t = nullptr);

// ---------------------------------------------------------------------------
// Box contact tests against points, lines and rays. They write at most the
// box's record: `pos` on the box, `normal` leaving it toward the other shape,
// `dist` positive outside and negative inside. A point within sqrt(EPSILON)
// of the surface counts as inside.

/// True for a point inside (nothing written); otherwise the outside contact:
/// the closest box point, the unit vector from it to the point, the distance, hit false.
bool getOutsideContactAABBPoint(const ZrAABB& box, const ZrVector3& point, Contact* contact = nullptr);
/// Inside: the face nearest the point (ties to the later axis), dist the
/// signed face distance (zero or negative), hit true. Outside: as above.
bool hitAABBPoint(const ZrAABB& box, const ZrVector3& point, Contact* contact = nullptr);
/// The box's contact against the line point at the reported parameter (the
/// closest point, or the entry point of a line through the box).
bool hitAABBLine(const ZrAABB& box, const ZrLine& line, Contact* contact = nullptr, float* t = nullptr);
bool hitAABBRay(const ZrAABB& box, const ZrRay& ray, Contact* contact = nullptr, float* t = nullptr);
/// In the box's frame; the record is carried back to the world (`dist` stays a box-space value).
bool hitOBBPoint(const ZrOBB& box, const ZrVector3& point, Contact* contact = nullptr);
/// In the box's frame with the direction renormalised there: t is a box-space length.
bool hitOBBLine(const ZrOBB& box, const ZrLine& line, Contact* contact = nullptr, float* t = nullptr);
/// In the box's frame with the direction turned but not renormalised: t stays in multiples of `dir`.
bool hitOBBRay(const ZrOBB& box, const ZrRay& ray, Contact* contact = nullptr, float* t = nullptr);

// ---------------------------------------------------------------------------
// Box contact tests against a sphere and a box, with a record for each side.

/// Touching counts. Records are written whether or not the shapes meet.
bool hitSphereAABB(const ZrSphere& sphere, const ZrAABB& box, Contact* contactSphere = nullptr,
                   Contact* contactBox = nullptr);
/// Closed boxes: sharing a face, an edge or a corner counts. `points` asks for
/// contact points (without it both `pos` are the zero vector); `separation`
/// asks for the records of boxes that are apart (without it nothing is
/// written for them).
bool hitAABBAABB(const ZrAABB& a, const ZrAABB& b, Contact* contactA = nullptr, Contact* contactB = nullptr,
                 bool points = true, bool separation = true);

// ---------------------------------------------------------------------------
// Overlap predicates of boxes against spheres and capsules, and of oriented
// boxes. An oriented box carries the other shape into its own frame (the
// general inverse of `coord`; the identity when that is singular), where it
// is the box from -extent to +extent; a radius is scaled there by the largest
// length of the inverse's rows 0-2. Touching counts.

bool isHitAABBSphere(const ZrAABB& box, const ZrSphere& sphere);
/// A capsule shorter than sqrt(EPSILON) is the sphere at p0.
bool isHitCapsuleAABB(const ZrCapsule& capsule, const ZrAABB& box);
bool isHitOBBPoint(const ZrOBB& box, const ZrVector3& point);
/// The direction is renormalised in the box's frame before the slab test.
bool isHitOBBLine(const ZrOBB& box, const ZrLine& line);
bool isHitOBBRay(const ZrOBB& box, const ZrRay& ray);
bool isHitOBBSegment(const ZrOBB& box, const ZrLineSegment& segment);
bool isHitSphereOBB(const ZrSphere& sphere, const ZrOBB& box);
bool isHitOBBSphere(const ZrOBB& box, const ZrSphere& sphere);
/// Degenerate when short in world space (then `isHitSphereOBB` at p0).
bool isHitCapsuleOBB(const ZrCapsule& capsule, const ZrOBB& box);
/// Degenerate when short in the box's frame.
bool isHitOBBCapsule(const ZrOBB& box, const ZrCapsule& capsule);

// ---------------------------------------------------------------------------
// Overlap predicates of triangles. The triangle's normal is
// (p1 - p0) x (p2 - p0), normalised unless shorter than EPSILON. A point
// passes the edge test when, for each edge pi -> pj, ((pi - q) x (pj - pi)).n
// is not below -0.01 (an area: the band outside an edge is 0.01 / its
// length); it works for either winding. A degenerate triangle (normal
// shorter than EPSILON) has no inside: no point passes its edge test.

/// With `checkPlane` the point must also lie within `planeTolerance` of the
/// plane; without it the test is a prism test. The triangle class passes true and TOLERANCE.
bool isHitTrianglePoint(const ZrTriangle& triangle, const ZrVector3& point, bool checkPlane, float planeTolerance);
/// t is always written (NO_CROSSING for a parallel line); `point` once there is a candidate.
/// A line lying in the plane hits where it passes within sqrt(TOLERANCE) of an edge.
bool intersectTriangleLine(const ZrTriangle& triangle, const ZrLine& line, ZrVector3& point, float& t);
/// A ray lying in the triangle's plane is not reported.
bool intersectTriangleRay(const ZrTriangle& triangle, const ZrRay& ray, ZrVector3& point, float& t);
/// t is the distance from p0 to the crossing. A segment lying in the plane
/// reports where it meets an edge, else its p0 or p1 when inside.
bool intersectTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment, ZrVector3& point, float& t);
bool isHitTriangleLine(const ZrTriangle& triangle, const ZrLine& line);
bool isHitTriangleRay(const ZrTriangle& triangle, const ZrRay& ray);
bool isHitTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment);
/// Hit when the squared distance minus r^2 is at most TOLERANCE.
bool isHitTriangleSphere(const ZrTriangle& triangle, const ZrSphere& sphere);
/// As the sphere; a capsule whose squared length is below TOLERANCE is the sphere at p0.
bool isHitTriangleCapsule(const ZrTriangle& triangle, const ZrCapsule& capsule);
/// The vertical ray against the triangle's plane, then a projected edge test
/// without margin that only triangles facing up (+y) pass. t may be written
/// even when the edge test then rejects.
bool castRayYTriangle(const ZrRayY& ray, const ZrTriangle& triangle, float* t = nullptr,
                      Contact* contactRay = nullptr, Contact* contactTriangle = nullptr);
bool isHitRayYTriangle(const ZrRayY& ray, const ZrTriangle& triangle);

// ---------------------------------------------------------------------------
// Triangle contact tests against a point, a sphere and a triangle, and the
// contact of a segment crossing a triangle. Triangles are two-sided.

/// The closest-feature contact, the triangle's side. Hit when the point lies
/// within TOLERANCE of the face (a distance) or of an edge or corner (a squared
/// distance); `normal` is then the triangle's. The record's `hit` is always false.
bool hitTrianglePoint(const ZrTriangle& triangle, const ZrVector3& point, Contact* contact = nullptr);
/// Hit when the sphere reaches within TOLERANCE of the triangle.
bool hitTriangleSphere(const ZrTriangle& triangle, const ZrSphere& sphere, Contact* contactTriangle = nullptr,
                       Contact* contactSphere = nullptr);
/// The triangle's record for a segment that crosses its plane between the
/// ends (h0 and h1 their signed distances, not read). `mode` 1 (capsules)
/// reports a crossing on an edge with the normal out across that edge.
bool getCrossingContactTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment,
                                       const ZrPlane& plane, float h0, float h1, Contact* contact, float* s,
                                       int mode);
/// The closest points of two triangles over their edge pairs and corners
/// against faces; touching when nearer than EPSILON. `dist` is never negative.
bool hitTriangleTriangle(const ZrTriangle& a, const ZrTriangle& b, Contact* contactA = nullptr,
                         Contact* contactB = nullptr);

// ---------------------------------------------------------------------------
// Casts of rays, vertical rays, lines and segments. Form: the line-like shape,
// the target, then the optional distance output, the line-like shape's record
// (a-record) and the target's (b-record). On a hit the distance (in length
// units from `from` or p0) goes to the output and the a-record's `travel`;
// both records hold the same point on the target, `dist` 0 and `hit` set; the
// a-record's normal points into the target, the b-record's out of it. A false
// result writes nothing unless the cast says otherwise.

/// Crossing anywhere along the line (t may be negative); the normal is the
/// plane's own. A parallel line off the plane gives false but writes t = 0,
/// the records at `from` with `hit` clear; a line within EPSILON of the plane gives t = 0.
bool castLinePlane(const ZrLine& line, const ZrPlane& plane, float* t = nullptr, Contact* contactLine = nullptr,
                   Contact* contactPlane = nullptr);
/// The b-record's normal faces the side the ray starts on.
bool castRayPlane(const ZrRay& ray, const ZrPlane& plane, float* t = nullptr, Contact* contactRay = nullptr,
                  Contact* contactPlane = nullptr);
bool castRayPlaneXZ(const ZrRay& ray, const ZrPlaneXZ& plane, float* t = nullptr, Contact* contactRay = nullptr,
                    Contact* contactPlane = nullptr);
bool castRayYPlaneXZ(const ZrRayY& ray, const ZrPlaneXZ& plane, float* t = nullptr, Contact* contactRay = nullptr,
                     Contact* contactPlane = nullptr);
bool castSegmentPlaneXZ(const ZrLineSegment& segment, const ZrPlaneXZ& plane, float* t = nullptr,
                        Contact* contactSegment = nullptr, Contact* contactPlane = nullptr);
/// The b-record's normal is the triangle's own; its `travel` and `hit` are not written.
/// The records stay written when the crossing lies outside the triangle.
bool castLineTriangle(const ZrLine& line, const ZrTriangle& triangle, float* t = nullptr,
                      Contact* contactLine = nullptr, Contact* contactTriangle = nullptr);
/// Both faces are hit. The records stay written when the crossing lies outside the triangle.
bool castRayTriangle(const ZrRay& ray, const ZrTriangle& triangle, float* t = nullptr, Contact* contactRay = nullptr,
                     Contact* contactTriangle = nullptr);
/// A segment lying in the plane reports where it crosses the first edge met
/// (normal: its own direction). Outputs are written whenever the segment
/// crosses or lies in the plane, also on a miss (t then NO_CROSSING when coplanar).
bool castSegmentTriangle(const ZrLineSegment& segment, const ZrTriangle& triangle, float* t = nullptr,
                         Contact* contactSegment = nullptr, Contact* contactTriangle = nullptr);

// ---------------------------------------------------------------------------
// Casts against spheres. A start on or in the sphere counts as inside; the
// cast then reports where it leaves the sphere.

bool castRaySphere(const ZrRay& ray, const ZrSphere& sphere, float* t = nullptr, Contact* contactRay = nullptr,
                   Contact* contactSphere = nullptr);
/// dy is +1 or -1.
bool castRayYSphere(const ZrRayY& ray, const ZrSphere& sphere, float* t = nullptr, Contact* contactRay = nullptr,
                    Contact* contactSphere = nullptr);
/// The near crossing, also behind `from`. The records' `hit` and the sphere
/// record's `travel` are not written.
bool castLineSphere(const ZrLine& line, const ZrSphere& sphere, float* t = nullptr, Contact* contactLine = nullptr,
                    Contact* contactSphere = nullptr);
/// A segment wholly inside reports p1 with the distance L and a negative
/// `dist`; one leaving the sphere reports its exit point.
bool castSegmentSphere(const ZrLineSegment& segment, const ZrSphere& sphere, float* t = nullptr,
                       Contact* contactSegment = nullptr, Contact* contactSphere = nullptr);
/// The near (far = false) or far crossing of the ray's carrier, also behind
/// the start. The first record carries the sphere's outward normal, the second its opposite.
bool castRaySphereEx(const ZrRay& ray, const ZrSphere& sphere, bool far, float* t = nullptr,
                     Contact* first = nullptr, Contact* second = nullptr);
bool castRayYSphereEx(const ZrRayY& ray, const ZrSphere& sphere, bool far, float* t = nullptr,
                      Contact* first = nullptr, Contact* second = nullptr);

// ---------------------------------------------------------------------------
// Casts against capsules: the infinite cylinder around the axis first, then
// the end sphere where the crossing lies beyond an end of the axis. The
// capsule record's `travel` is the contact's position along the axis from p0
// (clamped to the axis). A capsule shorter than sqrt(EPSILON) is cast as the
// sphere at p0.

/// A ray starting inside reports where it leaves. After a missed end sphere,
/// or a parallel crossing behind the start, false comes with the records written.
bool castRayCapsule(const ZrRay& ray, const ZrCapsule& capsule, float* t = nullptr, Contact* contactRay = nullptr,
                    Contact* contactCapsule = nullptr);
bool castRayYCapsule(const ZrRayY& ray, const ZrCapsule& capsule, float* t = nullptr, Contact* contactRay = nullptr,
                     Contact* contactCapsule = nullptr);
/// The first crossing along the direction, possibly before `from`.
bool castLineCapsule(const ZrLine& line, const ZrCapsule& capsule, float* t = nullptr,
                     Contact* contactLine = nullptr, Contact* contactCapsule = nullptr);
/// A segment starting inside gives the capsule contact test's records and
/// true. An end sphere met exactly at q1 does not count (the body does).
bool castSegmentCapsule(const ZrLineSegment& segment, const ZrCapsule& capsule, float* t = nullptr,
                        Contact* contactSegment = nullptr, Contact* contactCapsule = nullptr);
/// Squared distance between the vertical line through the ray's origin and an infinite line.
float getDistanceSqRayYLine(const ZrRayY& ray, const ZrLine& line);

// ---------------------------------------------------------------------------
// Sphere sweeps. The mover goes in a straight line by `move`; the result is
// true when it touches the obstacle during the move. The distance travelled
// (a length, 0 at the start) goes to the output and the mover record's
// `travel`. At a hit both records hold the point where the surfaces meet;
// the mover's normal points into the obstacle, the obstacle's out of it
// (its `travel` 0, or the position along a capsule's axis). Shapes touching
// at the start get the pair's contact test instead, with distance 0 where
// the sweep writes it.

/// A contact exactly at the end of the move is a miss (distance and records still written).
bool sweepSphereSphere(const ZrSphere& sphere, const ZrSphere& obstacle, const ZrVector3& move, float* t = nullptr,
                       Contact* contactSphere = nullptr, Contact* contactObstacle = nullptr);
/// A contact exactly at the end of the move is a hit. A move shorter than sqrt(TOLERANCE) is no move.
bool sweepSphereCapsule(const ZrSphere& sphere, const ZrCapsule& capsule, const ZrVector3& move, float* t = nullptr,
                        Contact* contactSphere = nullptr, Contact* contactCapsule = nullptr);
/// A sphere just touching the plane at the start is not in contact; the
/// distance is negative when it moves away (false, records written). A
/// parallel move clears both records.
bool sweepSpherePlane(const ZrSphere& sphere, const ZrPlane& plane, const ZrVector3& move, float* t = nullptr,
                      Contact* contactSphere = nullptr, Contact* contactPlane = nullptr);
/// Touching at the start counts as contact; a parallel move writes nothing.
bool sweepSpherePlaneXZ(const ZrSphere& sphere, const ZrPlaneXZ& plane, const ZrVector3& move, float* t = nullptr,
                        Contact* contactSphere = nullptr, Contact* contactPlane = nullptr);

// ---------------------------------------------------------------------------
// Segment, capsule and sphere contact tests against boxes. A segment through
// a box is pushed out along the axis of least penetration (the three box
// axes or the three axes across the segment and a box axis); `dist` is then
// minus that depth. The segment's side is reported as its parameter (a
// length from p0). The oriented-box forms take the frame as rigid: radii and
// distances are used unchanged in its frame.

/// Only the box's record. A missing segment with a record gets the outside
/// contact of its closest point (true only within the point test's tolerance).
bool hitAABBSegment(const ZrAABB& box, const ZrLineSegment& segment, Contact* contactBox = nullptr,
                    float* t = nullptr);
/// A capsule shorter than sqrt(TOLERANCE) is the sphere at p0 (touching
/// counts); a longer capsule only touching the box is no hit.
bool hitAABBCapsule(const ZrAABB& box, const ZrCapsule& capsule, Contact* contactBox = nullptr,
                    Contact* contactCapsule = nullptr);
bool hitOBBSegment(const ZrOBB& box, const ZrLineSegment& segment, Contact* contactBox = nullptr,
                   float* t = nullptr);
bool hitOBBSphere(const ZrOBB& box, const ZrSphere& sphere, Contact* contactBox = nullptr,
                  Contact* contactSphere = nullptr);
bool hitOBBCapsule(const ZrOBB& box, const ZrCapsule& capsule, Contact* contactBox = nullptr,
                   Contact* contactCapsule = nullptr);

// ---------------------------------------------------------------------------
// Triangle contact tests against lines, rays, segments and capsules.

/// The line's side: apart, `pos` on the line and `normal` toward the nearest
/// feature; crossing, `dist` minus the depth to the nearest edge and `normal`
/// along the plane toward it. t receives the crossing parameter (0 for a line
/// parallel to the plane, which is then the point test of `from`).
bool hitTriangleLine(const ZrTriangle& triangle, const ZrLine& line, Contact* contact = nullptr,
                     float* t = nullptr);
/// As the line; a crossing nearer the ray's start than to an edge reports
/// the start (`dist` minus the travel, `normal` the direction).
bool hitTriangleRay(const ZrTriangle& triangle, const ZrRay& ray, Contact* contact = nullptr, float* t = nullptr);
/// The triangle's record; s receives the segment's parameter of its contact point.
bool hitTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment, Contact* contact = nullptr,
                        float* s = nullptr);
/// A capsule shorter than sqrt(TOLERANCE) is the sphere at p0; one only
/// touching the triangle is no hit.
bool hitTriangleCapsule(const ZrTriangle& triangle, const ZrCapsule& capsule, Contact* contactTriangle = nullptr,
                        Contact* contactCapsule = nullptr);

// ---------------------------------------------------------------------------
// Triangle contact tests against boxes: a separating-axis test over the nine
// edge-by-axis directions, the box faces and the triangle's plane; an
// overlapping triangle is pushed out along the axis of least penetration and
// the closest features of the pushed pair give the contact points.

/// Touching or overlapping; the triangle's record first.
bool hitTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box, Contact* contactTriangle = nullptr,
                     Contact* contactBox = nullptr);
/// In the box's frame; the records' normals are carried back without renormalising.
bool hitTriangleOBB(const ZrTriangle& triangle, const ZrOBB& box, Contact* contactTriangle = nullptr,
                    Contact* contactBox = nullptr);
/// The closest-feature contact of a triangle and a box that are apart; true
/// exactly when the distance found is 0. A triangle without area is its
/// nearest edge (true when that edge reaches the box).
bool getOutsideContactTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box, Contact* contactTriangle = nullptr,
                                   Contact* contactBox = nullptr);

// ---------------------------------------------------------------------------
// Cylinders: the solid within r of the axis p0-p1 between the two flat caps.
// A cylinder whose axis is shorter than EPSILON uses the raw p1 - p0 as its
// axis direction. Discs (a cap, or a cross-section through an axis point)
// are given as their plane, centre and radius; a crossing counts only
// strictly within the radius, and its point is written whatever the result.

/// t receives the crossing parameter (NO_CROSSING for a line parallel to the plane).
bool intersectLineDisc(const ZrLine& line, const ZrPlane& plane, const ZrVector3& centre, float radius, float& t,
                       ZrVector3& point);
/// Only a crossing at t >= 0 counts.
bool intersectRayDisc(const ZrRay& ray, const ZrPlane& plane, const ZrVector3& centre, float radius, float& t,
                      ZrVector3& point);
/// t is a distance from p0; the far end is widened by `endTolerance` (in squared-length units).
bool intersectSegmentDisc(const ZrLineSegment& segment, const ZrPlane& plane, const ZrVector3& centre, float radius,
                          float& t, ZrVector3& point, float endTolerance);
/// The end tolerance EPSILON.
bool intersectSegmentDisc(const ZrLineSegment& segment, const ZrPlane& plane, const ZrVector3& centre, float radius,
                          ZrVector3& point);
bool isHitLineDisc(const ZrLine& line, const ZrPlane& plane, const ZrVector3& centre, float radius);
bool isHitRayDisc(const ZrRay& ray, const ZrPlane& plane, const ZrVector3& centre, float radius);
bool isHitSegmentDisc(const ZrLineSegment& segment, const ZrPlane& plane, const ZrVector3& centre, float radius);

// Overlap predicates. Touching counts for points, spheres and boxes; a line,
// ray or segment meeting a cap exactly on its rim does not count.
bool isHitCylinderPoint(const ZrCylinder& cylinder, const ZrVector3& point);
bool isHitCylinderLine(const ZrCylinder& cylinder, const ZrLine& line);
bool isHitCylinderRay(const ZrCylinder& cylinder, const ZrRay& ray);
bool isHitCylinderSegment(const ZrCylinder& cylinder, const ZrLineSegment& segment);
bool isHitCylinderSphere(const ZrCylinder& cylinder, const ZrSphere& sphere);
/// The capsule is tested as the sphere at its axis point nearest the cylinder's axis.
bool isHitCylinderCapsule(const ZrCylinder& cylinder, const ZrCapsule& capsule);
/// Two-sided: the axis crossing or touching the plane, or the rim of the nearer cap reaching it.
bool isHitCylinderPlane(const ZrCylinder& cylinder, const ZrPlane& plane);
bool isHitCylinderAABB(const ZrCylinder& cylinder, const ZrAABB& box);
/// In the box's frame, with the radius used unscaled there.
bool isHitCylinderOBB(const ZrCylinder& cylinder, const ZrOBB& box);
/// In the cylinder's frame: the axis through the triangle, a corner inside
/// the cylinder, or an edge within the radius of the axis below the top.
bool isHitCylinderTriangle(const ZrCylinder& cylinder, const ZrTriangle& triangle);
/// The GJK test of the two cylinders grown by its margin.
bool isHitCylinderCylinder(const ZrCylinder& a, const ZrCylinder& b);

// Contact tests: the cylinder's record, and for spheres and capsules the
// other shape's. The line, ray and segment tests report through `t` the
// parameter of the other shape's point the contact belongs to.

/// True only for a point strictly inside; a point within 0.001 below the p1
/// cap counts as on that cap (result false, its cap's normal).
bool hitCylinderPoint(const ZrCylinder& cylinder, const ZrVector3& point, Contact* contact = nullptr);
/// True when the line passes through the cylinder's cross-section at its closest axis point.
bool hitCylinderLine(const ZrCylinder& cylinder, const ZrLine& line, Contact* contact = nullptr, float* t = nullptr);
bool hitCylinderRay(const ZrCylinder& cylinder, const ZrRay& ray, Contact* contact = nullptr, float* t = nullptr);
/// t is a distance from the segment's p0.
bool hitCylinderSegment(const ZrCylinder& cylinder, const ZrLineSegment& segment, Contact* contact = nullptr,
                        float* t = nullptr);
/// Touching counts.
bool hitCylinderSphere(const ZrCylinder& cylinder, const ZrSphere& sphere, Contact* contactCylinder = nullptr,
                       Contact* contactSphere = nullptr);
/// Touching counts.
bool hitCylinderCapsule(const ZrCylinder& cylinder, const ZrCapsule& capsule, Contact* contactCylinder = nullptr,
                        Contact* contactCapsule = nullptr);

}  // namespace ZrCollision
