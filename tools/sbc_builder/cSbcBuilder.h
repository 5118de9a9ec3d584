#pragma once
// Writes background collision files ("sbc") from a triangle mesh: one part per
// mesh given, each with a two-wide tree, a four-wide tree or a grid over its
// polygons, and a two-wide tree (or grid) over the parts.
//
//   cSbcBuilder::Mesh room = cSbcBuilder::makeBoxRoom();
//   std::vector<uint8_t> bytes = cSbcBuilder::write({room}, cSbcBuilder::LAYOUT_PAIR);

#include "engine/collision/rCollision.h"

#include <cstdint>
#include <vector>

class cSbcBuilder {
public:
    enum Layout : uint32_t { LAYOUT_PAIR, LAYOUT_WIDE, LAYOUT_GRID, LAYOUT_NONE };

    struct Triangle {
        uint16_t mCorner[3];
        uint16_t mAttribute;
        uint32_t mAttributeWord;
    };
    /// One or two triangles on one plane; `mSecond` 0xFFFF for one.
    struct Polygon {
        uint16_t mFirst;
        uint16_t mSecond;
        uint16_t mAttribute;
    };
    /// One part: its vertices, triangles (corners index its vertices), polygons and id.
    struct Mesh {
        std::vector<ZrVector3> mVertices;
        std::vector<Triangle> mTriangles;
        std::vector<Polygon> mPolygons;
        int32_t mPartsId = 0;
    };

    /// The demo box room: x and z -2000..4000, y 0..2000, faces turned inwards; two
    /// triangles per face, one polygon per face, attribute 0 for all.
    static Mesh makeBoxRoom();
    /// A flat floor at height y of n x n squares of `size`, two triangles per square.
    static Mesh makeFloor(uint32_t n, float size, float y);

    /// The file's bytes: the parts in order, `layout` inside each part, a two-wide tree
    /// over the parts (a grid when `layout` is a grid). `attributes` gives word 0 of
    /// each attribute record (one record of 0 when empty).
    static std::vector<uint8_t> write(const std::vector<Mesh>& parts, Layout layout,
                                      const std::vector<uint32_t>& attributes = {});
    /// A height-field file ("sbch") of nx x nz square cells of `size` from the origin, with
    /// (nx + 1) x (nz + 1) heights (x fastest); cells split along the other diagonal when
    /// `split`. One attribute record of `attribute`; a packed grid of one cell per square.
    static std::vector<uint8_t> writeHeightField(uint32_t nx, uint32_t nz, float size,
                                                 const std::vector<float>& heights, bool split,
                                                 uint32_t attribute = 0);
    /// Node count of the two-wide tree the builder makes over `leaves` leaves.
    static uint32_t getPairNodeCount(uint32_t leaves) { return leaves > 1 ? leaves - 1 : 1; }
};
