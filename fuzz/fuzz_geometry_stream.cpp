// The float streams of the geometry objects on arbitrary bytes: two objects of
// classes the input picks read their values one after the other from one data
// reader. A read that fails keeps the object's value; one that succeeds holds
// finite numbers only and writes back the floats it took (the vertical ray its
// fifth float twice). The two objects are then asked every query of the kind
// dispatchers both ways, with their bounds: whatever finite value came in,
// nothing crashes, divides by zero or reads out of bounds. With bit 7 of the
// third byte the values are then overwritten by the raw words of the data,
// not-a-number and infinity included, as the object serialisers store a
// value's bytes: the queries must survive those too.
//
// Input: [class of the first][class of the second][reader buffer size | raw flag][data...]
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomAABB4.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomLine.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomLineSegment4.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomPlane.h"
#include "engine/geometry/object/ZrGeomPlaneXZ.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

ZrDTI* const CLASSES[] = {
    &ZrGeomLine::DTI,     &ZrGeomLineSegment::DTI, &ZrGeomRay::DTI,          &ZrGeomPlane::DTI,
    &ZrGeomSphere::DTI,   &ZrGeomCapsule::DTI,     &ZrGeomAABB::DTI,         &ZrGeomOBB::DTI,
    &ZrGeomCylinder::DTI, &ZrGeomTriangle::DTI,    &ZrGeomLineSegment4::DTI, &ZrGeomAABB4::DTI,
    &ZrGeomLineSweptSphere::DTI, &ZrGeomPlaneXZ::DTI, &ZrGeomRayY::DTI,
};

std::vector<uint8_t> writeBytes(const ZrGeometry& g) {
    ZrMemoryStream out;
    {
        ZrDataWriter writer(&out, 256, 0);
        g.write(&writer);
    }
    const auto* p = reinterpret_cast<const uint8_t*>(out.getBuffer());
    return std::vector<uint8_t>(p, p + out.tell());
}

/// The bytes a successful read of `taken` should write back.
std::vector<uint8_t> expectedBack(const ZrGeometry& g, const uint8_t* taken, uint32_t size) {
    std::vector<uint8_t> want(taken, taken + size);
    if (g.mType == ZrGeometry::KIND_RAY_Y) // the fifth float overwrote the fourth
        std::memcpy(want.data() + 12, taken + 16, 4);
    return want;
}

std::unique_ptr<ZrGeometry> make(uint8_t pick) {
    ZrDTI* dti = CLASSES[pick % std::size(CLASSES)];
    return std::unique_ptr<ZrGeometry>(static_cast<ZrGeometry*>(dti->newInstance()));
}

/// Reads `g` from `reader`; `at` is the model's cursor over `data`.
void readOne(ZrGeometry& g, ZrDataReader& reader, const uint8_t* data, uint32_t size, uint32_t& at) {
    const float* fields[ZrGeometry::STREAM_FLOATS_MAX];
    const uint32_t bytes = g.getStreamFields(fields) * 4;
    const std::vector<uint8_t> before = writeBytes(g);
    if (!g.read(&reader)) {
        // Refused whole: the value stays, and the data either ran out or held
        // a value that is not a finite number.
        ZR_FUZZ_CHECK(writeBytes(g) == before);
        if (size - at < bytes) {
            at = size;
            return;
        }
        bool finite = true;
        for (uint32_t i = 0; i < bytes; i += 4) {
            float f;
            std::memcpy(&f, data + at + i, 4);
            finite = finite && std::isfinite(f);
        }
        ZR_FUZZ_CHECK(!finite);
        at += bytes;
        return;
    }
    ZR_FUZZ_CHECK(size - at >= bytes);
    ZR_FUZZ_CHECK(writeBytes(g) == expectedBack(g, data + at, bytes));
    for (uint32_t i = 0; i < bytes / 4; ++i)
        ZR_FUZZ_CHECK(std::isfinite(*fields[i]));
    at += bytes;
}

void query(const ZrGeometry& a, const ZrGeometry& b) {
    ZrCollision::Contact ca, cb;
    const ZrVector3 move(1.5f, -2, 0.25f), moveOther(-0.5f, 1, 3);
    (void)a.isHitGeometry(b);
    (void)a.hitGeometry(b, &ca);
    (void)a.hitGeometry(b, nullptr);
    (void)a.sweepGeometry(b, move, &ca);
    (void)a.sweep2Geometry(b, move, moveOther, &ca, &cb);
    (void)a.sweep2Geometry(b, move, moveOther, nullptr, nullptr);
    ZrAABB box;
    ZrSphere sphere;
    a.getAABB(&box);
    a.getCenter(&sphere);
    (void)a.isInvalid();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    std::unique_ptr<ZrGeometry> a = make(data[0]), b = make(data[1]);
    const uint32_t buffer = 1 + (data[2] & 0x7f) % 64;
    std::vector<uint8_t> bytes(data + 3, data + size);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    ZrMemoryStream in(bytes.data(), n, ZrMemoryStream::MODE_READ);
    {
        ZrDataReader reader(&in, buffer);
        uint32_t at = 0;
        readOne(*a, reader, bytes.data(), n, at);
        readOne(*b, reader, bytes.data(), n, at);
    }
    if (data[2] & 0x80) {
        // Raw words, as a serialiser stores a value: not-a-number and infinity included.
        uint32_t at = 0;
        for (ZrGeometry* g : {a.get(), b.get()}) {
            const float* fields[ZrGeometry::STREAM_FLOATS_MAX];
            const uint32_t count = g->getStreamFields(fields);
            for (uint32_t i = 0; i < count && at + 4 <= n; ++i, at += 4)
                std::memcpy(const_cast<float*>(fields[i]), bytes.data() + at, 4);
        }
    }
    query(*a, *b);
    query(*b, *a);
    return 0;
}
