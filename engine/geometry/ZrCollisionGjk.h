#pragma once
// The GJK solver object of the convex queries and its simplex work area.
//
// A simplex holds up to four points W of the Minkowski difference A - B (grown
// by the queries' margin), each with the support points P of A and Q of B
// that produced it, and the point of its hull nearest the origin. A query
// resets it, adds vertices and calls `closest` after every accepted add;
// `closest` drops the vertices that do not support the nearest point, moving
// whole (W, P, Q) triples so the three arrays stay in step.

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrObject.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cstdint>

class ZrGeomConvex;

namespace ZrCollision {

/// The margin by which the convex queries grow the Minkowski difference.
inline constexpr float GJK_MARGIN = 0.08f;

// Support points: the point of a shape farthest along g. Ties and zero
// directions follow each rule's own choice: a box takes minpos on an axis
// where g is not above 0; a capsule takes p1 unless p0 is strictly farther,
// then adds r g (g is not normalised); a triangle (g = 0 is read as (1, 1, 1))
// takes p1 over an equal p0 and keeps an earlier vertex over an equal p2; an
// oriented box (g = 0 read as (1, 1, 1)) takes -extent on a local axis where
// the turned g is not above 0; a rectangle takes its smallest x and z unless g
// points strictly toward the larger; a quad adds an edge only when g has a
// strictly positive part along it.
ZrVector3 getSupportPoint(const ZrAABB& box, const ZrVector3& g);
ZrVector3 getSupportPoint(const ZrCapsule& capsule, const ZrVector3& g);
ZrVector3 getSupportPoint(const ZrTriangle& triangle, const ZrVector3& g);
ZrVector3 getSupportPoint(const ZrOBB& box, const ZrVector3& g);
ZrVector3 getSupportPoint(const ZrSphere& sphere, const ZrVector3& g);
ZrVector3 getSupportPoint(const RectXZ& rect, const ZrVector3& g);
ZrVector3 getSupportPoint(const Quad& quad, const ZrVector3& g);
/// The end farther along g (p1 on a tie) plus r times the part of g across
/// the axis, normalised (nothing when g runs along the axis).
ZrVector3 getSupportPoint(const ZrCylinder& cylinder, const ZrVector3& g);
/// A convex geometry object's own support point (`ZrGeomConvex::getSupport`, no margin).
ZrVector3 getSupportPoint(const ZrGeomConvex& shape, const ZrVector3& g);

}  // namespace ZrCollision

class ZrCollisionGjk : public ZrObject {
    ZR_DTI_DECLARE(ZrCollisionGjk)

    struct Simplex {
        /// Room for the vertices; `closest` works on at most four.
        static constexpr int CAPACITY = 6;

        int32_t mCount = 0;
        ZrVector3 mW[CAPACITY];
        ZrVector3 mP[CAPACITY];
        ZrVector3 mQ[CAPACITY];
        /// The last result of `closest`.
        ZrVector3 mClosestPoint;
        /// The last point offered to `add`, accepted or not.
        ZrVector3 mLastPoint{ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING};
        bool mbValid = false;
        bool mbNeedsUpdate = true;
        /// Below this a new point adds nothing to the simplex (see `add`).
        float mTolerance = 0.001f;

        /// Empties the simplex; the tolerance stays.
        void reset();
        /// Appends the vertex (w, a, b) unless w adds nothing: a point within the
        /// tolerance of the single vertex on every axis, within the tolerance of
        /// the segment, or within the tolerance of the
        /// triangle's plane. A full simplex refuses every point. The last point
        /// and the needs-update flag are set either way.
        bool add(const ZrVector3& w, const ZrVector3& a, const ZrVector3& b);
        /// The point of the hull nearest the origin, reducing the simplex to the
        /// vertices that carry it. False (valid cleared) for an empty simplex or
        /// more than four vertices. The origin inside a tetrahedron gives the
        /// zero vector and keeps the four vertices.
        bool closest(ZrVector3& v);
        /// The segment case: a vertex region keeps that vertex; inside, v is the
        /// point of the segment W[0]W[1] nearest the origin.
        void reduceSegment(ZrVector3& v);
        /// The triangle case: the nearest vertex, edge or face of W[0..2].
        void reduceTriangle(ZrVector3& v);
        /// The tetrahedron case over the faces the origin lies outside of (or
        /// on); false, changing nothing, when the origin lies strictly inside.
        bool reduceTetrahedron(ZrVector3& v, const ZrVector3& w0, const ZrVector3& w1, const ZrVector3& w2,
                               const ZrVector3& w3);

