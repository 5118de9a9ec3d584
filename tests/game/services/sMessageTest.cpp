#include "engine/io/ZrMemoryStream.h"
#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "game/data/rMessage.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sMessage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/engine/app/cToolQuadReader.h"
#include "tools/msg_builder/cMsgBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using B = cMsgBuilder;
using Rect = sMessage::Rect;

// A message file and a font texture loaded from the writer's bytes, bound to windows
// of a message system of the test's own.
class sMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        std::vector<uint8_t> tex = B::buildFontTexture(512, 256);
        ZrMemoryStream stream(tex.data(), uint32_t(tex.size()), ZrMemoryStream::MODE_READ);
        ASSERT_TRUE(mFont.load(&stream));
        mMessage = std::make_unique<sMessage>();
    }
    void TearDown() override {
        mMessage.reset();
        mHeld.clear();
        ZrGpuDevice::setCurrent(nullptr);
    }
    /// Loads `b`'s file into a resource the fixture keeps and opens it on `slot` with the font.
    rMessage& open(const B& b, uint32_t slot) {
        mHeld.push_back(std::make_unique<rMessage>());
        rMessage& res = *mHeld.back();
        const std::vector<uint8_t> file = b.build();
        EXPECT_TRUE(res.loadBytes(file.data(), uint32_t(file.size())));
        EXPECT_TRUE(mMessage->openWindowWith(slot, &res, &mFont));
        return res;
    }
    const sMessage::Window& window(uint32_t slot) { return *mMessage->getWindow(slot); }

    ZrGpuRecordingDevice mDevice;
    rTexture mFont;
    std::vector<std::unique_ptr<rMessage>> mHeld;
    std::unique_ptr<sMessage> mMessage;
};

// Five messages of one glyph each and an empty one.
B fiveMessages() {
    B b;
    for (uint16_t i = 0; i < 5; ++i) b.addMessage({B::chr(uint16_t(10 + i))});
    b.addMessage({});
    return b;
}

TEST(rMessageTest, MessageStartsFollowEndTagsUpToTheCount) {
    B b;
    b.addMessage({B::chr(1), B::chr(2)});
    b.addMessage({B::chr(3)});
    std::vector<uint8_t> file = b.build();
    rMessage m;
    ASSERT_TRUE(m.loadBytes(file.data(), uint32_t(file.size())));
    EXPECT_EQ(m.getWordCount(), 5u);
    ASSERT_NE(m.getMessageStart(1), nullptr);
    EXPECT_EQ(m.getMessageStart(0)->mCode, 1);
    EXPECT_EQ(m.getMessageStart(1)->mCode, 3);
    EXPECT_EQ(m.getMessageStart(2), nullptr);
    EXPECT_EQ(m.getMessageStart(-1), nullptr);

    // A count above the messages found: the missing numbers name no message.
    b.mCountOverride = 4;
    file = b.build();
    ASSERT_TRUE(m.loadBytes(file.data(), uint32_t(file.size())));
    EXPECT_NE(m.getMessageStart(1), nullptr);
    EXPECT_EQ(m.getMessageStart(2), nullptr);
    EXPECT_EQ(m.getMessageStart(3), nullptr);
    // A count below them: only the counted ones are indexed.
    b.mCountOverride = 1;
    file = b.build();
    ASSERT_TRUE(m.loadBytes(file.data(), uint32_t(file.size())));
    EXPECT_EQ(m.getMessageStart(1), nullptr);

    // A control word that is not the end opcode, and the end opcode without the tag flag,
    // end nothing.
    B c;
    c.addMessage({B::chr(1), B::tag(3), rMessage::Word{0, 1, 0}, B::chr(2)});
    c.addMessage({B::chr(9)});
    file = c.build();
    ASSERT_TRUE(m.loadBytes(file.data(), uint32_t(file.size())));
    EXPECT_EQ(m.getMessageStart(1)->mCode, 9);
}

