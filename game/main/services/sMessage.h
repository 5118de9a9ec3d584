#pragma once
// The message system: twelve message windows and the text engine behind them.
//
// A window holds a message resource (`rMessage`) with the font texture its
// glyphs are cut from (sub-resource 0), a queue of up to 15 messages that its
// dialogue controller shows page by page (typing, waiting for the advance
// input, offering choices), and a draw list of 640 records that its companion
// unit `uMessage` (move line 26) draws every frame. The list is emptied at the
// start of every frame (`clearDrawLists`); the dialogue step, the layout calls
// and the one-frame text calls (`drawText`, `drawWindowText`) append to it.
// `requestDraw` and the other "Now" calls draw at once into a caller's draw
// context instead.
//
// A message is a run of 4-byte words: characters (glyph code, advance in
// 1/128 of the font width, single- or double-width cell) and tags (an opcode
// and parameter words). Every walk over words stops at the end tag; the
// loader keeps end words after the stream, so no walk leaves it, and walks
// that follow jumps are bounded in steps and depth, so looping data ends the
// walk instead of hanging it.
//
//   sMessage* m = sMessage::getInstance();
//   if (m && m->openWindowWith(6, message, fontTexture)) m->pushMessage(3, 6, 0);
//
// Threads: the game thread. Appending records and laying text out take the
// system lock (when the lock convention asks for it) for a whole string or
// page; the dialogue step and the move do not lock.

#include "engine/app/cSystem.h"
#include "game/data/rMessage.h"

#include <cstdint>

class cDraw;
class cResource;
class cUnit;
class rTexture;

class sMessage : public cSystem {
    ZR_DTI_DECLARE(sMessage)

    using Instr = rMessage::Word;

    static constexpr uint32_t WINDOW_NUM = 12;
    static constexpr uint32_t SUB_RESOURCE_NUM = 4;
    static constexpr uint32_t SYSTEM_TEXTURE_NUM = 4;
    static constexpr uint32_t QUEUE_NUM = 16;     ///< ring entries; 15 held at most
    static constexpr uint32_t QUEUE_MAX = 15;
    static constexpr uint32_t DRAW_RECORD_NUM = 640;
    static constexpr uint32_t CHOICE_NUM = 8;
    static constexpr uint32_t PAIR_NUM = 4;
    static constexpr uint32_t MESSAGE_UNIT_LINE = 26;
    static constexpr uint32_t DEBUG_WINDOW = 11;
    static constexpr uint32_t TEXT_BUFFER_SIZE = 1024;

    /// Colour constants: the engine's white, dark grey and grey (alpha 0), the choice highlight.
    static constexpr uint32_t WHITE = 0x00FFFFFF;
    static constexpr uint32_t DARK_GREY = 0x00404040;
    static constexpr uint32_t GREY = 0x00808080;
    static constexpr uint32_t HIGHLIGHT = 0xFF60FF60;

