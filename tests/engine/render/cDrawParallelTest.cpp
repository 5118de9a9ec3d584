#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSubs = 3;

/// A context with state and camera set, one command already reserved on its page.
class cDrawParallelTest : public ::testing::Test {
protected:
    void SetUp() override {
        mContext.mPassPriority = 4 | (9u << cDraw::PRIORITY_SHIFT);
        mContext.mViewportNo = 2;
        mContext.mDrawModeMask = 0x0F;
        mContext.mSelectMask = 0x10;
        mContext.mSelectValue = 0x10;
        mContext.mRegionKey = 0xABCD;
        const int32_t rect[4] = {1, 2, 300, 200};
        ZrMatrix44 view;
        view.m[3][2] = 5.0f;
        mContext.setCamera(view, ZrMatrix44(), rect, 12.5f);
        mContext.mCommandMemoryLeft = 12 * cDraw::COMMAND_PAGE_SIZE;
        mpParentCmd = static_cast<uint8_t*>(mContext.reserveCommand(16));
        ASSERT_NE(mpParentCmd, nullptr);
        std::memset(mpParentCmd, 0xEE, 16);
    }

    cDraw mContext;
    cDraw mSubs[kSubs];
    uint8_t* mpParentCmd = nullptr;
};

TEST_F(cDrawParallelTest, SubRecordersTakeStateCameraNumberAndAShareOfMemory) {
    const float color[4] = {};
    mSubs[1].clear(0x0F, color, 1.0f, 0);  // left over from an earlier pass
    const uint64_t left = mContext.mCommandMemoryLeft;
    mContext.beginParallel(mSubs, kSubs);
    for (uint32_t i = 0; i < kSubs; ++i) {
        SCOPED_TRACE(i);
        const cDraw& s = mSubs[i];
        EXPECT_EQ(s.mContextNo, i);
        EXPECT_EQ(s.mPassPriority, mContext.mPassPriority);
        EXPECT_EQ(s.mViewportNo, 2);
        EXPECT_EQ(s.mDrawModeMask, 0x0F);
        EXPECT_EQ(s.mSelectMask, 0x10);
        EXPECT_EQ(s.mSelectValue, 0x10);
        EXPECT_EQ(s.mRegionKey, 0xABCDu);
        EXPECT_EQ(std::memcmp(s.mViewport, mContext.mViewport, sizeof(s.mViewport)), 0);
        EXPECT_EQ(s.mViewMatrix.m[3][2], 5.0f);
        EXPECT_EQ(s.mTargetDistance, 12.5f);
        EXPECT_TRUE(s.mCalls.empty());
        EXPECT_EQ(s.mpCmd, nullptr);  // no page of the parent's
        EXPECT_EQ(s.mCommandMemoryLeft, left / kSubs);
    }
    EXPECT_EQ(mContext.mCommandMemoryLeft, left - left / kSubs * kSubs);
    // Unused memory comes back on the merge.
    mContext.endParallel(mSubs, kSubs);
    EXPECT_EQ(mContext.mCommandMemoryLeft, left);
}

TEST_F(cDrawParallelTest, SubRecordersWriteOnPagesOfTheirOwn) {
    mContext.beginParallel(mSubs, kSubs);
    // Several records each, and one that needs a second page.
    std::vector<std::pair<uint8_t*, uint8_t>> written;
    for (uint32_t round = 0; round < 4; ++round) {
        for (uint32_t i = 0; i < kSubs; ++i) {
            const uint32_t bytes = round == 3 ? cDraw::COMMAND_PAGE_SIZE : 16;
            auto* at = static_cast<uint8_t*>(mSubs[i].reserveCommand(bytes));
            ASSERT_NE(at, nullptr);
            const uint8_t mark = uint8_t(round * kSubs + i + 1);
            std::memset(at, mark, bytes);
            written.emplace_back(at, mark);
        }
    }
    mContext.endParallel(mSubs, kSubs);
    // After the merge (sub-recorders emptied) every record still holds what was written.
    for (const auto& [at, mark] : written) EXPECT_EQ(at[0], mark);
    for (uint32_t b = 0; b < 16; ++b) EXPECT_EQ(mpParentCmd[b], 0xEE);
    // The context carries on on a page of its own.
    auto* next = static_cast<uint8_t*>(mContext.reserveCommand(16));
    ASSERT_NE(next, nullptr);
    for (const auto& w : written) EXPECT_NE(next, w.first);
}

TEST_F(cDrawParallelTest, MergeAppendsEachRecordersCallsTogetherInRecorderOrder) {
    const size_t before = mContext.mCalls.size();
    mContext.beginParallel(mSubs, kSubs);
    // Interleaved as jobs would record them; recorder 1 records nothing.
    const float color[4] = {};
    for (uint32_t k = 0; k < 2; ++k) {
        mSubs[2].clear(0x1, color, float(20 + k), 0);
        mSubs[0].clear(0x1, color, float(k), 0);
    }
    mSubs[0].setPass(7, false);
    mContext.endParallel(mSubs, kSubs);
    ASSERT_EQ(mContext.mCalls.size(), before + 5);
    const std::vector<cDraw::Call> merged(mContext.mCalls.begin() + long(before), mContext.mCalls.end());
    EXPECT_EQ(merged[0].mDepth, 0.0f);
    EXPECT_EQ(merged[1].mDepth, 1.0f);
    EXPECT_EQ(merged[2].mKind, cDraw::Call::SET_PASS);
    EXPECT_EQ(merged[2].mValue, 7u);
    EXPECT_EQ(merged[3].mDepth, 20.0f);
    EXPECT_EQ(merged[4].mDepth, 21.0f);
    // Calls keep the state of the recorder that made them.
    EXPECT_EQ(merged[0].mRegionKey, 0xABCDu);
    for (const cDraw& s : mSubs) EXPECT_TRUE(s.mCalls.empty());
    // The context's own state is not the sub-recorder's.
    EXPECT_EQ(mContext.getPass(), 4u);
}

TEST(sPrimitiveTest, DrawPassBracketsTheContextOrEachSubRecorder) {
    sPrimitive prim;
    EXPECT_EQ(sPrimitive::getInstance(), &prim);
    cDraw context;
    cDraw subs[2];

    prim.beginDraw(&context, nullptr, 0);
    EXPECT_TRUE(prim.isDrawing(&context));
    EXPECT_TRUE(prim.endDraw(&context, nullptr, 0));
    EXPECT_FALSE(prim.isDrawing(&context));

    context.beginParallel(subs, 2);
    prim.beginDraw(&context, subs, 2);
    EXPECT_TRUE(prim.isDrawing(&subs[0]));
    EXPECT_TRUE(prim.isDrawing(&subs[1]));
    EXPECT_TRUE(prim.endDraw(&context, subs, 2));
    EXPECT_FALSE(prim.isDrawing(&subs[0]));
    EXPECT_FALSE(prim.isDrawing(&subs[1]));

    // Closing what was never opened is reported.
    EXPECT_FALSE(prim.endDraw(&context, nullptr, 0));
    EXPECT_FALSE(prim.endDraw(&context, subs, 2));
    EXPECT_FALSE(prim.endDraw(nullptr, nullptr, 0));
}

} // namespace
