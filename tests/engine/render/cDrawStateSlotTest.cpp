// The draw context's state-slot selection and its full-screen quad: what is
// bound, what the restore log keeps, and the dirty and primitive-type bits.

#include "tests/engine/render/ZrSceneTestFrame.h"

namespace {

using cDrawStateSlotTest = ZrSceneTest;

TEST_F(cDrawStateSlotTest, ASlotTakesTheStateObjectOfTheValueHandleUnlessItHoldsItAlready) {
    constexpr uint32_t SLOT = 40, VALUE = 41;
    mDraw.mState.mShaderFlags = 0;
    // Value 0: nothing at all.
    const cDraw::Param before = param(SLOT);
    EXPECT_EQ(mDraw.setStateSlot(SLOT, 0), &mDraw);
    EXPECT_EQ(param(SLOT).mValue, before.mValue);
    EXPECT_EQ(mDraw.mState.mShaderFlags, 0u);

    // Handles differing in bits 12-31: the handle word is their XOR over the value's index.
    const uint32_t slotHandle = 0xABCDE000u | SLOT, valueHandle = 0x12345000u | VALUE;
    mDraw.setStateSlot(slotHandle, valueHandle);
    EXPECT_EQ(param(SLOT).mValue, defaults(VALUE).mValue);
    EXPECT_EQ(param(SLOT).mKey, ((slotHandle ^ valueHandle) & 0xFFFFF000u) | VALUE);
    EXPECT_EQ(mDraw.mState.mShaderFlags & 3, 3u);
    // The same handle twice selects the slot's own state: the key is its index alone.
    mDraw.setStateSlot(SLOT, SLOT);
    EXPECT_EQ(param(SLOT).mKey, SLOT);

    // The same object again: no change, no dirty bits, even with another handle word.
    mDraw.mState.mShaderFlags = 0;
    mDraw.setStateSlot(0x77777000u | SLOT, SLOT);
    EXPECT_EQ(param(SLOT).mKey, SLOT);
    EXPECT_EQ(mDraw.mState.mShaderFlags, 0u);
    // Handles outside the table are ignored.
    mDraw.setStateSlot(SLOT, 0xFFF);
    EXPECT_EQ(param(SLOT).mKey, SLOT);
}

TEST_F(cDrawStateSlotTest, WithTheLogOnOneRealChangeLogsTheOldWordsOnce) {
    constexpr uint32_t SLOT = 50;
    mDraw.setStateSlot(SLOT, 51);
    const cDraw::Param old = param(SLOT);
    const uint32_t count = mDraw.mUndoNum;
    mDraw.mDrawFlags |= 0x80;
    mDraw.setStateSlot(SLOT, 51); // the same object: nothing logged
    EXPECT_EQ(mDraw.mUndoNum, count);
    mDraw.setStateSlot(SLOT, 52);
    ASSERT_EQ(mDraw.mUndoNum, count + 1);
    EXPECT_EQ(mDraw.mUndo[count].mSlot, SLOT);
    EXPECT_EQ(mDraw.mUndo[count].mOld.mValue, old.mValue);
    EXPECT_EQ(mDraw.mUndo[count].mOld.mKey, old.mKey);
    mDraw.mDrawFlags &= ~0x80u;
    mDraw.setStateSlot(SLOT, 53);
    EXPECT_EQ(mDraw.mUndoNum, count + 1) << "log off: no record";

    // A full log refuses the record and counts it; the slot still changes.
    mDraw.mDrawFlags |= 0x80;
    mDraw.mUndoNum = cDraw::UNDO_NUM;
    const uint32_t lost = mDraw.getUndoLostNum();
    mDraw.setStateSlot(SLOT, 54);
    EXPECT_EQ(mDraw.mUndoNum, cDraw::UNDO_NUM);
    EXPECT_EQ(mDraw.getUndoLostNum(), lost + 1);
    EXPECT_EQ(param(SLOT).mValue, defaults(54).mValue);
    mDraw.mDrawFlags &= ~0x80u;
    mDraw.mUndoNum = 0;
}

TEST_F(cDrawStateSlotTest, TheFullScreenQuadSetsTheQuadTypeAndAlwaysCommits) {
    // The fixture's table holds stand-in values; the slot without a default is no technique,
    // so the preparation fails as it does without a shader.
    mDraw.mState.mTechnique = sScene::SLOT_LIGHT_GROUP;
    // Another type: type 4 and dirty bit 0, the other bits kept.
    mDraw.mState.mShaderFlags = 3u << 21 | 0x100;
    mDraw.mDrawFlags |= 0x10; // a failed preparation before: cleared by the commit
    mDraw.drawFullScreenQuad();
    EXPECT_EQ((mDraw.mState.mShaderFlags >> 21) & 0xFF, 4u);
    EXPECT_EQ(mDraw.mState.mShaderFlags & 0x101, 0x101u);
    // Without a renderer no vertex memory exists: nothing drawn, the state committed.
    EXPECT_EQ(mDraw.mDrawFlags & 0x10, 0u);
    EXPECT_EQ(mDraw.mTagNum, 0u);

    // Already type 4: no dirty bit of its own.
    mDraw.mState.mShaderFlags = 4u << 21;
    mDraw.drawFullScreenQuad();
    EXPECT_EQ(mDraw.mState.mShaderFlags & 1, 0u);
}

} // namespace