        /// The closest points of the shapes behind the final simplex: the
        /// barycentric combination of the support points that gives the
        /// stored closest point, each side moved by its offset. `ab` receives
        /// pointB - pointA, `ba` its negation.
        void getClosestPoints(ZrVector3& pointA, ZrVector3& pointB, ZrVector3& ab, ZrVector3& ba,
                              const ZrVector3& offsetA, const ZrVector3& offsetB) const;

    private:
        /// Slot `to` takes the vertex of slot `from`.
        void moveVertex(int to, int from);
    };

    /// Two shapes seen through their support points: A along d, B along -d.
    /// The pair holds the shapes by pointer (not owned) and keeps the support
    /// points of its last query.
    template <typename ShapeA, typename ShapeB>
    struct SupportPair {
        const ShapeA* mpA = nullptr;
        const ShapeB* mpB = nullptr;
        ZrVector3 mSupportA;
        ZrVector3 mSupportB;

        SupportPair(const ShapeA* a, const ShapeB* b) : mpA(a), mpB(b) {}
        void getSupport(const ZrVector3& d) {
            const ZrVector3 g = ZrCollision::xyz(d);
            mSupportA = ZrCollision::xyz(ZrCollision::getSupportPoint(*mpA, g));
            mSupportB = ZrCollision::xyz(ZrCollision::getSupportPoint(*mpB, -g));
        }
        /// The point of the difference A - B grown by the margin (exact for a
        /// unit d; d is not normalised here), keeping both support points.
        ZrVector3 support(const ZrVector3& d) {
            getSupport(d);
            return ZrCollision::xyz(mSupportA - mSupportB + ZrCollision::xyz(d) * ZrCollision::GJK_MARGIN);
        }
        ZrVector3* getMinkowskiSupport(ZrVector3* out, const ZrVector3& d) {
            *out = support(d);
            return out;
        }
    };

    /// The expanding polytope: grows a tetrahedron around the origin inside the
    /// grown Minkowski difference until the face nearest the origin stops
    /// moving, which gives the penetration depth and direction. Its vertices
    /// and faces live in two blocks from the COLLISION allocator, taken on the
    /// first expansion and given back by `release` (the destructor as well).
    struct Polytope {
        static constexpr int MAX_VERTICES = 128;
        static constexpr int MAX_FACES = 128;
        static constexpr int MAX_HORIZON = 64;
        static constexpr int MAX_STEPS = 1024;

        struct Face {
            ZrVector3 normal;
            float d = 0;
            ZrVector3 nearest;
            float distanceSq = 0;
            bool removed = false;
            uint8_t neighbourEdge[3] = {};
            uint16_t vertex[3] = {};
            Face* neighbour[3] = {};
            bool originBehind = false;
            uint16_t heapPlace = 0;
        };
        struct HorizonEdge {
            Face* face = nullptr;
            uint8_t edge = 0;
        };

        ZrVector3* mpW = nullptr;
        ZrVector3* mpP = nullptr;
        ZrVector3* mpQ = nullptr;
        uint16_t mVertexCount = 0;
        Face* mpFaces = nullptr;
        int32_t mFaceSlotsUsed = 0;
        Face* mHeap[MAX_FACES] = {};
        uint16_t mHeapCount = 0;
        Face* mRemoved[MAX_FACES] = {};
        int32_t mRemovedCount = 0;
        HorizonEdge mHorizon[MAX_HORIZON];
        int32_t mHorizonCount = 0;
        /// Set when a silhouette did not fit the horizon or the walk's stack.
        bool mbOverflow = false;
        float mTolerance = 0.001f;

        Polytope() = default;
        Polytope(const Polytope&) = delete;
        Polytope& operator=(const Polytope&) = delete;
        ~Polytope() { release(); }

        /// Takes the two blocks; false (none kept) when the allocator refuses.
        bool allocate();
        void release();
        void addVertex(const ZrVector3& w, const ZrVector3& a, const ZrVector3& b);
        /// A face over the vertices a, b, c, or null when its normal is too
        /// short or every face slot is taken and none was removed.
        Face* createFace(int a, int b, int c);
        /// True when, for each face of the tetrahedron, the origin and the
        /// opposite corner lie strictly on the same side.
        static bool containsOrigin(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2,
                                   const ZrVector3& p3);
        /// The heap index of the live face nearest the origin (the earlier on
        /// ties, 0 for an empty heap); removed faces met on the way leave the heap.
        int findNearestFace(int unused = 0);
        /// Collects the silhouette edges seen from w, starting across edge e of f,
        /// and marks the faces that see w as removed.
        void findHorizon(Face* f, int e, const ZrVector3& w);

