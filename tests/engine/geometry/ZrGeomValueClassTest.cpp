// The path, plane and four-at-once geometry classes as objects: kinds and
// factories, float streams, property lists, serialiser round trips, bounds,
// copy, and the holders that answer every pair query with false.

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomAABB4.h"
#include "engine/geometry/object/ZrGeomLine.h"
#include "engine/geometry/object/ZrGeomLineSegment4.h"
#include "engine/geometry/object/ZrGeomPlane.h"
#include "engine/geometry/object/ZrGeomPlaneXZ.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "tests/engine/geometry/ZrGeomObjectTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using ZrCollision::Contact;
using P = ZrProperty;

namespace {

ZrAABB4 makeAABB4() {
    ZrAABB4 b;
    for (int i = 0; i < 4; ++i) {
        const float f = float(i);
        b.minX[i] = -1 - f;
        b.minY[i] = -2 + f;
        b.minZ[i] = -3 + 0.5f * f;
        b.maxX[i] = 1 + f;
        b.maxY[i] = 2 - f;
        b.maxZ[i] = 4 + 0.25f * f;
    }
    return b;
}

ZrLineSegment4 makeSegment4() {
    ZrLineSegment4 s;
    for (int i = 0; i < 4; ++i) {
        const float f = float(i);
        s.p0X[i] = f;
        s.p0Y[i] = 10 + f;
        s.p0Z[i] = -f;
        s.p1X[i] = -5 + f;
        s.p1Y[i] = 20 + f;
        s.p1Z[i] = 7 - f;
    }
    return s;
}

/// Each of the seven classes with a value unlike its default (a line's
/// direction of unit length, as the XML form keeps it).
std::vector<std::unique_ptr<ZrGeometry>> makeFilledValueShapes() {
    std::vector<std::unique_ptr<ZrGeometry>> shapes;
    auto ray = std::make_unique<ZrGeomRay>();
    ray->mRay = ZrRay{{1, 2, 3}, {0, 0.6f, 0.8f}};
    shapes.push_back(std::move(ray));
    auto rayY = std::make_unique<ZrGeomRayY>();
    rayY->mRayY = ZrRayY({4, 5, 6}, -2.5f);
    shapes.push_back(std::move(rayY));
    auto line = std::make_unique<ZrGeomLine>();
    line->mLine = ZrLine{{-1, 0.5f, 2}, {0.8f, 0, -0.6f}};
    shapes.push_back(std::move(line));
    auto plane = std::make_unique<ZrGeomPlane>();
    plane->mPlane = ZrPlane({0, 0.6f, 0.8f}, -3.25f);
    shapes.push_back(std::move(plane));
    auto planeXZ = std::make_unique<ZrGeomPlaneXZ>();
    planeXZ->mPlaneXZ.h = 1.75f;
    shapes.push_back(std::move(planeXZ));
    auto aabb4 = std::make_unique<ZrGeomAABB4>();
    aabb4->mAABB4 = makeAABB4();
    shapes.push_back(std::move(aabb4));
    auto segment4 = std::make_unique<ZrGeomLineSegment4>();
    segment4->mLineSegment4 = makeSegment4();
    shapes.push_back(std::move(segment4));
    return shapes;
}

} // namespace

TEST(ZrGeomValueClass, KindsAndFactories) {
    struct Case {
        ZrDTI* dti;
        uint32_t kind;
    };
    const Case cases[] = {{&ZrGeomLine::DTI, 1},   {&ZrGeomRay::DTI, 3},
                          {&ZrGeomPlane::DTI, 4},  {&ZrGeomLineSegment4::DTI, 17},
                          {&ZrGeomAABB4::DTI, 18}, {&ZrGeomPlaneXZ::DTI, 20},
                          {&ZrGeomRayY::DTI, 21}};
    for (const Case& c : cases) {
        std::unique_ptr<ZrObject> object(c.dti->newInstance());
        ASSERT_NE(object, nullptr) << c.dti->getName();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(object.get()) % 16, 0u);
        // Derived from the base directly: no support map.
        EXPECT_EQ(c.dti->getParent(), &ZrGeometry::DTI) << c.dti->getName();
        EXPECT_FALSE(object->isKindOf(&ZrGeomConvex::DTI));
        auto* g = static_cast<ZrGeometry*>(object.get());
        EXPECT_EQ(g->mType, c.kind) << c.dti->getName();
        EXPECT_FALSE(g->isInvalid());
    }
    // The points of the path values start with clear fourth words.
    const ZrGeomRay ray;
    EXPECT_EQ(ray.mRay.from.w, 0);
    EXPECT_EQ(ray.mRay.dir.w, 0);
    const ZrGeomLine line;
    EXPECT_EQ(line.mLine.from.w, 0);
    EXPECT_EQ(line.mLine.dir.w, 0);
}

