// Geometry objects: the base defaults, the kind dispatchers, the float
// streams, the property lists and the serialiser round trips.

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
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
#include "tests/engine/geometry/ZrGeomObjectTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ZrCollision::Contact;

namespace {

/// A convex object with no shape of its own: the base class's behaviour.
class cBareConvex : public ZrGeomConvex {};

/// An object whose class does not hold the value its kind word names.
class cLyingKind : public ZrGeomConvex {
public:
    explicit cLyingKind(uint32_t kind) { mType = kind; }
};

} // namespace

TEST(ZrGeometry, BareConvexObjectDefaults) {
    cBareConvex g;
    EXPECT_EQ(g.mType, 0u);
    EXPECT_EQ(g.getMargin(), 0.04f);
    ZrVector3 p(9, 9, 9);
    EXPECT_VEC_NEAR(*g.getSupport(&p, {1, 2, 3}), ZrVector3());
    p = ZrVector3(9, 9, 9);
    EXPECT_VEC_NEAR(*g.getOrigin(&p), ZrVector3());
    ZrAABB box;
    g.getAABB(&box);
    EXPECT_VEC_NEAR(box.minpos, ZrVector3(-1, -1, -1));
    EXPECT_VEC_NEAR(box.maxpos, ZrVector3(1, 1, 1));
    ZrSphere s;
    g.getCenter(&s);
    EXPECT_EQ(s.r, 1);
    // Every query of the base answers false and leaves the record alone.
    Contact c = sentinelContact();
    EXPECT_FALSE(g.hit(ZrSphere({0, 0, 0}, 1), &c));
    EXPECT_FALSE(g.isHit(ZrVector3()));
    EXPECT_FALSE(g.sweep(ZrAABB{}, {1, 0, 0}, &c));
    EXPECT_FALSE(g.sweep2(ZrSphere{}, {1, 0, 0}, {}, &c, &c));
    EXPECT_TRUE(sameContact(c, sentinelContact()));
}

TEST(ZrGeometry, SupportWithMarginNormalisesOnlyTheMarginStep) {
    const ZrGeomSphere s = makeGeomSphere({0, 0, 0}, 1);
    ZrVector3 p;
    EXPECT_VEC_NEAR(*s.getSupportMargin(&p, {2, 0, 0}), ZrVector3(2.04f, 0, 0));
    EXPECT_VEC_NEAR(*s.getSupportPointMargin(&p, {0, 0, 2}), ZrVector3(0, 0, 2.04f));
    EXPECT_VEC_NEAR(*s.getSupport(&p, {2, 0, 0}), ZrVector3(2, 0, 0));
}

TEST(ZrGeometry, KindsOfTheClasses) {
    struct Case {
        ZrDTI* dti;
        uint32_t kind;
    };
    const Case cases[] = {{&ZrGeomLineSegment::DTI, 2}, {&ZrGeomSphere::DTI, 5},
                          {&ZrGeomCapsule::DTI, 6},     {&ZrGeomAABB::DTI, 7},
                          {&ZrGeomOBB::DTI, 8},         {&ZrGeomCylinder::DTI, 9},
                          {&ZrGeomTriangle::DTI, 11},   {&ZrGeomLineSweptSphere::DTI, 19}};
    for (const Case& c : cases) {
        std::unique_ptr<ZrObject> object(c.dti->newInstance());
        ASSERT_NE(object, nullptr) << c.dti->getName();
        auto* g = static_cast<ZrGeomConvex*>(object.get());
        EXPECT_EQ(g->mType, c.kind) << c.dti->getName();
        EXPECT_EQ(g->getMargin(), 0.04f);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(g) % 16, 0u);
        EXPECT_TRUE(g->isKindOf(&ZrGeomConvex::DTI));
    }
    EXPECT_EQ(ZrGeometry::DTI.newInstance(), nullptr);
    EXPECT_EQ(ZrGeomConvex::DTI.newInstance(), nullptr);
}