TEST(rMessageTest, BrokenFilesFailWithNothingKept) {
    B b;
    b.addMessage({B::chr(1)});
    const std::vector<uint8_t> good = b.build();
    auto patch32 = [&](uint32_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
        return f;
    };
    struct Case {
        const char* mName;
        std::vector<uint8_t> mFile;
    };
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 0x1F)},
        {"words inside the header", patch32(0x04, 0x10)},
        {"end past the file", patch32(0x08, uint32_t(good.size()) + 4)},
        {"start past the file", patch32(0x04, 0x1000)},
        {"end before start", patch32(0x08, 0x1C)},
        {"no words", patch32(0x08, rMessage::HEADER_SIZE)},
        {"a huge end", patch32(0x08, 0xFFFFFFFFu)},
    };
    for (const Case& c : cases) {
        rMessage m;
        EXPECT_FALSE(m.loadBytes(c.mFile.data(), uint32_t(c.mFile.size()))) << c.mName;
        EXPECT_FALSE(m.isReady()) << c.mName;
        EXPECT_EQ(m.getMessageStart(0), nullptr) << c.mName;
    }
    // Through a stream as the resource system loads it.
    rMessage m;
    std::vector<uint8_t> copy = good;
    ZrMemoryStream stream(copy.data(), uint32_t(copy.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(m.load(&stream));
}

TEST(rMessageTest, AMessageWithoutItsEndTagStopsAtTheStreamEnd) {
    B b;
    b.addMessage({B::chr(1)});
    b.addMessage({B::chr(2), B::chr(3)}, false);
    const std::vector<uint8_t> file = b.build();
    rMessage m;
    ASSERT_TRUE(m.loadBytes(file.data(), uint32_t(file.size())));
    EXPECT_FALSE(m.endsWithEnd());
    const rMessage::Word* w = m.getMessageStart(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0].mCode, 2);
    EXPECT_EQ(w[1].mCode, 3);
    EXPECT_TRUE(m.isEnd(&w[2])); // the first guard word
    EXPECT_EQ(m.getMessageNum(), 2); // no count raised past the table
}

TEST_F(sMessageTest, QueueRefusesRepeatsAFullRingAndEmptyMessages) {
    open(fiveMessages(), 6);
    // The same message twice in a row without bit 0: refused; with it: queued.
    EXPECT_EQ(mMessage->pushMessage(1, 6, 0), 1);
    EXPECT_EQ(mMessage->pushMessage(1, 6, 0), -1);
    EXPECT_EQ(mMessage->pushMessage(1, 6, 1), 2);
    // Out of range, bit 2 on a busy queue, an empty message.
    EXPECT_EQ(mMessage->pushMessage(6, 6, 0), -1);
    EXPECT_EQ(mMessage->pushMessage(2, 6, 4), -1);
    EXPECT_EQ(mMessage->pushMessage(5, 6, 0), -1);
    // Up to 15 held; the sixteenth is refused.
    for (int32_t n = 3; n <= 15; ++n) EXPECT_EQ(mMessage->pushMessage(uint32_t(n % 5), 6, 1), n);
    EXPECT_EQ(mMessage->pushMessage(2, 6, 1), -1);
    EXPECT_EQ(window(6).mDialogue.mCount, 15u);
    // A closed or bad slot answers 0.
    EXPECT_EQ(mMessage->pushMessage(0, 3, 0), 0);
    EXPECT_EQ(mMessage->pushMessage(0, 12, 0), 0);
    // A reset empties the queue; the resources stay.
    mMessage->resetWindow(6);
    EXPECT_EQ(window(6).mDialogue.mCount, 0u);
    EXPECT_EQ(mMessage->pushMessage(1, 6, 0), 1);
}

TEST_F(sMessageTest, ReplaceOverwritesTheHeadUnlessItAlreadyShowsTheMessage) {
    open(fiveMessages(), 6);
    EXPECT_EQ(mMessage->replaceMessage(1, 6, 0), 1); // empty queue: a push
    EXPECT_EQ(mMessage->replaceMessage(1, 6, 0), -1); // the head shows it
    EXPECT_EQ(mMessage->replaceMessage(2, 6, 0), 1);
    EXPECT_EQ(window(6).mDialogue.mQueue[window(6).mDialogue.mHead].mMessageNo, 2);
    EXPECT_EQ(mMessage->replaceMessage(2, 6, 1), 1); // bit 0 overwrites anyway
    EXPECT_EQ(mMessage->replaceMessage(9, 6, 1), -1);
}

