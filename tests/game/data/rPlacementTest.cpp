// The placement table: its elements as the file gives them, the refusals of
// files whose header or offsets do not hold, and the resources of kind-11
// elements, held one reference per element.

#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"
#include "game/data/rPlacement.h"
#include "game/data/rRoomDefault.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// Builds a placement file: header, elements, then the value and string data.
class cPlacementBuilder {
public:
    struct Raw {
        uint32_t kind, type, parent, line, name, classOrIndex, value;
    };
    /// Adds a zero-terminated text to the string area; its offset there.
    uint32_t text(const std::string& s) {
        const uint32_t at = static_cast<uint32_t>(mStrings.size());
        mStrings.insert(mStrings.end(), s.begin(), s.end());
        mStrings.push_back(0);
        return at;
    }
    /// A resource record in the string area: type id and path; its offset there.
    uint32_t resource(uint32_t typeId, const std::string& path) {
        const uint32_t at = static_cast<uint32_t>(mStrings.size());
        for (int i = 0; i < 4; ++i) mStrings.push_back(static_cast<uint8_t>(typeId >> (8 * i)));
        text(path);
        return at;
    }
    /// Adds value bytes; the offset from the file start they will have.
    uint32_t value(const void* bytes, uint32_t size) {
        const uint32_t at = static_cast<uint32_t>(mValues.size());
        mValues.insert(mValues.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        return valueBase() + at;
    }
    void element(const Raw& e) { mElements.push_back(e); }
    uint32_t valueBase() const { return 16 + 28 * static_cast<uint32_t>(mElements.size() + mPlannedExtra); }

    std::vector<uint8_t> build(uint32_t magic = 0x00414C50, uint16_t version = 17) const {
        std::vector<uint8_t> out;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        const uint32_t strings = 16 + 28 * static_cast<uint32_t>(mElements.size()) + static_cast<uint32_t>(mValues.size());
        u32(magic);
        out.push_back(static_cast<uint8_t>(version));
        out.push_back(static_cast<uint8_t>(version >> 8));
        out.push_back(static_cast<uint8_t>(mElements.size()));
        out.push_back(static_cast<uint8_t>(mElements.size() >> 8));
        u32(0);
        u32(strings);
        for (const Raw& e : mElements) {
            for (uint32_t v : {e.kind, e.type, e.parent, e.line, e.name, e.classOrIndex, e.value}) u32(v);
        }
        out.insert(out.end(), mValues.begin(), mValues.end());
        out.insert(out.end(), mStrings.begin(), mStrings.end());
        return out;
    }

    uint32_t mPlannedExtra = 0; ///< elements still to come when values are added first
    std::vector<Raw> mElements;
    std::vector<uint8_t> mValues;
    std::vector<uint8_t> mStrings;
};

bool loadPlacement(rPlacement& r, std::vector<uint8_t> bytes) {
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return r.load(&in);
}

/// Root, an object of a known class with five values below it, one of an unknown class.
cPlacementBuilder makeTable() {
    cPlacementBuilder b;
    b.mPlannedExtra = 8;
    const int32_t number = 42;
    const float speed = 2.5f;
    const float vector[4] = {1, 2, 3, 4};
    const int32_t ref = 1;
    const uint8_t flag = 1;
    const uint32_t vNumber = b.value(&number, 4), vSpeed = b.value(&speed, 4), vVector = b.value(vector, 16);
    const uint32_t vRef = b.value(&ref, 4), vFlag = b.value(&flag, 1);
    b.element({1, 0, 0, 0, b.text("root"), 0, 0});
    b.element({4, 0, 0, 13, b.text("rRoomDefault"), rRoomDefault::DTI.getId(), 0});
    b.element({7, 10, 1, 0, b.text("mNo"), 0, vNumber});
    b.element({8, 12, 1, 0, b.text("mSpeed"), 0, vSpeed});
    b.element({9, 21, 1, 0, b.text("mColor"), 3, vVector});
    b.element({10, 2, 1, 0, b.text("mpTarget"), 0, vRef});
    b.element({6, 3, 1, 0, b.text("mFlag"), 0, vFlag});
    b.element({4, 0, 0, 0, b.text("cNothing"), 0x7FFFFFF0u, 0});
    b.mPlannedExtra = 0;
    return b;
}

TEST(rPlacementTest, UnpacksElementsWithTheirNamesClassesAndValues) {
    rPlacement r;
    EXPECT_STREQ(r.getExtension(), "pla");
    ASSERT_TRUE(loadPlacement(r, makeTable().build()));
    ASSERT_EQ(r.getElementNum(), 8u);
    EXPECT_STREQ(r.getElement(0)->mpName, "root");
    const rPlacement::Element* object = r.getElement(1);
    EXPECT_EQ(object->mKind, rPlacement::KIND_OBJECT);
    EXPECT_EQ(object->mpClass, &rRoomDefault::DTI);
    EXPECT_EQ(object->mMoveLine, 13u);
    EXPECT_EQ(rPlacement::getInt(*r.getElement(2)), 42);
    EXPECT_STREQ(r.getElement(2)->mpName, "mNo");
    EXPECT_EQ(r.getElement(2)->mParent, 1u);
    EXPECT_FLOAT_EQ(rPlacement::getFloat(*r.getElement(3)), 2.5f);
    float v[4];
    rPlacement::getVector(*r.getElement(4), v);
    EXPECT_FLOAT_EQ(v[3], 4.0f);
    EXPECT_EQ(r.getElement(4)->mIndex, 3u);
    EXPECT_EQ(rPlacement::getInt(*r.getElement(5)), 1);
    EXPECT_EQ(rPlacement::getByte(*r.getElement(6)), 1);
    // A value read as another kind is 0.
    EXPECT_FLOAT_EQ(rPlacement::getFloat(*r.getElement(2)), 0.0f);
    // An unknown class id leaves no type record.
    EXPECT_EQ(r.getElement(7)->mpClass, nullptr);
    EXPECT_EQ(r.getElement(8), nullptr);
}

TEST(rPlacementTest, RefusesAWrongHeaderAndTakesAnEmptyTable) {
    ZrLogCapture log;
    rPlacement r;
    cPlacementBuilder empty;
    EXPECT_TRUE(loadPlacement(r, empty.build()));
    EXPECT_EQ(r.getElementNum(), 0u);
    for (uint16_t version : {16, 18}) {
        EXPECT_FALSE(loadPlacement(r, makeTable().build(0x00414C50, version))) << version;
        EXPECT_EQ(r.getElementNum(), 0u);
    }
    EXPECT_FALSE(loadPlacement(r, makeTable().build(0x00414C51)));
    EXPECT_FALSE(loadPlacement(r, {'P', 'L', 'A', 0, 17}));
}

TEST(rPlacementTest, RefusesOffsetsOutsideTheFile) {
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>& bytes);
    };
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    static decltype(put) sPut = put;
    // Element i's field at byte f: 16 + 28 * i + f.
    const Case cases[] = {
        {"table past the end", [](std::vector<uint8_t>& b) { b[6] = 200; }},
        {"string area past the end", [](std::vector<uint8_t>& b) { sPut(b, 12, static_cast<uint32_t>(b.size() + 1)); }},
        {"name past the end", [](std::vector<uint8_t>& b) { sPut(b, 16 + 28 * 2 + 16, 100000); }},
        {"name without its end", [](std::vector<uint8_t>& b) { b.back() = 'x'; }},
        {"value past the end", [](std::vector<uint8_t>& b) { sPut(b, 16 + 28 * 4 + 24, static_cast<uint32_t>(b.size() - 8)); }},
        {"value offset wrapping", [](std::vector<uint8_t>& b) { sPut(b, 16 + 28 * 3 + 24, 0xFFFFFFFEu); }},
        {"parent outside the table", [](std::vector<uint8_t>& b) { sPut(b, 16 + 28 * 2 + 8, 8); }},
    };
    for (const Case& c : cases) {
        ZrLogCapture log;
        std::vector<uint8_t> bytes = makeTable().build();
        c.spoil(bytes);
        rPlacement r;
        EXPECT_FALSE(loadPlacement(r, bytes)) << c.what;
        EXPECT_EQ(r.getElementNum(), 0u) << c.what;
        EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("rPlacement:"), std::string::npos) << c.what;
    }
}

class rPlacementResourceTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        std::filesystem::create_directories(mDir / "resource");
        std::filesystem::create_directories(mDir / "nativeDX10" / "scr");
        mpSystem = new sResource();
        mpSystem->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
        // A room default file for the elements to name.
        rRoomDefault defaults;
        defaults.mData.mLDR2Range = 7.0f;
        ZrMemoryStream out(1024, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
        ASSERT_TRUE(defaults.write(&out));
        std::ofstream(mDir / "nativeDX10" / "scr" / "st100.rdf", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.getBuffer()), out.tell());
    }
    void TearDown() override {
        delete mpSystem;
        ZrTempDirTest::TearDown();
    }
    sResource* mpSystem = nullptr;
};

TEST_F(rPlacementResourceTest, EachResourceElementHoldsOneReference) {
    cPlacementBuilder b;
    b.mPlannedExtra = 5;
    const uint32_t record = b.resource(rRoomDefault::DTI.getId(), "scr\\st100");
    const uint32_t unknown = b.resource(0x7FFFFFF0u, "scr\\st100");
    const uint32_t v1 = b.value(&record, 4), v2 = b.value(&record, 4), v3 = b.value(&unknown, 4);
    b.element({4, 0, 0, 0, b.text("uThing"), 0, 0});
    b.element({11, 128, 0, 0, b.text("mpA"), 0, v1});
    b.element({11, 128, 0, 0, b.text("mpB"), 0, v2});
    b.element({11, 128, 0, 0, b.text("mpC"), 0, v3});
    b.element({11, 128, 0, 0, b.text("mpNone"), 0, 0}); // value offset 0: nothing loaded
    b.mPlannedExtra = 0;
    {
        rPlacement r;
        ASSERT_TRUE(loadPlacement(r, b.build()));
        cResource* a = r.getElement(1)->mpResource;
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(r.getElement(2)->mpResource, a);
        EXPECT_EQ(r.getElement(1)->mpValue, reinterpret_cast<const uint8_t*>(a));
        EXPECT_FLOAT_EQ(static_cast<rRoomDefault*>(a)->mData.mLDR2Range, 7.0f);
        EXPECT_EQ(a->mRefCount, 2);
        // An unknown type and a missing value stay null.
        EXPECT_EQ(r.getElement(3)->mpResource, nullptr);
        EXPECT_EQ(r.getElement(3)->mpValue, nullptr);
        EXPECT_EQ(r.getElement(4)->mpResource, nullptr);
        EXPECT_EQ(r.getElement(4)->mpValue, nullptr);
    }
    // Both references went back with the table.
    EXPECT_EQ(mpSystem->getResource(&rRoomDefault::DTI, "scr\\st100", sResource::LOAD_FIND_ONLY), nullptr);
}

} // namespace
