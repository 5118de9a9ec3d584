// Double-buffered constant buffers: the build and its overflow, one copy per
// frame parity, the binding into a draw context and ids compared by object.

#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawCBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using nDraw::CBuffer;
using nDraw::CBufferSystem;

class CBufferTest : public ZrRecordingDeviceTest {
protected:
    /// Objects 1 to 300 are constant buffers of (index % 5) + 1 words with defaults 0xD0 + index.
    void SetUp() override {
        ZrRecordingDeviceTest::SetUp();
        mpRender = std::make_unique<sRender>();
        mpShaders = std::make_unique<sShader2>();
        mpShaders->setParamTables(512);
        mDefaults.resize(512 * 5);
        for (uint32_t i = 1; i <= 300; ++i) {
            for (uint32_t w = 0; w < 5; ++w) mDefaults[i * 5 + w] = 0xD0 + i;
            mpShaders->mParamDesc[i] = {uint16_t(i % 5 + 1), &mDefaults[i * 5]};
        }
        mDraw.begin(mTags, 16);
    }
    void TearDown() override {
        mpShaders.reset();
        mpRender.reset();
        ZrRecordingDeviceTest::TearDown();
    }
    /// An id of object `index` with name bits `tag`.
    static uint32_t id(uint32_t index, uint32_t tag = 0x12345) { return tag << 12 | index; }
    uintptr_t slotValue(uint32_t index) const { return mDraw.getParam(index)->mValue; }

    std::unique_ptr<sRender> mpRender;
    std::unique_ptr<sShader2> mpShaders;
    std::vector<uint32_t> mDefaults;
    cDraw mDraw;
    nDraw::Tag mTags[16];
};

TEST_F(CBufferTest, AnEmptyBuildBindsNothing) {
    CBuffer set(4);
    set.reset();
    set.commit();
    EXPECT_EQ(set.getCount(), 0u);
    EXPECT_EQ(set.getCopy(0, 0), nullptr);
    EXPECT_EQ(set.getCopy(1, 0), nullptr);
    const uintptr_t before = slotValue(3);
    set.bind(mDraw, id(3));
    EXPECT_EQ(slotValue(3), before);
}

TEST_F(CBufferTest, The257thDistinctIdOfAnAnimationIsReportedOnceAndNotBound) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 1; i <= 257; ++i) ids.push_back(id(i));
    // Split over two clips, with repeats of the same objects under other name bits.
    const uint32_t again[3] = {id(1, 7), id(2, 8), id(1)};
    const CBufferSystem::ClipIds clips[3] = {{ids.data(), 200}, {again, 3}, {ids.data() + 200, 57}};
    CBufferSystem system;
    ZrLogCapture log;
    system.setup(clips, 3, nullptr, 0);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"CBuffer : tempSize overflow. tempSize=256"});
    CBuffer* set = system.getAnimated();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(system.getExplicit(), nullptr);
    EXPECT_EQ(set->getTempSize(), 256u);
    EXPECT_EQ(set->getCount(), 256u);
    EXPECT_EQ(set->getOverflowNum(), 1u);
    const uintptr_t before = slotValue(257);
    set->bind(mDraw, id(257));
    EXPECT_EQ(slotValue(257), before);
    set->bind(mDraw, id(256));
    EXPECT_EQ(slotValue(256), reinterpret_cast<uintptr_t>(set->getCopy(CBuffer::getParity(), 255)));
}

TEST_F(CBufferTest, TwoFramesWriteTwoCopiesAndADrawOfTheFirstKeepsItsData) {
    CBuffer set(2);
    set.reset();
    set.add(id(4)); // 5 words
    set.add(id(9)); // 5 words
    set.commit();
    ASSERT_EQ(set.getCount(), 2u);
    // Copies start as the defaults and lie on 16-byte boundaries.
    for (uint32_t parity = 0; parity < 2; ++parity) {
        for (uint32_t i = 0; i < 2; ++i) {
            ASSERT_NE(set.getCopy(parity, i), nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(set.getCopy(parity, i)) % 16, 0u);
            EXPECT_EQ(set.getCopy(parity, i)[4], i == 0 ? 0xD4u : 0xD9u);
        }
    }
    const uint32_t a[5] = {1, 2, 3, 4, 5}, b[5] = {6, 7, 8, 9, 10};
    // Frame N: written and bound; the slot is what a draw recorded now points at.
    mpRender->mFrameStamp = 10;
    set.setData(id(4, 99), a);
    set.bind(mDraw, id(4));
    const auto* recordedInN = reinterpret_cast<const uint32_t*>(slotValue(4));
    EXPECT_EQ(recordedInN, set.getCopy(0, 0));
    EXPECT_EQ(mDraw.getParam(4)->mKey, 0u);
    EXPECT_EQ(mDraw.mState.mShaderFlags & 1, 1u);
    // Frame N + 1: the other copy.
    mpRender->mFrameStamp = 11;
    set.setData(id(4), b);
    set.bind(mDraw, id(4));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(slotValue(4)), set.getCopy(1, 0));
    EXPECT_EQ(std::memcmp(recordedInN, a, sizeof(a)), 0) << "frame N's draw still reads frame N's data";
    EXPECT_EQ(std::memcmp(set.getCopy(1, 0), b, sizeof(b)), 0);
    // The neighbour is untouched.
    EXPECT_EQ(set.getCopy(1, 1)[0], 0xD9u);
    // Bound again unchanged: nothing to do.
    mDraw.mState.mShaderFlags = 0;
    set.bind(mDraw, id(4));
    EXPECT_EQ(mDraw.mState.mShaderFlags, 0u);
    // A slot holding an option key: the shader is selected again.
    mDraw.setParam(4, slotValue(4), 0x7000);
    set.bind(mDraw, id(4));
    EXPECT_EQ(mDraw.mState.mShaderFlags & 3, 3u);
    EXPECT_EQ(mDraw.getParam(4)->mKey, 0u);
}

TEST_F(CBufferTest, IdsDifferingOnlyInTheNameBitsAreOneBuffer) {
    const uint32_t list[3] = {id(6, 1), id(6, 0xFFFFF), id(7, 1)};
    CBufferSystem system;
    system.setup(nullptr, 0, list, 3);
    CBuffer* set = system.getExplicit();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getTempSize(), 3u);
    // The explicit list is taken as given; the first of two equal objects answers.
    EXPECT_EQ(set->getCount(), 3u);
    const uint32_t data[2] = {0xAA, 0xBB};
    mpRender->mFrameStamp = 4;
    set->setData(id(6, 0x55555), data);
    EXPECT_EQ(set->getCopy(0, 0)[0], 0xAAu);
    EXPECT_EQ(set->getCopy(0, 0)[1], 0xBBu);
    set->bind(mDraw, id(6, 3));
    EXPECT_EQ(slotValue(6), reinterpret_cast<uintptr_t>(set->getCopy(0, 0)));
    // A second setup rebuilds the same set.
    system.setup(nullptr, 0, list + 2, 1);
    EXPECT_EQ(system.getExplicit(), set);
    EXPECT_EQ(set->getCount(), 1u);
}

} // namespace