TEST_F(sMessageTest, NumbersAreFormattedLeastSignificantFirst) {
    struct Case {
        int32_t mValue;
        uint32_t mFlags;
        const char* mShown; // most significant first
    };
    const Case cases[] = {
        {1234567, 0x800000, "1:234:567"},
        {1234567, 0x400000, "1;23;45;67"},
        {-5, 0x2000000 | 3u << 18, ">005"},
        {7, 0x2000000 | 5u << 18 | 0x400000, "0;00;07"},
        {0, 0, "0"},
        {-2147483647 - 1, 0, ">2147483648"},
    };
    for (const Case& c : cases) {
        char text[16];
        const uint32_t n = mMessage->formatNumber(text, nullptr, nullptr, c.mValue, nullptr, c.mFlags);
        std::string shown(text, n);
        shown.assign(shown.rbegin(), shown.rend());
        EXPECT_EQ(shown, c.mShown) << c.mValue;
    }
    // The time pattern: 1234 reads as the glyph of code 79, "<", "3", "4".
    char text[16];
    const uint32_t n = mMessage->formatTime(text, nullptr, nullptr, 1234, nullptr, 0xC00000);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(uint8_t(text[3]), 79);
    EXPECT_EQ(text[2], '<');
    EXPECT_EQ(text[1], '3');
    EXPECT_EQ(text[0], '4');
}

TEST_F(sMessageTest, NumbersMeasureTheirDigitMessages) {
    // Window 0: message c + 2 is the glyph of character c ("0" is message 50).
    B b;
    for (int i = 0; i < 70; ++i) b.addMessage({B::chr(uint16_t(i), i == 52 ? 128 : 64)});
    open(b, 0);
    float widths[16] = {};
    Rect box;
    const Rect origin{100, 10, 20, 30};
    char text[16];
    ASSERT_EQ(mMessage->formatNumber(text, widths, &box, 12, &origin, 0), 2u);
    EXPECT_FLOAT_EQ(widths[1], 10.0f); // "1": 64/128 of 20
    EXPECT_FLOAT_EQ(widths[0], 20.0f); // "2": 128/128 of 20
    EXPECT_FLOAT_EQ(box.x, 100.0f);
    EXPECT_FLOAT_EQ(box.w, 10.0f + 1.0f + 20.0f);
    EXPECT_FLOAT_EQ(box.h, 30.0f);
    // drawNumber lays each character out as its message: two glyph records.
    sMessage::DrawRequest r;
    r.mRect = origin;
    EXPECT_EQ(mMessage->drawNumber(12, r), 2u);
    ASSERT_EQ(window(0).mDrawNum, 2u);
    EXPECT_FLOAT_EQ(window(0).mpDraw[1].mRect.x, 111.0f);

    // A pair: "1", message 68, "2", each where the one before ends; right-aligned it ends at x.
    mMessage->clearDrawLists();
    EXPECT_EQ(mMessage->drawNumberPair(1, 2, origin, 0, 0xFFFFFFFF, 0, 8, 0), 3u);
    ASSERT_EQ(window(0).mDrawNum, 3u);
    EXPECT_FLOAT_EQ(window(0).mpDraw[0].mRect.x, 100.0f);
    EXPECT_FLOAT_EQ(window(0).mpDraw[1].mRect.x, 110.0f);
    EXPECT_FLOAT_EQ(window(0).mpDraw[2].mRect.x, 120.0f);
    EXPECT_EQ(window(0).mpDraw[1].mCell.x, 68 * 24 % 480);
    Rect pair;
    mMessage->measureNumberPair(1, 2, &pair, &origin, sMessage::LAYOUT_RIGHT);
    EXPECT_FLOAT_EQ(pair.x, 100.0f - 40.0f);
    EXPECT_FLOAT_EQ(pair.w, 40.0f);
}

