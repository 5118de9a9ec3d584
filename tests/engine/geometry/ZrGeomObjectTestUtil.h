#pragma once
// Builders of geometry objects for the tests of the object classes, their
// float streams and their serialiser round trips.

#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/ZrSerializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

inline ZrGeomSphere makeGeomSphere(const ZrVector3& c, float r) {
    ZrGeomSphere s;
    s.mSphere = ZrSphere(c, r);
    return s;
}

inline ZrGeomCapsule makeGeomCapsule(const ZrVector3& p0, const ZrVector3& p1, float r) {
    ZrGeomCapsule c;
    c.mCapsule.p0 = p0;
    c.mCapsule.p1 = p1;
    c.mCapsule.r = r;
    return c;
}

inline ZrGeomLineSegment makeGeomSegment(const ZrVector3& p0, const ZrVector3& p1) {
    ZrGeomLineSegment s;
    s.mLineSegment.p0 = p0;
    s.mLineSegment.p1 = p1;
    return s;
}

inline ZrGeomTriangle makeGeomTriangle(const ZrVector3& p0, const ZrVector3& p1,
                                       const ZrVector3& p2) {
    ZrGeomTriangle t;
    t.mTriangle = ZrTriangle{p0, p1, p2};
    return t;
}

/// A box turned by `yaw` about y around its centre.
inline ZrGeomOBB makeGeomOBB(const ZrVector3& centre, const ZrVector3& extent, float yaw = 0) {
    ZrGeomOBB b;
    b.mOBB.coord = ZrMatrix44::makeRotationXYZ({0, yaw, 0}, centre);
    b.mOBB.extent = extent;
    return b;
}

/// One object of each convex class with a value, centred at `c` with a size
/// about `s`; `upright` stands the triangle and the segment on end.
inline std::vector<std::unique_ptr<ZrGeomConvex>> makeShapesAt(const ZrVector3& c, float s,
                                                               bool upright = false) {
    std::vector<std::unique_ptr<ZrGeomConvex>> shapes;
    shapes.push_back(std::make_unique<ZrGeomSphere>(makeGeomSphere(c, s)));
    shapes.push_back(std::make_unique<ZrGeomCapsule>(
        makeGeomCapsule(c - ZrVector3(0, s, 0), c + ZrVector3(0, s, 0), s * 0.5f)));
    shapes.push_back(
        std::make_unique<ZrGeomAABB>(ZrAABB{c - ZrVector3(s, s, s), c + ZrVector3(s, s, s)}));
    shapes.push_back(std::make_unique<ZrGeomOBB>(makeGeomOBB(c, {s, s, s}, 0.4f)));
    auto cylinder = std::make_unique<ZrGeomCylinder>();
    cylinder->mCylinder = ZrCylinder(c - ZrVector3(0, s, 0), c + ZrVector3(0, s, 0), s * 0.5f);
    shapes.push_back(std::move(cylinder));
    if (upright) {
        shapes.push_back(std::make_unique<ZrGeomTriangle>(makeGeomTriangle(
            c + ZrVector3(0, -s, -s), c + ZrVector3(0, s, -s), c + ZrVector3(0, 0, s))));
        shapes.push_back(std::make_unique<ZrGeomLineSegment>(
            makeGeomSegment(c - ZrVector3(0, s, 0), c + ZrVector3(0, s, 0))));
    } else {
        shapes.push_back(std::make_unique<ZrGeomTriangle>(makeGeomTriangle(
            c + ZrVector3(-s, 0, -s), c + ZrVector3(s, 0.1f, -s), c + ZrVector3(0, -0.1f, s))));
        shapes.push_back(std::make_unique<ZrGeomLineSegment>(
            makeGeomSegment(c - ZrVector3(s, s, 0), c + ZrVector3(s, s, 0))));
    }
    return shapes;
}

/// The bytes `write` gives.
inline std::vector<uint8_t> writeBytes(const ZrGeometry& g) {
    ZrMemoryStream out;
    {
        ZrDataWriter writer(&out, 256, 0);
        g.write(&writer);
    }
    return std::vector<uint8_t>(out.getBuffer(), out.getBuffer() + out.tell());
}

/// `read` over the given bytes.
inline bool readBytes(ZrGeometry& g, std::vector<uint8_t> bytes) {
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ZrDataReader reader(&in, 256);
    return g.read(&reader);
}

/// The floats as `write` stores them (4 little-endian bytes each).
inline std::vector<uint8_t> floatBytes(const std::vector<float>& values) {
    std::vector<uint8_t> bytes;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(bits >> (8 * i)));
    }
    return bytes;
}

/// Saves the object in the binary and the XML form, loads each back and
/// expects an object of the same class, kind and stream bytes.
inline void expectSerialisedRoundTrip(const ZrGeometry& shape) {
    const char* name = shape.getDTI()->getName();
    const std::vector<uint8_t> expected = writeBytes(shape);
    ZrObject* source = const_cast<ZrGeometry*>(&shape);

    ZrMemoryStream binary;
    ZrSerializer save;
    save.setObjectMax(16);
    ASSERT_TRUE(save.saveBinary(&binary, 1, source, 0, nullptr)) << name;
    std::vector<char> bytes(binary.getBuffer(), binary.getBuffer() + binary.tell());
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer load;
    load.setObjectMax(16);
    std::unique_ptr<ZrObject> loaded(load.loadBinary(&in, 1, nullptr));
    ASSERT_NE(loaded, nullptr) << name;
    ASSERT_EQ(loaded->getDTI(), shape.getDTI());
    auto* g = static_cast<ZrGeometry*>(loaded.get());
    EXPECT_EQ(g->mType, shape.mType) << name;
    EXPECT_EQ(writeBytes(*g), expected) << name;

    ZrMemoryStream xml;
    ZrSerializer saveXml;
    saveXml.setObjectMax(16);
    ASSERT_TRUE(saveXml.saveXml(&xml, name, source, 0, 1)) << name;
    std::vector<char> text(xml.getBuffer(), xml.getBuffer() + xml.tell());
    ZrMemoryStream xmlIn(text.data(), static_cast<uint32_t>(text.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer loadXml;
    loadXml.setObjectMax(16);
    std::unique_ptr<ZrObject> fromXml(loadXml.loadXml(&xmlIn, "", nullptr, 0, 1));
    ASSERT_NE(fromXml, nullptr) << name;
    ASSERT_EQ(fromXml->getDTI(), shape.getDTI());
    EXPECT_EQ(static_cast<ZrGeometry*>(fromXml.get())->mType, shape.mType) << name;
    EXPECT_EQ(writeBytes(*static_cast<ZrGeometry*>(fromXml.get())), expected) << name;
}
