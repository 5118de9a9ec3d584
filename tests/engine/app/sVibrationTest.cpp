#include "engine/app/sVibration.h"
#include "engine/app/cVibrationList.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds the bytes of a vibration list: entries first, records appended after them.
class VibFileBuilder {
public:
    explicit VibFileBuilder(uint32_t entries) : mCount(entries), mData(entries * cVibrationList::ENTRY_SIZE) {}

    /// A pad record of kind 1 on entry `entry`; levels 0 to 1, durations in list units.
    void setPad(uint32_t entry, float leftStart, float leftEnd, uint32_t leftDuration, float rightStart,
                float rightEnd, uint32_t rightDuration, uint32_t flags = 0, float nearDist = 0, float farDist = 0) {
        const uint32_t at = append(cVibrationList::PAD_RECORD_SIZE);
        u32(at, flags);
        f32(at + 8, nearDist);
        f32(at + 12, farDist);
        f32(at + 16, leftStart);
        f32(at + 20, leftEnd);
        u32(at + 24, leftDuration);
        f32(at + 32, rightStart);
        f32(at + 36, rightEnd);
        u32(at + 40, rightDuration);
        u32(entry * cVibrationList::ENTRY_SIZE, at << 8 | 1);
    }
    void setCamera(uint32_t entry, ZrVector3 amplitude, float targetFactor, uint32_t period, uint32_t duration,
                   uint32_t fadeTime) {
        const uint32_t at = append(cVibrationList::CAMERA_RECORD_SIZE);
        f32(at + 16, amplitude.x);
        f32(at + 20, amplitude.y);
        f32(at + 24, amplitude.z);
        f32(at + 28, targetFactor);
        u32(at + 32, period);
        u32(at + 36, duration);
        u32(at + 40, fadeTime);
        u32(entry * cVibrationList::ENTRY_SIZE + 4, at << 8 | 1);
    }
    std::vector<uint8_t> bytes(uint16_t rate = 60) const {
        std::vector<uint8_t> out(cVibrationList::HEADER_SIZE);
        put(out, 0, cVibrationList::MAGIC);
        put(out, 4, cVibrationList::VERSION);
        put(out, 8, static_cast<uint32_t>(mData.size()));
        put(out, 12, static_cast<uint32_t>(rate) | mCount << 16);
        out.insert(out.end(), mData.begin(), mData.end());
        return out;
    }
    cVibrationList load(uint16_t rate = 60) const {
        cVibrationList list;
        const std::vector<uint8_t> b = bytes(rate);
        EXPECT_TRUE(list.load(b.data(), static_cast<uint32_t>(b.size()), "rVibration", "test", "vib"));
        return list;
    }

    static void put(std::vector<uint8_t>& v, uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

private:
    uint32_t append(uint32_t size) {
        const uint32_t at = static_cast<uint32_t>(mData.size());
        mData.resize(at + size);
        return at;
    }
    void u32(uint32_t at, uint32_t v) { put(mData, at, v); }
    void f32(uint32_t at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put(mData, at, v);
    }

    uint32_t mCount;
    std::vector<uint8_t> mData;
};

// A vibration system on a clock the test moves.
class cTestVibration : public sVibration {
public:
    uint64_t getClock() override { return mNow; }
    void frame(uint32_t ms) {
        mNow += ms;
        move();
    }
    uint64_t mNow = 1000;
};

} // namespace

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
    const cVibrationList list = b.load();
    cTestVibration v;
    v.mpVibration = &list;
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(v.request(0, 1, 1), i);
    EXPECT_EQ(v.request(0, 1, 1), -1);
    EXPECT_EQ(v.getPadVibrationNum(), 8u);
    // Stopping one frees its slot for the next request, which gets the next id.
    v.stop(3);
    EXPECT_EQ(v.request(0, 1, 1), 8);
    // Failures: no such entry, an entry without parts, no list at all.
    VibFileBuilder e(2);
    e.setPad(0, 1, 1, 1, 1, 1, 1);
    const cVibrationList other = e.load();
    v.stopAll();
    EXPECT_EQ(v.request(2, 1, 1, &other), -1);
    EXPECT_EQ(v.request(1, 1, 1, &other), -1);
    v.mpVibration = nullptr;
    EXPECT_EQ(v.request(0, 1, 1), -1);
}

TEST(sVibration, OnlyTheHighestPriorityReachesThePads) {
    VibFileBuilder b(2);
    b.setPad(0, 0.5f, 0.5f, 1000, 0.25f, 0.25f, 1000); // long, low
    b.setPad(1, 1.0f, 1.0f, 100, 1.0f, 1.0f, 100);     // short, high
    const cVibrationList list = b.load();
    cTestVibration v;
    v.mpVibration = &list;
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
    const cVibrationList list = b.load();
    cTestVibration v;
    v.mpVibration = &list;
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
    const cVibrationList list = b.load();
    cTestVibration v;
    v.mpVibration = &list;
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