    /// Layout flags (the text state's and the window's).
    enum LayoutFlag : uint32_t {
        LAYOUT_SUSPEND = 0x100,
        LAYOUT_SINGLE_LINE = 0x400,
        LAYOUT_RIGHT = 0x800,
        LAYOUT_CENTRE = 0x1000,
        LAYOUT_NO_OUTLINE = 0x2000,
        LAYOUT_FLAT = 0x4000,
        LAYOUT_ITALIC = 0x8000,
        LAYOUT_NO_FRAME = 0x10000,
        LAYOUT_NUMBER_WINDOW_1 = 0x20000,
        LAYOUT_DIGITS_SHIFT = 18,
        LAYOUT_GROUP_2 = 0x400000,
        LAYOUT_GROUP_3 = 0x800000,
        LAYOUT_ZERO_PAD = 0x2000000,
        LAYOUT_STATE_4 = 0x4000000,
        LAYOUT_HIDDEN = 0x8000000,
        LAYOUT_CHOICE = 0x20000000,
        LAYOUT_ICON = 0x40000000,
    };
    /// Kind-word bits of draw records.
    static constexpr uint32_t KIND_ICON = 0x40000000;
    static constexpr uint32_t KIND_FRAME = 0x80000000;

    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
    };
    /// Four corners (top left, top right, bottom left, bottom right); x and y are fractions
    /// of the screen size.
    struct WarpQuad {
        float c[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    };
    /// A glyph's texel cell in the font texture.
    struct Cell {
        int16_t x = 0, y = 0;
        uint16_t w = 0;
        int16_t h = 0;
    };

    /// The layout state of a walk over a message.
    class TextState {
    public:
        TextState();
        virtual ~TextState() = default;
        /// Sets flags, colours (and their defaults), draw flags and state word; spacing 3 and
        /// 1; the unit warp quad; clears the per-page values; pending events -1.
        void reset(uint32_t layoutFlags, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t drawFlags,
                   uint32_t stateWord);

        Rect mReserved;
        float mPenX = 0, mPenY = 0, mFontW = 0, mFontH = 0;
        Rect mBox;
        uint32_t mColour[3] = {};
        uint32_t mDefaultColour[3] = {};
        uint32_t mDrawFlags = 0;
        uint32_t mStateWord = 0;
        WarpQuad mWarp;
        Rect mChoiceRect[CHOICE_NUM];
        int32_t mChoiceValue[CHOICE_NUM] = {};
        int32_t mCancelValue = 0;
        uint32_t mLayoutFlags = 0;
        float mCharSpacing = 1.0f;
        float mLineSpacing = 3.0f;
        int32_t mWaitValue = 0;
        int32_t mTag7Value = 0;
        uint32_t mPriority = 0;
        int32_t mEventA = -1;
        int32_t mEventB = -1;
        uint16_t mIconId = 0;
        uint8_t mNoJump = 0;
        uint8_t mChoiceNum = 0;
        uint8_t mDefaultChoice = 0;
        uint8_t mPageEndKind = 0;
        uint8_t mSuspend = 0;
        uint8_t mMarkerNum = 0;
        uint16_t mMarker[PAIR_NUM][2] = {};
        uint8_t mPairNum = 0;
        uint16_t mPair[PAIR_NUM][2] = {};
    };

    /// What the drawing entry points take.
    struct DrawRequest {
        Rect mRect; ///< x, y, font width, font height
        uint32_t mLayoutFlags = 0;
        uint32_t mColour[3] = {WHITE, DARK_GREY, GREY};
        uint32_t mDrawFlags = 0;
        uint32_t mStateWord = 8;
        uint32_t mPriority = 0;
        const WarpQuad* mpWarp = nullptr;
    };

    /// One draw record of a window's list.
    struct DrawRecord {
        const cResource* mpTexture = nullptr;
        Rect mRect;
        Cell mCell;          ///< glyphs: the texel cell; icons: `mCell.x` holds the icon id, frames 1
        WarpQuad mWarp;
        uint32_t mColour[3] = {};
        uint32_t mDrawFlags = 0;
        uint32_t mStateWord = 0;
        uint32_t mPriority = 0;
        uint32_t mKind = 0;
        uint8_t mSlot = 0;
    };

    struct QueueEntry {
        uint16_t mMessageNo = 0;
        uint8_t mFlags = 0; ///< bit 7 valid, low bits the push flags
        uint32_t mUserValue = 0;
        const Instr* mpFirst = nullptr;
    };

    /// Dialogue states.
    enum State : uint16_t {
        STATE_IDLE = 0,
        STATE_IDLE_1 = 1,
        STATE_NEXT_PAGE = 2,
        STATE_TYPING = 3,
        STATE_SHOWN_4 = 4,
        STATE_SHOWN = 5,
        STATE_WAIT = 6,
        STATE_DONE = 7,
        STATE_CHOICE_START = 11,
        STATE_CHOOSING = 12,
    };

    /// The dialogue controller of a window.
    class Dialogue {
    public:
        virtual ~Dialogue() = default;
        uint16_t mState = 0;
        uint16_t mWaitTimer = 0;
        uint16_t mTypeInterval = 0;
        uint16_t mTypeCount = 0;
        uint16_t mOpenLength = 0;
        uint16_t mOpenCount = 0;
        uint32_t mPriority = 0;
        const Instr* mpPage = nullptr;  ///< t: page start
        const Instr* mpTyped = nullptr; ///< o: typed end
        const Instr* mpNext = nullptr;  ///< C: next page start
        QueueEntry mQueue[QUEUE_NUM];
        uint32_t mHead = 0;
        uint32_t mTail = 0;
        uint32_t mCount = 0;
    };

    class Window {
    public:
        /// Stores and binds another message resource (no reference taken).
        void setMessage(rMessage* message);
        /// Stores sub-resource `index` (0-3), taking a reference and releasing the one it
        /// replaces; ignored for a null resource or a bad index.
        void setSubResource(uint32_t index, cResource* resource);
        /// Releases the sub-resources and the message resource; closes the window.
        void clearResources();
        /// Keeps the resource and its first word; open and bound become 1. False (the window
        /// unchanged) for a null resource or one without words.
        bool bindMessage(rMessage* message);
        /// First word of message `n`, or null.
        [[nodiscard]] const Instr* getMessageStart(int32_t n) const {
            return mpMessage ? mpMessage->getMessageStart(n) : nullptr;
        }
        [[nodiscard]] bool isOpen() const { return mOpen == 1; }
        [[nodiscard]] const rTexture* getFont() const;
        void queuePop();

        cResource* mpSub[SUB_RESOURCE_NUM] = {};
        rMessage* mpMessage = nullptr;
        const Instr* mpFirst = nullptr;
        TextState mText;
        Dialogue mDialogue;
        DrawRecord* mpDraw = nullptr;
        uint8_t mOpen = 0;
        uint8_t mBound = 0;
        uint32_t mLayoutFlags = LAYOUT_FLAT;
        WarpQuad mWarp;
        Rect mFrame{384, 600, 512, 80};
        Rect mTextRect{394, 605, 492, 70};
        uint32_t mNormalColour = WHITE;
        uint32_t mOutlineColour = DARK_GREY;
        uint32_t mLowerColour = GREY;
        uint32_t mHighlightColour = HIGHLIGHT;
        float mFontW = 24.0f, mFontH = 24.0f;
        uint32_t mUserValue = 0;
        uint32_t mDrawNum = 0;
        uint8_t mChoiceNum = 0;
        uint8_t mCursor = 0;
        uint8_t mPageEndKind = 0;
        uint8_t mSuspended = 0;
        int32_t mChoiceResult = -1;
    };

    /// Publishes the instance; every window gets its draw buffer (null when refused).
    sMessage();
    ~sMessage() override;

    /// The one instance, or null.
    [[nodiscard]] static sMessage* getInstance() { return spInstance; }

    // --- windows ----------------------------------------------------------------------
    [[nodiscard]] Window* getWindow(uint32_t slot) { return slot < WINDOW_NUM ? &mWindow[slot] : nullptr; }
    /// Loads `path` at once through the game's resource system and binds it to `slot`, with
    /// `texture` (when not null) as its font. False, the window untouched, when it cannot be had.
    bool openWindow(const char* path, uint32_t slot, cResource* texture);
    /// The same with a message the caller holds (false for null).
    bool openWindowWith(uint32_t slot, rMessage* message, cResource* texture);
    /// Resets and clears the window and drops one reference of each extra that is not null.
    void closeWindow(uint32_t slot, cResource* extraA, cResource* extraB);
    /// Resets the dialogue, queue and draw count of `slot`; 0xFF resets all twelve.
    void resetWindow(uint32_t slot);
    /// Empties every window's draw list (the start of a frame).
    void clearDrawLists();
    /// Stores `texture` in system slot `index` without a reference; false for a bad index or
    /// an occupied slot.
    bool setTexture(uint32_t index, cResource* texture);
    /// Loads an `rTexture` into system slot `index` (owned); false for a bad index or a failed load.
    bool loadTexture(uint32_t index, const char* path, uint32_t flags);
    [[nodiscard]] cResource* getSystemTexture(uint32_t index) const {
        return index < SYSTEM_TEXTURE_NUM ? mpSysTexture[index] : nullptr;
    }

    // --- queue and dialogue -------------------------------------------------------------
    /// Queues message `messageNo`: the new count, 0 for a bad or closed slot, -1 when refused
    /// (number out of range, bit 2 with a busy queue, a full queue, the same number as the
    /// last entry without bit 0, an empty message).
    int32_t pushMessage(uint32_t messageNo, uint32_t slot, uint32_t flags);
    /// Replaces the head entry (see the class comment); the count, 0 or -1.
    int32_t replaceMessage(uint32_t messageNo, uint32_t slot, uint32_t flags);
    [[nodiscard]] int32_t getChoiceResult(uint32_t slot) const;
    /// Sets every other open window's suspended flag to `value`; true when any was touched.
    bool suspendOthers(uint32_t slot, uint32_t value);
    /// Lowers the wait, typing and opening counters by 2 while the queue holds entries.
    void tickTimers(uint32_t slot);
    /// One dialogue step of `slot`; returns the queue count.
    uint32_t stepWindow(uint32_t slot);
    /// True for end kinds 1-3 while the advance input is present.
    [[nodiscard]] bool isAdvanceInput(uint32_t kind) const;
    /// The per-frame step.
    void move() override;
    /// Releases what the windows and the system slots hold.
    void clear() override;

    // --- one-frame text ------------------------------------------------------------------
    /// Debug text in window 11's glyphs at (x, y) with glyphs of `size`; nothing while it is closed.
    void drawText(const int32_t pos[2], const int32_t size[2], uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    /// The same into window `slot`, with `priority`; makes sure its unit exists.
    void drawWindowText(uint32_t slot, const int32_t pos[2], const int32_t size[2], uint32_t colour,
                        uint32_t priority, const char* format, ...) __attribute__((format(printf, 7, 8)));
    /// Draws message `messageNo` of `slot` at once into `context`; glyphs and icons drawn.
    uint32_t requestDraw(cDraw* context, cUnit* unit, int32_t messageNo, uint32_t slot, float x, float y, float width,
                         float height, uint32_t layoutFlags, uint32_t colour, uint32_t drawFlags, uint32_t stateWord,
                         uint32_t priority, const WarpQuad* warp);

    // --- walking and measuring -----------------------------------------------------------
    /// Applies the tag at `instr` to `state`; the next word, or null (end, a null word or a character).
    const Instr* execTag(const Instr* instr, TextState* state, uint32_t slot);
    static bool continuesPage(const Instr* tag, const TextState* state, bool value);
    static bool endsLine(const Instr* tag, const TextState* state);
    /// The page stop after `instr` (see the layout notes in the source); null at the end.
    const Instr* findPageStop(const Instr* instr, uint32_t slot, uint32_t layoutFlags, uint8_t stopOpcode,
                              bool tag9Continues);
    const Instr* findPageEnd(const Instr* instr, uint32_t slot, uint32_t layoutFlags) {
        return findPageStop(instr, slot, layoutFlags, 0, false);
    }
    /// Measures from `start` (kind 0 the text, 1 the page, 2 the line) into `outBox`; the word
    /// it stopped at, or null at the end tag (or for bad arguments).
    const Instr* measure(const Instr* start, const Instr* limit, uint32_t slot, Rect* outBox, const Rect* origin,
                         uint32_t layoutFlags, TextState* state, uint32_t kind);
    float measureLineRest(const Instr* instr, uint32_t slot, const Rect* origin, uint32_t layoutFlags,
                          TextState* state);
    /// Measures a whole message into `outBox` (zeros when it does not exist).
    void measureMessageLength(int32_t messageNo, uint32_t slot, Rect* outBox, const Rect* origin,
                              uint32_t layoutFlags);
    int32_t getChoiceCount(int32_t messageNo, uint32_t slot, const Rect* origin, Rect* box);
    int32_t getChoiceRect(int32_t messageNo, uint32_t slot, int32_t index, Rect* outRect, const Rect* origin);

    // --- layout into draw lists ----------------------------------------------------------
    uint32_t layoutPage(const Instr* start, const Instr* limit, uint32_t slot, const Rect* origin,
                        uint32_t layoutFlags, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t drawFlags,
                        uint32_t stateWord, uint32_t priority, const WarpQuad* warp);
    uint32_t drawMessage(int32_t messageNo, uint32_t slot, const DrawRequest& request);
    uint32_t drawMessageRect(int32_t messageNo, uint32_t slot, float x, float y, float fontW, float fontH,
                             uint32_t layoutFlags, uint32_t colour);
    /// `drawMessageRect` with x and y given as fractions of the renderer's screen size.
    uint32_t drawMessageRelative(int32_t messageNo, uint32_t slot, float x, float y, float fontW, float fontH,
                                 uint32_t layoutFlags, uint32_t colour);

    // --- draw at once ----------------------------------------------------------------------
    uint32_t drawMessageNow(cDraw* context, cUnit* unit, int32_t messageNo, uint32_t slot,
                            const DrawRequest& request);
    uint32_t drawMessageNowRect(cDraw* context, cUnit* unit, int32_t messageNo, uint32_t slot, float x, float y,
                                float fontW, float fontH, uint32_t layoutFlags, uint32_t colour);
    void drawGlyphNow(cDraw* context, cUnit* unit, uint16_t code, uint8_t widthByte, uint32_t cellKind,
                      uint32_t slot, const Rect& rect, uint32_t layoutFlags, const uint32_t colour[3],
                      uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp);
    void drawInstructionNow(cDraw* context, cUnit* unit, const Instr* instr, uint32_t slot, const Rect& rect,
                            uint32_t layoutFlags, const uint32_t colour[3], uint32_t drawFlags, uint32_t stateWord,
                            uint32_t priority, const WarpQuad* warp);

    // --- numbers -------------------------------------------------------------------------
    /// Writes the characters of `value` least significant first into `text` (16 at most),
    /// then measures them (`widths`, `outBox`, both may be null). Characters written.
    uint32_t formatNumber(char text[16], float widths[16], Rect* outBox, int32_t value, const Rect* origin,
                          uint32_t flags);
    uint32_t formatTime(char text[16], float widths[16], Rect* outBox, int32_t value, const Rect* origin,
                        uint32_t flags);
    void measureNumber(int32_t value, Rect* outBox, const Rect* origin, uint32_t flags);
    uint32_t drawNumber(int32_t value, const DrawRequest& request);
    uint32_t drawNumberRect(int32_t value, float x, float y, float fontW, float fontH, uint32_t layoutFlags,
                            uint32_t colour);
    uint32_t drawNumberNow(cDraw* context, cUnit* unit, int32_t value, const DrawRequest& request);
    /// a, message 68 of the number window, then b, each starting where the one before ends
    /// (with 0x800 the run ends at the box's x); the sum of the three counts.
    uint32_t drawNumberPair(int32_t a, int32_t b, const Rect& box, uint32_t layoutFlags, uint32_t colour1,
                            uint32_t drawFlags, uint32_t stateWord, uint32_t priority);
    uint32_t drawNumberPairNow(cDraw* context, cUnit* unit, int32_t a, int32_t b, const DrawRequest& request);
    /// The combined box of the pair as `drawNumberPair` places it.
    void measureNumberPair(int32_t a, int32_t b, Rect* outBox, const Rect* origin, uint32_t flags);

    // --- strings in window 11 ------------------------------------------------------------
    uint32_t drawString(const void* chars, const Rect& box, uint32_t layoutFlags, uint32_t colour1,
                        uint32_t drawFlags, uint32_t stateWord, uint32_t priority);
    const Instr* findGlyph(const void* chars);
    [[nodiscard]] uint8_t getGlyphWidth(uint16_t code);
    [[nodiscard]] static uint32_t getCharKind(uint8_t c) { return c == 0 ? 0 : (c < 0x80 ? 1 : 2); }
    uint32_t measureString(const uint16_t* chars, Rect* outBox, const Rect& box);

    // --- records and glyph drawing ---------------------------------------------------------
    bool getGlyphCell(uint16_t code, uint8_t widthByte, uint32_t cellKind, uint32_t slot, Cell* outCell) const;
    bool getGlyphCellOf(const Instr* instr, uint32_t slot, Cell* outCell) const;
    void pushGlyphRecord(uint16_t code, uint8_t widthByte, uint32_t cellKind, uint32_t slot, const Rect& rect,
                         uint32_t layoutFlags, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                         uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp);
    void pushGlyph(const Instr* instr, uint32_t slot, const Rect& rect, uint32_t layoutFlags, uint32_t colour1,
                   uint32_t colour2, uint32_t colour3, uint32_t drawFlags, uint32_t stateWord, uint32_t priority,
                   const WarpQuad* warp);
    void pushIconRecord(uint16_t iconId, uint32_t slot, const Rect& rect, uint32_t layoutFlags, uint32_t colour1,
                        uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp);
    void pushFrameRecord(uint32_t slot, float x, float y, float width, float height, float fraction,
                         uint32_t colour1, uint32_t drawFlags, uint32_t stateWord, uint32_t priority,
                         const WarpQuad* warp);
    void drawGlyphQuad(cDraw* context, cUnit* unit, const cResource* texture, const Rect& rect, const Cell& cell,
                       uint32_t layoutFlags, const uint32_t colour[3], uint32_t drawFlags, uint32_t stateWord,
                       int32_t priority, const WarpQuad* warp);
    /// Icons come from an icon sheet, which the game never makes: nothing is drawn.
    void drawIcon(cDraw* context, cUnit* unit, uint16_t iconId, const Rect& rect, uint32_t kindWord,
                  uint32_t colour1, uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp);
    /// The outline alpha that a colour of alpha `alpha` gives an outline colour of alpha `outline`.
    [[nodiscard]] static uint32_t outlineAlpha(uint32_t alpha, uint32_t outline);
    /// The width of the icon sheet's cell (0: there is no icon sheet).
    [[nodiscard]] float getIconWidth(uint16_t iconId, float fontHeight) const;

    /// Draws `slot`'s list into `context` (the companion unit's draw).
    void drawList(cDraw* context, cUnit* unit, uint32_t slot);
    /// Makes sure a `uMessage` for `slot` exists on move line 26 (created when missing).
    void ensureUnit(uint32_t slot);
    /// The `uMessage` of `slot` on move line 26, or null.
    [[nodiscard]] cUnit* findUnit(uint32_t slot) const;

    int32_t mEventA = -1;
    int32_t mEventB = -1;
    int32_t mSuspendCount = 0;
    uint32_t mExternalWord = 0;
    uint16_t mFlag = 0;

private:
    /// The next word `n` after `p`, never past the stream's guard words.
    const Instr* advance(const Instr* p, uint32_t n, uint32_t slot) const;
    bool isEnd(const Instr* p, uint32_t slot) const;
    /// The dialogue start of a message page at `p` (step 4).
    void startPage(uint32_t slot, const Instr* p);
    void appendGlyphs(uint32_t slot, const char* text, const int32_t pos[2], const int32_t size[2],
                      const uint32_t colour[3], uint32_t priority);
    DrawRecord* newRecord(uint32_t slot);
    void renderGlyphQuad(cDraw* context, const rTexture* texture, const Rect& rect, const Cell& cell,
                         uint32_t layoutFlags, const uint32_t colour[3], uint32_t drawFlags, uint32_t stateWord,
                         int32_t priority);
    uint32_t measureChars(const char* text, uint32_t n, float widths[16], Rect* outBox, const Rect* origin,
                          uint32_t flags);
    bool isGamePadInUse() const;
    /// The widths of a, the separator message and b, and where the run starts.
    float placeNumberPair(int32_t a, int32_t b, const Rect& box, uint32_t flags, float widths[3]);

    static sMessage* spInstance;

    uint8_t mSysTextureOwned[SYSTEM_TEXTURE_NUM] = {};
    cResource* mpSysTexture[SYSTEM_TEXTURE_NUM] = {};
    Window mWindow[WINDOW_NUM];
    void* mpIconSheet = nullptr; ///< never made by the game: icons draw nothing
    TextState mSharedText;
};
