#include "engine/app/sVibration.h"
#include "engine/app/cUnitWatch.h"
#include "engine/app/cVibrationList.h"
#include "engine/app/rVibration.h"
#include "engine/app/sCamera.h"
#include "engine/app/uCamera.h"
#include "engine/app/uCoord.h"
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

// --- listeners and sources -------------------------------------------------------------------

namespace {

/// A camera whose eye the test places; the view and projection are never asked for.
class cVibEarCamera : public uCamera {
    ZR_DTI_DECLARE(cVibEarCamera)
    ZrMatrix44 getViewMatrix() override { return ZrMatrix44::identity(); }
    ZrMatrix44 getProjMatrix() override { return ZrMatrix44::identity(); }
};

/// A unit with two joints of its own: joint numbers 0 and 1 reach them, any other number
/// the unit's world matrix.
class cVibJointUnit : public uCoord {
    ZR_DTI_DECLARE(cVibJointUnit)
    const ZrMatrix44* getJointMatrix(int32_t joint) override {
        return joint == 0 || joint == 1 ? &mJoint[joint] : &mWorldMatrix;
    }
    void placeJoint(int32_t joint, const ZrVector3& p) { mJoint[joint].setRow(3, ZrVector4(p.x, p.y, p.z, 1)); }
    void placeWorld(const ZrVector3& p) { mWorldMatrix.setRow(3, ZrVector4(p.x, p.y, p.z, 1)); }
    ZrMatrix44 mJoint[2];
};

} // namespace

ZR_DTI_DEFINE(cVibEarCamera, uCamera, 0)
ZR_DTI_DEFINE(cVibJointUnit, uCoord, 0)

namespace {

/// Entry 0: a long pad part and a long camera part, both weakened between 10 and 20 units.
class sVibrationListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        VibFileBuilder b(1);
        b.setPad(0, 1, 1, 100000, 1, 1, 100000, cVibrationList::FLAG_ATTENUATION, 10, 20);
        b.setCamera(0, ZrVector3(1, 0, 0), 0, 400, 100000, 0, cVibrationList::FLAG_ATTENUATION, 10, 20);
        b.loadInto(mList);
        mVibration.setVibration(&mList);
        mVibration.frame(0);
    }
    rVibration mList;
    cTestVibration mVibration;
};

TEST_F(sVibrationListenerTest, ListenersAreTheEyesOfTheViewportCameras) {
    sCamera cameras;
    cVibEarCamera ear;
    cameras.setCamera(2, &ear);
    mVibration.setPadViewportNo(0, 2); // pad 0 listens through viewport 2's camera
    mVibration.setPadViewportNo(1, 5); // pad 1 through viewport 5, which has none
    const ZrVector3 source(0, 15, 0);  // 15 from the origin, where a camera-less viewport listens

    // Rate 1 up to the near distance, 0 from the far one on, (far - d) / (far - near) between.
    struct Case {
        float mDistance, mRate;
    };
    for (const Case& c : {Case{0, 1}, Case{10, 1}, Case{14, 0.6f}, Case{17.5f, 0.25f}, Case{20, 0}, Case{30, 0}}) {
        SCOPED_TRACE(c.mDistance);
        ear.mCameraPos = source + ZrVector3(0, 0, c.mDistance);
        ear.mTargetPos = ear.mCameraPos + ZrVector3(0, 0, 100); // the target plays no part
        // Pads 0 and 1; cameras 2 and 3, each listening through its own viewport.
        const int32_t id = mVibration.requestAtPosition(0, 1, 0x3 | 0xc << 16, source);
        ASSERT_GE(id, 0);
        const sVibration::Request& r = mVibration.getRequest(0);
        EXPECT_FLOAT_EQ(r.mPadRate[0], c.mRate);
        EXPECT_FLOAT_EQ(r.mCameraRate[2], c.mRate);
        EXPECT_FLOAT_EQ(r.mPadRate[1], 0.5f);
        EXPECT_FLOAT_EQ(r.mCameraRate[3], 0.5f);
        mVibration.stop(id);
    }

    // The rates follow the camera from frame to frame, and reach the pad's levels.
    ASSERT_GE(mVibration.requestAtPosition(0, 1, 0x1, source), 0);
    ear.mCameraPos = source + ZrVector3(12, 0, 0);
    mVibration.frame(16);
    EXPECT_FLOAT_EQ(mVibration.getRequest(0).mPadRate[0], 0.8f);
    mVibration.frame(16);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLeft, 0.8f);
    // A camera that has ended no longer listens: the origin does again.
    ear.die();
    mVibration.frame(16);
    EXPECT_FLOAT_EQ(mVibration.getRequest(0).mPadRate[0], 0.5f);
    // So does a viewport whose camera was taken away, and a missing camera system.
    cVibEarCamera other;
    other.mCameraPos = source;
    cameras.setCamera(2, &other);
    mVibration.frame(16);
    EXPECT_FLOAT_EQ(mVibration.getRequest(0).mPadRate[0], 1.0f);
    cameras.setCamera(2, nullptr);
    mVibration.frame(16);
    EXPECT_FLOAT_EQ(mVibration.getRequest(0).mPadRate[0], 0.5f);
}

