#include "engine/collision/cGeometry.h"
#include "engine/collision/cGeometryExpansion.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "tests/engine/collision/cCollisionTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace nCollision;

TEST(cGeometryTest, NewEntriesHoldNothingAndAZeroBox) {
    cGeometryExpansion e;
    EXPECT_TRUE(e.isEnable());
    EXPECT_EQ(e.mpGeometry, nullptr);
    EXPECT_FALSE(e.mLocalAllocate);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.mGeometryAABB.minpos[i], 0.0f);
        EXPECT_EQ(e.mGeometryAABB.maxpos[i], 0.0f);
    }
    EXPECT_EQ(e.Attribute, 0xFFFFFFFFu);
    EXPECT_EQ(e.UserID, 0xFFFFFFFFu);
    EXPECT_EQ(e.mpUserPtr, nullptr);
    EXPECT_FALSE(e.AutoDelete);
}

TEST(cGeometryTest, EntryDeletesOnlyWhatItOwns) {
    // Shape and user object: each deleted with the entry only under its own flag.
    struct Case {
        bool ownShape;
        bool ownUser;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        cTrackedShape::sDeleted = 0;
        cTrackedUserObject::sDeleted = 0;
        auto* shape = new cTrackedShape;
        auto* user = new cTrackedUserObject;
        auto* e = static_cast<cGeometryExpansion*>(cGeometryExpansion::DTI.newInstance());
        ASSERT_NE(e, nullptr);
        e->mpGeometry = shape;
        e->mLocalAllocate = c.ownShape;
        e->mpUserPtr = user;
        e->AutoDelete = c.ownUser;
        delete e;
        EXPECT_EQ(cTrackedShape::sDeleted, c.ownShape ? 1 : 0) << c.ownShape << c.ownUser;
        EXPECT_EQ(cTrackedUserObject::sDeleted, c.ownUser ? 1 : 0) << c.ownShape << c.ownUser;
        if (!c.ownShape)
            delete shape;
        if (!c.ownUser)
            delete user;
    }
}

namespace {

ZrGeomSphere* newSphere(const ZrVector3& c, float r) {
    auto* s = static_cast<ZrGeomSphere*>(ZrGeomSphere::DTI.newInstance());
    s->mSphere = ZrSphere(c, r);
    return s;
}

} // namespace

TEST(cGeometryTest, ShapeTypesAroundTheCurrentShape) {
    cGeometry e;
    e.updateAABB();
    EXPECT_EQ(e.mGeometryAABB.minpos, ZrVector3(0, 0, 0)) << "no shape: the box stays";
    EXPECT_EQ(e.mGeometryAABB.maxpos, ZrVector3(0, 0, 0));

    e.setGeometryType(ZrGeometry::KIND_SPHERE);
    ASSERT_EQ(e.getGeometryType(), ZrGeometry::KIND_SPHERE);
    EXPECT_TRUE(e.mLocalAllocate);
    const auto* sphere = static_cast<const ZrGeomSphere*>(e.mpGeometry);
    EXPECT_EQ(sphere->mSphere.pos(), ZrVector3(0, 0, 0));
    EXPECT_EQ(sphere->mSphere.r, 50.0f);
    e.setGeometryType(ZrGeometry::KIND_SPHERE);
    EXPECT_EQ(e.mpGeometry, sphere) << "the same kind again changes nothing";

    e.setGeometryType(ZrGeometry::KIND_CAPSULE);
    ASSERT_EQ(e.getGeometryType(), ZrGeometry::KIND_CAPSULE);
    const ZrCapsule& c = static_cast<const ZrGeomCapsule*>(e.mpGeometry)->mCapsule;
    EXPECT_EQ(c.p0, ZrVector3(0, 50, 0));
    EXPECT_EQ(c.p1, ZrVector3(0, -50, 0));
    EXPECT_EQ(c.r, 50.0f);

    e.update();
    EXPECT_EQ(e.mGeometryAABB.minpos, ZrVector3(-50, -100, -50));
    EXPECT_EQ(e.mGeometryAABB.maxpos, ZrVector3(50, 100, 50));

    e.setGeometryType(ZrGeometry::KIND_RAY);
    EXPECT_EQ(e.mpGeometry, nullptr) << "no shape of this kind is made";
    EXPECT_TRUE(e.mLocalAllocate);
}

