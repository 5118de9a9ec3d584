#include "engine/app/sVibration.h"
#include "engine/app/cVibrationList.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/engine/app/VibFileBuilder.h"
#include "tests/engine/app/cTestVibration.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(cVibrationList, RejectsBadFilesWithTheirMessages) {
    VibFileBuilder b(2);
    b.setPad(0, 1, 1, 10, 0, 0, 0);
    const std::vector<uint8_t> good = b.bytes();
    const char* sizeMessage =
        "リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 rVibration test.vib\n";
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        const char* mMessage;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, sizeMessage});
    cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 15), sizeMessage});
    {
        std::vector<uint8_t> v = good;
        v[0] = 'X';
        cases.push_back({"magic", v, "マジックが一致しません。 rVibration test.vib\n"});
    }
    {
        std::vector<uint8_t> v = good;
        VibFileBuilder::put(v, 4, 0x20110825);
        cases.push_back({"version", v, "バージョンが一致しません。 rVibration test.vib\n"});
    }
    {
        std::vector<uint8_t> v = good;
        VibFileBuilder::put(v, 8, static_cast<uint32_t>(v.size()));
        cases.push_back({"data size past the end", v, sizeMessage});
    }
    {
        std::vector<uint8_t> v = good;
        v[14] = 200; // 200 entries do not fit the block
        cases.push_back({"entry count", v, sizeMessage});
    }
    {
        std::vector<uint8_t> v = good;
        VibFileBuilder::put(v, 16 + 4, 0xffff00 | 1); // camera record far outside
        cases.push_back({"record offset", v, sizeMessage});
    }
    for (const Case& c : cases) {
        ZrLogCapture log;
        cVibrationList list;
        EXPECT_FALSE(list.load(c.mBytes.data(), static_cast<uint32_t>(c.mBytes.size()), "rVibration", "test", "vib"))
            << c.mName;
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{c.mMessage}) << c.mName;
        EXPECT_FALSE(list.hasData()) << c.mName;
    }
}

TEST(cVibrationList, LoadsSavesAndReadsRecords) {
    VibFileBuilder b(2);
    b.setPad(1, 0.25f, 0.75f, 100, 1, 0, 50, cVibrationList::FLAG_ATTENUATION, 2, 10);
    const cVibrationList list = b.load(30);
    EXPECT_EQ(list.mBaseFps, 30.0f);
    EXPECT_EQ(list.mListNum, 2u);
    EXPECT_EQ(list.getPadReference(0), 0u);
    EXPECT_EQ(list.getPadReference(5), 0u); // out of range reads as none
    cVibrationList::PadRecord r;
    ASSERT_TRUE(list.getPadRecord(list.getPadReference(1), &r));
    EXPECT_EQ(r.mLeftStart, 0.25f);
    EXPECT_EQ(r.mRightDuration, 50u);
    EXPECT_EQ(r.mFar, 10.0f);
    cVibrationList::CameraRecord c;
    EXPECT_FALSE(list.getCameraRecord(list.getCameraReference(1), &c));
    // Saving gives the same bytes back, and a stream loads like the bytes.
    std::vector<uint8_t> file = b.bytes(30);
    EXPECT_EQ(list.toBytes(), file);
    ZrMemoryStream out;
    ASSERT_TRUE(list.save(&out));
    EXPECT_EQ(out.tell(), file.size());
    cVibrationList empty;
    EXPECT_FALSE(empty.save(&out));
    ZrMemoryStream in(file.data(), static_cast<uint32_t>(file.size()), ZrMemoryStream::MODE_READ);
    cVibrationList again;
    ASSERT_TRUE(again.load(&in, "rVibration", "test", "vib"));
    EXPECT_EQ(again.toBytes(), file);
}

TEST(sVibration, NinthSimultaneousRequestFails) {
    VibFileBuilder b(1);
    b.setPad(0, 1, 1, 1000, 1, 1, 1000);
    rVibration list;
    b.loadInto(list);
    cTestVibration v;
    v.setVibration(&list);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(v.request(0, 1, 1), i);
    EXPECT_EQ(v.request(0, 1, 1), -1);
    EXPECT_EQ(v.getPadVibrationNum(), 8u);
    // Stopping one frees its slot for the next request, which gets the next id.
    v.stop(3);
    EXPECT_EQ(v.request(0, 1, 1), 8);
    // Failures: no such entry, an entry without parts, no list at all.
    VibFileBuilder e(2);
    e.setPad(0, 1, 1, 1, 1, 1, 1);
    rVibration other;
    e.loadInto(other);
    v.stopAll();
    EXPECT_EQ(v.request(2, 1, 1, &other), -1);
    EXPECT_EQ(v.request(1, 1, 1, &other), -1);
    v.setVibration(nullptr);
    EXPECT_EQ(v.request(0, 1, 1), -1);
}

