#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rFacialAnimation.h"
#include "engine/model/uFacial.h"
#include "engine/model/uModel.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

bool facialLoad(rFacialAnimation& a, std::vector<uint8_t> bytes) {
    a.setPath("face\\smile");
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return a.load(&stream);
}

// Tracks 0-3 (eyes) empty, track 4 a weight from `w0` at frame 0 to `w1` at frame 60.
rFacialAnimation::Image facialImage(float w0, float w1, uint32_t frames = 60) {
    rFacialAnimation::Image image;
    image.mFrameNum = frames;
    image.mEyeFlag = 1;
    image.mTrack.resize(5);
    image.mTrack[4].mKey = {{0, w0}, {60, w1}};
    return image;
}

TEST(rFacialAnimationTest, LoadsWhatTheWriterLaysOutAndPlaysIt) {
    rFacialAnimation::Image image = facialImage(0, 1);
    image.mEyeJointRight = 7;
    image.mEyeJointLeft = 8;
    image.mTrack[4].mKey = {{0, 0}, {10, 1}, {20, 3}};
    image.mTrack[1].mCurve = 1.0f;
    image.mTrack[1].mKey = {{0, 0}, {10, 1}};
    rFacialAnimation a;
    ASSERT_TRUE(facialLoad(a, rFacialAnimation::write(image)));
    EXPECT_EQ(a.getTrackNum(), 5u);
    EXPECT_EQ(a.getFrameNum(), 60u);
    EXPECT_EQ(a.getEyeJointRight(), 7);
    EXPECT_EQ(a.getEyeJointLeft(), 8);
    EXPECT_EQ(a.getEyeFlag(), 1u);
    EXPECT_EQ(a.findKey(4, 15.0f, 0), 1u);
    EXPECT_EQ(a.findKey(4, 25.0f, 1), 2u);
    EXPECT_EQ(a.findKey(4, -1.0f, 0), 0u);
    EXPECT_FLOAT_EQ(a.evaluate(4, 5.0f, 0), 0.5f);
    EXPECT_FLOAT_EQ(a.evaluate(4, 15.0f, 1), 2.0f);
    EXPECT_FLOAT_EQ(a.evaluate(4, 40.0f, 2), 3.0f); // past the last key
    EXPECT_FLOAT_EQ(a.evaluate(0, 5.0f, 0), 0.0f);  // no keys
    EXPECT_FLOAT_EQ(a.evaluate(9, 5.0f, 0), 0.0f);  // no track
    EXPECT_FLOAT_EQ(a.evaluate(1, 2.5f, 0), 3 * 0.0625f - 2 * 0.015625f); // smooth step
    EXPECT_EQ(a.getKey(4, 3), nullptr);

    // Keys at the ends of the frame range: the span does not overflow.
    rFacialAnimation::Image wide = facialImage(0, 1);
    wide.mTrack[4].mKey = {{-2147483647 - 1, 0}, {16128, 1}};
    rFacialAnimation w;
    ASSERT_TRUE(facialLoad(w, rFacialAnimation::write(wide)));
    EXPECT_NEAR(w.evaluate(4, 16128.0f, 0), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(w.evaluate(4, std::nanf(""), 0), 0.0f);
    EXPECT_EQ(a.getKey(4, 2)->mFrame, 20);
}

TEST(rFacialAnimationTest, BadFilesAreRefused) {
    using ZrLittleEndian::put32;
    const std::vector<uint8_t> good = rFacialAnimation::write(facialImage(0, 1));
    const size_t track4 = rFacialAnimation::HEADER_SIZE + 4 * rFacialAnimation::TRACK_SIZE;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(20); }, "the header is cut short"},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "マジックが一致しません。"},
        {"version", [](std::vector<uint8_t>& b) { put32(b.data() + 4, 2); }, "バージョンが一致しません。"},
        {"track table past the file", [](std::vector<uint8_t>& b) { put32(b.data() + 8, 100); }, "track table"},
        {"too many tracks", [](std::vector<uint8_t>& b) { put32(b.data() + 8, 0x40000000u); }, "more tracks"},
        {"keys past the file", [&](std::vector<uint8_t>& b) { put32(b.data() + track4, 3); }, "keys lie outside"},
        {"key offset past the file", [&](std::vector<uint8_t>& b) { put32(b.data() + track4 + 8, 0xFFFFFFF0u); },
         "keys lie outside"},
        {"frames backwards", [](std::vector<uint8_t>& b) { put32(b.data() + b.size() - 8, 0xFFFFFFFFu); put32(b.data() + b.size() - 16, 5); },
         "go backwards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        ZrLogCapture log;
        rFacialAnimation a;
        EXPECT_FALSE(facialLoad(a, bytes));
        EXPECT_EQ(a.getTrackNum(), 0u);
        bool found = false;
        for (const ZrLogCapture::Line& l : log.all()) found = found || l.text.find(c.message) != std::string::npos;
        EXPECT_TRUE(found);
    }
}