TEST(ZrGeomValueClass, FloatStreamsInTheClassOrder) {
    ZrGeomRay ray;
    ray.mRay = ZrRay{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(writeBytes(ray), floatBytes({1, 4, 2, 5, 3, 6, 0, 0}));
    ZrGeomLine line;
    line.mLine = ZrLine{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(writeBytes(line), floatBytes({1, 4, 2, 5, 3, 6, 0, 0}));
    ZrGeomPlane plane;
    plane.mPlane = ZrPlane({1, 2, 3}, 4);
    EXPECT_EQ(writeBytes(plane), floatBytes({1, 2, 3, 4}));
    ZrGeomPlaneXZ planeXZ;
    planeXZ.mPlaneXZ.h = -2;
    EXPECT_EQ(writeBytes(planeXZ), floatBytes({-2}));

    // The vertical ray writes its direction twice; reading keeps the fifth float.
    ZrGeomRayY rayY;
    rayY.mRayY = ZrRayY({1, 2, 3}, -1);
    EXPECT_EQ(writeBytes(rayY), floatBytes({1, 2, 3, -1, -1}));
    ZrGeomRayY readY;
    ASSERT_TRUE(readBytes(readY, floatBytes({7, 8, 9, 5, -3})));
    EXPECT_EQ(readY.mRayY.from(), ZrVector3(7, 8, 9));
    EXPECT_EQ(readY.mRayY.dy, -3);

    // Four boxes: one box after the other, min then max of each.
    ZrGeomAABB4 boxes;
    boxes.mAABB4 = makeAABB4();
    std::vector<float> expected;
    for (int i = 0; i < 4; ++i) {
        const ZrAABB4& b = boxes.mAABB4;
        for (float f : {b.minX[i], b.minY[i], b.minZ[i], b.maxX[i], b.maxY[i], b.maxZ[i]})
            expected.push_back(f);
    }
    std::vector<uint8_t> bytes = writeBytes(boxes);
    ASSERT_EQ(bytes.size(), 24u * 4);
    EXPECT_EQ(bytes, floatBytes(expected));

    // Four segments: coordinate by coordinate, p0 and p1 of each segment in turn.
    ZrGeomLineSegment4 segments;
    segments.mLineSegment4 = makeSegment4();
    const ZrLineSegment4& s = segments.mLineSegment4;
    expected.clear();
    for (auto rows : {std::pair{s.p0X, s.p1X}, std::pair{s.p0Y, s.p1Y}, std::pair{s.p0Z, s.p1Z}}) {
        for (int i = 0; i < 4; ++i) {
            expected.push_back(rows.first[i]);
            expected.push_back(rows.second[i]);
        }
    }
    bytes = writeBytes(segments);
    ASSERT_EQ(bytes.size(), 24u * 4);
    EXPECT_EQ(bytes, floatBytes(expected));
    ZrGeomLineSegment4 back;
    ASSERT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(std::memcmp(&back.mLineSegment4, &s, sizeof(s)), 0);
    ZrGeomAABB4 backBoxes;
    ASSERT_TRUE(readBytes(backBoxes, writeBytes(boxes)));
    EXPECT_EQ(std::memcmp(&backBoxes.mAABB4, &boxes.mAABB4, sizeof(ZrAABB4)), 0);
}

TEST(ZrGeomValueClass, BadFloatStreamsFailWithALineAndKeepTheValue) {
    ZrLogCapture log;
    for (const auto& shape : makeFilledValueShapes()) {
        const std::string name = shape->getDTI()->getName();
        const std::vector<uint8_t> good = writeBytes(*shape);
        const uint32_t size = uint32_t(good.size());
        std::unique_ptr<ZrObject> fresh(shape->getDTI()->newInstance());
        auto* g = static_cast<ZrGeometry*>(fresh.get());
        g->copy(*shape);

        // One byte short, and nothing at all.
        std::vector<uint8_t> shortData(good.begin(), good.end() - 1);
        EXPECT_FALSE(readBytes(*g, shortData)) << name;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR,
                                 name + ": geometry data ends after " + std::to_string(size - 1) +
                                     " of " + std::to_string(size) + " bytes"))
            << name;
        EXPECT_FALSE(readBytes(*g, {})) << name;

        // A value that is not a finite number, in the last float.
        for (float bad : {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
            std::vector<uint8_t> data = good;
            const std::vector<uint8_t> badBytes = floatBytes({bad});
            std::copy(badBytes.begin(), badBytes.end(), data.end() - 4);
            EXPECT_FALSE(readBytes(*g, data)) << name;
            EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR,
                                     name + ": geometry value " + std::to_string(size / 4 - 1) +
                                         " is not a finite number"))
                << name;
        }
        EXPECT_EQ(writeBytes(*g), good) << name;
    }
}