TEST(sVibration, OnlyTheHighestPriorityReachesThePads) {
    VibFileBuilder b(2);
    b.setPad(0, 0.5f, 0.5f, 1000, 0.25f, 0.25f, 1000); // long, low
    b.setPad(1, 1.0f, 1.0f, 100, 1.0f, 1.0f, 100);     // short, high
    rVibration list;
    b.loadInto(list);
    cTestVibration v;
    v.setVibration(&list);
    v.frame(0);
    ASSERT_GE(v.request(0, 3, 0x1), 0);
    ASSERT_GE(v.request(1, 5, 0x3), 0);
    v.frame(16);
    EXPECT_EQ(v.getPadOutput(0).mActive, 1);
    EXPECT_EQ(v.getPadOutput(0).mLeft, 1.0f);
    EXPECT_EQ(v.getPadOutput(1).mRight, 1.0f);
    EXPECT_EQ(v.getPadOutput(2).mActive, 0);
    // The high one finishes its ramps (elapsed 96, then past 100), then ends; the low
    // one takes over in the frame after.
    for (int i = 0; i < 7; ++i) v.frame(16);
    EXPECT_EQ(v.getPadOutput(0).mLeft, 1.0f);
    v.frame(16);
    EXPECT_EQ(v.getPadOutput(0).mLeft, 0.5f);
    EXPECT_EQ(v.getPadOutput(0).mRight, 0.25f);
    EXPECT_EQ(v.getPadOutput(1).mActive, 0);
}

TEST(sVibration, RampsFadesAndTimeScale) {
    VibFileBuilder b(3);
    b.setPad(0, 0.0f, 1.0f, 100, 0.5f, 0.5f, 0); // right ramp of duration 0
    b.setPad(1, 1.0f, 1.0f, 10000, 1.0f, 1.0f, 10000);
    rVibration list;
    b.loadInto(list);
    cTestVibration v;
    v.setVibration(&list);
    v.frame(0);
    ASSERT_EQ(v.request(0, 1, 1), 0);
    v.frame(50);
    // The ramp was at 0 when the frame began: t counts before this frame's advance.
    EXPECT_EQ(v.getPadOutput(0).mLeft, 0.0f);
    v.frame(50);
    EXPECT_FLOAT_EQ(v.getPadOutput(0).mLeft, 0.5f);
    // The zero-length ramp is done at once and never set a level.
    EXPECT_EQ(v.getPadOutput(0).mRight, 0.0f);
    EXPECT_EQ(v.getRequest(0).mState & 0xf0, sVibration::RIGHT_DONE);
    v.stopAll();

    // A fade of 0.5 s halves the level after 250 ms; a second finish changes nothing.
    ASSERT_GE(v.request(1, 1, 1), 0);
    v.finishAll(0.5f);
    v.frame(250);
    EXPECT_FLOAT_EQ(v.getPadOutput(0).mLeft, 0.5f);
    v.finishAll(2.0f);
    EXPECT_EQ(v.getRequest(0).mFadeDuration, 500);
    // With the time scale at 0 nothing advances, the fade included.
    v.mDeltaTimeScale = 0;
    v.frame(1000);
    EXPECT_FLOAT_EQ(v.getPadOutput(0).mLeft, 0.5f);
    v.mDeltaTimeScale = 1;
    v.frame(250);
    EXPECT_EQ(v.getPadVibrationNum(), 0u);
    EXPECT_EQ(v.getPadOutput(0).mActive, 0);
    // Tiny finishes are ignored.
    ASSERT_GE(v.request(1, 1, 1), 0);
    v.finishAll(0.001f);
    EXPECT_EQ(v.getRequest(0).mState & 0xf000, 0u);
}

TEST(sVibration, ShakeAndDistance) {
    VibFileBuilder b(2);
    b.setCamera(0, ZrVector3(2, 0, 0), 0.5f, 400, 1000, 200);
    b.setPad(1, 1, 1, 1000, 1, 1, 1000, cVibrationList::FLAG_ATTENUATION, 10, 20);
    rVibration list;
    b.loadInto(list);
    cTestVibration v;
    v.setVibration(&list);
    v.frame(0);
    ASSERT_GE(v.request(0, 1, 0x20000), 0); // camera 1
    v.frame(100);                           // a quarter turn: the sine is 1
    v.frame(16);
    const sVibration::CameraOutput& o = v.getCameraOutput(1);
    EXPECT_EQ(o.mActive, 1);
    EXPECT_NEAR(o.mEyeOffset.x, 2.0f, 1e-5f);
    EXPECT_NEAR(o.mTargetOffset.x, 1.0f, 1e-5f);
    EXPECT_EQ(v.getCameraOutput(0).mActive, 0);
    v.stopAll();

    // Without a camera the listener sits at the origin: a source 15 away plays at half.
    ASSERT_GE(v.requestAtPosition(1, 1, 0x1, ZrVector3(15, 0, 0)), 0);
    v.frame(16);
    EXPECT_FLOAT_EQ(v.getPadOutput(0).mLeft, 0.5f);
    ASSERT_GE(v.requestAtPosition(1, 1, 0x2, ZrVector3(0, 25, 0)), 0);
    v.frame(16);
    EXPECT_EQ(v.getPadOutput(1).mActive, 1);
    EXPECT_EQ(v.getPadOutput(1).mLeft, 0.0f);
}

TEST(sVibration, PadViewportNumberWrapsPastEitherEnd) {
    cTestVibration v;
    v.setPadViewportNo(0, 7);
    v.setPadViewportNo(0, 8);
    EXPECT_EQ(v.getPadViewportNo(0), 0u);
    v.setPadViewportNo(0, 0xffffffffu);
    EXPECT_EQ(v.getPadViewportNo(0), 7u);
    v.setPadViewportNo(0, 3);
    EXPECT_EQ(v.getPadViewportNo(0), 3u);
}
