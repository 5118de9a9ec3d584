#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rMotionList.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

bool motionLoad(rMotionList& list, std::vector<uint8_t> bytes) {
    list.setPath("motion\\test");
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return list.load(&stream);
}

bool logHas(const ZrLogCapture& log, const std::string& part) {
    for (const ZrLogCapture::Line& l : log.all())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

std::vector<uint8_t> keyBytes(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

// A bank of three slots: motion 0 with a quantised position track and a rotation track,
// sequence lists and key-frame tracks; slot 1 empty; motion 2 bare.
rMotionList::Image makeBank() {
    rMotionList::Image image;
    rMotionList::Image::Entry walk;
    walk.mFrameNum = 30;
    walk.mLoopFrame = 0;
    walk.mFlags = 0x3;
    rMotionList::Image::Track pos;
    pos.mEncoding = 4;
    pos.mChannel = 1;
    pos.mJointNo = 5;
    pos.mWeight = 0.5f;
    pos.mKeys = keyBytes({8, 8, 8, 10, 65528, 8, 8, 0});
    pos.mHasBounds = true;
    pos.mBounds = {{10.0f, 10.0f, 10.0f, 0.0f}, {-5.0f, 0.0f, 0.0f, 0.0f}};
    rMotionList::Image::Track rot;
    rot.mEncoding = 2;
    rot.mConstant[3] = 1.0f;
    walk.mTrack = {pos, rot};
    walk.mHasSequence = true;
    walk.mSequence[0] = {{0x1, 10}, {0x2, 20}};
    walk.mSequence[3] = {{0x80, 30}};
    rMotionList::Image::KeyFrame kf;
    kf.mWorkId = 0x123456;
    kf.mKeys.assign(32, 0);
    rMotionList::Image::KeyFrame none;
    walk.mKeyFrame = {kf, none};
    rMotionList::Image::Entry gap;
    gap.mPresent = false;
    rMotionList::Image::Entry bare;
    bare.mFrameNum = 1;
    image.mMotion = {walk, gap, bare};
    return image;
}

TEST(rMotionListTest, ABankLoadsItsMotionsTracksListsAndKeyFrames) {
    rMotionList list;
    EXPECT_STREQ(list.getExtension(), "lmt");
    EXPECT_EQ(list.getMotion(0), nullptr); // nothing loaded
    ASSERT_TRUE(motionLoad(list, rMotionList::write(makeBank())));
    ASSERT_EQ(list.getMotionNum(), 3u);
    EXPECT_EQ(list.getMotion(1), nullptr); // table entry 0
    EXPECT_EQ(list.getMotion(3), nullptr); // past the count
    ASSERT_NE(list.getMotion(2), nullptr);
    EXPECT_EQ(list.getMotion(2)->mTrackNum, 0u);
    EXPECT_FALSE(list.getMotion(2)->mHasSequence);

    const rMotionList::Motion& m = *list.getMotion(0);
    EXPECT_EQ(m.mFrameNum, 30u);
    EXPECT_EQ(m.mLoopFrame, 0);
    EXPECT_EQ(m.mFlags, 0x3);
    EXPECT_EQ(m.mEndRotation[3], 1.0f);
    ASSERT_EQ(m.mTrackNum, 2u);
    EXPECT_EQ(m.mpTrack[0].mChannel, 1);
    EXPECT_EQ(m.mpTrack[0].mJointNo, 5);

    // The quantised track plays through its bounds: x from -5 to 5 over 10 frames.
    MotionTrackSlot slot;
    bindMotionTrack(slot, &m.mpTrack[0]);
    EXPECT_EQ(slot.mWeight, 0.5f);
    float v[4];
    EXPECT_NEAR(evalMotionTrack(v, slot, 5.0f)[0], 0.0f, 1e-5f);
    EXPECT_NEAR(evalMotionTrack(v, slot, 40.0f)[0], 5.0f, 1e-5f);
    bindMotionTrack(slot, &m.mpTrack[1]);
    EXPECT_EQ(evalMotionTrack(v, slot, 3.0f)[3], 1.0f);

    ASSERT_TRUE(m.mHasSequence);
    EXPECT_EQ(m.mSequence[0].mEntryNum, 2u);
    EXPECT_EQ(m.mSequence[0].getMask(1), 0x2u);
    EXPECT_EQ(m.mSequence[0].getLength(1), 20u);
    EXPECT_EQ(m.mSequence[1].mEntryNum, 0u);
    EXPECT_EQ(m.mSequence[3].getMask(0), 0x80u);

    ASSERT_EQ(m.getKeyFrameNum(), 2u);
    ASSERT_NE(m.mpKeyFrameTrack, nullptr);
    EXPECT_EQ(m.mpKeyFrameTrack[0].mWorkId, 0x123456u);
    EXPECT_EQ(m.mpKeyFrameTrack[0].mKeyNum, 2u);
    EXPECT_NE(m.mpKeyFrameTrack[0].mpKeys, nullptr);
    EXPECT_EQ(m.mpKeyFrameTrack[1].mpKeys, nullptr); // key offset 0 stays null

    list.clear();
    EXPECT_EQ(list.getMotion(0), nullptr);
    EXPECT_TRUE(list.getData().empty());
}

TEST(rMotionListTest, StoredOffsetsAreReadAsStoredWhateverTheRelocationFlagsAndSharing) {
    rMotionList::Image image = makeBank();
    image.mMotion[0].mRelocationFlags = 0x7;
    std::vector<uint8_t> bytes = rMotionList::write(image);
    // Slot 1 names motion 0's record too.
    std::memcpy(bytes.data() + 12, bytes.data() + 8, 4);
    const std::vector<uint8_t> stored = bytes;
    rMotionList list;
    ASSERT_TRUE(motionLoad(list, bytes));
    EXPECT_EQ(list.getData(), stored); // the file is never rewritten
    const rMotionList::Motion* a = list.getMotion(0);
    const rMotionList::Motion* b = list.getMotion(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getRelocationFlags(), 7u);
    EXPECT_EQ(a->mpTrack[0].mpKeys, b->mpTrack[0].mpKeys);
    EXPECT_EQ(a->mSequence[0].getLength(0), b->mSequence[0].getLength(0));
}

TEST(rMotionListTest, HeadersThatAreNotThisVersionLoadNothing) {
    rMotionList list;
    {
        ZrLogCapture log;
        rMotionList::Image old = makeBank();
        old.mVersion = 66;
        EXPECT_FALSE(motionLoad(list, rMotionList::write(old)));
        EXPECT_TRUE(log.all().empty()); // refused quietly
    }
    {
        ZrLogCapture log;
        std::vector<uint8_t> bytes = rMotionList::write(makeBank());
        bytes[0] = 'X';
        EXPECT_FALSE(motionLoad(list, bytes));
        EXPECT_TRUE(logHas(log, "マジックが一致しません。 rMotionList motion\\test.lmt"));
    }
    {
        ZrLogCapture log;
        EXPECT_FALSE(motionLoad(list, {}));
        EXPECT_TRUE(logHas(log, "リソースファイルのサイズが合いません"));
    }
    EXPECT_EQ(list.getMotionNum(), 0u);
}

TEST(rMotionListTest, EncodingZeroIsReportedAndPlaysAsTheIdentity) {
    rMotionList::Image image = makeBank();
    image.mMotion[0].mTrack[1].mEncoding = 0;
    ZrLogCapture log;
    rMotionList list;
    ASSERT_TRUE(motionLoad(list, rMotionList::write(image)));
    EXPECT_TRUE(logHas(log, "bad parameter"));
    MotionTrackSlot slot;
    bindMotionTrack(slot, &list.getMotion(0)->mpTrack[1]);
    float v[4];
    EXPECT_EQ(evalMotionTrack(v, slot, 3.0f)[3], 1.0f);
}

// A track without its ending key stops at the file's end.
TEST(rMotionListTest, ATrackWithoutItsEndingKeyHoldsItsLastWholeKey) {
    rMotionList::Image image;
    rMotionList::Image::Entry e;
    rMotionList::Image::Track t;
    t.mEncoding = 8; // no lengths: one key a frame, no ending key
    for (float x : {1.0f, 2.0f, 3.0f})
        for (float c : {x, 0.0f, 0.0f}) {
            uint8_t b[4];
            std::memcpy(b, &c, 4);
            t.mKeys.insert(t.mKeys.end(), b, b + 4);
        }
    e.mTrack = {t};
    image.mMotion = {e};
    rMotionList list;
    ASSERT_TRUE(motionLoad(list, rMotionList::write(image)));
    MotionTrackSlot slot;
    bindMotionTrack(slot, &list.getMotion(0)->mpTrack[0]);
    float v[4];
    EXPECT_EQ(evalMotionTrack(v, slot, 1.5f)[0], 2.5f);
    // The file ends with these keys: far frames hold the last one.
    EXPECT_EQ(evalMotionTrack(v, slot, 1000.0f)[0], 3.0f);
}

// Every offset and count is checked against the file; a bad one prints why and loads nothing.
TEST(rMotionListTest, OffsetsAndCountsOutsideTheFileFailTheLoad) {
    const std::vector<uint8_t> good = rMotionList::write(makeBank());
    const uint32_t record = ZrLittleEndian::get32(good.data() + 8);
    const uint32_t tracks = ZrLittleEndian::get32(good.data() + record);
    const uint32_t sequence = ZrLittleEndian::get32(good.data() + record + 0x34);
    const uint32_t keyFrames = ZrLittleEndian::get32(good.data() + record + 0x38);
    const uint32_t size = static_cast<uint32_t>(good.size());
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"motion count past the table", [](auto& b) { ZrLittleEndian::put16(b.data() + 6, 0xFFFF); }},
        {"record past the end", [&](auto& b) { ZrLittleEndian::put32(b.data() + 8, size - 8); }},
        {"track count", [&](auto& b) { ZrLittleEndian::put32(b.data() + record + 4, 0x10000000); }},
        {"track array offset", [&](auto& b) { ZrLittleEndian::put32(b.data() + record, size - 10); }},
        {"key offset", [&](auto& b) { ZrLittleEndian::put32(b.data() + tracks + 12, size); }},
        {"bounds offset", [&](auto& b) { ZrLittleEndian::put32(b.data() + tracks + 32, size - 16); }},
        {"bounds missing", [&](auto& b) { ZrLittleEndian::put32(b.data() + tracks + 32, 0); }},
        {"unknown encoding", [&](auto& b) { b[tracks] = 16; }},
        {"sequence lists", [&](auto& b) { ZrLittleEndian::put32(b.data() + record + 0x34, size - 100); }},
        {"sequence count", [&](auto& b) { ZrLittleEndian::put32(b.data() + sequence + 0x40, 0x20000000); }},
        {"negative sequence count", [&](auto& b) { ZrLittleEndian::put32(b.data() + sequence + 0x40, 0xFFFFFFFF); }},
        {"key-frame table", [&](auto& b) { ZrLittleEndian::put32(b.data() + record + 0x38, size - 4); }},
        {"key-frame key count", [&](auto& b) { ZrLittleEndian::put32(b.data() + keyFrames + 4, 0x10000001); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ZrLogCapture log;
        rMotionList list;
        EXPECT_FALSE(motionLoad(list, bytes)) << c.name;
        EXPECT_EQ(list.getMotionNum(), 0u) << c.name;
        EXPECT_TRUE(list.getData().empty()) << c.name;
        EXPECT_TRUE(logHas(log, "rMotionList : ")) << c.name;
    }
}

} // namespace
