#include "engine/geometry/object/ZrGeomAABB4.h"
#include "engine/geometry/object/ZrGeomLine.h"
#include "engine/geometry/object/ZrGeomLineSegment4.h"
#include "engine/geometry/object/ZrGeomPlane.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "tests/engine/geometry/ZrGeomObjectTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ZrGeometryCreate, EveryKindGetsItsClassAndDefaults) {
    struct Case {
        uint32_t kind;
        const ZrDTI* dti;
    };
    const Case cases[] = {
        {1, &ZrGeomLine::DTI},         {2, &ZrGeomLineSegment::DTI},  {3, &ZrGeomRay::DTI},
        {4, &ZrGeomPlane::DTI},        {5, &ZrGeomSphere::DTI},       {6, &ZrGeomCapsule::DTI},
        {7, &ZrGeomAABB::DTI},         {8, &ZrGeomOBB::DTI},          {9, &ZrGeomCylinder::DTI},
        {11, &ZrGeomTriangle::DTI},    {17, &ZrGeomLineSegment4::DTI}, {18, &ZrGeomAABB4::DTI},
        {19, &ZrGeomLineSweptSphere::DTI},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZrGeometry> g(ZrGeometry::createGeometry(c.kind));
        ASSERT_NE(g, nullptr) << c.kind;
        EXPECT_EQ(g->getDTI(), c.dti) << c.kind;
        EXPECT_EQ(g->mType, c.kind);
    }

    std::unique_ptr<ZrGeometry> line(ZrGeometry::createGeometry(1));
    const ZrLine& l = static_cast<ZrGeomLine*>(line.get())->mLine;
    EXPECT_EQ(l.dir.y, 1.0f);
    EXPECT_EQ(l.from.x + l.from.y + l.from.z, 0.0f);

    std::unique_ptr<ZrGeometry> sphere(ZrGeometry::createGeometry(5));
    EXPECT_EQ(static_cast<ZrGeomSphere*>(sphere.get())->mSphere.r, 100.0f);
    EXPECT_FLOAT_EQ(static_cast<ZrGeomSphere*>(sphere.get())->getMargin(), 0.04f);

    std::unique_ptr<ZrGeometry> box(ZrGeometry::createGeometry(7));
    EXPECT_EQ(static_cast<ZrGeomAABB*>(box.get())->mAABB.minpos.x, -100.0f);
    EXPECT_EQ(static_cast<ZrGeomAABB*>(box.get())->mAABB.maxpos.z, 100.0f);

    std::unique_ptr<ZrGeometry> obb(ZrGeometry::createGeometry(8));
    EXPECT_EQ(static_cast<ZrGeomOBB*>(obb.get())->mOBB.extent.y, 100.0f);
    EXPECT_EQ(static_cast<ZrGeomOBB*>(obb.get())->mOBB.coord.m[1][1], 1.0f);

    std::unique_ptr<ZrGeometry> triangle(ZrGeometry::createGeometry(11));
    EXPECT_EQ(static_cast<ZrGeomTriangle*>(triangle.get())->mTriangle.p2.x, 100.0f);

    std::unique_ptr<ZrGeometry> swept(ZrGeometry::createGeometry(19));
    EXPECT_EQ(static_cast<ZrGeomLineSweptSphere*>(swept.get())->mCapsule.r, 100.0f);
}

TEST(ZrGeometryCreate, KindsWithoutAClassGiveNull) {
    for (uint32_t kind : {0u, 10u, 12u, 13u, 14u, 15u, 16u, 20u, 21u, 0xFFFFFFFFu})
        EXPECT_EQ(ZrGeometry::createGeometry(kind), nullptr) << kind;
}

TEST(ZrGeometryCreate, ContactByKindFollowsTheOthersKind) {
    const ZrGeomSphere self = makeGeomSphere({0, 0, 0}, 1);
    // Each touching other: sphere, capsule, box, oriented box.
    std::vector<std::unique_ptr<ZrGeometry>> touching;
    touching.push_back(std::make_unique<ZrGeomSphere>(makeGeomSphere({1.5f, 0, 0}, 1)));
    touching.push_back(std::make_unique<ZrGeomCapsule>(makeGeomCapsule({1.5f, -1, 0}, {1.5f, 1, 0}, 1)));
    touching.push_back(std::make_unique<ZrGeomAABB>(ZrAABB{{0.5f, -1, -1}, {2, 1, 1}}));
    touching.push_back(std::make_unique<ZrGeomOBB>(makeGeomOBB({1.5f, 0, 0}, {1, 1, 1}, 0.3f)));
    for (const auto& other : touching) {
        ZrCollision::Contact c;
        EXPECT_TRUE(self.getContactByKind(*other, &c)) << other->mType;
        EXPECT_TRUE(c.hit) << other->mType;
    }

    // A swept sphere answers through its capsule and leaves the record alone.
    ZrGeomLineSweptSphere swept;
    swept.mCapsule = ZrCapsule({1.5f, -1, 0}, {1.5f, 1, 0}, 1);
    ZrCollision::Contact untouched;
    untouched.travel = 42;
    EXPECT_TRUE(self.getContactByKind(swept, &untouched));
    EXPECT_EQ(untouched.travel, 42.0f);
    EXPECT_FALSE(untouched.hit);

    // Other kinds give false, even when they overlap.
    const ZrGeomTriangle triangle = makeGeomTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    ZrCollision::Contact c;
    EXPECT_FALSE(self.getContactByKind(triangle, &c));
    EXPECT_FALSE(self.getContactByKind(makeGeomSphere({10, 0, 0}, 1), &c));
}

TEST(ZrGeometryCreate, LinePointHitsOnlyOnTheLine) {
    ZrGeomLine line;
    line.mLine = ZrLine{{0, 0, 0}, {1, 0, 0}};
    ZrCollision::Contact c;
    c.pos = ZrVector3(5, 5, 5);
    EXPECT_TRUE(line.hit(ZrVector3(3, 0, 0), &c));
    EXPECT_TRUE(c.hit);
    EXPECT_FLOAT_EQ(c.travel, 3.0f);
    EXPECT_EQ(c.pos.x + c.pos.y + c.pos.z, 0.0f);
    EXPECT_EQ(c.dist, 0.0f);
    // 0.001 off: the squared distance 1e-6 is above 1.1920929e-7.
    EXPECT_FALSE(line.hit(ZrVector3(3, 0.001f, 0), &c));
    EXPECT_FALSE(c.hit);
    EXPECT_TRUE(line.isHit(ZrVector3(-7, 0, 0)));
    EXPECT_FALSE(line.isHit(ZrVector3(-7, 0, 0.001f)));
}

TEST(ZrGeometryCreate, LineStreamAlternatesPointAndDirection) {
    ZrGeomLine line;
    line.mLine = ZrLine{{1, 2, 3}, {0, 0, 1}};
    ZrMemoryStream stream;
    {
        ZrDataWriter writer(&stream, 256, 0);
        line.write(&writer);
    }
    ASSERT_EQ(stream.tell(), 32u);
    float words[8];
    std::memcpy(words, stream.getBuffer(), sizeof(words));
    const float expected[8] = {1, 0, 2, 0, 3, 1, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], expected[i]) << i;

    ZrMemoryStream in(stream.getBuffer(), stream.tell(), ZrMemoryStream::MODE_READ);
    ZrGeomLine back;
    ZrDataReader reader(&in, 256);
    ASSERT_TRUE(back.read(&reader));
    EXPECT_EQ(back.mLine.from.z, 3.0f);
    EXPECT_EQ(back.mLine.dir.z, 1.0f);
}

} // namespace
