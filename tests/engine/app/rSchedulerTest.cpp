#include "engine/app/rScheduler.h"
#include "engine/app/uCoord.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/engine/app/cSchedulerFixture.h"

#include <gtest/gtest.h>

using rSchedulerTest = cSchedulerFixture<>;

TEST_F(rSchedulerTest, UnpacksHeaderTracksAndClasses) {
    cSdlBuilder b;
    b.mLength = 0x123456;
    b.mbFloorFrame = true;
    b.mMarker = 1;
    b.add(rScheduler::KIND_FOLDER);
    b.add(rScheduler::KIND_MARKER).mName = "markers";
    b.mTracks.back().mark(0).mark(30);
    b.unit(uCoord::DTI.getId(), "coord", 3, 0x100000000ull | 2);
    b.unit(0x12345, "unknown", 1);                        // no such class
    b.unit(rScheduler::DTI.getId(), "not a unit", 1);     // a class, but no unit
    b.add(rScheduler::KIND_SYSTEM).mWord12 = sUnit::DTI.getId();
    b.property(rScheduler::KIND_F32, 2, "mPos", ZrProperty::TYPE_F32, 7).key(5, 3, 1.5f).key(9, 0, 2.5f);
    b.mTracks.back().mbName = false;

    rScheduler* r = load("demo\\a", b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getLength(), 0x123456u);
    EXPECT_TRUE(r->isFloorFrame());
    ASSERT_EQ(r->getTrackCount(), 7u);
    ASSERT_EQ(r->getMarkerTrack(), r->getTrack(1));
    EXPECT_STREQ(r->getMarkerTrack()->mpName, "markers");
    EXPECT_EQ(r->getMarkerTrack()->mKeyNum, 2u);
    EXPECT_EQ(r->getMarkerTrack()->getKeyFrame(1), 30u);

    const rScheduler::Track* unit = r->getTrack(2);
    EXPECT_EQ(unit->mpClass, &uCoord::DTI);
    EXPECT_STREQ(unit->mpName, "coord");
    EXPECT_EQ(unit->mLine, 3u);
    EXPECT_EQ(unit->mGroupMask, 0x100000002ull);
    EXPECT_EQ(r->getTrack(3)->mpClass, nullptr);
    EXPECT_EQ(r->getTrack(4)->mpClass, nullptr);
    EXPECT_EQ(r->getTrack(5)->mpClass, &sUnit::DTI);

    const rScheduler::Track* value = r->getTrack(6);
    EXPECT_EQ(value->mpName, nullptr);
    EXPECT_EQ(value->mPropertyType, ZrProperty::TYPE_F32);
    EXPECT_EQ(value->mElement, 7u);
    EXPECT_EQ(value->mLine, 2u);
    ASSERT_EQ(value->mKeyNum, 2u);
    EXPECT_EQ(value->getKeyFrame(1), 9u);
    EXPECT_EQ(value->getKeyMode(0), 3u);
    float v;
    std::memcpy(&v, value->mpValues + 4, 4);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(r->getTrack(7), nullptr);
    r->release();

    // Nothing loaded: every getter gives its empty value.
    rScheduler empty;
    EXPECT_EQ(empty.getTrackCount(), 0u);
    EXPECT_EQ(empty.getLength(), 0u);
    EXPECT_FALSE(empty.isFloorFrame());
    EXPECT_EQ(empty.getMarkerTrack(), nullptr);
    EXPECT_STREQ(empty.getExtension(), "sdl");
    EXPECT_EQ(empty.mAttr, uint32_t(cResource::ATTR_NATIVE));
}

TEST_F(rSchedulerTest, MarkerTrackNeedsAnIndexInsideTheTracks) {
    for (uint32_t marker : {0u, 2u, 9u}) {
        cSdlBuilder b;
        b.mMarker = marker;
        b.add(rScheduler::KIND_FOLDER);
        b.add(rScheduler::KIND_MARKER).mark(4);
        rScheduler* r = load("m" + std::to_string(marker), b);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getMarkerTrack(), nullptr) << marker;
        r->release();
    }
}

