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
#include "engine/geometry/ZrCollision.h"

#include <cstdint>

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
        /// tolerance of the single vertex on every axis, within a squared distance
        /// below the tolerance of the segment, or within the tolerance of the
        /// triangle's plane. A full simplex refuses every point. The last point
        /// and the needs-update flag are set either way.
        bool add(const ZrVector3& w, const ZrVector3& a, const ZrVector3& b);
        /// The point of the hull nearest the origin, reducing the simplex to the
        /// vertices that carry it. False (valid cleared) for an empty simplex or
        /// more than four vertices. The origin inside a tetrahedron gives the
        /// zero vector and keeps the four vertices.
        bool closest(ZrVector3& v);
        /// The segment case: a vertex region keeps that vertex; inside, v is the
        /// difference of the interpolated support points.
        void reduceSegment(ZrVector3& v);
        /// The triangle case: the nearest vertex, edge or face of W[0..2].
        void reduceTriangle(ZrVector3& v);
        /// The tetrahedron case over the faces the origin lies outside of (or
        /// on); false, changing nothing, when the origin lies strictly inside.
        bool reduceTetrahedron(ZrVector3& v, const ZrVector3& w0, const ZrVector3& w1, const ZrVector3& w2,
                               const ZrVector3& w3);

    private:
        /// Slot `to` takes the vertex of slot `from`.
        void moveVertex(int to, int from);
    };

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
};