TEST_F(sMessageTest, GlyphCellsComeFromAnEvenGrid) {
    open(fiveMessages(), 6); // 512-texel font, 24-texel cells: 21 a row, made 20
    sMessage::Cell cell;
    ASSERT_TRUE(mMessage->getGlyphCell(20, 64, 1, 6, &cell));
    EXPECT_EQ(cell.x, 0);
    EXPECT_EQ(cell.y, 24);
    ASSERT_TRUE(mMessage->getGlyphCell(3, 128, 2, 6, &cell));
    EXPECT_EQ(cell.x, 72);
    EXPECT_EQ(cell.w, 44); // trunc(120/128 x 48) - 1: the byte is capped at 120
    EXPECT_EQ(cell.h, 23);
    ASSERT_TRUE(mMessage->getGlyphCell(3, 64, 1, 6, &cell));
    EXPECT_EQ(cell.w, 11);
    EXPECT_FALSE(mMessage->getGlyphCell(0xFFFF, 64, 1, 6, &cell));
}

TEST_F(sMessageTest, TheDrawListDropsThe641stRecordAndStartsEmptyEachFrame) {
    B b;
    std::vector<B::Word> glyphs(700, B::chr(5));
    b.addMessage(glyphs);
    b.addMessage({B::chr(1), B::chr(0xFFFF), B::chr(2)});
    rMessage& res = open(b, 6);
    // The count returned still includes what was dropped.
    EXPECT_EQ(mMessage->drawMessageRect(0, 6, 0, 0, 8, 8, 0, 0xFFFFFFFF), 700u);
    EXPECT_EQ(window(6).mDrawNum, 640u);
    mMessage->clearDrawLists();
    EXPECT_EQ(window(6).mDrawNum, 0u);
    // A 0xFFFF character appends nothing but moves the pen by its advance.
    EXPECT_EQ(mMessage->drawMessageRect(1, 6, 0, 0, 8, 8, 0, 0xFFFFFFFF), 2u);
    ASSERT_EQ(window(6).mDrawNum, 2u);
    EXPECT_FLOAT_EQ(window(6).mpDraw[1].mRect.x, 2 * (1.0f + 4.0f));
    // A window without a font appends no glyphs.
    mMessage->closeWindow(6, nullptr, nullptr);
    ASSERT_TRUE(mMessage->openWindowWith(6, &res, nullptr));
    EXPECT_EQ(mMessage->drawMessageRect(1, 6, 0, 0, 8, 8, 0, 0xFFFFFFFF), 2u);
    EXPECT_EQ(window(6).mDrawNum, 0u);
}

TEST_F(sMessageTest, PageEndsStopMeasuringUnlessSingleLine) {
    B b;
    b.addMessage({B::chr(1), B::chr(2), B::tag(4), B::param(2), B::chr(3), B::chr(4)});
    open(b, 6);
    const sMessage::Instr* first = window(6).getMessageStart(0);
    const Rect origin{0, 0, 16, 16};
    sMessage::TextState s;
    Rect box;
    const sMessage::Instr* stop = mMessage->measure(first, nullptr, 6, &box, &origin, 0, &s, 1);
    EXPECT_EQ(stop, first + 4); // after the tag and its parameter
    EXPECT_EQ(s.mPageEndKind, 2);
    EXPECT_FLOAT_EQ(box.w, 8 + 1 + 8);
    // Single line: the tag is a space and the page goes on to the end.
    sMessage::TextState line;
    line.reset(sMessage::LAYOUT_SINGLE_LINE, 0, 0, 0, 0, 0);
    EXPECT_EQ(mMessage->measure(first, nullptr, 6, &box, &origin, 0, &line, 1), nullptr);
    EXPECT_FLOAT_EQ(box.w, 4 * 8 + 3 + 16 + 1);
    EXPECT_EQ(mMessage->findPageEnd(first, 6, 0), first + 4);
    EXPECT_EQ(mMessage->findPageEnd(first, 6, sMessage::LAYOUT_SINGLE_LINE), nullptr);
}