TEST(cGeometryTest, SetGeometryBorrowsOrCopies) {
    cTrackedShape::sDeleted = 0;
    auto* borrowed = new cTrackedShape;
    {
        cGeometry e;
        e.setGeometry(borrowed, false);
        EXPECT_EQ(e.mpGeometry, borrowed);
        EXPECT_FALSE(e.mLocalAllocate);
    }
    EXPECT_EQ(cTrackedShape::sDeleted, 0) << "a borrowed shape outlives the entry";
    delete borrowed;

    ZrGeomSphere* a = newSphere(ZrVector3(1, 2, 3), 4);
    ZrGeomSphere* b = newSphere(ZrVector3(5, 6, 7), 8);
    cGeometry e;
    e.setGeometry(a, true);
    ZrGeometry* own = e.mpGeometry;
    ASSERT_NE(own, a);
    EXPECT_TRUE(e.mLocalAllocate);
    e.setGeometry(b, true);
    EXPECT_EQ(e.mpGeometry, own) << "a shape of the same kind is reused";
    EXPECT_EQ(static_cast<ZrGeomSphere*>(own)->mSphere.r, 8.0f);
    e.setGeometry(e.mpGeometry, false);
    EXPECT_EQ(e.mpGeometry, own) << "borrowing the held shape keeps it alive";
    EXPECT_FALSE(e.mLocalAllocate);
    delete own;
    e.setGeometry(nullptr, false);
    delete a;
    delete b;
}

TEST(cGeometryTest, BoxesOverlapWhenTouchingAndOnlyWithShapes) {
    cGeometry a, b;
    a.setGeometryType(ZrGeometry::KIND_AABB); // (-50..50)
    b.setGeometryType(ZrGeometry::KIND_AABB);
    static_cast<ZrGeomAABB*>(b.mpGeometry)->mAABB = ZrAABB{ZrVector3(50, 0, 0), ZrVector3(60, 1, 1)};
    a.update();
    b.update();
    EXPECT_TRUE(a.isOverlapAABB(b)) << "touching faces";
    EXPECT_TRUE(a.isHit(b));
    static_cast<ZrGeomAABB*>(b.mpGeometry)->mAABB.minpos.x = 50.5f;
    b.update();
    EXPECT_FALSE(a.isOverlapAABB(b));
    cGeometry empty;
    EXPECT_FALSE(a.isOverlapAABB(empty)) << "boxes of (0,0,0) touch, but there is no shape";
    EXPECT_FALSE(empty.isHit(a));
}

TEST(cGeometryTest, AnEntryWithoutShapeStoresFlagIdAndBox) {
    for (bool enabled : {true, false}) {
        cGeometry e;
        e.setEnable(enabled);
        e.mGeometryAABB = ZrAABB{ZrVector3(1, 2, 3), ZrVector3(4, 5, 6)};
        const std::vector<uint8_t> bytes = storeObject(e);
        ASSERT_EQ(bytes.size(), 1u + 4u + 32u);
        cGeometry back;
        back.setGeometryType(ZrGeometry::KIND_SPHERE);
        ASSERT_TRUE(loadObject(back, bytes));
        EXPECT_EQ(back.isEnable(), enabled);
        EXPECT_EQ(back.mpGeometry, nullptr);
        EXPECT_TRUE(back.mLocalAllocate) << "a read entry owns what it holds";
        EXPECT_EQ(back.mGeometryAABB.minpos, ZrVector3(1, 2, 3));
        EXPECT_EQ(back.mGeometryAABB.maxpos, ZrVector3(4, 5, 6));
    }
}

