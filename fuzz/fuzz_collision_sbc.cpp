// The background-collision reader (rCollision::load, the "sbc" file) on arbitrary
// bytes: no crash or overrun; a mesh that loads has every polygon, triangle,
// corner, attribute, tree and grid index inside its tables, registers with the
// collision system, and answers hit records for every polygon of every part, in
// the part's own space and in the world after a reserved move. Tree searches
// with a box around everything report only parts and polygons that exist.
// Segment probes, a capsule cast and an overlap run on what loads and end.
//
// Input: a background collision file.
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzCollisionQueries.h"
#include "fuzz/ZrFuzzSupport.h"

#include <vector>

namespace {
sCollision* gSystem = nullptr;

/// Candidate callback: the index must be below the count `user` points at.
int32_t checkCandidate(sCollision*, void* user, uint32_t index, void*) {
    ZR_FUZZ_CHECK(index < *static_cast<const uint32_t*>(user));
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gSystem = new sCollision();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rCollision r;
    if (!zrFuzzLoad(r, bytes)) {
        ZR_FUZZ_CHECK(r.mpParts == nullptr && r.mHeader.mPartsNum == 0 && r.mHeader.mPolygonNum == 0);
        return 0;
    }
    const rCollision::Header& h = r.mHeader;
    const int32_t handle = gSystem->registSbc(&r, 1, 0, true, 0);
    ZR_FUZZ_CHECK(handle >= 0);
    ZrMatrix44 m;
    m.m[3][1] = 10;
    gSystem->reserveSbcMove(handle, m, 1);
    if (h.mPartsNum) gSystem->reservePartMove(handle, 0, m, 0);
    gSystem->move();
    const ZrGeomAABB everything(ZrAABB{ZrVector3(-3e38f, -3e38f, -3e38f), ZrVector3(3e38f, 3e38f, 3e38f)});
    uint32_t partsNum = h.mPartsNum;
    ZR_FUZZ_CHECK(r.findParts(&everything, gSystem, &checkCandidate, &partsNum, 40) == 0);
    for (uint32_t p = 0; p < h.mPartsNum; ++p) {
        const rCollision::Part& part = r.mpParts[p];
        uint32_t polygonNum = part.mPolygonNum;
        ZR_FUZZ_CHECK(r.findPolygons(p, &everything, gSystem, &checkCandidate, &polygonNum, 40) == 0);
        for (uint32_t k = 0; k < part.mPolygonNum; ++k) {
            const rCollision::Polygon& poly = r.mpPolygons[part.mFirstPolygon + k];
            ZR_FUZZ_CHECK(poly.mAttribute < h.mAttrNum);
            sCollision::TriangleInfo info;
            info.setPartHit(handle, static_cast<int32_t>(p), 0, 1);
            info.mTriangleNo = poly.mTriangle[0];
            sCollision::TriangleInfo full;
            info.copyTo(&full);
            ZR_FUZZ_CHECK(full.mpTriangleData != nullptr);
            ZrVector3 a, b, c;
            ZR_FUZZ_CHECK(full.getTriangle(&a, &b, &c));
            ZR_FUZZ_CHECK(full.getTriangleWorld(&a, &b, &c));
            (void)full.getAttribute();
            (void)full.getAttributeAt(6);
            const uint32_t attribute = r.mpAttributes[poly.mAttribute].mWord[0];
            (void)gSystem->isAttributeMatch(0x3FFFFFFF, &attribute);
        }
        if (const cGridCollision* g = r.getPartGrid(p))
            for (uint32_t x = 0; x < g->mNx; ++x)
                for (uint32_t z = 0; z < g->mNz; ++z)
                    for (uint32_t k = 0; k < g->getLength(x, z); ++k) ZR_FUZZ_CHECK(g->getEntry(x, z, k) < part.mPolygonNum);
    }
    zrFuzzRunQueries(*gSystem, h.mBoundsMin.xyz(), h.mBoundsMax.xyz());
    gSystem->releaseSbc(handle);
    return 0;
}