TEST(ZrGeomValueClass, PropertyLists) {
    struct Entry {
        const char* name;
        uint16_t type;
        uint16_t attr;
    };
    const Entry typeEntry = {"mType", P::TYPE_U32, P::ATTR_NOBINARY | P::ATTR_READONLY};
    const auto page = [](const char* name) { return Entry{name, P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE}; };
    const Entry pageEnd = {"", P::TYPE_PAGEEND, P::ATTR_NOSTORE};
    struct Case {
        ZrDTI* dti;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {&ZrGeomRay::DTI,
         {typeEntry, page("Single param"), {"mRay.from", P::TYPE_VECTOR3, P::ATTR_NOBINARY},
          {"mRay.dir", P::TYPE_VECTOR3, P::ATTR_NOBINARY}, pageEnd, {"mRay", P::TYPE_RAY, 0}}},
        {&ZrGeomLine::DTI,
         {typeEntry, page("Single Param"), {"mLine.from", P::TYPE_VECTOR3, P::ATTR_NOBINARY},
          {"mLine.dir", P::TYPE_VECTOR3, P::ATTR_NOBINARY}, pageEnd, {"mLine", P::TYPE_LINE, 0}}},
        {&ZrGeomRayY::DTI, {typeEntry, {"from", P::TYPE_FLOAT3, 0}, {"dir", P::TYPE_F32, 0}}},
        {&ZrGeomPlane::DTI, {typeEntry, {"mPlane", P::TYPE_PLANE, 0}}},
        {&ZrGeomPlaneXZ::DTI, {typeEntry, {"mPlaneXZ", P::TYPE_PLANE_XZ, 0}}},
        {&ZrGeomAABB4::DTI, {typeEntry, {"mAABB4", P::TYPE_AABB4, 0}}},
        // The four segments leave the base's entry out.
        {&ZrGeomLineSegment4::DTI, {{"mLineSegment4", P::TYPE_LINESEGMENT4, 0}}},
    };
    for (const Case& c : cases) {
        const char* name = c.dti->getName();
        std::unique_ptr<ZrObject> object(c.dti->newInstance());
        ZrPropertyList list;
        object->createProperty(&list);
        ASSERT_EQ(list.getCount(), c.entries.size()) << name;
        for (uint32_t i = 0; i < c.entries.size(); ++i) {
            const ZrProperty* p = list.getAt(i);
            EXPECT_STREQ(p->mName, c.entries[i].name) << name << " " << i;
            EXPECT_EQ(p->mType, c.entries[i].type) << name << " " << i;
            EXPECT_EQ(p->mAttr, c.entries[i].attr) << name << " " << i;
        }
    }
    // The vertical ray's entries reach its words.
    ZrGeomRayY rayY;
    rayY.mRayY = ZrRayY({1, 2, 3}, 4);
    ZrPropertyList list;
    rayY.createProperty(&list);
    EXPECT_EQ(list.getAt(2)->getF32(), 4);
    const float from[3] = {7, 8, 9};
    list.getAt(1)->setValue(from);
    EXPECT_EQ(rayY.mRayY.from(), ZrVector3(7, 8, 9));
    EXPECT_EQ(rayY.mRayY.dy, 4);
}

TEST(ZrGeomValueClass, EveryClassRoundTripsThroughBothSerialisedForms) {
    for (const auto& shape : makeFilledValueShapes())
        expectSerialisedRoundTrip(*shape);
}

TEST(ZrGeomValueClass, CopyTakesTheValueOnly) {
    for (const auto& shape : makeFilledValueShapes()) {
        std::unique_ptr<ZrObject> fresh(shape->getDTI()->newInstance());
        auto* g = static_cast<ZrGeometry*>(fresh.get());
        const uint32_t kind = g->mType;
        g->copy(*shape);
        EXPECT_EQ(writeBytes(*g), writeBytes(*shape)) << shape->getDTI()->getName();
        EXPECT_EQ(g->mType, kind);
    }
}