TEST(ZrGeometry, DispatchByTheOtherKind) {
    const ZrGeomSphere sphere = makeGeomSphere({0, 0, 0}, 1);
    const ZrGeomSphere near = makeGeomSphere({1.5f, 0, 0}, 1), far = makeGeomSphere({5, 0, 0}, 1);
    EXPECT_TRUE(sphere.isHitGeometry(near));
    EXPECT_FALSE(sphere.isHitGeometry(far));
    Contact c;
    ASSERT_TRUE(sphere.hitGeometry(near, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 0, 0));
    // A swept sphere met as the other shape is its capsule.
    ZrGeomLineSweptSphere swept;
    swept.mCapsule.p0 = ZrVector3(3, 5, 0);
    swept.mCapsule.p1 = ZrVector3(3, -5, 0);
    swept.mCapsule.r = 0.5f;
    EXPECT_FALSE(sphere.isHitGeometry(swept));
    swept.mCapsule.r = 2.5f;
    EXPECT_TRUE(sphere.isHitGeometry(swept));
    // Kinds no overload takes as the other shape answer false, record untouched.
    ZrGeomCylinder cylinder;
    cylinder.mCylinder.p1 = ZrVector3(0, 1, 0);
    cylinder.mCylinder.r = 1;
    const uint32_t unanswered[] = {9, 17, 18, 21, 12};
    for (uint32_t kind : unanswered) {
        cLyingKind other(kind);
        Contact s = sentinelContact();
        EXPECT_FALSE(sphere.hitGeometry(other, &s)) << kind;
        EXPECT_TRUE(sameContact(s, sentinelContact())) << kind;
    }
    EXPECT_FALSE(sphere.hitGeometry(cylinder, &c));
    // A kind word that does not match the object's class is not trusted.
    cLyingKind liar(ZrGeometry::KIND_OBB);
    EXPECT_FALSE(sphere.isHitGeometry(liar));
}

TEST(ZrGeometry, SweepDispatch) {
    const ZrGeomSphere sphere = makeGeomSphere({0, 0, 0}, 1);
    const ZrGeomSphere target = makeGeomSphere({5, 0, 0}, 1);
    Contact c;
    ASSERT_TRUE(sphere.sweepGeometry(target, {10, 0, 0}, &c));
    EXPECT_NEAR(c.travel, 3, 1e-4f);
    // Against a segment the segment sweeps along itself against this sphere,
    // and the contact is the segment's.
    const ZrGeomLineSegment segment = makeGeomSegment({-5, 0, 0}, {5, 0, 0});
    Contact s = sentinelContact();
    ASSERT_TRUE(sphere.sweepGeometry(segment, {0, 100, 0}, &s));
    EXPECT_NEAR(s.travel, 4, 1e-4f);
    EXPECT_VEC_NEAR(s.pos, ZrVector3(-1, 0, 0));
    // Two paths have no sweep.
    EXPECT_FALSE(segment.sweepGeometry(makeGeomSegment({0, -1, 0}, {0, 1, 0}), {1, 0, 0}, &s));
}

TEST(ZrGeometry, SweepOfTwoMovingShapesTakesTheSweptSpheresOwnPath) {
    const ZrGeomSphere sphere = makeGeomSphere({0, 0, 0}, 1);
    const ZrGeomSphere other = makeGeomSphere({10, 0, 0}, 1);
    Contact a, b;
    ASSERT_TRUE(sphere.sweep2Geometry(other, {4, 0, 0}, {-4, 0, 0}, &a, &b));
    EXPECT_GT(a.normal.x, 0.99f);
    EXPECT_LT(b.normal.x, -0.99f);
    EXPECT_FALSE(sphere.sweep2Geometry(other, {1, 0, 0}, {-1, 0, 0}, &a, &b));
    // A swept-sphere other brings its own move (from its p0 to its p1): the
    // move given for it changes nothing.
    ZrGeomLineSweptSphere swept;
    swept.mCapsule.p0 = ZrVector3(10, 0, 0);
    swept.mCapsule.p1 = ZrVector3(2, 0, 0);
    swept.mCapsule.r = 1;
    Contact a1, b1, a2, b2;
    ASSERT_TRUE(sphere.sweep2Geometry(swept, {1, 0, 0}, {0, 0, 0}, &a1, &b1));
    ASSERT_TRUE(sphere.sweep2Geometry(swept, {1, 0, 0}, {0, 50, 0}, &a2, &b2));
    EXPECT_TRUE(sameContact(a1, a2));
    EXPECT_TRUE(sameContact(b1, b2));
    // Kinds without a two-body overload answer false.
    EXPECT_FALSE(sphere.sweep2Geometry(ZrGeomAABB(ZrAABB{{2, -1, -1}, {3, 1, 1}}), {5, 0, 0}, {}, &a, &b));
    // A convex hull other goes to the solver (the bare hull is a point at the
    // origin), but only for the kinds of this shape that the solver serves.
    cLyingKind hull(ZrGeometry::KIND_CONVEX_HULL);
    EXPECT_TRUE(sphere.sweep2Geometry(hull, {1, 0, 0}, {0, 0, 0}, &a, &b));
    ZrGeomCylinder cylinder;
    EXPECT_FALSE(cylinder.isHitGeometry(hull));
}

