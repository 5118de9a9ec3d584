// The collision object resource reader (rCollisionObj::load, the "obc" file) on
// arbitrary bytes: no crash or overrun; a failed load leaves the resource empty;
// a resource that loads writes itself back to the same bytes it was read from.
//
// Input: a collision object file.
#include "engine/collision/rCollisionObj.h"
#include "engine/geometry/object/ZrGeometry.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rCollisionObj r;
    if (!zrFuzzLoad(r, bytes)) {
        ZR_FUZZ_CHECK(r.mpParts == nullptr && r.mPartsNum == 0 && r.mRecordNum == 0);
        return 0;
    }
    for (uint32_t i = 0; i < r.mPartsNum; ++i) ZR_FUZZ_CHECK(r.getParts(i) != nullptr);
    std::vector<uint8_t> out(size + 64, 0);
    {
        ZrMemoryStream s(out.data(), static_cast<uint32_t>(out.size()), ZrMemoryStream::MODE_WRITE);
        ZR_FUZZ_CHECK(r.save(&s));
    }
    // Trailing bytes after the last part are not part of the resource.
    uint64_t used = 16 + uint64_t(r.mRecordNum) * 32;
    for (uint32_t i = 0; i < r.mPartsNum; ++i) {
        const rCollisionObj::cPartsData* p = r.getParts(i);
        used += 40 + uint64_t(p->getShapeNum()) * 8;
        for (uint32_t k = 0; k < p->getShapeNum(); ++k) {
            const float* fields[ZrGeometry::STREAM_FLOATS_MAX];
            used += 4ull * static_cast<const ZrGeometry*>(p->mShapes.getAt(k))->getStreamFields(fields);
        }
    }
    ZR_FUZZ_CHECK(used <= size);
    ZR_FUZZ_CHECK(std::equal(out.begin(), out.begin() + static_cast<long>(used), bytes.begin()));
    return 0;
}