TEST(ZrGeomValueClass, CopyFromAnotherClassKeepsTheValue) {
    // Every class handed an object of every other class: the value stays (a
    // four-box value would otherwise be read past the end of a smaller object).
    std::vector<std::unique_ptr<ZrGeometry>> all = makeFilledValueShapes();
    for (auto& shape : makeShapesAt({1, 2, 3}, 0.5f))
        all.push_back(std::move(shape));
    for (const auto& target : all) {
        const std::vector<uint8_t> before = writeBytes(*target);
        for (const auto& source : all) {
            if (source->getDTI() == target->getDTI())
                continue;
            target->copy(*source);
            EXPECT_EQ(writeBytes(*target), before)
                << target->getDTI()->getName() << " from " << source->getDTI()->getName();
        }
    }
    // A swept sphere is a capsule: the capsule takes its value.
    ZrGeomCapsule capsule = makeGeomCapsule({0, 0, 0}, {0, 1, 0}, 1);
    ZrGeomLineSweptSphere swept;
    swept.mCapsule = ZrCapsule({1, 2, 3}, {4, 5, 6}, 0.5f);
    capsule.copy(swept);
    EXPECT_EQ(writeBytes(capsule), writeBytes(swept));
}

TEST(ZrGeomValueClass, Bounds) {
    // The path and plane classes have no bounds of their own: the unit box and sphere.
    for (const auto& shape : makeFilledValueShapes()) {
        if (shape->mType == ZrGeometry::KIND_AABB4 || shape->mType == ZrGeometry::KIND_SEGMENT4)
            continue;
        ZrAABB box;
        shape->getAABB(&box);
        EXPECT_EQ(box.minpos, ZrVector3(-1, -1, -1)) << shape->getDTI()->getName();
        EXPECT_EQ(box.maxpos, ZrVector3(1, 1, 1)) << shape->getDTI()->getName();
        ZrSphere s;
        shape->getCenter(&s);
        EXPECT_EQ(s.pos(), ZrVector3());
        EXPECT_EQ(s.r, 1);
    }

    // Four boxes: each min row reduced by min, each max row by max.
    ZrGeomAABB4 boxes;
    boxes.mAABB4 = makeAABB4();
    ZrAABB box;
    boxes.getAABB(&box);
    EXPECT_EQ(box.minpos, ZrVector3(-4, -2, -3));
    EXPECT_EQ(box.maxpos, ZrVector3(4, 2, 4.75f));
    ZrSphere s;
    boxes.getCenter(&s);
    EXPECT_VEC_NEAR(s.pos(), ZrVector3(0, 0, 0.875f));
    EXPECT_NEAR(s.r, std::sqrt(16 + 4 + 3.875f * 3.875f), 1e-5f);

    // Four segments: both end points of each, per coordinate.
    ZrGeomLineSegment4 segments;
    segments.mLineSegment4 = makeSegment4();
    segments.getAABB(&box);
    EXPECT_EQ(box.minpos, ZrVector3(-5, 10, -3));
    EXPECT_EQ(box.maxpos, ZrVector3(3, 23, 7));
    segments.getCenter(&s);
    EXPECT_VEC_NEAR(s.pos(), ZrVector3(-1, 16.5f, 2));
    EXPECT_NEAR(s.r, std::sqrt(16 + 6.5f * 6.5f + 25), 1e-5f);

    // Transform changes none of the seven.
    ZrMatrix44 m;
    m.m[3][0] = 5;
    for (const auto& shape : makeFilledValueShapes()) {
        const std::vector<uint8_t> before = writeBytes(*shape);
        shape->transform(m);
        shape->refresh();
        EXPECT_EQ(writeBytes(*shape), before) << shape->getDTI()->getName();
    }
}

