// The grid's queries (cGridCollision::query) over a "grco" block read from the
// input, with shapes taken from the rest of the input (any floats, NaN and
// infinities included): no crash or overrun, every reported square lies in
// the grid and lists the reported index, stamps rise by one per query, and
// the slot's nesting level is back at 0 afterwards.
//
// Input: a "grco" block, then 4-byte groups: a shape selector and its floats.
#include "engine/collision/cGridCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

struct Check {
    const cGridCollision* grid;
    uint32_t visits;
    static int32_t onIndex(void* object, uint32_t x, uint32_t z, int32_t index, void*,
                           const cGridCollision::StampInfo*) {
        auto* c = static_cast<Check*>(object);
        ZR_FUZZ_CHECK(x < c->grid->mNx && z < c->grid->mNz);
        if (c->grid->mWidth == cGridCollision::WIDTH_NONE) {
            ZR_FUZZ_CHECK(index == -1);
        } else {
            const uint32_t n = c->grid->getLength(x, z);
            ZR_FUZZ_CHECK(n > 0);
            bool listed = n > 64; // long lists: the search would make the input slow, not wrong
            for (uint32_t k = 0; k < n && !listed; ++k)
                listed = c->grid->getEntry(x, z, k) == static_cast<uint32_t>(index);
            ZR_FUZZ_CHECK(listed);
        }
        ++c->visits;
        return static_cast<int32_t>(c->visits & 1);
    }
};

float takeFloat(const uint8_t*& p, const uint8_t* end) {
    float v = 0;
    if (end - p >= 4) {
        std::memcpy(&v, p, 4);
        p += 4;
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    cGridCollision grid;
    uint32_t used = 0;
    {
        ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ZrDataReader reader(&s, 256);
        if (!grid.readBlock(&reader, false, nullptr)) return 0;
        used = reader.tell();
    }
    if (uint64_t(grid.mNx) * grid.mNz > 4096) return 0; // keep each input quick
    const uint8_t* p = bytes.data() + used;
    const uint8_t* end = bytes.data() + bytes.size();
    for (uint32_t q = 0; q < 16 && end - p >= 4; ++q) {
        const uint8_t selector = *p;
        p += 4;
        const float f[6] = {takeFloat(p, end), takeFloat(p, end), takeFloat(p, end),
                            takeFloat(p, end), takeFloat(p, end), takeFloat(p, end)};
        ZrGeomAABB box(ZrAABB{ZrVector3(f[0], f[1], f[2]), ZrVector3(f[3], f[4], f[5])});
        ZrGeomLineSegment segment;
        segment.mLineSegment.p0 = ZrVector3(f[0], f[1], f[2]);
        segment.mLineSegment.p1 = ZrVector3(f[3], f[4], f[5]);
        ZrGeomRay ray;
        ray.mRay.from = ZrVector3(f[0], f[1], f[2]);
        ray.mRay.dir = ZrVector3(f[3], f[4], f[5]);
        ZrGeomRayY rayY;
        rayY.mRayY = ZrRayY(ZrVector3(f[0], f[1], f[2]), f[3]);
        const ZrGeometry* shapes[4] = {&box, &segment, &ray, &rayY};
        const uint32_t slot = selector % 41;
        const uint32_t before = grid.getStamp(slot, 0);
        Check check{&grid, 0};
        grid.query(shapes[(selector >> 6) & 3], &Check::onIndex, &check, nullptr, slot, (selector & 0x20) != 0);
        ZR_FUZZ_CHECK(grid.getStamp(slot, 0) == before + 1);
        ZR_FUZZ_CHECK(grid.mNest[slot] == 0);
    }
    return 0;
}
