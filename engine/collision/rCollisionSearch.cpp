// Candidate searches over a loaded background mesh: over its parts and over the
// polygons of one part, through the trees or, for grid layouts, the grids.

#include "engine/collision/rCollision.h"
#include "engine/geometry/object/ZrGeometry.h"

namespace {

/// The elements of a grid whose boxes the shape's box touches, each reported once: in the
/// first square (lowest x, then z) that both its box and the query cover. Nothing is
/// written, so any number of threads may search one grid.
int32_t searchGrid(const cGridCollision& grid, const rCollision::GridElement* elements, uint32_t count,
                   const ZrGeometry* shape, sCollision* system, cBVHCollision::CandidateFunc func, void* user,
                   bool first) {
    if (!elements) return 0;
    ZrAABB box;
    shape->getAABB(&box);
    uint32_t x0, z0, x1, z1;
    if (!grid.getSquareRange(box.minpos.x, box.minpos.z, box.maxpos.x, box.maxpos.z, &x0, &z0, &x1, &z1)) return 0;
    int32_t result = 0;
    for (uint32_t x = x0; x <= x1; ++x)
        for (uint32_t z = z0; z <= z1; ++z)
            for (uint32_t k = 0, n = grid.getLength(x, z); k < n; ++k) {
                const uint32_t index = grid.getEntry(x, z, k);
                if (index >= count) continue;
                const rCollision::GridElement& e = elements[index];
                const ZrAABB eb{ZrVector3(e.mMin[0], e.mMin[1], e.mMin[2]), ZrVector3(e.mMax[0], e.mMax[1], e.mMax[2])};
                uint32_t ex0, ez0, ex1, ez1;
                if (!grid.getSquareRange(eb.minpos.x, eb.minpos.z, eb.maxpos.x, eb.maxpos.z, &ex0, &ez0, &ex1, &ez1))
                    continue;
                if (x != (ex0 > x0 ? ex0 : x0) || z != (ez0 > z0 ? ez0 : z0)) continue;
                if (!shape->isHit(eb)) continue;
                result |= func(system, user, index, nullptr);
                if (result && first) return result;
            }
    return result;
}

int32_t findPartsIn(const rCollision& r, const ZrGeometry* shape, sCollision* system,
                    cBVHCollision::CandidateFunc func, void* user, uint32_t slot, bool first) {
    if (!shape || !func || !r.mpParts) return 0;
    if (r.mHeader.mPartsNum == 1) {
        const rCollision::Part& p = r.mpParts[0];
        ZrAABB box;
        box.minpos = ZrVector3(p.mMin.x, p.mMin.y, p.mMin.z);
        box.maxpos = ZrVector3(p.mMax.x, p.mMax.y, p.mMax.z);
        return shape->isHit(box) ? func(system, user, 0, nullptr) : 0;
    }
    if (r.mpTopTree)
        return first ? r.mpTopTree->queryFirst(shape, system, func, user, slot)
                     : r.mpTopTree->query(shape, system, func, user, slot);
    if (r.mpTopGrid)
        return searchGrid(*r.mpTopGrid, r.mpTopGridElements, r.mHeader.mPartsNum, shape, system, func, user, first);
    return 0;
}

int32_t findPolygonsIn(const rCollision& r, uint32_t part, const ZrGeometry* shape, sCollision* system,
                       cBVHCollision::CandidateFunc func, void* user, uint32_t slot, bool first) {
    if (!shape || !func || part >= r.mHeader.mPartsNum) return 0;
    if (const cBVHCollision* tree = r.getPartTree(part))
        return first ? tree->queryFirst(shape, system, func, user, slot) : tree->query(shape, system, func, user, slot);
    if (const cGridCollision* grid = r.getPartGrid(part))
        return searchGrid(*grid, r.getPartElements(part), r.mpParts[part].mPolygonNum, shape, system, func, user,
                          first);
    return 0;
}

}  // namespace

int32_t rCollision::findParts(const ZrGeometry* shape, sCollision* system, cBVHCollision::CandidateFunc func,
                              void* user, uint32_t slot) const {
    return findPartsIn(*this, shape, system, func, user, slot, false);
}

int32_t rCollision::findPartsFirst(const ZrGeometry* shape, sCollision* system, cBVHCollision::CandidateFunc func,
                                   void* user, uint32_t slot) const {
    return findPartsIn(*this, shape, system, func, user, slot, true);
}

int32_t rCollision::findPolygons(uint32_t part, const ZrGeometry* shape, sCollision* system,
                                 cBVHCollision::CandidateFunc func, void* user, uint32_t slot) const {
    return findPolygonsIn(*this, part, shape, system, func, user, slot, false);
}

int32_t rCollision::findPolygonsFirst(uint32_t part, const ZrGeometry* shape, sCollision* system,
                                      cBVHCollision::CandidateFunc func, void* user, uint32_t slot) const {
    return findPolygonsIn(*this, part, shape, system, func, user, slot, true);
}
