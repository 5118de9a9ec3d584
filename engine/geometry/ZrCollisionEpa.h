#pragma once
// The expanding-polytope penetration query of two convex geometry objects.
//
// When the GJK loop of `ZrCollisionGjk::hitConvex` finds the pair (grown by
// the margin) overlapping and contact data is wanted, the final simplex is
// turned into a tetrahedron around the origin, which is grown toward the
// boundary of the grown Minkowski difference until the face nearest the
// origin stops moving; that face gives the depth, the normal and one point on
// each shape. The work object lives on the caller's stack for one query; its
// vertex and face blocks come from the COLLISION allocator on the first
// `getPenetration` and go back with `release` (or the destructor).
//
//     ZrCollisionEpa epa;
//     epa.mTolerance = solver.mPolytopeTolerance;
//     const bool hit = epa.getPenetration(pair, solver.mSimplex, &contactA, &contactB);
//     epa.release();
//
// These are the polytope's own routines under the names the convex queries
// use; the cylinder pair and the box-triangle penetration run the same ones
// under theirs (`ZrCollisionGjk::Polytope`).

#include "engine/geometry/ZrCollisionGjk.h"

class ZrCollisionEpa : public ZrCollisionGjk::Polytope {
public:
    using Pair = ZrCollisionGjk::Pair;
    using Simplex = ZrCollisionGjk::Simplex;

    /// True with both records written (either may be null) when the simplex
    /// gave a polytope around the origin: each record's point lies on its own
    /// shape, A's normal points toward B, `dist` is minus the depth and `hit`
    /// is set. False, writing nothing, when no polytope holds the origin, the
    /// 128 vertices run out or the final face is degenerate.
    bool getPenetration(Pair& pair, const Simplex& simplex, ZrCollision::Contact* contactA,
                        ZrCollision::Contact* contactB);
    /// The tetrahedron around the origin from the final GJK simplex; false
    /// when none holds the origin or one of its faces is degenerate.
    bool buildInitialPolytope(Pair& pair, const Simplex& simplex);
    /// Appends the support vertex along `direction` (not normalised here:
    /// the margin term is 0.08 times it) with both support points.
    ZrVector3* addSupportVertex(Pair& pair, const ZrVector3& direction);
    /// A face over the vertices i0, i1, i2 (unit normal, plane offset,
    /// nearest point), or null when they are collinear or no record is free.
    Face* newFace(int i0, int i1, int i2) { return createFace(i0, i1, i2); }
    /// The live face nearest the origin (the earlier of equal ones), dropping
    /// obsolete faces from the list on the way; null when none is left.
    Face* findClosestFace();
    /// Adds to the horizon the silhouette seen from w across edge `edge` of
    /// `face`, marking the faces that see w obsolete.
    void silhouette(Face* face, int edge, const ZrVector3& w) { findHorizon(face, edge, w); }
    /// True when the origin lies strictly inside the tetrahedron.
    static bool isOriginInTetrahedron(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2,
                                      const ZrVector3& p3) {
        return containsOrigin(p0, p1, p2, p3);
    }
    /// True when q and the origin lie strictly on the same side of the plane
    /// through p0, p1, p2 (false for either on the plane, or a degenerate one).
    static bool isSameSide(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& q);
};