TEST_F(sMessageTest, MissionSectionsSkipToTheirClosingTag) {
    sMediator hub;
    B b;
    b.addMessage({B::tag(30), B::param(3), B::param(5), B::chr(1), B::tag(31), B::chr(2)});
    b.addMessage({B::tag(30), B::param(3), B::param(5), B::chr(1), B::chr(2)});
    open(b, 6);
    auto count = [&](int32_t messageNo) {
        mMessage->clearDrawLists();
        return mMessage->drawMessageRect(messageNo, 6, 0, 0, 8, 8, 0, 0xFFFFFFFF);
    };
    hub.mMissionNo = 4;
    EXPECT_EQ(count(0), 2u);
    hub.mMissionNo = 7; // outside 3-5: on at the tag 31
    EXPECT_EQ(count(0), 1u);
    EXPECT_EQ(window(6).mpDraw[0].mCell.x, 2 * 24);
    EXPECT_EQ(count(1), 0u); // no tag 31: the text ends
}

TEST_F(sMessageTest, ChoicesAreRecordedUpToEight) {
    B b;
    std::vector<B::Word> words = {B::tag(10), B::param(0)};
    for (uint16_t i = 0; i < 10; ++i) {
        words.insert(words.end(), {B::tag(12), B::param(uint16_t(100 + i)), B::chr(1), B::tag(14)});
    }
    b.addMessage(words);
    open(b, 6);
    const Rect origin{0, 0, 16, 16};
    EXPECT_EQ(mMessage->getChoiceCount(0, 6, &origin, nullptr), 8);
    Rect r;
    EXPECT_EQ(mMessage->getChoiceRect(0, 6, 2, &r, &origin), 102);
    EXPECT_FLOAT_EQ(r.x, 2 * 9.0f);
    EXPECT_FLOAT_EQ(r.w, 9.0f);
    EXPECT_EQ(mMessage->getChoiceRect(0, 6, 8, &r, &origin), -1);
}

TEST_F(sMessageTest, LoopingJumpsEndTheWalkInsteadOfHanging) {
    B b;
    b.addMessage({B::chr(1), B::tag(29), B::param(0)}); // jumps back to itself
    b.addMessage({B::tag(41), B::tag(29), B::param(1)}); // right-aligns, measuring itself
    b.addMessage({B::tag(30), B::param(9), B::param(9), B::tag(29), B::param(2)});
    open(b, 6);
    const Rect origin{0, 0, 16, 16};
    Rect box;
    for (int32_t n = 0; n < 3; ++n) {
        mMessage->measureMessageLength(n, 6, &box, &origin, 0);
        (void)mMessage->drawMessageRect(n, 6, 0, 0, 8, 8, 0, 0xFFFFFFFF);
        (void)mMessage->findPageStop(window(6).getMessageStart(n), 6, 0, 31, true);
    }
    SUCCEED();
}

TEST_F(sMessageTest, DrawTextWrapsBeforeTheScreenEdgeAndSkipsHighBytes) {
    // Window 11's first message is the glyph table from the space on.
    B b;
    std::vector<B::Word> table;
    for (uint16_t c = 32; c < 128; ++c) table.push_back(B::chr(c, 128));
    b.addMessage(table);
    open(b, 11);
    sRender render(1280, 720);
    const int32_t pos[2] = {1170, 10}, size[2] = {20, 20};
    mMessage->drawText(pos, size, 0xFFFF0000, "AB\xC0%d\nC", 7);
    const sMessage::Window& w = window(11);
    ASSERT_EQ(w.mDrawNum, 4u); // A, B, 7, C
    EXPECT_FLOAT_EQ(w.mpDraw[0].mRect.x, 1170.0f);
    EXPECT_FLOAT_EQ(w.mpDraw[1].mRect.x, 1191.0f);
    // "7" would end at 1232, past 95 % of 1280 (1216): it goes to the next line.
    EXPECT_FLOAT_EQ(w.mpDraw[2].mRect.x, 1170.0f);
    EXPECT_FLOAT_EQ(w.mpDraw[2].mRect.y, 33.0f);
    EXPECT_FLOAT_EQ(w.mpDraw[3].mRect.y, 56.0f);
    EXPECT_EQ(w.mpDraw[0].mColour[0], 0xFFFF0000u);
    EXPECT_EQ(w.mpDraw[0].mColour[1], sMessage::GREY);
    EXPECT_EQ(w.mpDraw[0].mStateWord, 8u);
    // A whole message at a place given as fractions of the screen.
    mMessage->clearDrawLists();
    EXPECT_EQ(mMessage->drawMessageRelative(0, 11, 0.5f, 0.25f, 10, 10, 0, 0xFFFFFFFF), 96u);
    EXPECT_FLOAT_EQ(w.mpDraw[0].mRect.x, 640.0f);
    EXPECT_FLOAT_EQ(w.mpDraw[0].mRect.y, 180.0f);
    // Closed window 11: nothing.
    mMessage->closeWindow(11, nullptr, nullptr);
    mMessage->drawText(pos, size, 0xFFFFFFFF, "A");
    EXPECT_EQ(window(11).mDrawNum, 0u);
}