TEST_F(sVibrationListenerTest, ARequestAtAUnitFollowsItsJoint) {
    // No camera system: the listener is the origin.
    cVibJointUnit unit;
    unit.placeWorld(ZrVector3(0, 0, 0));
    unit.placeJoint(1, ZrVector3(15, 0, 0));
    ASSERT_EQ(mVibration.requestAtUnit(0, 1, 0x1, &unit, 1), 0);
    const sVibration::Request& r = mVibration.getRequest(0);
    EXPECT_EQ(r.mPositionMode, sVibration::LISTENER_CAMERA | sVibration::SOURCE_UNIT);
    EXPECT_FLOAT_EQ(r.mPadRate[0], 0.5f);
    unit.placeJoint(1, ZrVector3(0, 12, 0));
    mVibration.frame(16);
    EXPECT_FLOAT_EQ(r.mPadRate[0], 0.8f);
    mVibration.frame(16);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLeft, 0.8f);

    // A negative joint number (and one the unit does not have) means the unit's own frame.
    unit.placeWorld(ZrVector3(0, 0, 18));
    ASSERT_EQ(mVibration.requestAtUnit(0, 1, 0x2, &unit, -1), 1);
    ASSERT_EQ(mVibration.requestAtUnit(0, 1, 0x4, &unit, 7), 2);
    EXPECT_FLOAT_EQ(mVibration.getRequest(1).mPadRate[1], 0.2f);
    EXPECT_FLOAT_EQ(mVibration.getRequest(2).mPadRate[2], 0.2f);

    // The editor's "Request" of kind 2 plays from its unit and joint.
    mVibration.stopAll();
    mVibration.mVibReqType = 2;
    mVibration.mVibPad = 0x8;
    mVibration.mVibCamera = 0;
    mVibration.mVibUnit.mpUnit = &unit;
    mVibration.mVibUnitParentNo = 1;
    mVibration.requestFromEditor();
    EXPECT_EQ(mVibration.getRequest(0).mPadMask, 0x8);
    EXPECT_FLOAT_EQ(mVibration.getRequest(0).mPadRate[3], 0.8f);
}

TEST_F(sVibrationListenerTest, ARequestAtAUnitThatIsNotAliveFailsAndLeavesItsSlotFree) {
    cVibJointUnit dying;
    dying.die();
    const uint32_t nextId = mVibration.mVibrationId;
    EXPECT_EQ(mVibration.requestAtUnit(0, 1, 0x1, &dying, 1), -1);
    EXPECT_EQ(mVibration.requestAtUnit(0, 1, 0x1, nullptr, 1), -1);
    EXPECT_EQ(mVibration.getRequest(0).mParts, 0);
    EXPECT_EQ(mVibration.getPadVibrationNum(), 0u);
    EXPECT_EQ(mVibration.getRequest(0).mSourceUnit.mpUnit, nullptr);
    mVibration.frame(16);
    EXPECT_EQ(mVibration.getPadOutput(0).mActive, 0);
    // The failed requests took their ids; the next one takes slot 0.
    cVibJointUnit alive;
    EXPECT_EQ(mVibration.requestAtUnit(0, 1, 0x1, &alive, 1), static_cast<int32_t>(nextId + 2));
    EXPECT_NE(mVibration.getRequest(0).mParts, 0);
}

TEST_F(sVibrationListenerTest, AnEndedSourceUnitLeavesTheSourceWhereItWasLastSeen) {
    // Ended while the vibration system still sees it: the source stays put from then on.
    cVibJointUnit unit;
    unit.placeJoint(0, ZrVector3(12, 0, 0));
    ASSERT_EQ(mVibration.requestAtUnit(0, 1, 0x1, &unit, 0), 0);
    unit.die();
    unit.placeJoint(0, ZrVector3(19, 0, 0));
    mVibration.frame(16);
    const sVibration::Request& r = mVibration.getRequest(0);
    EXPECT_EQ(r.mPositionMode, sVibration::LISTENER_CAMERA | sVibration::SOURCE_FIXED);
    EXPECT_EQ(r.mSourcePos, ZrVector3(12, 0, 0));
    EXPECT_EQ(r.mSourceUnit.mpUnit, nullptr);
    EXPECT_FLOAT_EQ(r.mPadRate[0], 0.8f);
    EXPECT_NE(r.mParts, 0); // the request plays on

    // Ended and deleted before the vibration system's next frame: the frame's check of the
    // weak pointers let go of it first, so the request never reaches the freed unit.
    cVibJointUnit* doomed = new cVibJointUnit;
    doomed->placeJoint(1, ZrVector3(0, 0, 14));
    ASSERT_EQ(mVibration.requestAtUnit(0, 1, 0x2, doomed, 1), 1);
    doomed->die();
    cUnitWatchList::get().checkAll(); // the main system's check of the frame
    delete doomed;                    // as the unit system does two move passes later
    mVibration.frame(16);
    const sVibration::Request& d = mVibration.getRequest(1);
    EXPECT_EQ(d.mPositionMode, sVibration::LISTENER_CAMERA | sVibration::SOURCE_FIXED);
    EXPECT_EQ(d.mSourcePos, ZrVector3(0, 0, 14));
    EXPECT_FLOAT_EQ(d.mPadRate[1], 0.6f);
}

} // namespace