TEST(cGeometryTest, AnExpansionEntryReadsBackWithShapeFieldsAndUserObject) {
    cGeometryExpansion e;
    e.setGeometryType(ZrGeometry::KIND_CAPSULE);
    e.Attribute = 0x12;
    e.UserID = 77;
    e.setUserPtr(new cTrackedUserObject);
    e.AutoDelete = true;
    const std::vector<uint8_t> bytes = storeObject(e);

    cGeometryExpansion back;
    ASSERT_TRUE(loadObject(back, bytes));
    EXPECT_EQ(back.getGeometryType(), ZrGeometry::KIND_CAPSULE);
    EXPECT_EQ(static_cast<ZrGeomCapsule*>(back.mpGeometry)->mCapsule.p1, ZrVector3(0, -50, 0));
    EXPECT_EQ(back.mGeometryAABB.maxpos, ZrVector3(50, 100, 50)) << "the box is refreshed before writing";
    EXPECT_EQ(back.Attribute, 0x12u);
    EXPECT_EQ(back.UserID, 77u);
    EXPECT_TRUE(back.AutoDelete);
    ASSERT_NE(back.mpUserPtr, nullptr);
    EXPECT_EQ(back.mpUserPtr->getDTI(), &cTrackedUserObject::DTI);
    EXPECT_NE(back.mpUserPtr, e.mpUserPtr);

    // Every shorter record fails instead of reading zeros.
    for (size_t n = 0; n < bytes.size(); ++n) {
        cGeometryExpansion cut;
        EXPECT_FALSE(loadObject(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
    }
}

TEST(cGeometryTest, ClassIdsMustNameGeometryClasses) {
    cGeometry e;
    e.setGeometryType(ZrGeometry::KIND_SPHERE);
    std::vector<uint8_t> bytes = storeObject(e);
    struct Case {
        const char* what;
        uint32_t id;
    };
    const Case cases[] = {
        {"unknown id", 0xDEADBEEF},
        {"an object class", cTrackedUserObject::DTI.getId()},
        {"an entry class", cGeometry::DTI.getId()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = bytes;
        for (int i = 0; i < 4; ++i) bad[1 + i] = static_cast<uint8_t>(c.id >> (8 * i));
        cGeometry back;
        EXPECT_FALSE(loadObject(back, bad)) << c.what;
        EXPECT_EQ(back.mpGeometry, nullptr) << c.what;
    }
}

TEST(cGeometryTest, CopiesDuplicateOwnedShapesAndShareUserObjectsOnce) {
    cTrackedUserObject::sDeleted = 0;
    {
        cGeometryExpansion a;
        a.setGeometryType(ZrGeometry::KIND_SPHERE);
        a.update();
        a.Attribute = 3;
        a.UserID = 9;
        a.setUserPtr(new cTrackedUserObject);
        a.AutoDelete = true;
        cGeometryExpansion b;
        b.AutoDelete = true;
        b.copy(&a);
        EXPECT_NE(b.mpGeometry, a.mpGeometry) << "an owned shape is duplicated";
        EXPECT_TRUE(b.mLocalAllocate);
        EXPECT_EQ(b.mGeometryAABB.maxpos, a.mGeometryAABB.maxpos);
        EXPECT_EQ(b.Attribute, 3u);
        EXPECT_EQ(b.UserID, 9u);
        EXPECT_EQ(b.mpUserPtr, a.mpUserPtr);
        EXPECT_FALSE(b.AutoDelete) << "the source keeps the user object it owns";

        cGeometry plain;
        plain.copy(&a);
        EXPECT_EQ(plain.getGeometryType(), ZrGeometry::KIND_SPHERE);
        cGeometryExpansion untouched;
        untouched.copy(&plain); // not an expansion entry: ignored
        EXPECT_EQ(untouched.mpGeometry, nullptr);
    }
    EXPECT_EQ(cTrackedUserObject::sDeleted, 1);
}