// A face: joint 0 the head (root), joint 1 the jaw below it.
struct FacialRig {
    FacialRig() {
        std::memset(map, uModel::NO_JOINT, sizeof(map));
        for (uint32_t i = 0; i < 2; ++i) {
            joints[i].mNo = static_cast<uint8_t>(i);
            map[i] = static_cast<uint8_t>(i);
        }
        joints[1].mParent = 0;
        model.mpJoint = joints;
        model.mJointNum = 2;
        model.mpJointNoMap = map;
        // The jaw: base translation (0, -1, 0), opened to (0, -3, 0) by track 4.
        rFacialPattern::Entry jaw;
        jaw.mKind = rFacialPattern::KIND_TRANSLATION;
        jaw.mJointNo = 1;
        jaw.mValue = {ZrVector4(0, -1, 0, 0), ZrVector4(0, -3, 0, 0)};
        pattern.mEntry.push_back(jaw);
    }
    ~FacialRig() {
        face.setPattern(nullptr);
        face.setAnimation(nullptr);
    }
    void bind(const rFacialAnimation::Image& image) {
        animation.setImage(image);
        animation.setPath("face\\smile");
        face.setModel(&model);
        face.setPattern(&pattern);
        face.setAnimation(&animation);
    }
    uModel model;
    uModel::Joint joints[2];
    uint8_t map[uModel::JOINT_NO_NUM];
    rFacialPattern pattern;
    rFacialAnimation animation;
    uFacial face;
};

TEST(uFacialTest, WeightsOffsetTheJointsFromTheBasePose) {
    struct Case {
        float weight, jawY;
    };
    for (const Case& c : {Case{0, -1}, Case{1e-10f, -1}, Case{0.5f, -2}, Case{1, -3}}) {
        SCOPED_TRACE(c.weight);
        FacialRig rig;
        rig.bind(facialImage(c.weight, c.weight));
        rig.face.mPause = true;
        rig.face.move();
        EXPECT_NEAR(rig.joints[1].mTrans.y, c.jawY, 1e-6f);
    }
}

TEST(uFacialTest, TheFrameLoopsOrHoldsAtTheEnd) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        FacialRig rig;
        rig.bind(facialImage(0, 1));
        rig.face.mLoop = loop;
        rig.face.setFrame(59.0f);
        EXPECT_EQ(rig.face.getCursor(4), 0u);
        rig.face.mDeltaTime = 2.5f; // 59 + 2.5 = 61.5
        rig.face.move();
        EXPECT_FLOAT_EQ(rig.face.getFrame(), loop ? 1.5f : 59.0f);
        EXPECT_EQ(rig.face.getCursor(4), loop ? 0u : 1u); // restarted, or moved onto the key at 60
    }
    // The cursor follows the frame past a key.
    FacialRig rig;
    rFacialAnimation::Image image = facialImage(0, 1);
    image.mTrack[4].mKey = {{0, 0}, {10, 1}, {60, 1}};
    rig.bind(image);
    rig.face.mDeltaTime = 12.0f;
    rig.face.move();
    EXPECT_EQ(rig.face.getCursor(4), 1u);
}

TEST(uFacialTest, ADeadModelIsDroppedAndLeftAlone) {
    FacialRig rig;
    rig.bind(facialImage(1, 1));
    rig.model.setState(cUnit::STATE_DYING);
    rig.joints[1].mTrans = ZrVector3(5, 5, 5);
    rig.face.move();
    EXPECT_EQ(rig.face.getModel(), nullptr);
    EXPECT_EQ(rig.joints[1].mTrans, ZrVector3(5, 5, 5));
    EXPECT_FLOAT_EQ(rig.face.getFrame(), 0.0f);
}

TEST(uFacialTest, APatternOfTheSameSizeKeepsTheBaseBuffer) {
    FacialRig rig;
    rig.bind(facialImage(0, 1));
    const uFacial::BasePose* before = rig.face.getBasePose();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(rig.face.getBasePoseNum(), 1u);
    rFacialPattern same;
    same.mEntry = rig.pattern.mEntry;
    rig.face.setPattern(&same);
    EXPECT_EQ(rig.face.getBasePose(), before);
    rFacialPattern bigger;
    bigger.mEntry = rig.pattern.mEntry;
    bigger.mEntry.push_back(rig.pattern.mEntry[0]);
    rig.face.setPattern(&bigger);
    EXPECT_EQ(rig.face.getBasePoseNum(), 2u);
    rig.face.setPattern(nullptr); // without both resources the buffers go
    EXPECT_EQ(rig.face.getBasePose(), nullptr);
    EXPECT_STREQ(rig.face.getTypeName(), "smile");
}

TEST(uFacialTest, TheEyesTurnByTheirAngleTracks) {
    FacialRig rig;
    rFacialAnimation::Image image = facialImage(0, 0);
    image.mEyeFlag = 0;
    image.mEyeJointRight = 1;
    image.mEyeJointLeft = -1;
    image.mTrack[1].mKey = {{0, 1.5707964f}}; // a quarter turn about y
    rig.bind(image);
    rig.face.move();
    const ZrQuaternion q = rig.joints[1].mQuat;
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(std::fabs(q.y), h, 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), h, 1e-5f);
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
}

} // namespace
