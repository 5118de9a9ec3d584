// The record steps of the billboard maths: draw flags copied from a parameter
// record, the frame-table entry a range and a frame timer pick (bounded by the
// data), and the colour constant written into a draw context's command memory.

#include "engine/model/nBillboard.h"
#include "tests/engine/model/cModelDrawFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A frame timer that answers a fixed frame and table, and notes the range it was given.
class cFixedFrameTimer : public nBillboard::cBlendFrameTimer {
public:
    cFixedFrameTimer(int32_t frame, uint16_t table) : mFrame(frame), mTable(table) {}
    int32_t getBlendFrame(float from, float to, float t) const override {
        mFrom = from;
        mTo = to;
        mT = t;
        return mFrame;
    }
    uint16_t getTableNo() const override { return mTable; }
    int32_t mFrame;
    uint16_t mTable;
    mutable float mFrom = 0, mTo = 0, mT = 0;
};

// Two table descriptors (32 bytes each; table 0 at 64, table 1 at 112) and `entries` bytes
// of entries after them.
std::vector<uint8_t> frameTables(uint32_t bytes) {
    std::vector<uint8_t> data(bytes, 0);
    const uint32_t offsets[2] = {64, 112};
    for (int k = 0; k < 2; ++k) std::memcpy(data.data() + 32 * k, &offsets[k], 4);
    return data;
}

using nBillboardRecordTest = cModelDrawTest;

} // namespace

TEST(nBillboardRecord, DrawFlagsTakeTheLowHalfAndTheHighNibble) {
    nBillboard::DrawFlags out;
    out.mWord = 0xDEADBEEF;
    nBillboard::copyDrawFlags(out, 0xA5C01234u, 0x77);
    EXPECT_EQ(out.mFlags, 0x1234u | 0x30000u | 5u << 18);
    EXPECT_EQ(out.mValue, 0x77);
    EXPECT_EQ(out.mWord, 0u);
    nBillboard::copyDrawFlags(out, 0xF0FFFFFFu, 0);
    EXPECT_EQ(out.mFlags, 0xFFFFu | 0x30000u) << "bits 28-31 and 16-23 of the parameter do not reach the record";
}

TEST(nBillboardRecord, TheRangeFrameEntryStaysInsideTheData) {
    const std::vector<uint8_t> data = frameTables(112 + 24 * 3);
    const float range[2] = {10.0f, 30.0f};
    struct Case {
        int32_t frame;
        uint16_t table;
        size_t size;
        long expected; ///< offset of the answer, -1 for null
    };
    for (const Case& c : {Case{0, 0, data.size(), 64}, Case{1, 0, data.size(), 88}, Case{2, 1, data.size(), 160},
                          Case{3, 1, data.size(), -1},     // one entry past the end
                          Case{-1, 0, data.size(), -1},    // before the table
                          Case{0, 7, data.size(), -1},     // descriptor past the data
                          Case{0, 1, 112 + 23, -1}}) {     // the entry is cut short
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.table << " " << c.size);
        cFixedFrameTimer timer(c.frame, c.table);
        const uint8_t* at = nBillboard::getRangeFrameEntry(data.data(), c.size, range, 0, timer, 0.5f);
        if (c.expected < 0) EXPECT_EQ(at, nullptr);
        else EXPECT_EQ(at, data.data() + c.expected);
    }
    // Descriptor 2 reads offset 0 from table 0's entries: the data's own start, still inside.
    cFixedFrameTimer zero(0, 2);
    std::vector<uint8_t> wide = frameTables(200);
    EXPECT_EQ(nBillboard::getRangeFrameEntry(wide.data(), wide.size(), range, 0, zero, 0), wide.data());

    // No resource: null, and the timer is not asked.
    cFixedFrameTimer timer(0, 0);
    EXPECT_EQ(nBillboard::getRangeFrameEntry(nullptr, 0, range, 0, timer, 0.5f), nullptr);
    // The ends of the range come from flag bits 25 (from) and 24 (to).
    (void)nBillboard::getRangeFrameEntry(data.data(), data.size(), range, 1u << 24, timer, 0.25f);
    EXPECT_EQ(timer.mFrom, 10.0f);
    EXPECT_EQ(timer.mTo, 30.0f);
    EXPECT_EQ(timer.mT, 0.25f);
    (void)nBillboard::getRangeFrameEntry(data.data(), data.size(), range, 1u << 25, timer, 0.25f);
    EXPECT_EQ(timer.mFrom, 30.0f);
    EXPECT_EQ(timer.mTo, 10.0f);
}

TEST_F(nBillboardRecordTest, TheColourConstantGoesIntoTheNamedContextsCommandMemory) {
    begin(nModelShaderState::PASS_COLOR);
    cDraw* contexts[2] = {nullptr, &mDraw};
    const ZrVector4 colour(0.25f, 0.5f, 0.75f, 2.0f);
    struct Case {
        uint8_t flags;
        uint32_t context, contextNum;
    };
    for (const Case& c : {Case{0x1, 1, 2}, Case{0x2, 0, 2}, Case{0x2, 2, 2}, Case{0x2, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " " << c.context << " " << c.contextNum);
        nBillboard::ColorConstantCommand command;
        command.mContextNo = c.context;
        nBillboard::writeColorConstant(c.flags, colour, command, contexts, c.contextNum);
        EXPECT_EQ(command.mpConstant, nullptr);
        EXPECT_EQ(command.mbConstant, 0);
    }
    nBillboard::ColorConstantCommand command;
    command.mContextNo = 1;
    nBillboard::writeColorConstant(0x3, colour, command, contexts, 2);
    ASSERT_NE(command.mpConstant, nullptr);
    EXPECT_EQ(command.mbConstant, 1);
    EXPECT_EQ(ZrVector4(command.mpConstant[0], command.mpConstant[1], command.mpConstant[2], command.mpConstant[3]),
              colour);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(command.mpConstant) % 16, 0u);
}
