#pragma once
// Depth sort keys and debug shapes on the primitive recorder (`cPrim`).
//
// `calcDepthSortKey` gives the 15-bit depth of a point for a recorder's sort key
// (the particle and effect code calls it for every primitive it records). The
// debug drawers record screen rectangles, lines, wire spheres, capsules and
// oriented boxes into a draw context, and a hit-point bar with two lines of
// text. A colour whose top (alpha) byte is 0 draws nothing; a line whose start
// lies behind the depth plane is skipped, as is one the frame's vertex pool has
// no room for, and the rest of a shape is still drawn.
//
// Threads: the thread that records the draw context.

#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cDraw;
class cPrim;

/// The depth of `p` for `prim`'s sort key: for recorders of primitive type 17 and 21 the
/// distance in front of the view, clamped to [0, 32767]; for the others the depth under the
/// recorder's depth plane, capped at 32765 and negative behind it.
int32_t calcDepthSortKey(const cPrim* prim, const ZrVector3& p);

/// A filled screen rectangle between two pixel corners, at depth 0.
void drawRect2D(cDraw* ctx, uint32_t key, const int32_t c0[2], const int32_t c1[2], uint32_t colour);
void drawLine3D(cDraw* ctx, uint32_t key, const ZrVector3& p0, const ZrVector3& p1, uint32_t colour);
/// Three circles of `n` segments (horizontal, YZ, XY) and the three diameters: 3n + 3 lines.
void drawSphereWire(cDraw* ctx, uint32_t key, const ZrVector3& centre, float r, uint32_t colour, uint32_t n);
void drawSphere(cDraw* ctx, uint32_t key, const ZrSphere& sphere, uint32_t colour, uint32_t n);
/// Side lines, rings and end-cap arcs of `n` segments (0, or at least 4); a wire sphere when
/// the ends meet.
void drawCapsuleWire(cDraw* ctx, uint32_t key, const ZrCapsule& capsule, uint32_t colour, uint32_t n);
/// The twelve edges of the box.
void drawOBBWire(cDraw* ctx, uint32_t key, const ZrOBB& box, uint32_t colour);
/// A bar of `width` pixels (filled by cur / max; max positive) centred above the screen
/// position of `p`, with the texts "cur / max" and "Lv<level>" above it.
void drawHitPointBar(cDraw* ctx, uint32_t key, const ZrVector3& p, int32_t width, int32_t max, int32_t cur,
                     int32_t level);
/// Debug outlines of a fan and a sector: nothing is drawn.
void drawArcOutline(cDraw* ctx, uint32_t key, const ZrMatrix44& m, float angle0, float angle1, float radius,
                    uint32_t colour);
void drawSectorOutline(cDraw* ctx, uint32_t key, const ZrMatrix44& m, float angle0, float angle1, float minY,
                       float maxY, uint32_t colour);