TEST_F(rSchedulerTest, WrongMagicVersionOrSignatureFailsWithItsMessage) {
    struct Case {
        const char* mName;
        void (*mBreak)(std::vector<uint8_t>&);
        const char* mMessage;
    };
    const std::string magic = "マジックが一致しません。 rScheduler x.sdl\n";
    const Case cases[] = {
        {"version 21", [](std::vector<uint8_t>& f) { f[4] = 21; }, magic.c_str()},
        {"magic", [](std::vector<uint8_t>& f) { f[2] = 'M'; }, magic.c_str()},
        {"magic without its zero", [](std::vector<uint8_t>& f) { f[3] = 1; }, magic.c_str()},
        {"cut to the magic", [](std::vector<uint8_t>& f) { f.resize(6); }, magic.c_str()},
        {"signature", [](std::vector<uint8_t>& f) { f[8] ^= 1; }, "rScheduler CRC doesn't match\n"},
        {"cut header", [](std::vector<uint8_t>& f) { f.resize(20); }, "rScheduler CRC doesn't match\n"},
    };
    cSdlBuilder b;
    b.mChecksum = mUnit->getLineNameChecksum();
    b.unit(uCoord::DTI.getId(), "u", 1);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = b.build();
        c.mBreak(bytes);
        write("x", bytes);
        ZrLogCapture log;
        EXPECT_EQ(mpSystem->getResource(&rScheduler::DTI, "x", sResource::LOAD_SYNC), nullptr) << c.mName;
        EXPECT_TRUE(printed(log, c.mMessage)) << c.mName;
    }
}

TEST_F(rSchedulerTest, ScheduleLoadedBeforeTheLinesAreNamedFailsTheSignature) {
    cSdlBuilder b;
    b.mChecksum = mUnit->getLineNameChecksum();
    const std::vector<uint8_t> bytes = b.build();
    sUnit fresh; // a unit system whose first move has not run: checksum 0
    ASSERT_EQ(fresh.getLineNameChecksum(), 0u);
    rScheduler r;
    ZrMemoryStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                          ZrMemoryStream::MODE_READ);
    ZrLogCapture log;
    EXPECT_FALSE(r.load(&stream));
    EXPECT_TRUE(printed(log, "rScheduler CRC doesn't match\n"));
    EXPECT_FALSE(r.hasImage());
}

TEST_F(rSchedulerTest, ReferencesOutsideTheFileFailTheLoad) {
    // A file with one of each reference; each case moves one of them outside the file.
    cSdlBuilder b;
    b.mChecksum = mUnit->getLineNameChecksum();
    b.unit(uCoord::DTI.getId(), "u", 1);                                    // track 0
    b.property(rScheduler::KIND_F32, 0, "mX").key(0, 0, 1.0f).key(5, 0, 2.0f); // track 1
    b.property(rScheduler::KIND_STRING, 0, "mText").ref(0, 0, 0, "hello");   // track 2
    b.property(rScheduler::KIND_RESOURCE, 0, "mRes").ref(0, 0, rScheduler::DTI.getId(), "none"); // track 3
    const std::vector<uint8_t> good = b.build();
    const auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, good.data() + at, 4);
        return v;
    };
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t data = word(20);
    const auto track = [](uint32_t i, uint32_t field) { return 24 + 32 * i + field; };
    struct Case {
        const char* mName;
        size_t mAt;
        uint32_t mValue;
        bool mb16 = false;
    };
    const Case cases[] = {
        {"track count", 6, 500, true},
        {"data area", 20, size + 1},
        {"name", track(0, 8), size - data},
        {"name without its end", track(0, 8), size - data - 1},
        {"key frames", track(1, 24), size - 7},
        {"key count", track(1, 2), 0xFFFF, true},
        {"values", track(1, 28), size - 4},
        {"text", word(track(2, 28)), size},
        {"resource record", word(track(3, 28)), size - data - 2},
        {"huge offset", track(1, 24), 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.mb16) cSdlBuilder::put16(bytes, c.mAt, c.mValue);
        else cSdlBuilder::put32(bytes, c.mAt, c.mValue);
        // The last byte of the file ends the last text: drop it where a text must run out.
        if (std::string(c.mName) == "name without its end") bytes.back() = 'x';
        rScheduler r;
        r.setPath("broken");
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ZrLogCapture log;
        EXPECT_FALSE(r.load(&stream)) << c.mName;
        EXPECT_FALSE(r.hasImage()) << c.mName;
        EXPECT_EQ(r.getTrackCount(), 0u) << c.mName;
        EXPECT_TRUE(printed(log, "rScheduler : ")) << c.mName;
    }
    // The untouched file loads.
    rScheduler r;
    std::vector<uint8_t> bytes = good;
    ZrMemoryStream stream(bytes.data(), size, ZrMemoryStream::MODE_READ);
    ZrLogCapture log;
    EXPECT_TRUE(r.load(&stream));
    ASSERT_EQ(r.getTrackCount(), 4u);
    EXPECT_STREQ(static_cast<const char*>(r.getTrack(2)->mppRefs[0]), "hello");
}

