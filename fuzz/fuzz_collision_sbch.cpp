// The height-field reader (rCollisionHeightField::load, the "sbch" file) on
// arbitrary bytes: no crash or overrun; a field that loads has every grid entry,
// cell corner and attribute number inside its tables, answers every square's
// cell, both of its triangles and its attributes, finds cells under boxes, gives
// hit records their triangles, and saves. Segment probes, a capsule cast and an
// overlap run over the field and end.
//
// Input: a height-field file.
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzCollisionQueries.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

namespace {
sCollision* gSystem = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gSystem = new sCollision();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rCollisionHeightField f;
    if (!zrFuzzLoad(f, bytes)) {
        ZR_FUZZ_CHECK(f.mpCells == nullptr && f.mpGrid == nullptr && f.mCellNum == 0);
        return 0;
    }
    const cGridCollision& g = *f.mpGrid;
    for (uint32_t x = 0; x < g.mNx; ++x)
        for (uint32_t z = 0; z < g.mNz; ++z) {
            const rCollisionHeightField::Cell* cell = f.getCellAt(x, z);
            if (!cell) continue;
            ZrVector3 t[3];
            f.getCellTriangle(t, *cell, 0);
            f.getCellTriangle(t, *cell, 1);
            for (uint32_t k = 0; k < 4; ++k) ZR_FUZZ_CHECK(f.getCellVector(x, z, k) != nullptr);
            ZR_FUZZ_CHECK(f.getCellAttribute(x, z, 0) && f.getCellAttribute(x, z, 1));
        }
    static uint32_t stamp = 0;
    ZrGeomAABB box;
    box.mAABB = ZrAABB{g.mOrigin, ZrVector3(g.mMax.x, g.mMax.y, g.mMax.z)};
    (void)f.findCells(box, gSystem, [](void*, uint32_t, uint32_t, uint32_t, void*,
                                      const rCollisionHeightField::VisitKey&) { return 1u; },
                      nullptr, 40, ++stamp, 1);
    const int32_t index = gSystem->addHeightField(&f);
    ZR_FUZZ_CHECK(index >= 0);
    sCollision::SbcInfo info;
    info.setHeightFieldHit(index, 1, 0, 0);
    ZrVector3 a, b, c;
    (void)info.getTriangleWorld(&a, &b, &c);
    zrFuzzRunQueries(*gSystem, g.mOrigin, ZrVector3(g.mMax.x, g.mMax.y, g.mMax.z));
    gSystem->releaseAll();
    ZrMemoryStream out;
    ZR_FUZZ_CHECK(f.save(&out));
    return 0;
}