TEST(ZrGeometry, ContactGenerationFromTheCalledShape) {
    // Side by side: each shape's contact points toward the other.
    const ZrGeomSphere sphere = makeGeomSphere({0, 0, 0}, 1);
    const ZrGeomAABB box(ZrAABB{{0.5f, -1, -1}, {2.5f, 1, 1}});
    Contact c;
    ASSERT_TRUE(sphere.getContact(box.mAABB, &c));
    EXPECT_GT(c.normal.x, 0.9f);
    ASSERT_TRUE(box.getContact(sphere.mSphere, &c));
    EXPECT_LT(c.normal.x, -0.9f);
    const ZrGeomCapsule capsule = makeGeomCapsule({1.5f, -1, 0}, {1.5f, 1, 0}, 1);
    ASSERT_TRUE(sphere.getContact(capsule.mCapsule, &c));
    EXPECT_GT(c.normal.x, 0.9f);
    ASSERT_TRUE(capsule.getContact(sphere.mSphere, &c));
    EXPECT_LT(c.normal.x, -0.9f);
    Contact none = sentinelContact();
    EXPECT_FALSE(ZrGeomTriangle().getContact(sphere.mSphere, &none));
    EXPECT_TRUE(sameContact(none, sentinelContact()));
}

TEST(ZrGeometry, ConvexHullOtherGoesToTheSolver) {
    const ZrGeomSphere sphere = makeGeomSphere({3, 0, 0}, 1);
    cLyingKind hull(ZrGeometry::KIND_CONVEX_HULL); // a point at the origin
    EXPECT_FALSE(sphere.isHitGeometry(hull));
    Contact c = sentinelContact();
    EXPECT_FALSE(sphere.hitGeometry(hull, &c));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(2, 0, 0));
    EXPECT_NEAR(c.dist, 2, 1e-5f);
    ASSERT_TRUE(sphere.sweepGeometry(hull, {-10, 0, 0}, &c));
    EXPECT_NEAR(c.travel, (2 - 0.08f) / 10, 1e-4f);
}

TEST(ZrGeometry, FloatStreamsInTheClassOrder) {
    ZrGeomCapsule capsule = makeGeomCapsule({1, 2, 3}, {4, 5, 6}, 7);
    EXPECT_EQ(writeBytes(capsule), floatBytes({1, 4, 2, 5, 3, 6, 0, 0, 7}));
    ZrGeomTriangle triangle;
    triangle.mTriangle = ZrTriangle{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    EXPECT_EQ(writeBytes(triangle), floatBytes({1, 4, 7, 2, 5, 8, 3, 6, 9, 0, 0, 0}));
    ZrGeomOBB box;
    box.mOBB.extent = ZrVector3(1, 2, 3);
    box.mOBB.coord.m[3][0] = 10;
    EXPECT_EQ(writeBytes(box),
              floatBytes({1, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0, 0, 1, 0, 3, 10, 0, 0, 1, 0}));

    // Every class reads back what it wrote.
    ZrGeomCapsule capsule2;
    ASSERT_TRUE(readBytes(capsule2, writeBytes(capsule)));
    EXPECT_EQ(capsule2.mCapsule.p1, capsule.mCapsule.p1);
    EXPECT_EQ(capsule2.mCapsule.r, 7);
    ZrGeomOBB box2;
    ASSERT_TRUE(readBytes(box2, writeBytes(box)));
    EXPECT_EQ(box2.mOBB.coord, box.mOBB.coord);
    EXPECT_EQ(box2.mOBB.extent, box.mOBB.extent);
    ZrGeomAABB aabb(ZrAABB{{-1, -2, -3}, {1, 2, 3}});
    EXPECT_EQ(writeBytes(aabb), floatBytes({-1, 1, -2, 2, -3, 3, 0, 0}));
}

TEST(ZrGeometry, BadFloatStreamsFailTheReadAndKeepTheValue) {
    ZrLogCapture log;
    ZrGeomSphere sphere = makeGeomSphere({1, 2, 3}, 4);
    // Short data: three floats of four.
    EXPECT_FALSE(readBytes(sphere, floatBytes({9, 9, 9})));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR,
                             "ZrGeomSphere: geometry data ends after 12 of 16 bytes"));
    // Not a number.
    EXPECT_FALSE(readBytes(sphere, floatBytes({9, 9, 9, std::nanf("")})));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR,
                             "ZrGeomSphere: geometry value 3 is not a finite number"));
    EXPECT_EQ(sphere.mSphere.pos(), ZrVector3(1, 2, 3));
    EXPECT_EQ(sphere.mSphere.r, 4);
    EXPECT_TRUE(readBytes(sphere, floatBytes({9, 8, 7, 6})));
    EXPECT_EQ(sphere.mSphere.pos(), ZrVector3(9, 8, 7));
}