        ZrVector3* addSupportCylinderCylinder(SupportPair<ZrCylinder, ZrCylinder>& pair, const ZrVector3& d);
        bool buildCylinderCylinder(SupportPair<ZrCylinder, ZrCylinder>& pair, const Simplex& simplex);
        /// True with both records written: A's normal toward B (the outward
        /// normal of the final face), `dist` minus the reach of the ungrown
        /// difference along it (positive for shapes apart but within the
        /// margin). A stop out of face room, horizon room or steps reports
        /// the face selected last. False with neither written when no
        /// polytope holds the origin, the vertices run out or the final face
        /// is degenerate.
        bool expandCylinderCylinder(SupportPair<ZrCylinder, ZrCylinder>& pair, const Simplex& simplex,
                                    ZrCollision::Contact* contactA, ZrCollision::Contact* contactB);
        ZrVector3* addSupportAABBTriangle(SupportPair<ZrAABB, ZrTriangle>& pair, const ZrVector3& d);
        bool buildAABBTriangle(SupportPair<ZrAABB, ZrTriangle>& pair, const Simplex& simplex);
        bool expandAABBTriangle(SupportPair<ZrAABB, ZrTriangle>& pair, const Simplex& simplex,
                                ZrCollision::Contact* contactA, ZrCollision::Contact* contactB);

        // The same routines for any support pair (a type with `getSupport(d)`
        // and the members `mSupportA`, `mSupportB`); defined in
        // ZrCollisionGjkPolytope.h.
        template <typename PairType>
        ZrVector3* addSupport(PairType& pair, const ZrVector3& d);
        /// The initial polytope from the final GJK simplex: the tetrahedron
        /// over the simplex (three supports around a segment, the support
        /// toward the origin over a triangle, the four vertices), or, when
        /// that does not hold the origin strictly, `encloseOrigin`.
        template <typename PairType>
        bool build(PairType& pair, const Simplex& simplex);
        /// The first vertices from the GJK loop run on from `simplex` until
        /// they hold the origin: 4 for a tetrahedron, 5 for a double pyramid
        /// over the triangle 0-1-2 (apexes 3 and 4), 0 when none is found.
        /// A simplex of one vertex (shapes about one origin start GJK from
        /// the zero vector) is grown from it.
        template <typename PairType>
        int encloseOrigin(PairType& pair, const Simplex& simplex);
        template <typename PairType>
        bool expand(PairType& pair, const Simplex& simplex, ZrCollision::Contact* contactA,
                    ZrCollision::Contact* contactB);

    private:
        void link(Face* f, int e, Face* g, int ge);
        /// The faces of the double pyramid of `encloseOrigin`.
        bool linkDoublePyramid();
    };

    /// Two cylinders grown by the margin: true when they overlap within the
    /// solver's tolerance and, with a record asked for, the polytope gave the
    /// penetration. Apart, the records get the closest points of the
    /// cylinders themselves. Runs on the solver's simplex.
    bool hitCylinderCylinder(const ZrCylinder& a, const ZrCylinder& b, ZrCollision::Contact* contactA = nullptr,
                             ZrCollision::Contact* contactB = nullptr);
    /// The same test for a box and a triangle (from the box's centre toward
    /// the triangle's circumcentre): within the margin, the penetration (the
    /// box's normal toward the triangle, `dist` minus the depth); apart, the
    /// closest points. Runs on the solver's simplex.
    bool getPenetrationAABBTriangle(const ZrAABB& box, const ZrTriangle& triangle,
                                    ZrCollision::Contact* contactBox = nullptr,
                                    ZrCollision::Contact* contactTriangle = nullptr);

    /// The GJK cast of a box moved by `move` against a triangle, with the
    /// closest points at the time of impact as the records' points (about the
    /// margin apart; `travel` the fraction of the move, `dist` 0). A box
    /// within the margin at the start gives the penetration contact with
    /// `penetration` set, else the cast's records (zero points and normals,
    /// `travel` 0). A miss marks the given records as missed at the end of
    /// the move (`travel` 1, `hit` clear). Reads the solver's settings only.
    bool getImpactAABBTriangle(const ZrAABB& box, const ZrTriangle& triangle, const ZrVector3& move,
                               ZrCollision::Contact* contactBox, ZrCollision::Contact* contactTriangle,
                               bool penetration);