TEST_F(sMessageTest, TheDialogueOpensWaitsForItsInputAndEnds) {
    sKaldoPad pads;
    B b;
    // Page 1 ends with kind 1; the last page waits with kind 2 (tag 8).
    b.addMessage({B::chr(1), B::tag(4), B::param(1), B::chr(2), B::tag(8), B::param(0)});
    b.addMessage({B::chr(3), B::tag(4), B::param(0), B::chr(4)}); // page ends with kind 0
    open(b, 6);
    ASSERT_EQ(mMessage->pushMessage(0, 6, 0), 1);
    const sMessage::Dialogue& d = window(6).mDialogue;

    // The frame the message starts: hidden text, the frame record at scale 0.
    mMessage->clearDrawLists();
    mMessage->move();
    EXPECT_EQ(d.mState, sMessage::STATE_SHOWN);
    ASSERT_EQ(window(6).mDrawNum, 1u);
    EXPECT_TRUE(window(6).mpDraw[0].mKind & sMessage::KIND_FRAME);
    EXPECT_FLOAT_EQ(window(6).mpDraw[0].mRect.w, 0.0f);
    // The next frame: scale 0.2, still no text.
    mMessage->clearDrawLists();
    mMessage->move();
    EXPECT_EQ(d.mState, sMessage::STATE_WAIT);
    ASSERT_EQ(window(6).mDrawNum, 1u);
    EXPECT_FLOAT_EQ(window(6).mpDraw[0].mRect.w, 0.2f * 512.0f);
    // Once open, the page's glyph comes before the frame.
    for (int i = 0; i < 8; ++i) mMessage->move();
    mMessage->clearDrawLists();
    mMessage->move();
    ASSERT_EQ(window(6).mDrawNum, 2u);
    EXPECT_FALSE(window(6).mpDraw[0].mKind & sMessage::KIND_FRAME);
    EXPECT_EQ(d.mState, sMessage::STATE_WAIT);
    // The advance input moves on to the second page.
    pads.mPadInfo[0].mBtn.trg = 0x2000;
    mMessage->move();
    pads.mPadInfo[0].mBtn.trg = 0;
    EXPECT_EQ(d.mState, sMessage::STATE_SHOWN);
    EXPECT_EQ(d.mpPage, window(6).getMessageStart(0) + 3);
    // The last page: the message is over on the next advance, and the queue empties.
    for (int i = 0; i < 10; ++i) mMessage->move();
    pads.mPadInfo[0].mBtn.trg = 0x2000;
    mMessage->move();
    mMessage->move();
    pads.mPadInfo[0].mBtn.trg = 0;
    for (int i = 0; i < 3; ++i) mMessage->move();
    EXPECT_EQ(d.mCount, 0u);

    // A page of end kind 0 waits whatever the input, until the caller resets the window.
    ASSERT_EQ(mMessage->pushMessage(1, 6, 0), 1);
    pads.mPadInfo[0].mBtn.trg = 0x2000;
    for (int i = 0; i < 30; ++i) mMessage->move();
    EXPECT_EQ(d.mState, sMessage::STATE_WAIT);
    EXPECT_EQ(d.mpPage, window(6).getMessageStart(1));
    mMessage->resetWindow(6);
    EXPECT_EQ(d.mState, sMessage::STATE_IDLE);
}

