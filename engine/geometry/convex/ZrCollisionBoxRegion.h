#pragma once
// The numbered edges and faces of an axis-aligned box, the cross-section of
// an oriented box by a plane, and the line where two planes meet.
//
// Box edges are numbered 0 to 11, each from a fixed first end point to a
// fixed second one (mn = minpos, mx = maxpos):
//
//   0 (mn.x mx.y mx.z)-(mx.x mx.y mx.z)    6 (mx.x mn.y mn.z)-(mn.x mn.y mn.z)
//   1 (mx.x mx.y mx.z)-(mx.x mn.y mx.z)    7 (mn.x mn.y mn.z)-(mn.x mx.y mn.z)
//   2 (mx.x mn.y mx.z)-(mn.x mn.y mx.z)    8 (mn.x mx.y mn.z)-(mn.x mx.y mx.z)
//   3 (mn.x mn.y mx.z)-(mn.x mx.y mx.z)    9 (mx.x mx.y mn.z)-(mx.x mx.y mx.z)
//   4 (mn.x mx.y mn.z)-(mx.x mx.y mn.z)   10 (mx.x mn.y mn.z)-(mx.x mn.y mx.z)
//   5 (mx.x mx.y mn.z)-(mx.x mn.y mn.z)   11 (mn.x mn.y mn.z)-(mn.x mn.y mx.z)
//
// The four edges of each face, by the face's region bit: 1 {3, 7, 8, 11},
// 2 {1, 5, 9, 10}, 4 {2, 6, 10, 11}, 8 {0, 4, 8, 9}, 16 {4, 5, 6, 7},
// 32 {0, 1, 2, 3}. Region codes are those of `getAABBOutcode`; the other
// box feature routines (`getAABBFeatureSegments`, `getAABBEdgeSegment`,
// `getAABBCorner`) and the edge distances live beside it in ZrCollision.h.

#include "engine/geometry/ZrCollision.h"

#include <cstdint>

namespace ZrCollision {

inline constexpr int AABB_EDGE_NUM = 12;

/// Marks in `flags` (one byte per numbered edge, 1 or 0) the edges that can
/// hold the box point nearest a point of region `code`: all twelve for 0,
/// otherwise the four edges of the face of each set bit.
void getAABBEdgeMask(int code, uint8_t flags[AABB_EDGE_NUM]);
/// The numbered edge `index` from its first to its second end point; false
/// (nothing written) when its flag is 0 or the index is not an edge number.
bool getAABBEdge(const ZrAABB& box, ZrLineSegment& edge, const uint8_t flags[AABB_EDGE_NUM], int index);
/// The corners of the face named by a one-bit region code, in the order
/// 1 (mn mn mn)(mn mn mx)(mn mx mx)(mn mx mn), 2 the same at mx.x,
/// 4 (mn mn mn)(mn mn mx)(mx mn mx)(mx mn mn), 8 the same at mx.y,
/// 16 (mn mn mn)(mx mn mn)(mx mx mn)(mn mx mn), 32 (mn mx mx)(mx mx mx)(mx mn mx)(mn mn mx);
/// false (nothing written) for any other code.
bool getAABBFace(ZrVector3& p0, ZrVector3& p1, ZrVector3& p2, ZrVector3& p3, const ZrAABB& box, int code);

/// The outline of the cut of an oriented box by a plane: for each face (in
/// the order of the region bits 1, 2, 4, 8, 16, 32) the first pair of its
/// edges, in the face's edge order, that both cross the plane gives one
/// segment between the two crossings. Returns the number of segments (at most
/// six; `segments` has room for twelve). A box the plane misses gives none.
int getOBBPlaneSection(const ZrOBB& box, const ZrPlane& plane, ZrLineSegment segments[12]);

/// The line where two planes meet: a point of it and its unit direction
/// nA x nB. False (nothing written) when the planes are parallel, facing the
/// same way or opposite ways (|nA . nB| at least 0.99999988).
bool intersectPlanePlane(const ZrPlane& a, const ZrPlane& b, ZrLine& line);

}  // namespace ZrCollision