namespace {

/// Asks every pair overload of `g` with values that cross the plane y = 0
/// near the origin; all must answer false and leave the records alone.
void expectNoPairAnswers(const ZrGeometry& g) {
    const char* name = g.getDTI()->getName();
    const ZrSphere sphere({0, 0, 0}, 1);
    const ZrCapsule capsule({0, -1, 0}, {0, 1, 0}, 0.5f);
    const ZrAABB box{{-1, -1, -1}, {1, 1, 1}};
    const ZrOBB obb = makeOBB(box);
    const ZrTriangle triangle{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    const ZrCylinder cylinder({0, -1, 0}, {0, 1, 0}, 1);
    const ZrLineSegment segment{{0, -1, 0}, {0, 1, 0}};
    const ZrRay ray{{0, -1, 0}, {0, 1, 0}};
    const ZrLine line{{0, -1, 0}, {0, 1, 0}};
    const ZrPlane plane({0, 1, 0}, 0);
    const ZrPlaneXZ planeXZ{0};
    const ZrVector3 point, move(0, 2, 0);
    Contact a = sentinelContact(), b = sentinelContact();

    EXPECT_FALSE(g.isHit(cylinder)) << name;
    EXPECT_FALSE(g.isHit(triangle)) << name;
    EXPECT_FALSE(g.isHit(planeXZ)) << name;
    EXPECT_FALSE(g.isHit(plane)) << name;
    EXPECT_FALSE(g.isHit(obb)) << name;
    EXPECT_FALSE(g.isHit(box)) << name;
    EXPECT_FALSE(g.isHit(capsule)) << name;
    EXPECT_FALSE(g.isHit(sphere)) << name;
    EXPECT_FALSE(g.isHit(segment)) << name;
    EXPECT_FALSE(g.isHit(ray)) << name;
    EXPECT_FALSE(g.isHit(line)) << name;
    EXPECT_FALSE(g.isHit(point)) << name;

    EXPECT_FALSE(g.hit(triangle, &a)) << name;
    EXPECT_FALSE(g.hit(planeXZ, &a)) << name;
    EXPECT_FALSE(g.hit(plane, &a)) << name;
    EXPECT_FALSE(g.hit(obb, &a)) << name;
    EXPECT_FALSE(g.hit(box, &a)) << name;
    EXPECT_FALSE(g.hit(capsule, &a)) << name;
    EXPECT_FALSE(g.hit(sphere, &a)) << name;
    EXPECT_FALSE(g.hit(segment, &a)) << name;
    EXPECT_FALSE(g.hit(ray, &a)) << name;
    EXPECT_FALSE(g.hit(line, &a)) << name;
    EXPECT_FALSE(g.hit(point, &a)) << name;

    EXPECT_FALSE(g.getContact(obb, &a)) << name;
    EXPECT_FALSE(g.getContact(box, &a)) << name;
    EXPECT_FALSE(g.getContact(capsule, &a)) << name;
    EXPECT_FALSE(g.getContact(sphere, &a)) << name;

    EXPECT_FALSE(g.sweep(triangle, move, &a)) << name;
    EXPECT_FALSE(g.sweep(planeXZ, move, &a)) << name;
    EXPECT_FALSE(g.sweep(plane, move, &a)) << name;
    EXPECT_FALSE(g.sweep(obb, move, &a)) << name;
    EXPECT_FALSE(g.sweep(box, move, &a)) << name;
    EXPECT_FALSE(g.sweep(capsule, move, &a)) << name;
    EXPECT_FALSE(g.sweep(sphere, move, &a)) << name;
    EXPECT_FALSE(g.sweep2(capsule, move, -move, &a, &b)) << name;
    EXPECT_FALSE(g.sweep2(sphere, move, -move, &a, &b)) << name;

    EXPECT_TRUE(sameContact(a, sentinelContact())) << name;
    EXPECT_TRUE(sameContact(b, sentinelContact())) << name;
}

} // namespace

TEST(ZrGeomValueClass, PlaneAndFourAtOnceHoldersAnswerNoPairQuery) {
    for (const auto& shape : makeFilledValueShapes()) {
        switch (shape->mType) {
        case ZrGeometry::KIND_PLANE:
        case ZrGeometry::KIND_PLANE_XZ:
        case ZrGeometry::KIND_AABB4:
        case ZrGeometry::KIND_SEGMENT4: expectNoPairAnswers(*shape); break;
        default: break;
        }
    }
    // Crossing planes are answered from the other shape's side only.
    ZrGeomPlane plane;
    plane.mPlane = ZrPlane({0, 1, 0}, 0);
    ZrGeomPlaneXZ planeXZ;
    const ZrGeomSphere sphere = makeGeomSphere({0, 0.5f, 0}, 1);
    EXPECT_TRUE(sphere.isHitGeometry(plane));
    EXPECT_TRUE(sphere.isHitGeometry(planeXZ));
    EXPECT_FALSE(plane.isHitGeometry(sphere));
    EXPECT_FALSE(planeXZ.isHitGeometry(sphere));
    Contact c;
    EXPECT_TRUE(sphere.hitGeometry(plane, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, -1, 0));
}
