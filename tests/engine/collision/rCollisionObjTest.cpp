// The collision object resource: round trips, empty files, the version check
// and the refusal of bad counts, type codes and short data.

#include "engine/collision/rCollisionObj.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u32(uint32_t v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
        return *this;
    }
    Bytes& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    Bytes& fill(uint32_t n, uint8_t value) {
        b.insert(b.end(), n, value);
        return *this;
    }
};

/// Header with `records` records of bytes 0xAB and `parts` parts.
Bytes header(uint32_t records, uint32_t parts, uint32_t version = rCollisionObj::VERSION) {
    Bytes out;
    out.u32(0x43424F00).u32(version).u32(records).u32(parts).fill(records * 32, 0xAB);
    return out;
}

/// A part block: count, word 0x55, box (1..8), words 100 + i, then the shapes given.
Bytes& part(Bytes& out, uint32_t count) {
    out.u32(count).u32(0x55);
    for (int i = 1; i <= 8; ++i) out.f32(float(i));
    for (uint32_t i = 0; i < count; ++i) out.u32(100 + i);
    return out;
}

Bytes& sphere(Bytes& out, float x, float r) { return out.u32(5).f32(x).f32(0).f32(0).f32(r); }

bool load(rCollisionObj& r, Bytes& bytes) {
    r.setPath("obj\\test");
    ZrMemoryStream s(bytes.b.data(), static_cast<uint32_t>(bytes.b.size()), ZrMemoryStream::MODE_READ);
    return r.load(&s);
}

} // namespace

TEST(rCollisionObjTest, FreshResourceIsEmptyAndDoesNotSave) {
    rCollisionObj r;
    EXPECT_EQ(r.mAttr, 22u);
    EXPECT_STREQ(r.getExtension(), "obc");
    EXPECT_EQ(r.mVersion, 0u);
    std::vector<uint8_t> out(64, 0);
    ZrMemoryStream s(out.data(), static_cast<uint32_t>(out.size()), ZrMemoryStream::MODE_WRITE);
    EXPECT_FALSE(r.save(&s));
}

TEST(rCollisionObjTest, EmptyFileLoadsEmpty) {
    rCollisionObj r;
    Bytes bytes = header(0, 0);
    ASSERT_TRUE(load(r, bytes));
    EXPECT_EQ(r.mPartsNum, 0u);
    EXPECT_EQ(r.mRecordNum, 0u);
    EXPECT_EQ(r.mMagic, 0x43424F00u);
}

TEST(rCollisionObjTest, PartsShapesAndRecordsRoundTrip) {
    Bytes bytes = header(2, 2);
    part(bytes, 2);
    sphere(bytes, 3, 1.5f);
    bytes.u32(7).f32(0).f32(0).f32(0).f32(0).f32(1).f32(2).f32(3).f32(0); // box
    part(bytes, 0);
    rCollisionObj r;
    ASSERT_TRUE(load(r, bytes));
    ASSERT_EQ(r.mPartsNum, 2u);
    ASSERT_EQ(r.mRecordNum, 2u);
    EXPECT_EQ(r.getRecord(1)[31], 0xAB);
    EXPECT_EQ(r.getRecord(2), nullptr);
    const rCollisionObj::cPartsData* p = r.getParts(0);
    ASSERT_EQ(p->getShapeNum(), 2u);
    EXPECT_EQ(p->mWord, 0x55u);
    EXPECT_FLOAT_EQ(p->mBox.maxpos.w, 8.0f);
    EXPECT_EQ(p->mpShapeWords[1], 101u);
    EXPECT_EQ(p->mShapes.getAt(0)->getDTI(), &ZrGeomSphere::DTI);
    EXPECT_FLOAT_EQ(static_cast<ZrGeomSphere*>(p->mShapes.getAt(0))->mSphere.r, 1.5f);
    EXPECT_EQ(p->mShapes.getAt(1)->getDTI(), &ZrGeomAABB::DTI);
    EXPECT_EQ(r.getParts(1)->getShapeNum(), 0u);

    std::vector<uint8_t> out(bytes.b.size() + 64, 0);
    ZrMemoryStream s(out.data(), static_cast<uint32_t>(out.size()), ZrMemoryStream::MODE_WRITE);
    ASSERT_TRUE(r.save(&s));
    out.resize(bytes.b.size());
    EXPECT_EQ(out, bytes.b) << "written back byte for byte";
}

TEST(rCollisionObjTest, WrongVersionPrintsOnceAndReadsNothingMore) {
    ZrLogCapture log;
    rCollisionObj r;
    Bytes bytes = header(1, 1, rCollisionObj::VERSION + 1);
    part(bytes, 0);
    EXPECT_FALSE(load(r, bytes));
    const std::vector<std::string> lines = log.lines(ZrLog::CHANNEL_ERROR);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "バージョンが一致しません。 rCollisionObj obj\\test.obc\n");
    EXPECT_EQ(r.mRecordNum, 0u);
    EXPECT_EQ(r.mPartsNum, 0u);
}

TEST(rCollisionObjTest, BadBlocksFailTheLoadAndLeaveItEmpty) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b = header(0, 1);
        part(b, 1).u32(9).f32(0).f32(0).f32(0).f32(1); // no class has type code 9
        cases.push_back({"unknown type code", b});
    }
    {
        Bytes b = header(0, 0);
        b.b[8] = 0xFF; // 255 records of which none follow
        cases.push_back({"record count past the data", b});
    }
    {
        Bytes b = header(0, 0);
        b.b[12] = 0xFF;
        b.b[13] = 0xFF;
        b.b[14] = 0xFF;
        b.b[15] = 0xFF;
        cases.push_back({"part count past the data", b});
    }
    {
        Bytes b = header(0, 1);
        part(b, 0);
        b.b[16] = 0xFF; // shape count of the part
        b.b[19] = 0x7F;
        cases.push_back({"shape count past the data", b});
    }
    {
        Bytes b = header(0, 1);
        part(b, 1);
        b.u32(5).f32(1);
        cases.push_back({"shape cut short", b});
    }
    {
        Bytes b = header(0, 2);
        part(b, 1);
        sphere(b, 0, 1);
        cases.push_back({"second part missing", b});
    }
    {
        Bytes b;
        b.u32(0).u32(rCollisionObj::VERSION).u32(0);
        cases.push_back({"header cut short", b});
    }
    for (Case& c : cases) {
        ZrLogCapture log;
        rCollisionObj r;
        EXPECT_FALSE(load(r, c.bytes)) << c.name;
        EXPECT_EQ(r.mPartsNum, 0u) << c.name;
        EXPECT_EQ(r.mpParts, nullptr) << c.name;
        EXPECT_EQ(r.mRecordNum, 0u) << c.name;
        EXPECT_FALSE(log.lines(ZrLog::CHANNEL_ERROR).empty()) << c.name;
    }
}