TEST_F(sMessageTest, GlyphQuadsHaveASoftOutlineInThePrimitiveRecorder) {
    sRender render(1280, 720);
    render.mPresentRect = sRender::Rect{0, 0, 1280, 720};
    sPrimitive primitive;
    cDraw draw;
    cToolQuadReader reader;
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);
    B b;
    b.addMessage({B::chr(21, 128)});
    open(b, 6);
    ASSERT_EQ(mMessage->drawMessageRect(0, 6, 100, 50, 20, 24, 0, 0xFFFFFFFF), 1u);
    mMessage->getWindow(6)->mpDraw[0].mColour[1] = 0xFF000000;
    mMessage->drawList(&draw, nullptr, 6);
    const std::vector<cToolQuad>& q = reader.read(primitive, draw);
    ASSERT_EQ(q.size(), 4u); // three outline passes and the glyph
    // The glyph last, at its place: cell 21 is (24, 24) in the grid; its top row is dropped.
    const cToolQuad& g = q[3];
    EXPECT_FLOAT_EQ(g.mVertex[0].x, 100.0f);
    EXPECT_FLOAT_EQ(g.mVertex[3].x, 120.0f);
    EXPECT_FLOAT_EQ(g.mVertex[3].y, 74.0f);
    EXPECT_EQ(g.mVertex[0].u, int16_t(24 * 4096 / 512));
    EXPECT_EQ(g.mVertex[0].v, int16_t(25 * 4096 / 256));
    EXPECT_NE(g.mTexSet, 0u);
    // Outline passes moved by 5 % of the width, their alpha from the upper colour's.
    EXPECT_FLOAT_EQ(q[0].mVertex[0].x, 99.0f);
    EXPECT_FLOAT_EQ(q[0].mVertex[0].y, 49.0f);
    EXPECT_FLOAT_EQ(q[1].mVertex[0].x, 101.0f);
    EXPECT_FLOAT_EQ(q[2].mVertex[0].y, 51.0f);
    EXPECT_EQ(q[0].mVertex[0].color[3], 0xFF * 0xFF / 256);

    // Upper alpha below 0xC0: the outline passes are recorded with alpha 0.
    EXPECT_EQ(sMessage::outlineAlpha(0xBF, 0xFF), 0u);
    EXPECT_EQ(sMessage::outlineAlpha(0xD8, 0x80), 0x80u * ((0xD8 - 192) * 256 / 48) / 256);
    // No outline, italic and flat colour.
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);
    const uint32_t colours[3] = {0xFF00FF00, 0xFF000000, 0xFF0000FF};
    sMessage::Cell cell;
    ASSERT_TRUE(mMessage->getGlyphCell(21, 128, 1, 6, &cell));
    mMessage->drawGlyphQuad(&draw, nullptr, &mFont, Rect{100, 50, 20, 20}, cell,
                            sMessage::LAYOUT_NO_OUTLINE | sMessage::LAYOUT_ITALIC, colours, 0, 8, 0, nullptr);
    const std::vector<cToolQuad>& i = reader.read(primitive, draw);
    ASSERT_EQ(i.size(), 1u);
    EXPECT_FLOAT_EQ(i[0].mVertex[0].x, 103.0f);
    EXPECT_FLOAT_EQ(i[0].mVertex[2].x, 97.0f);
    EXPECT_NE(std::memcmp(i[0].mVertex[0].color, i[0].mVertex[2].color, 4), 0);
    // A negative priority draws nothing.
    mMessage->drawGlyphQuad(&draw, nullptr, &mFont, Rect{100, 50, 20, 20}, cell, 0, colours, 0, 8, -1, nullptr);
    EXPECT_EQ(reader.read(primitive, draw).size(), 1u);
}