TEST(ZrGeometry, PropertyListOfASphere) {
    ZrGeomSphere sphere;
    ZrPropertyList list;
    sphere.createProperty(&list);
    struct Entry {
        const char* name;
        uint16_t type;
        uint16_t attr;
    };
    using P = ZrProperty;
    const Entry expected[] = {{"mType", P::TYPE_U32, P::ATTR_NOBINARY | P::ATTR_READONLY},
                              {"mMargin", P::TYPE_F32, P::ATTR_NOBINARY},
                              {"Single Param", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE},
                              {"mSphere.pos", P::TYPE_FLOAT3, P::ATTR_NOBINARY},
                              {"mSphere.r", P::TYPE_F32, P::ATTR_NOBINARY},
                              {"", P::TYPE_PAGEEND, P::ATTR_NOSTORE},
                              {"mSphere", P::TYPE_SPHERE, 0}};
    ASSERT_EQ(list.getCount(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const ZrProperty* p = list.getAt(i);
        EXPECT_STREQ(p->mName, expected[i].name) << i;
        EXPECT_EQ(p->mType, expected[i].type) << i;
        EXPECT_EQ(p->mAttr, expected[i].attr) << i;
    }
}

namespace {

/// Each class with a value set to something other than its default.
std::vector<std::unique_ptr<ZrGeometry>> makeFilledShapes() {
    std::vector<std::unique_ptr<ZrGeometry>> shapes;
    auto sphere = std::make_unique<ZrGeomSphere>();
    sphere->mSphere = ZrSphere({1, 2, 3}, 4);
    shapes.push_back(std::move(sphere));
    auto capsule = std::make_unique<ZrGeomCapsule>(makeGeomCapsule({1, 2, 3}, {4, 5, 6}, 0.5f));
    shapes.push_back(std::move(capsule));
    auto swept = std::make_unique<ZrGeomLineSweptSphere>();
    swept->mCapsule.p0 = ZrVector3(-1, 0, 0);
    swept->mCapsule.p1 = ZrVector3(1, 2, 0);
    swept->mCapsule.r = 0.25f;
    shapes.push_back(std::move(swept));
    auto cylinder = std::make_unique<ZrGeomCylinder>();
    cylinder->mCylinder.p0 = ZrVector3(0, 1, 0);
    cylinder->mCylinder.p1 = ZrVector3(0, 3, 0);
    cylinder->mCylinder.r = 1.5f;
    shapes.push_back(std::move(cylinder));
    shapes.push_back(std::make_unique<ZrGeomAABB>(ZrAABB{{-1, -2, -3}, {4, 5, 6}}));
    shapes.push_back(std::make_unique<ZrGeomLineSegment>(makeGeomSegment({1, 1, 1}, {2, 3, 4})));
    auto triangle = std::make_unique<ZrGeomTriangle>();
    triangle->mTriangle = ZrTriangle{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    shapes.push_back(std::move(triangle));
    auto obb = std::make_unique<ZrGeomOBB>();
    obb->mOBB.coord = ZrMatrix44::makeRotationXYZ({0.1f, 0.2f, 0.3f}, {5, 6, 7});
    obb->mOBB.extent = ZrVector3(1, 2, 3);
    shapes.push_back(std::move(obb));
    return shapes;
}

} // namespace

TEST(ZrGeometry, EveryClassRoundTripsThroughBothSerialisedForms) {
    for (const auto& shape : makeFilledShapes())
        expectSerialisedRoundTrip(*shape);
}

TEST(ZrGeometry, CopyTakesTheValueOnly) {
    for (const auto& shape : makeFilledShapes()) {
        std::unique_ptr<ZrObject> fresh(shape->getDTI()->newInstance());
        auto* g = static_cast<ZrGeomConvex*>(fresh.get());
        g->setMargin(0.5f);
        g->copy(*shape);
        EXPECT_EQ(writeBytes(*g), writeBytes(*shape)) << shape->getDTI()->getName();
        EXPECT_EQ(g->getMargin(), 0.5f);
        EXPECT_EQ(g->mType, shape->mType);
    }
}