    using AABBTrianglePair = SupportPair<ZrAABB, ZrTriangle>;
    using CapsuleRectXZPair = SupportPair<ZrCapsule, ZrCollision::RectXZ>;
    using CapsuleQuadPair = SupportPair<ZrCapsule, ZrCollision::Quad>;
    using CapsuleCapsulePair = SupportPair<ZrCapsule, ZrCapsule>;
    using CapsuleAABBPair = SupportPair<ZrCapsule, ZrAABB>;
    using CapsuleTrianglePair = SupportPair<ZrCapsule, ZrTriangle>;
    using CapsuleSpherePair = SupportPair<ZrCapsule, ZrSphere>;
    using CapsuleOBBPair = SupportPair<ZrCapsule, ZrOBB>;
    using ConvexPair = SupportPair<ZrGeomConvex, ZrGeomConvex>;
    /// The pair of two convex geometry objects that `hitConvex` and the
    /// expanding polytope `ZrCollisionEpa` query (`support` grows by the margin).
    using Pair = ConvexPair;

    /// Overlap of two convex geometry objects (GJK on the difference grown by
    /// the margin, from A's origin less B's). Overlapping with a record asked
    /// for, the answer is that of `ZrCollisionEpa::getPenetration` (`dist`
    /// minus the depth); when it fails (a pair that only touches within the
    /// margin has no polytope) the records are as created: `hit` clear, `dist`
    /// NO_CROSSING. Apart, the records get the closest points, `hit` clear.
    /// Either record may be null.
    bool hitConvex(const ZrGeomConvex& a, const ZrGeomConvex& b, ZrCollision::Contact* contactA = nullptr,
                   ZrCollision::Contact* contactB = nullptr);
    /// A moved by `move` against B at rest: true at the first contact within
    /// the move, the records' `travel` the fraction of the move, their points
    /// the closest points at that time (A's moved), normals from A toward B.
    /// Touching at the start: with `overlapAtStart` the records come from
    /// `hitConvex` (true whatever it answers), else from the cast (zero
    /// points). A miss gives records with `travel` 1 and `hit` clear.
    bool sweepConvex(const ZrGeomConvex& a, const ZrGeomConvex& b, const ZrVector3& move,
                     ZrCollision::Contact* contactA, ZrCollision::Contact* contactB, bool overlapAtStart);
    /// Both moving over the same step; touching at the start answers as `hitConvex`.
    bool sweep2Convex(const ZrGeomConvex& a, const ZrGeomConvex& b, const ZrVector3& moveA, const ZrVector3& moveB,
                      ZrCollision::Contact* contactA, ZrCollision::Contact* contactB);
    /// The time-of-impact cast (see below) of a convex pair.
    bool castConvex(ConvexPair& pair, const ZrVector3& r, Simplex& simplex, ZrCollision::Contact* contactA = nullptr,
                    ZrCollision::Contact* contactB = nullptr) const;