TEST_F(sMessageTest, ImmediateDrawsActOnlyInTheirPhase) {
    sRender render(1280, 720);
    render.mPresentRect = sRender::Rect{0, 0, 1280, 720};
    sPrimitive primitive;
    cDraw draw;
    cToolQuadReader reader;
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);
    B b;
    b.addMessage({B::chr(1), B::chr(2)});
    open(b, 6);
    draw.mDrawModeMask = 2;
    EXPECT_EQ(mMessage->requestDraw(&draw, nullptr, 0, 6, 10, 10, 16, 16, 0, 0xFFFFFFFF, 0, 8, 0, nullptr), 0u);
    draw.mDrawModeMask = 1;
    EXPECT_EQ(mMessage->requestDraw(&draw, nullptr, 0, 6, 10, 10, 16, 16, 0, 0xFFFFFFFF, 0, 8, 0, nullptr), 2u);
    EXPECT_EQ(reader.read(primitive, draw).size(), 8u);
    EXPECT_EQ(window(6).mDrawNum, 0u); // nothing queued
    EXPECT_EQ(mMessage->requestDraw(&draw, nullptr, 5, 6, 10, 10, 16, 16, 0, 0xFFFFFFFF, 0, 8, 0, nullptr), 0u);
}

TEST_F(sMessageTest, NestedRightAlignedWalksOverLoopingJumpsStayBounded) {
    // A file the fuzzer found: end opcode 14, lines right-aligned (tag 41) and jumps back
    // (tag 29), so each line's rest measures itself again, nested. Every walk under one
    // operation shares one step budget, so this finishes at once.
    static const uint8_t kFile[] = {
        0xFF, 0xFF, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0xD4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
        0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x04, 0x00, 0x00,
        0x0F, 0x04, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x1E, 0x04, 0x03, 0x00, 0x00, 0x04, 0x05, 0x00,
        0x00, 0x04, 0x13, 0x00, 0x07, 0x00, 0x40, 0x02, 0x00, 0x00, 0x1F, 0x04, 0x00, 0x00, 0x29, 0x04,
        0x08, 0x00, 0x40, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x04, 0x09, 0x00, 0x40, 0x02, 0x00, 0x00,
        0x1D, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x12, 0x04, 0x1E, 0x00,
        0x00, 0x04, 0x1E, 0x04, 0x03, 0x00, 0x00, 0x04, 0x01, 0x00, 0x01, 0x00, 0x40, 0x02, 0x02, 0x00,
        0x40, 0x02, 0x00, 0x00, 0x04, 0x04, 0x01, 0x00, 0x00, 0x08, 0x40, 0x02, 0x00, 0x00, 0x03, 0x04,
        0x09, 0x00, 0x40, 0x02, 0x00, 0x00, 0x1D, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x12, 0x04, 0x1E, 0x28, 0x00, 0x40, 0x02, 0x02, 0x00, 0x40,
        0x02, 0x00, 0x00, 0x04, 0x04, 0x00, 0x01, 0x04, 0x00, 0x00, 0x12, 0x04, 0x1E, 0x00, 0x00, 0x04,
        0x1E, 0x00, 0x00, 0x04, 0x00, 0x00, 0x25, 0x04, 0x00, 0x00, 0x10, 0x04, 0x0A, 0x00, 0x80, 0x02,
        0x00, 0x00, 0x1A, 0x04, 0x0E, 0x00, 0x00, 0x04, 0x00, 0x00, 0x40, 0x02, 0x00, 0x00, 0x03, 0x04,
        0x09, 0x00, 0x40, 0x02, 0x05, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x04,
    };
    rMessage& res = *mHeld.emplace_back(std::make_unique<rMessage>());
    ASSERT_TRUE(res.loadBytes(kFile, sizeof(kFile)));
    ASSERT_TRUE(mMessage->openWindowWith(6, &res, &mFont));
    const Rect origin{100, 100, 24, 24};
    for (int32_t n = 0; n < 8; ++n) {
        Rect box;
        const sMessage::Instr* first = window(6).getMessageStart(n);
        (void)mMessage->measure(first, nullptr, 6, &box, &origin, sMessage::LAYOUT_RIGHT, nullptr, 2);
        (void)mMessage->drawMessageRect(n, 6, 10, 10, 20, 20, sMessage::LAYOUT_CENTRE, 0xFFFFFFFF);
        EXPECT_LE(window(6).mDrawNum, sMessage::DRAW_RECORD_NUM);
    }
}

} // namespace