TEST_F(rSchedulerTest, ResourceValuesAreRequestedAtLoadAndGivenBackWithTheSchedule) {
    cResource* child = load("child", cSdlBuilder());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->mRefCount, 1);

    cSdlBuilder b;
    b.property(rScheduler::KIND_RESOURCE, 0, "mRes")
        .ref(0, 0, rScheduler::DTI.getId(), "child")
        .ref(1, 0, 0x7FFF1234, "child")           // unknown class
        .ref(2, 0, sUnit::DTI.getId(), "child")   // a class, but no resource
        .ref(3, 0, 0, "")                         // value 0: none
        .ref(4, 0, rScheduler::DTI.getId(), "missing");
    ZrLogCapture log;
    rScheduler* r = load("parent", b);
    ASSERT_NE(r, nullptr);
    const rScheduler::Track* t = r->getTrack(0);
    ASSERT_EQ(t->mKeyNum, 5u);
    EXPECT_EQ(t->mppRefs[0], child);
    EXPECT_EQ(t->mppRefs[1], nullptr);
    EXPECT_EQ(t->mppRefs[2], nullptr);
    EXPECT_EQ(t->mppRefs[3], nullptr);
    EXPECT_EQ(t->mppRefs[4], nullptr);
    EXPECT_EQ(child->mRefCount, 2);
    EXPECT_TRUE(printed(log, "Invalid dti id " + std::to_string(0x7FFF1234) + "\n"));
    EXPECT_TRUE(printed(log, "Invalid dti id " + std::to_string(sUnit::DTI.getId()) + "\n"));

    r->release(); // the last reference: the schedule goes and gives its resource back
    EXPECT_FALSE(isLoaded(&rScheduler::DTI, "parent"));
    EXPECT_EQ(child->mRefCount, 1);
    child->release();
    EXPECT_FALSE(isLoaded(&rScheduler::DTI, "child"));
}

TEST_F(rSchedulerTest, ResourceValueAtOrAboveTheLimitIsNone) {
    cSdlBuilder b;
    b.property(rScheduler::KIND_RESOURCE, 0, "mRes").ref(0, 0, rScheduler::DTI.getId(), "x");
    b.mChecksum = mUnit->getLineNameChecksum();
    std::vector<uint8_t> bytes = b.build();
    uint32_t values;
    std::memcpy(&values, bytes.data() + 24 + 28, 4);
    cSdlBuilder::put32(bytes, values, 0xFFFFFF);
    rScheduler r;
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ZrLogCapture log;
    ASSERT_TRUE(r.load(&stream));
    EXPECT_EQ(r.getTrack(0)->mppRefs[0], nullptr);
    EXPECT_TRUE(log.all().empty());
}