    // Time-of-impact casts: the origin is cast along r into the difference
    // A - B grown by the margin; the first fraction of r at which it enters is
    // the result. A sweep of A by a move m passes r = -m: A moved by that
    // fraction of m first comes within the margin of B. On a hit the records
    // get `pos` zero, `normal` the unit normal out of A toward B (B's the
    // opposite; zero when A starts within the margin), `dist` 0, `travel` the
    // fraction and `hit` set. False (records untouched) when the ray runs
    // away from the difference, enters it beyond r, or the loop stops at the
    // iteration limit before it has converged. A zero r is cast from the X
    // axis but keeps its own (zero) length. The forms with a simplex reset it
    // and leave the final vertices in it; the others use one of their own with
    // the solver's simplex tolerance.
    bool castAABBTriangle(AABBTrianglePair& pair, const ZrVector3& r, Simplex& simplex,
                          ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleRectXZ(CapsuleRectXZPair& pair, const ZrVector3& r, Simplex& simplex,
                           ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleRectXZ(CapsuleRectXZPair& pair, const ZrVector3& r, ZrCollision::Contact* contactA = nullptr,
                           ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleQuad(CapsuleQuadPair& pair, const ZrVector3& r, Simplex& simplex,
                         ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleQuad(CapsuleQuadPair& pair, const ZrVector3& r, ZrCollision::Contact* contactA = nullptr,
                         ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleCapsule(CapsuleCapsulePair& pair, const ZrVector3& r, Simplex& simplex,
                            ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleCapsule(CapsuleCapsulePair& pair, const ZrVector3& r, ZrCollision::Contact* contactA = nullptr,
                            ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleAABB(CapsuleAABBPair& pair, const ZrVector3& r, Simplex& simplex,
                         ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleAABB(CapsuleAABBPair& pair, const ZrVector3& r, ZrCollision::Contact* contactA = nullptr,
                         ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleTriangle(CapsuleTrianglePair& pair, const ZrVector3& r, Simplex& simplex,
                             ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleTriangle(CapsuleTrianglePair& pair, const ZrVector3& r, ZrCollision::Contact* contactA = nullptr,
                             ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleSphere(CapsuleSpherePair& pair, const ZrVector3& r, Simplex& simplex,
                           ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleSphere(CapsuleSpherePair& pair, const ZrVector3& r, ZrCollision::Contact* contactA = nullptr,
                           ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleOBB(CapsuleOBBPair& pair, const ZrVector3& r, Simplex& simplex,
                        ZrCollision::Contact* contactA = nullptr, ZrCollision::Contact* contactB = nullptr) const;
    bool castCapsuleOBB(CapsuleOBBPair& pair, const ZrVector3& r, ZrCollision::Contact* contactA = nullptr,
                        ZrCollision::Contact* contactB = nullptr) const;

    explicit ZrCollisionGjk(float eps = 0.002f, uint32_t iterationLimit = 64, float polytopeTolerance = 0.001f,
                            float simplexTolerance = 0.001f);
    ~ZrCollisionGjk() override = default;

    /// A solver with the factory settings (eps 0.002, 64 iterations, tolerances
    /// 0.001) from the class's allocator; null when the allocator refuses.
    static ZrCollisionGjk* create();

    Simplex mSimplex;
    uint32_t mIterationLimit = 64;
    /// Squared-distance tolerance of the GJK loops.
    float mEps = 0.002f;
    /// Stopping tolerance handed to the expanding polytope.
    float mPolytopeTolerance = 0.001f;
    /// Tolerance of the simplices the cast wrappers build on their stack.
    float mSimplexTolerance = 0.001f;
    int32_t mReserved[2] = {0, 0};
    ZrVector3 mDirection{0, 0, 1};

    /// The GJK distance query of any support pair, run on the solver's simplex
    /// from `start` (A's reference point less B's): true when the shapes,
    /// grown by the margin, overlap within the solver's tolerance and, with a
    /// record asked for, the polytope gave the penetration. Apart, the records
    /// get the closest points of the shapes themselves and their distance.
    /// Defined in ZrCollisionGjkPolytope.h; the cylinder pair and the box and
    /// triangle are its forms here.
    template <typename PairType>
    bool getPenetration(PairType& pair, const ZrVector3& start, ZrCollision::Contact* contactA = nullptr,
                        ZrCollision::Contact* contactB = nullptr);

private:
    /// The GJK distance loop from `start` (A's reference point less B's) and,
    /// within the margin, `expand(polytope, simplex, recordA, recordB)`
    /// (defined in ZrCollisionGjkPolytope.h). `eps` replaces the solver's
    /// squared-distance tolerance when not negative.
    template <typename PairType, typename Expand>
    bool getPenetration(PairType& pair, const ZrVector3& start, ZrCollision::Contact* contactA,
                        ZrCollision::Contact* contactB, Expand expand, float eps = -1);
    /// Squared distance below which the cores of two round shapes count as
    /// meeting, their contact then left to the polytope.
    static constexpr float CORE_EPS = 1e-8f;
    /// `getPenetration` of a pair with a sphere or a capsule, through the
    /// cores: true with `hit` the answer when the cores lie apart, false
    /// (nothing written) when they meet.
    template <typename PairType>
    bool getPenetrationOfCores(PairType& pair, const ZrVector3& start, ZrCollision::Contact* contactA,
                               ZrCollision::Contact* contactB, bool& hit);
    /// What answers a convex sweep whose shapes touch at the start: the cast's
    /// own records, the overlap query's records with true, or the overlap query.
    enum class StartContact : uint8_t { CAST, OVERLAP_TRUE, OVERLAP };
    /// The sweeps of convex objects: A moved by `moveA`, B by `moveB`.
    bool sweepConvexPair(const ZrGeomConvex& a, const ZrGeomConvex& b, const ZrVector3& moveA,
                         const ZrVector3& moveB, ZrCollision::Contact* contactA, ZrCollision::Contact* contactB,
                         StartContact atStart);
    template <typename PairType>
    bool castPair(PairType& pair, const ZrVector3& r, Simplex& simplex, ZrCollision::Contact* contactA,
                  ZrCollision::Contact* contactB) const;
    /// The cast on a simplex of its own with the solver's simplex tolerance.
    template <typename PairType>
    bool castPair(PairType& pair, const ZrVector3& r, ZrCollision::Contact* contactA,
                  ZrCollision::Contact* contactB) const;
};
