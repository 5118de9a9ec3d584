// Candidate searches over a loaded background mesh: over its parts and over the
// polygons of one part. Only the trees are searched here; the grids' own
// searches are not part of this module yet, so grid-only meshes find nothing.

#include "engine/collision/rCollision.h"
#include "engine/geometry/object/ZrGeometry.h"

namespace {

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
    return 0;
}

int32_t findPolygonsIn(const rCollision& r, uint32_t part, const ZrGeometry* shape, sCollision* system,
                       cBVHCollision::CandidateFunc func, void* user, uint32_t slot, bool first) {
    if (!shape || !func || part >= r.mHeader.mPartsNum) return 0;
    if (const cBVHCollision* tree = r.getPartTree(part))
        return first ? tree->queryFirst(shape, system, func, user, slot) : tree->query(shape, system, func, user, slot);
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
