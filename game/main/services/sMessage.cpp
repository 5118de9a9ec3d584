#include "game/main/services/sMessage.h"

#include "engine/app/sKeyboard.h"
#include "engine/app/sMouse.h"
#include "engine/app/sUnit.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/nPrim.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoResource.h"
#include "game/screen/uMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

ZR_DTI_DEFINE(sMessage, cSystem, 0)

sMessage* sMessage::spInstance = nullptr;

namespace {

// Nested walks (a right-aligned line measuring the rest of itself, a section
// tag scanning for its closing tag) recurse through `execTag`; jumps may make
// such recursion endless on bad data, so it is cut at this depth.
constexpr int kWalkDepthMax = 8;
thread_local int tWalkDepth = 0;

struct DepthScope {
    DepthScope() : mOk(++tWalkDepth <= kWalkDepthMax) {}
    ~DepthScope() { --tWalkDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    bool mOk;
};

// Every operation that walks words has a budget of steps, shared by the walks
// nested in it (a right-aligned line measuring its rest, a section scanning
// for its end): a text may jump to other messages, but a walk that comes
// back again and again loops on bad data, and nested walks over looping data
// would otherwise multiply. Sixteen passes over the whole stream are far more
// than any page needs.
thread_local uint32_t tWalkSteps = 0;
thread_local int tWalkSessions = 0;

struct WalkSession {
    explicit WalkSession(const rMessage* m) {
        if (tWalkSessions++ == 0) tWalkSteps = m ? 16 * (m->getWordCount() + 16) : 0;
    }
    ~WalkSession() { --tWalkSessions; }
    WalkSession(const WalkSession&) = delete;
    WalkSession& operator=(const WalkSession&) = delete;
};

bool walkStep() {
    if (tWalkSteps == 0) return false;
    --tWalkSteps;
    return true;
}

bool isTag(const rMessage::Word* p) { return p && (p->mFlags & rMessage::FLAG_TAG); }

// Parameter words that follow each opcode.
uint32_t paramNum(uint8_t op) {
    switch (op) {
    case 4: case 6: case 7: case 8: case 9: case 10: case 12: case 13: case 23: case 24: case 25: case 26:
    case 27: case 28: case 29: case 43: case 44: case 45:
        return 1;
    case 11: case 18: case 30: case 34: case 36: case 46: case 48:
        return 2;
    default:
        return 0;
    }
}

uint32_t paletteColour(uint32_t n) {
    switch (n) {
    case 1: return 0x000000;
    case 2: return 0x0000FF;
    case 3: return 0x00FF00;
    case 4: return 0xFF0000;
    case 5: return 0x00FFFF;
    case 6: return 0xFFFFFF;
    case 7: return 0x404040;
    default: return 0xC0C0C0;
    }
}

float screenWidth() {
    const sRender* r = sRender::getInstance();
    return r && r->mScreenSize.mWidth > 0 ? float(r->mScreenSize.mWidth) : 1280.0f;
}

// The draw flags that icon and glyph records of a laid-out page carry.
constexpr uint32_t kPageDrawFlagMask = ~(0xFFE0u | 0xC0000000u);

} // namespace

// --- text state ------------------------------------------------------------------------

sMessage::TextState::TextState() {
    reset(0, WHITE, DARK_GREY, GREY, 0x80, 5);
    mCancelValue = 0;
    mNoJump = 0;
}

void sMessage::TextState::reset(uint32_t layoutFlags, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                uint32_t drawFlags, uint32_t stateWord) {
    mLayoutFlags = layoutFlags;
    mColour[0] = mDefaultColour[0] = colour1;
    mColour[1] = mDefaultColour[1] = colour2;
    mColour[2] = mDefaultColour[2] = colour3;
    mDrawFlags = drawFlags & 0x3FFFFFFF;
    mStateWord = stateWord;
    mLineSpacing = 3.0f;
    mCharSpacing = 1.0f;
    mWarp = WarpQuad{};
    mReserved = Rect{};
    mIconId = 0;
    mWaitValue = 0;
    mTag7Value = 0;
    mPriority = 0;
    mChoiceNum = 0;
    mDefaultChoice = 0;
    mPageEndKind = 0;
    mSuspend = 0;
    mPairNum = 0;
    mEventA = -1;
    mEventB = -1;
}

// --- windows -----------------------------------------------------------------------------

const rTexture* sMessage::Window::getFont() const {
    const cResource* t = mpSub[0];
    return t && t->isKindOf(&rTexture::DTI) ? static_cast<const rTexture*>(t) : nullptr;
}

bool sMessage::Window::bindMessage(rMessage* message) {
    if (!message || !message->isReady()) return false;
    // The loader keeps end words after the stream, so a stream whose last
    // message lacks its end tag still ends there: nothing to patch, and the
    // count stays the start table's.
    mpFirst = message->getFirstWord();
    mOpen = 1;
    mBound = 1;
    return true;
}

void sMessage::Window::setMessage(rMessage* message) {
    if (message == mpMessage) {
        (void)bindMessage(message);
        return;
    }
    if (message) message->addRef();
    if (mpMessage) mpMessage->release();
    mpMessage = message;
    if (!bindMessage(message)) {
        mOpen = mBound = 0;
        mpFirst = nullptr;
    }
}

void sMessage::Window::setSubResource(uint32_t index, cResource* resource) {
    if (!resource || index >= SUB_RESOURCE_NUM) return;
    resource->addRef();
    if (mpSub[index]) mpSub[index]->release();
    mpSub[index] = resource;
}

void sMessage::Window::clearResources() {
    mOpen = 0;
    mBound = 0;
    for (cResource*& r : mpSub) {
        if (r) r->release();
        r = nullptr;
    }
    if (mpMessage) mpMessage->release();
    mpMessage = nullptr;
    mpFirst = nullptr;
}

void sMessage::Window::queuePop() {
    Dialogue& d = mDialogue;
    if (d.mCount == 0) return;
    d.mQueue[d.mHead].mFlags = 0;
    d.mHead = (d.mHead + 1) % QUEUE_NUM;
    --d.mCount;
}

sMessage::sMessage() {
    for (uint32_t i = 0; i < WINDOW_NUM; ++i) mWindow[i].mpDraw = new (std::nothrow) DrawRecord[DRAW_RECORD_NUM];
    spInstance = this;
    resetWindow(0xFF);
    mFlag = 1;
}

sMessage::~sMessage() {
    clear();
    for (Window& w : mWindow) {
        delete[] w.mpDraw;
        w.mpDraw = nullptr;
    }
    if (spInstance == this) spInstance = nullptr;
}

void sMessage::clear() {
    for (uint32_t i = 0; i < SYSTEM_TEXTURE_NUM; ++i) {
        if (mSysTextureOwned[i] && mpSysTexture[i]) mpSysTexture[i]->release();
        mpSysTexture[i] = nullptr;
        mSysTextureOwned[i] = 0;
    }
    for (Window& w : mWindow) w.clearResources();
}

bool sMessage::openWindow(const char* path, uint32_t slot, cResource* texture) {
    if (slot >= WINDOW_NUM || !path) return false;
    sKaldoResource* res = sKaldoResource::getInstance();
    cResource* r = res ? res->loadResource(&rMessage::DTI, path, 1) : nullptr;
    if (!r) return false;
    if (!r->isKindOf(&rMessage::DTI) || !static_cast<rMessage*>(r)->isReady()) {
        r->release();
        return false;
    }
    const bool ok = openWindowWith(slot, static_cast<rMessage*>(r), texture);
    r->release(); // the request's own reference; the window keeps its own
    return ok;
}

bool sMessage::openWindowWith(uint32_t slot, rMessage* message, cResource* texture) {
    if (slot >= WINDOW_NUM || !message || !message->isReady()) return false;
    resetWindow(slot);
    resetWindow(slot);
    Window& w = mWindow[slot];
    message->addRef();
    w.clearResources();
    w.mpMessage = message;
    (void)w.bindMessage(message);
    w.setSubResource(0, texture);
    return true;
}

void sMessage::closeWindow(uint32_t slot, cResource* extraA, cResource* extraB) {
    if (slot >= WINDOW_NUM) return;
    resetWindow(slot);
    mWindow[slot].clearResources();
    if (extraA) extraA->release();
    if (extraB) extraB->release();
}

void sMessage::resetWindow(uint32_t slot) {
    if (slot == 0xFF) {
        for (uint32_t i = 0; i < WINDOW_NUM; ++i) resetWindow(i);
        return;
    }
    if (slot >= WINDOW_NUM) return;
    Window& w = mWindow[slot];
    Dialogue& d = w.mDialogue;
    d.mState = STATE_IDLE;
    d.mWaitTimer = 0;
    d.mTypeCount = d.mTypeInterval;
    for (QueueEntry& e : d.mQueue) e = QueueEntry{};
    d.mHead = d.mTail = d.mCount = 0;
    d.mPriority = 0;
    d.mpPage = d.mpTyped = d.mpNext = nullptr;
    w.mDrawNum = 0;
}

void sMessage::clearDrawLists() {
    for (Window& w : mWindow) w.mDrawNum = 0;
}

bool sMessage::setTexture(uint32_t index, cResource* texture) {
    if (index >= SYSTEM_TEXTURE_NUM || mpSysTexture[index]) return false;
    mpSysTexture[index] = texture;
    mSysTextureOwned[index] = 0;
    return true;
}

bool sMessage::loadTexture(uint32_t index, const char* path, uint32_t flags) {
    if (index >= SYSTEM_TEXTURE_NUM || !path) return false;
    sKaldoResource* res = sKaldoResource::getInstance();
    cResource* r = res ? res->loadResource(&rTexture::DTI, path, flags) : nullptr;
    if (!r) return false;
    if (mSysTextureOwned[index] && mpSysTexture[index]) mpSysTexture[index]->release();
    mpSysTexture[index] = r;
    mSysTextureOwned[index] = 1;
    return true;
}

// --- queue and dialogue --------------------------------------------------------------------

int32_t sMessage::pushMessage(uint32_t messageNo, uint32_t slot, uint32_t flags) {
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen() || !mWindow[slot].mpMessage) return 0;
    Window& w = mWindow[slot];
    Dialogue& d = w.mDialogue;
    if (messageNo >= w.mpMessage->getMessageNum()) return -1;
    if ((flags & 4) && d.mCount > 0) return -1;
    if (d.mCount >= QUEUE_MAX) return -1;
    const QueueEntry& last = d.mQueue[(d.mTail + QUEUE_NUM - 1) % QUEUE_NUM];
    if (!(flags & 1) && d.mCount > 0 && (last.mFlags & 0x80) && last.mMessageNo == messageNo) return -1;
    const Instr* first = w.getMessageStart(int32_t(messageNo));
    if (!first || isEnd(first, slot)) return -1;
    d.mQueue[d.mTail] = QueueEntry{uint16_t(messageNo), uint8_t(flags | 0x80), w.mUserValue, first};
    d.mTail = (d.mTail + 1) % QUEUE_NUM;
    return int32_t(++d.mCount);
}

int32_t sMessage::replaceMessage(uint32_t messageNo, uint32_t slot, uint32_t flags) {
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen() || !mWindow[slot].mpMessage) return 0;
    Window& w = mWindow[slot];
    Dialogue& d = w.mDialogue;
    if (d.mCount == 0) return pushMessage(messageNo, slot, flags);
    if (messageNo >= w.mpMessage->getMessageNum() || (flags & 4)) return -1;
    const Instr* first = w.getMessageStart(int32_t(messageNo));
    if (!first || isEnd(first, slot)) return -1;
    if (!(flags & 1)) {
        const QueueEntry& after = d.mQueue[(d.mHead + 1) % QUEUE_NUM];
        if (d.mCount > 1 && (after.mFlags & 0x80) && after.mMessageNo == messageNo) {
            d.mState = STATE_IDLE;
            return -1;
        }
        if (d.mQueue[d.mHead].mMessageNo == messageNo) return -1;
    }
    d.mState = STATE_IDLE;
    d.mQueue[d.mHead] = QueueEntry{uint16_t(messageNo), uint8_t(flags | 0x80), w.mUserValue, first};
    return int32_t(d.mCount);
}

int32_t sMessage::getChoiceResult(uint32_t slot) const {
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen()) return -1;
    return mWindow[slot].mChoiceResult;
}

bool sMessage::suspendOthers(uint32_t slot, uint32_t value) {
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen() || mWindow[slot].mSuspended) return false;
    bool touched = false;
    for (uint32_t i = 0; i < WINDOW_NUM; ++i) {
        if (i == slot || !mWindow[i].isOpen()) continue;
        mWindow[i].mSuspended = uint8_t(value);
        if (value) ++mSuspendCount;
        else if (mSuspendCount > 0) --mSuspendCount;
        touched = true;
    }
    return touched;
}

void sMessage::tickTimers(uint32_t slot) {
    if (slot >= WINDOW_NUM) return;
    Dialogue& d = mWindow[slot].mDialogue;
    if (d.mCount == 0) return;
    auto down = [](uint16_t& v) { v = v > 2 ? uint16_t(v - 2) : 0; };
    down(d.mWaitTimer);
    down(d.mTypeCount);
    down(d.mOpenCount);
}

bool sMessage::isGamePadInUse() const {
    const sKaldoPad* pad = sKaldoPad::getInstance();
    if (!pad) return false;
    const int32_t id = pad->getUserPadId();
    return id >= 0 && uint32_t(id) < sKaldoPad::PAD_INFO_NUM && pad->mPadInfo[id].mIsEnable;
}

bool sMessage::isAdvanceInput(uint32_t kind) const {
    if (kind < 1 || kind > 3) return false;
    const sKaldoPad* pad = sKaldoPad::getInstance();
    if (pad && (pad->getTrg(0) & 0x6000)) return true;
    if (const sKeyboard* k = sKeyboard::getInstance())
        if (k->isTrigger(13) || k->isTrigger(75) || k->isTrigger(76)) return true;
    if (const sMouse* m = sMouse::getInstance())
        if (m->mTrg & 1) return true;
    return false;
}

void sMessage::move() {
    for (uint32_t i = 0; i < WINDOW_NUM; ++i)
        if (mWindow[i].isOpen()) (void)stepWindow(i);
    for (uint32_t i = 0; i < WINDOW_NUM; ++i)
        if (mWindow[i].isOpen() && !mWindow[i].mSuspended) tickTimers(i);
    for (uint32_t i = 0; i < WINDOW_NUM; ++i)
        if (mWindow[i].isOpen() && mWindow[i].mDialogue.mCount == 0 && mSuspendCount >= 1 && !mWindow[i].mSuspended)
            (void)suspendOthers(i, 0);
}

void sMessage::startPage(uint32_t slot, const Instr* p) {
    Window& w = mWindow[slot];
    Dialogue& d = w.mDialogue;
    d.mpPage = p;
    if (d.mTypeInterval) {
        d.mpTyped = p;
        d.mState = STATE_TYPING;
    } else {
        d.mpTyped = findPageStop(p, slot, w.mLayoutFlags, 0, true);
        d.mState = STATE_SHOWN;
    }
    d.mpNext = findPageEnd(p, slot, w.mLayoutFlags);
    const Rect origin{w.mTextRect.x, w.mTextRect.y, w.mFontW, w.mFontH};
    Rect box;
    (void)measure(d.mpPage, d.mpNext, slot, &box, &origin, w.mLayoutFlags, &w.mText, 0);
    w.mChoiceNum = w.mText.mChoiceNum;
    w.mCursor = w.mText.mDefaultChoice;
    w.mPageEndKind = w.mText.mPageEndKind;
    d.mWaitTimer = uint16_t(w.mText.mWaitValue > 0 ? w.mText.mWaitValue : 16);
    w.mChoiceResult = -1;
    if (w.mText.mLayoutFlags & LAYOUT_SUSPEND) (void)suspendOthers(slot, w.mText.mSuspend);
}

uint32_t sMessage::stepWindow(uint32_t slot) {
    if (slot >= WINDOW_NUM) return 0;
    Window& w = mWindow[slot];
    Dialogue& d = w.mDialogue;
    if (d.mCount == 0) return 0;
    if (mEventA >= 0) mEventA = -1;

    w.mText.reset(w.mLayoutFlags, w.mNormalColour, w.mOutlineColour, w.mLowerColour, 0x80, 5);
    w.mText.mPriority = d.mPriority;
    const Rect origin{w.mTextRect.x, w.mTextRect.y, w.mFontW, w.mFontH};
    const uint32_t L = w.mLayoutFlags;

    // The page's choice count, default choice and wait from a scratch walk over [t, C).
    auto takePageValues = [&](TextState* out) {
        TextState s;
        s.reset(L, w.mNormalColour, w.mOutlineColour, w.mLowerColour, 0x80, 5);
        Rect box;
        (void)measure(d.mpPage, d.mpNext, slot, &box, &origin, L, &s, 0);
        w.mChoiceNum = s.mChoiceNum;
        w.mCursor = s.mDefaultChoice;
        d.mWaitTimer = uint16_t(s.mWaitValue > 0 ? s.mWaitValue : 16);
        if (out) *out = s;
    };

    bool again = true;
    for (int pass = 0; again && pass < 4; ++pass) {
        again = false;
        switch (d.mState) {
        case STATE_IDLE:
        case STATE_IDLE_1:
            d.mOpenLength = d.mOpenCount = 10;
            if (d.mCount > 0) startPage(slot, d.mQueue[d.mHead].mpFirst);
            break;
        case STATE_NEXT_PAGE: {
            const Instr* e = findPageStop(d.mpNext, slot, L, 0, true);
            Rect box;
            (void)measure(d.mpNext, e, slot, &box, &origin, L, &w.mText, 0);
            w.mChoiceResult = -1;
            w.mPageEndKind = w.mText.mPageEndKind;
            if (w.mPageEndKind != 0) {
                d.mpNext = e;
                d.mState = STATE_SHOWN;
                break;
            }
            if (d.mpTyped == e) d.mpPage = d.mpTyped = e;
            const Instr* j = findPageEnd(d.mpPage, slot, L);
            if (d.mpTyped == j) {
                d.mpPage = j;
                d.mpTyped = nullptr;
            }
            if (!j) {
                // The message is over: the next queued one starts.
                w.queuePop();
                d.mState = STATE_IDLE;
                if (d.mCount > 0) startPage(slot, d.mQueue[d.mHead].mpFirst);
                break;
            }
            if (d.mTypeInterval == 0) {
                d.mpTyped = j;
                d.mState = (L & LAYOUT_STATE_4) ? STATE_SHOWN_4 : STATE_SHOWN;
            } else {
                d.mState = STATE_TYPING;
            }
            d.mpNext = findPageEnd(d.mpPage, slot, L);
            d.mTypeCount = d.mTypeInterval;
            takePageValues(nullptr);
            break;
        }
        case STATE_TYPING:
            if (!d.mpTyped) {
                d.mState = STATE_SHOWN;
            } else if (isAdvanceInput(1)) {
                d.mpTyped = findPageStop(d.mpPage, slot, L, 0, true);
                d.mpNext = findPageEnd(d.mpPage, slot, L);
                d.mState = STATE_SHOWN;
            } else if (d.mTypeCount == 0) {
                d.mTypeCount = d.mTypeInterval;
                d.mpTyped = advance(d.mpTyped, 1, slot);
                const bool typing =
                    d.mpNext ? d.mpTyped < d.mpNext : (d.mpTyped && !isEnd(d.mpTyped, slot));
                if (!typing) {
                    d.mState = STATE_SHOWN;
                    again = true;
                }
            }
            break;
        case STATE_SHOWN_4:
        case STATE_SHOWN:
            if (w.mChoiceNum > 0) {
                d.mState = STATE_CHOICE_START;
                again = true;
            } else {
                d.mState = STATE_WAIT;
                again = true;
            }
            break;
        case STATE_WAIT:
            if (d.mWaitTimer > 0 || !isAdvanceInput(w.mPageEndKind)) break;
            if (d.mpNext) startPage(slot, d.mpNext);
            else d.mState = STATE_DONE;
            break;
        case STATE_DONE:
            if (mEventA < 0) {
                mEventA = -1;
                d.mState = STATE_NEXT_PAGE;
            }
            break;
        case STATE_CHOICE_START:
            d.mState = STATE_CHOOSING;
            again = true;
            break;
        case STATE_CHOOSING: {
            if (!isAdvanceInput(1)) {
                const sKaldoPad* pad = sKaldoPad::getInstance();
                const uint32_t trg = pad ? pad->getTrg(0) : 0;
                if (w.mChoiceNum > 0) {
                    if (trg & 0x40040) w.mCursor = uint8_t((w.mCursor + 1) % w.mChoiceNum);
                    else if (trg & 0x10010) w.mCursor = uint8_t((w.mCursor + w.mChoiceNum - 1) % w.mChoiceNum);
                }
                break;
            }
            TextState page;
            takePageValues(&page);
            const uint32_t cursor = w.mCursor < CHOICE_NUM ? w.mCursor : 0;
            w.mChoiceResult = page.mChoiceValue[cursor];
            d.mState = STATE_NEXT_PAGE;
            // The chosen message follows unless the page says not to jump; a value
            // that names no message starts nothing.
            if (!page.mNoJump) {
                const Instr* next = w.getMessageStart(w.mChoiceResult);
                if (next && !isEnd(next, slot)) startPage(slot, next);
            }
            break;
        }
        default:
            break;
        }
    }

    if (d.mOpenCount > 0) w.mLayoutFlags |= LAYOUT_HIDDEN;
    else w.mLayoutFlags &= ~uint32_t(LAYOUT_HIDDEN);

    if (d.mCount > 0 && d.mpPage) {
        const Rect drawOrigin{(w.mTextRect.x - 640.0f) * 2.0f / 3.0f + 640.0f, w.mTextRect.y, w.mFontW * 2.0f / 3.0f,
                              w.mFontH * 2.0f / 3.0f};
        const uint32_t flags = w.mLayoutFlags;
        if (!(flags & LAYOUT_HIDDEN)) {
            (void)layoutPage(d.mpPage, d.mpTyped, slot, &drawOrigin, flags, w.mNormalColour, w.mOutlineColour,
                             w.mLowerColour, w.mText.mDrawFlags, w.mText.mStateWord, d.mPriority, nullptr);
            if (w.mChoiceNum > 0 && w.mCursor < CHOICE_NUM) {
                const Rect& c = w.mText.mChoiceRect[w.mCursor];
                pushIconRecord(8, slot, Rect{c.x - 1, c.y - 2, c.w + 2, c.h + 4}, flags, 0xFF, 0, 0, d.mPriority,
                               nullptr);
            }
        }
        if (!(flags & LAYOUT_NO_FRAME)) {
            Rect box;
            TextState s;
            s.reset(flags, w.mNormalColour, w.mOutlineColour, w.mLowerColour, 0x80, 5);
            (void)measure(d.mpPage, d.mpTyped, slot, &box, &drawOrigin, flags, &s, 0);
            if (box.w > 0 && box.h > 0) {
                float top = w.mFrame.y;
                if (box.y < top) top = box.y - 4.0f;
                const float height = 2.0f * (box.y - top) + box.h;
                const float f = d.mOpenLength ? 1.0f - float(d.mOpenCount) / float(d.mOpenLength) : 1.0f;
                pushFrameRecord(slot, w.mFrame.x, top, w.mFrame.w, height, f, w.mNormalColour, 0, 0, d.mPriority,
                                nullptr);
            }
        }
    }

    w.mText.mMarkerNum = 0;
    w.mText.mPairNum = 0;
    if (w.mText.mEventA >= 0) {
        mEventA = w.mText.mEventA;
        w.mText.mEventA = -1;
    }
    if (w.mText.mEventB >= 0) {
        mEventB = -1;
        w.mText.mEventB = -1;
    }

    cUnit* unit = findUnit(slot);
    if (unit && d.mCount == 0) unit->die();
    else if (!unit && d.mCount > 0) ensureUnit(slot);
    return d.mCount;
}

// --- walking ---------------------------------------------------------------------------------

const sMessage::Instr* sMessage::advance(const Instr* p, uint32_t n, uint32_t slot) const {
    if (!p || slot >= WINDOW_NUM || !mWindow[slot].mpMessage) return nullptr;
    const Instr* guard = mWindow[slot].mpMessage->getGuardEnd();
    if (!guard || p >= guard) return guard;
    return uint32_t(guard - p) < n ? guard : p + n;
}

bool sMessage::isEnd(const Instr* p, uint32_t slot) const {
    if (!p) return true;
    const rMessage* m = slot < WINDOW_NUM ? mWindow[slot].mpMessage : nullptr;
    return !m || m->isEnd(p);
}

const sMessage::Instr* sMessage::execTag(const Instr* instr, TextState* s, uint32_t slot) {
    if (!instr || !isTag(instr) || !s || slot >= WINDOW_NUM || isEnd(instr, slot)) return nullptr;
    Window& w = mWindow[slot];
    const uint8_t op = instr->mWidth;
    auto param = [&](uint32_t k) -> uint32_t {
        const Instr* p = advance(instr, k, slot);
        return p && (p->mFlags & rMessage::FLAG_TAG) ? p->mCode : 0;
    };
    const uint32_t p1 = param(1), p2 = param(2);
    auto next = [&](uint32_t n) { return advance(instr, n, slot); };
    auto lineBreak = [&](bool rightAlign) {
        if (s->mLayoutFlags & LAYOUT_SINGLE_LINE) {
            s->mPenX += s->mFontW + s->mCharSpacing;
            return;
        }
        s->mPenY += s->mFontH + s->mLineSpacing;
        s->mPenX = s->mBox.x;
        if (rightAlign && (s->mLayoutFlags & LAYOUT_RIGHT)) {
            const Rect o{s->mPenX, s->mPenY, s->mFontW, s->mFontH};
            s->mPenX = s->mBox.x + s->mBox.w - measureLineRest(next(1), slot, &o, s->mLayoutFlags, nullptr);
        }
    };
    auto icon = [&](uint16_t id) {
        s->mIconId = id;
        s->mLayoutFlags |= LAYOUT_ICON;
    };
    auto keepAlpha = [&](uint32_t rgb) { s->mColour[0] = (s->mColour[0] & 0xFF000000) | (rgb & 0x00FFFFFF); };

    switch (op) {
    case 0: case 1:
        return nullptr;
    case 3: case 35:
        lineBreak(true);
        return next(1);
    case 4: case 6:
        lineBreak(false);
        s->mChoiceNum = 0;
        if (p1) s->mPageEndKind = uint8_t(p1);
        return next(2);
    case 7:
        s->mTag7Value = int32_t(p1);
        return next(2);
    case 8:
        s->mWaitValue = int32_t(p1);
        s->mPageEndKind = 2;
        return next(2);
    case 9:
        s->mWaitValue = int32_t(p1);
        return next(2);
    case 10:
        s->mLayoutFlags |= LAYOUT_CHOICE;
        s->mNoJump = uint8_t(p1);
        s->mCancelValue = -1;
        return next(2);
    case 11:
        s->mLayoutFlags |= LAYOUT_CHOICE;
        s->mNoJump = uint8_t(p1);
        s->mCancelValue = int32_t(p2);
        return next(3);
    case 12: case 13:
        if (op == 13) s->mDefaultChoice = s->mChoiceNum;
        s->mColour[0] = w.mHighlightColour;
        if ((s->mLayoutFlags & LAYOUT_CHOICE) && s->mChoiceNum < CHOICE_NUM) {
            s->mChoiceRect[s->mChoiceNum] = Rect{s->mPenX, s->mPenY, s->mFontW, s->mFontH};
            s->mChoiceValue[s->mChoiceNum] = int32_t(p1);
        }
        return next(2);
    case 14:
        if ((s->mLayoutFlags & LAYOUT_CHOICE) && s->mChoiceNum < CHOICE_NUM) {
            s->mColour[0] = w.mNormalColour;
            Rect& r = s->mChoiceRect[s->mChoiceNum];
            r.w = s->mPenX - r.x;
            r.h = s->mPenY + s->mFontH - r.y;
            ++s->mChoiceNum;
        }
        return next(1);
    case 15:
        s->mLayoutFlags &= ~uint32_t(LAYOUT_CHOICE);
        return next(1);
    case 16: s->mLayoutFlags |= LAYOUT_CENTRE; return next(1);
    case 17: s->mLayoutFlags &= ~uint32_t(LAYOUT_CENTRE); return next(1);
    case 18:
        s->mFontW = float(p1);
        s->mFontH = float(p2);
        return next(3);
    case 19: case 22:
        s->mFontW *= 0.9f;
        s->mFontH *= 0.9f;
        return next(1);
    case 20: case 21:
        s->mFontW *= 1.1111112f;
        s->mFontH *= 1.1111112f;
        return next(1);
    case 23: s->mCharSpacing = float(p1); return next(2);
    case 24: s->mLineSpacing = float(p1); return next(2);
    case 25: return next(2);
    case 26: case 27: {
        static constexpr uint16_t kHigh[12] = {25, 26, 27, 30, 31, 29, 28, 32, 33, 34, 35, 36};
        uint16_t id = s->mIconId;
        if (p1 < 12) id = uint16_t(p1);
        else if (p1 < 24) id = kHigh[p1 - 12];
        icon(id);
        return next(2);
    }
    case 28: {
        const Instr* n1 = advance(instr, 1, slot);
        const bool noParam = !n1 || !(n1->mFlags & rMessage::FLAG_TAG);
        if (noParam || p1 == 0) s->mLayoutFlags |= LAYOUT_NO_OUTLINE;
        else s->mLayoutFlags &= ~uint32_t(LAYOUT_NO_OUTLINE);
        return next(2);
    }
    case 29: {
        if (!w.mpMessage || p1 >= w.mpMessage->getMessageNum()) return next(2);
        return w.getMessageStart(int32_t(p1)); // a number past the messages found ends the text
    }
    case 30: {
        const sMediator* hub = sMediator::getInstance();
        const int32_t mission = hub ? hub->mMissionNo : 0;
        if (mission < int32_t(p1) || mission > int32_t(p2)) return findPageStop(next(3), slot, s->mLayoutFlags, 31, true);
        return next(3);
    }
    case 32: keepAlpha(paletteColour(p1)); return next(2);
    case 33: keepAlpha(s->mDefaultColour[0]); return next(1);
    case 34: return next(3);
    case 36:
        if (s->mMarkerNum < PAIR_NUM) {
            s->mMarker[s->mMarkerNum][0] = uint16_t(p1);
            s->mMarker[s->mMarkerNum][1] = uint16_t(p2);
            ++s->mMarkerNum;
        }
        return next(3);
    case 37: s->mLayoutFlags |= LAYOUT_ITALIC; return next(1);
    case 38: s->mLayoutFlags &= ~uint32_t(LAYOUT_ITALIC); return next(1);
    case 39: s->mLayoutFlags |= LAYOUT_FLAT; return next(1);
    case 40: s->mLayoutFlags &= ~uint32_t(LAYOUT_FLAT); return next(1);
    case 41: {
        s->mLayoutFlags |= LAYOUT_RIGHT;
        const Rect o{s->mPenX, s->mPenY, s->mFontW, s->mFontH};
        s->mPenX = s->mBox.x + s->mBox.w - measureLineRest(next(1), slot, &o, s->mLayoutFlags, nullptr);
        return next(1);
    }
    case 42:
        s->mLayoutFlags &= ~uint32_t(LAYOUT_RIGHT);
        s->mPenX = s->mBox.x;
        return next(1);
    case 43: s->mEventA = int32_t(p1); return next(2);
    case 44:
        s->mLayoutFlags |= LAYOUT_SUSPEND;
        s->mSuspend = uint8_t((s->mSuspend & ~1u) | (p1 ? 1u : 0u));
        return next(2);
    case 45: s->mEventB = int32_t(p1); return next(2);
    case 46:
        if (p2) return findPageStop(next(3), slot, s->mLayoutFlags, 47, true);
        return next(3);
    case 48:
        if (s->mPairNum < PAIR_NUM) {
            s->mPair[s->mPairNum][0] = uint16_t(p1);
            s->mPair[s->mPairNum][1] = uint16_t(p2);
            ++s->mPairNum;
        }
        return next(3);
    default:
        break;
    }
    if (op >= 51 && op <= 60) {
        static constexpr uint16_t kPad[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        static constexpr uint16_t kKeys[10] = {31, 32, 33, 34, 4, 35, 36, 37, 38, 39};
        icon(isGamePadInUse() ? kPad[op - 51] : kKeys[op - 51]);
    } else if (op >= 61 && op <= 67) {
        static constexpr uint16_t kMore[7] = {10, 11, 25, 27, 28, 30, 29};
        icon(kMore[op - 61]);
    }
    // 2, 5, 31, 47, 49, 50, the icon tags above and every unknown opcode: one word.
    return next(1);
}

bool sMessage::continuesPage(const Instr* tag, const TextState* state, bool value) {
    if (!isTag(tag)) return false;
    switch (tag->mWidth) {
    case 0: case 1: case 2: case 29:
        return false;
    case 4: case 5: case 6:
        return state && (state->mLayoutFlags & LAYOUT_SINGLE_LINE);
    case 9:
        return value;
    default:
        return true;
    }
}

bool sMessage::endsLine(const Instr* tag, const TextState* state) {
    if (!isTag(tag)) return false;
    if (tag->mWidth == 3 || tag->mWidth == 35) return !state || !(state->mLayoutFlags & LAYOUT_SINGLE_LINE);
    return !continuesPage(tag, state, true);
}

const sMessage::Instr* sMessage::findPageStop(const Instr* instr, uint32_t slot, uint32_t layoutFlags,
                                              uint8_t stopOpcode, bool tag9Continues) {
    if (!instr || slot >= WINDOW_NUM || !mWindow[slot].mpMessage) return nullptr;
    DepthScope depth;
    if (!depth.mOk) return nullptr;
    TextState s;
    s.reset(layoutFlags, WHITE, DARK_GREY, GREY, 0x80, 5);
    WalkSession session(mWindow[slot].mpMessage);
    const Instr* p = instr;
    while (p && walkStep()) {
        if (isEnd(p, slot)) return nullptr;
        if (!isTag(p)) {
            p = advance(p, 1, slot);
            continue;
        }
        const uint8_t op = p->mWidth;
        if (op == stopOpcode) return p;
        if (stopOpcode == 0) {
            const bool pageEnd = op <= 2 || op == 29 ||
                                 ((op >= 4 && op <= 6) && !(s.mLayoutFlags & LAYOUT_SINGLE_LINE)) ||
                                 (op == 9 && !tag9Continues);
            if (pageEnd) return advance(p, 1 + paramNum(op), slot);
        }
        p = execTag(p, &s, slot);
    }
    return nullptr;
}

const sMessage::Instr* sMessage::measure(const Instr* start, const Instr* limit, uint32_t slot, Rect* outBox,
                                         const Rect* origin, uint32_t layoutFlags, TextState* state, uint32_t kind) {
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen() || !start || !outBox || !origin) return nullptr;
    DepthScope depth;
    if (!depth.mOk) return nullptr;
    TextState scratch;
    if (!state) {
        scratch.reset(layoutFlags, WHITE, DARK_GREY, GREY, 0x80, 5);
        state = &scratch;
    }
    TextState& s = *state;
    s.mPenX = origin->x;
    s.mPenY = origin->y;
    s.mFontW = origin->w;
    s.mFontH = origin->h;
    s.mBox = *origin;
    float minX = origin->x, maxX = origin->x, minY = origin->y, maxY = origin->y;
    WalkSession session(mWindow[slot].mpMessage);
    const Instr* p = start;
    bool more = true;
    while (p && more && !isEnd(p, slot) && !(limit && p == limit) && walkStep()) {
        if (isTag(p)) {
            if (kind == 1) more = continuesPage(p, &s, true);
            else if (kind == 2) {
                more = !endsLine(p, &s);
                if (!more) break; // the line ends before the break is applied
            }
            p = execTag(p, &s, slot);
            if (s.mLayoutFlags & LAYOUT_ICON) {
                s.mLayoutFlags &= ~uint32_t(LAYOUT_ICON);
                s.mPenX += getIconWidth(s.mIconId, s.mFontH);
                maxX = std::max(maxX, s.mPenX);
                maxY = std::max(maxY, s.mPenY + s.mFontH);
                s.mPenX += s.mCharSpacing;
            }
            continue;
        }
        minX = std::min(minX, s.mPenX);
        minY = std::min(minY, s.mPenY);
        s.mPenX += float(p->mWidth) * s.mFontW / 128.0f;
        maxX = std::max(maxX, s.mPenX);
        maxY = std::max(maxY, s.mPenY + s.mFontH);
        s.mPenX += s.mCharSpacing;
        p = advance(p, 1, slot);
    }
    *outBox = Rect{minX, minY, maxX - minX, maxY - minY};
    if (s.mLayoutFlags & LAYOUT_RIGHT) outBox->x = minX - outBox->w;
    s.mBox = *outBox;
    return isEnd(p, slot) ? nullptr : p;
}

float sMessage::measureLineRest(const Instr* instr, uint32_t slot, const Rect* origin, uint32_t layoutFlags,
                                TextState* state) {
    Rect box;
    if (!measure(instr, nullptr, slot, &box, origin, layoutFlags, state, 2) && box.w == 0) return 0.0f;
    return box.w;
}

void sMessage::measureMessageLength(int32_t messageNo, uint32_t slot, Rect* outBox, const Rect* origin,
                                    uint32_t layoutFlags) {
    if (!outBox) return;
    *outBox = Rect{};
    const Instr* first = slot < WINDOW_NUM ? mWindow[slot].getMessageStart(messageNo) : nullptr;
    if (!first) return;
    const Rect zero{};
    (void)measure(first, nullptr, slot, outBox, origin ? origin : &zero, layoutFlags, nullptr, 0);
}

int32_t sMessage::getChoiceCount(int32_t messageNo, uint32_t slot, const Rect* origin, Rect* box) {
    const Instr* first = slot < WINDOW_NUM ? mWindow[slot].getMessageStart(messageNo) : nullptr;
    if (!first) return 0;
    TextState s;
    s.reset(mWindow[slot].mLayoutFlags, WHITE, DARK_GREY, GREY, 0x80, 5);
    const Rect zero{};
    Rect measured;
    (void)measure(first, nullptr, slot, box ? box : &measured, origin ? origin : &zero, s.mLayoutFlags, &s, 1);
    return s.mChoiceNum;
}

int32_t sMessage::getChoiceRect(int32_t messageNo, uint32_t slot, int32_t index, Rect* outRect, const Rect* origin) {
    const Instr* first = slot < WINDOW_NUM ? mWindow[slot].getMessageStart(messageNo) : nullptr;
    if (!first) return -1;
    const Window& w = mWindow[slot];
    const Rect own{w.mTextRect.x, w.mTextRect.y, w.mFontW, w.mFontH};
    TextState s;
    s.reset(w.mLayoutFlags, WHITE, DARK_GREY, GREY, 0x80, 5);
    Rect box;
    (void)measure(first, nullptr, slot, &box, origin ? origin : &own, s.mLayoutFlags, &s, 1);
    if (index < 0 || index >= int32_t(s.mChoiceNum)) return -1;
    if (outRect) *outRect = s.mChoiceRect[index];
    return s.mChoiceValue[index];
}

// --- layout into draw lists --------------------------------------------------------------------

uint32_t sMessage::layoutPage(const Instr* start, const Instr* limit, uint32_t slot, const Rect* origin,
                              uint32_t layoutFlags, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                              uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp) {
    (void)stateWord; // records of a laid-out page carry state word 0
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen() || !start || !origin) return 0;
    Window& w = mWindow[slot];
    TextState s;
    s.reset(layoutFlags, colour1, colour2, colour3, drawFlags & ~0xFFE0u, 0);
    // The centring offset comes from the page's box, measured on a copy so that the
    // tags are applied once to the state that lays the page out.
    TextState measured = s;
    Rect box;
    (void)measure(start, nullptr, slot, &box, origin, layoutFlags, &measured, 1);
    const float b = (w.mFrame.x + w.mFrame.w / 2.0f) - (box.x + box.w / 2.0f);
    const uint32_t flags = drawFlags & kPageDrawFlagMask;

    lock();
    s.mPenX = origin->x;
    s.mPenY = origin->y;
    s.mFontW = origin->w;
    s.mFontH = origin->h;
    s.mBox = *origin;
    auto shift = [&]() {
        if (s.mLayoutFlags & LAYOUT_CENTRE) return b;
        if (s.mLayoutFlags & LAYOUT_RIGHT) return 2.0f * b;
        return 0.0f;
    };
    uint32_t count = 0;
    WalkSession session(w.mpMessage);
    const Instr* p = start;
    while (p && !isEnd(p, slot) && !(limit && p >= limit) && walkStep()) {
        if (isTag(p)) {
            const bool more = continuesPage(p, &s, true);
            p = execTag(p, &s, slot);
            if (s.mLayoutFlags & LAYOUT_ICON) {
                s.mLayoutFlags &= ~uint32_t(LAYOUT_ICON);
                const float iw = getIconWidth(s.mIconId, s.mFontH);
                pushIconRecord(s.mIconId, slot, Rect{s.mPenX + shift(), s.mPenY, iw, s.mFontH}, s.mLayoutFlags,
                               s.mColour[0], flags, 0, priority, warp);
                ++count;
                s.mPenX += s.mCharSpacing + iw;
            }
            if (!more) break;
            continue;
        }
        if (p->mCode != 0xFFFF) {
            pushGlyph(p, slot, Rect{s.mPenX + shift(), s.mPenY, s.mFontW, s.mFontH}, s.mLayoutFlags, s.mColour[0],
                      s.mColour[1], s.mColour[2], flags, 0, priority, warp);
            ++count;
        }
        s.mPenX += s.mCharSpacing + float(p->mWidth) * s.mFontW / 128.0f;
        p = advance(p, 1, slot);
    }
    unlock();
    ensureUnit(slot);
    return count;
}

uint32_t sMessage::drawMessage(int32_t messageNo, uint32_t slot, const DrawRequest& r) {
    const Instr* first = slot < WINDOW_NUM ? mWindow[slot].getMessageStart(messageNo) : nullptr;
    if (!first) return 0;
    return layoutPage(first, nullptr, slot, &r.mRect, r.mLayoutFlags, r.mColour[0], r.mColour[1], r.mColour[2],
                      r.mDrawFlags, r.mStateWord, r.mPriority, r.mpWarp);
}

uint32_t sMessage::drawMessageRect(int32_t messageNo, uint32_t slot, float x, float y, float fontW, float fontH,
                                   uint32_t layoutFlags, uint32_t colour) {
    DrawRequest r;
    r.mRect = Rect{x, y, fontW, fontH};
    r.mLayoutFlags = layoutFlags;
    r.mColour[0] = colour;
    return drawMessage(messageNo, slot, r);
}

uint32_t sMessage::drawMessageRelative(int32_t messageNo, uint32_t slot, float x, float y, float fontW, float fontH,
                                       uint32_t layoutFlags, uint32_t colour) {
    const sRender* r = sRender::getInstance();
    const float w = r ? float(r->mScreenSize.mWidth) : 1280.0f, h = r ? float(r->mScreenSize.mHeight) : 720.0f;
    return drawMessageRect(messageNo, slot, x * w, y * h, fontW, fontH, layoutFlags, colour);
}

// --- draw at once ------------------------------------------------------------------------------

namespace {
// Immediate draws act only in the draw phase whose word is 1.
bool isImmediatePhase(const cDraw* context) { return context && context->mDrawModeMask == 1; }
} // namespace

uint32_t sMessage::requestDraw(cDraw* context, cUnit* unit, int32_t messageNo, uint32_t slot, float x, float y,
                               float width, float height, uint32_t layoutFlags, uint32_t colour, uint32_t drawFlags,
                               uint32_t stateWord, uint32_t priority, const WarpQuad* warp) {
    DrawRequest r;
    r.mRect = Rect{x, y, width, height};
    r.mLayoutFlags = layoutFlags;
    r.mColour[0] = colour;
    r.mDrawFlags = drawFlags;
    r.mStateWord = stateWord;
    r.mPriority = priority;
    r.mpWarp = warp;
    return drawMessageNow(context, unit, messageNo, slot, r);
}

uint32_t sMessage::drawMessageNow(cDraw* context, cUnit* unit, int32_t messageNo, uint32_t slot,
                                  const DrawRequest& r) {
    if (!isImmediatePhase(context) || slot >= WINDOW_NUM || !mWindow[slot].isOpen()) return 0;
    const Instr* first = mWindow[slot].getMessageStart(messageNo);
    if (!first) return 0;
    const uint32_t alpha = r.mColour[0] & 0xFF000000;
    TextState s;
    s.reset(r.mLayoutFlags, r.mColour[0], (r.mColour[1] & 0xFFFFFF) | alpha, (r.mColour[2] & 0xFFFFFF) | alpha,
            r.mDrawFlags, r.mStateWord);
    TextState measured = s;
    Rect box;
    (void)measure(first, nullptr, slot, &box, &r.mRect, r.mLayoutFlags, &measured, 1);
    const float m = -(box.w / 2.0f);

    lock();
    s.mPenX = r.mRect.x;
    s.mPenY = r.mRect.y;
    s.mFontW = r.mRect.w;
    s.mFontH = r.mRect.h;
    s.mBox = r.mRect;
    auto shift = [&]() {
        if (s.mLayoutFlags & LAYOUT_CENTRE) return m;
        if (s.mLayoutFlags & LAYOUT_RIGHT) return 2.0f * m;
        return 0.0f;
    };
    uint32_t count = 0;
    WalkSession session(mWindow[slot].mpMessage);
    const Instr* p = first;
    while (p && !isEnd(p, slot) && walkStep()) {
        if (isTag(p)) {
            p = execTag(p, &s, slot);
            if (s.mLayoutFlags & LAYOUT_ICON) {
                s.mLayoutFlags &= ~uint32_t(LAYOUT_ICON);
                const float iw = getIconWidth(s.mIconId, s.mFontH);
                drawIcon(context, unit, s.mIconId, Rect{s.mPenX + shift(), s.mPenY, iw, s.mFontH}, s.mLayoutFlags,
                         s.mColour[0], r.mDrawFlags, r.mStateWord, r.mPriority, r.mpWarp);
                ++count;
                s.mPenX += s.mCharSpacing + iw;
            }
            continue;
        }
        if (p->mCode != 0xFFFF) {
            drawInstructionNow(context, unit, p, slot, Rect{s.mPenX + shift(), s.mPenY, s.mFontW, s.mFontH},
                               s.mLayoutFlags, s.mColour, r.mDrawFlags, r.mStateWord, r.mPriority, r.mpWarp);
            ++count;
        }
        s.mPenX += s.mCharSpacing + float(p->mWidth) * s.mFontW / 128.0f;
        p = advance(p, 1, slot);
    }
    unlock();
    return count;
}

uint32_t sMessage::drawMessageNowRect(cDraw* context, cUnit* unit, int32_t messageNo, uint32_t slot, float x,
                                      float y, float fontW, float fontH, uint32_t layoutFlags, uint32_t colour) {
    DrawRequest r;
    r.mRect = Rect{x, y, fontW, fontH};
    r.mLayoutFlags = layoutFlags;
    r.mColour[0] = colour;
    return drawMessageNow(context, unit, messageNo, slot, r);
}

void sMessage::drawGlyphNow(cDraw* context, cUnit* unit, uint16_t code, uint8_t widthByte, uint32_t cellKind,
                            uint32_t slot, const Rect& rect, uint32_t layoutFlags, const uint32_t colour[3],
                            uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp) {
    if (slot >= WINDOW_NUM) return;
    Cell cell;
    if (!getGlyphCell(code, widthByte, cellKind, slot, &cell)) return;
    const Rect r{rect.x, rect.y, float(widthByte) / 128.0f * rect.w, rect.h};
    drawGlyphQuad(context, unit, mWindow[slot].mpSub[0], r, cell, layoutFlags, colour, drawFlags, stateWord,
                  int32_t(priority), warp);
}

void sMessage::drawInstructionNow(cDraw* context, cUnit* unit, const Instr* instr, uint32_t slot, const Rect& rect,
                                  uint32_t layoutFlags, const uint32_t colour[3], uint32_t drawFlags,
                                  uint32_t stateWord, uint32_t priority, const WarpQuad* warp) {
    if (!instr) return;
    const uint32_t kind = isTag(instr) ? 0 : ((instr->mFlags & rMessage::FLAG_SINGLE) ? 1 : 2);
    drawGlyphNow(context, unit, isTag(instr) ? uint16_t(0xFFFF) : instr->mCode, instr->mWidth, kind, slot, rect,
                 layoutFlags, colour, drawFlags, stateWord, priority, warp);
}

// --- records -------------------------------------------------------------------------------------

sMessage::DrawRecord* sMessage::newRecord(uint32_t slot) {
    Window& w = mWindow[slot];
    if (!w.mpDraw || w.mDrawNum >= DRAW_RECORD_NUM) return nullptr; // the 641st is dropped
    return &w.mpDraw[w.mDrawNum++];
}

bool sMessage::getGlyphCell(uint16_t code, uint8_t widthByte, uint32_t cellKind, uint32_t slot, Cell* out) const {
    if (code == 0xFFFF || slot >= WINDOW_NUM || !out || !mWindow[slot].mpMessage) return false;
    const rMessage::Header& h = mWindow[slot].mpMessage->getHeader();
    if (h.mCellWidth == 0) return false;
    uint32_t perRow = h.mFontWidth / h.mCellWidth;
    if (perRow & 1) --perRow; // the last column of an odd grid is not used
    if (perRow == 0) return false;
    out->x = int16_t(h.mCellWidth * (code % perRow));
    out->y = int16_t(h.mCellHeight * (code / perRow));
    const float width = float(cellKind == 2 ? 2 * h.mCellWidth : h.mCellWidth);
    const float w = float(std::min<uint32_t>(widthByte, 120));
    out->w = uint16_t(int32_t(w / 128.0f * width) - 1);
    out->h = int16_t(h.mCellHeight - 1);
    return true;
}

bool sMessage::getGlyphCellOf(const Instr* instr, uint32_t slot, Cell* out) const {
    if (!instr) return false;
    const bool tag = isTag(instr);
    return getGlyphCell(tag ? uint16_t(0xFFFF) : instr->mCode, instr->mWidth,
                        tag ? 0 : ((instr->mFlags & rMessage::FLAG_SINGLE) ? 1 : 2), slot, out);
}

void sMessage::pushGlyphRecord(uint16_t code, uint8_t widthByte, uint32_t cellKind, uint32_t slot, const Rect& rect,
                               uint32_t layoutFlags, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                               uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp) {
    if (slot >= WINDOW_NUM || code == 0xFFFF) return;
    Window& w = mWindow[slot];
    if (!w.mpSub[0]) return;
    Cell cell;
    if (!getGlyphCell(code, widthByte, cellKind, slot, &cell)) return;
    DrawRecord* r = newRecord(slot);
    if (!r) return;
    r->mpTexture = w.mpSub[0];
    r->mRect = Rect{rect.x, rect.y, float(widthByte) / 128.0f * rect.w, rect.h};
    r->mCell = cell;
    r->mWarp = warp ? *warp : w.mWarp;
    r->mColour[0] = colour1;
    r->mColour[1] = colour2;
    r->mColour[2] = colour3;
    r->mDrawFlags = drawFlags & 0x3FFFFFFF;
    r->mStateWord = stateWord;
    r->mPriority = priority;
    r->mKind = layoutFlags & ~(KIND_ICON | KIND_FRAME);
    r->mSlot = uint8_t(slot);
}

void sMessage::pushGlyph(const Instr* instr, uint32_t slot, const Rect& rect, uint32_t layoutFlags, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, uint32_t drawFlags, uint32_t stateWord, uint32_t priority,
                         const WarpQuad* warp) {
    if (!instr) return;
    const bool tag = isTag(instr);
    pushGlyphRecord(tag ? uint16_t(0xFFFF) : instr->mCode, instr->mWidth,
                    tag ? 0 : ((instr->mFlags & rMessage::FLAG_SINGLE) ? 1 : 2), slot, rect, layoutFlags, colour1,
                    colour2, colour3, drawFlags, stateWord, priority, warp);
}

void sMessage::pushIconRecord(uint16_t iconId, uint32_t slot, const Rect& rect, uint32_t layoutFlags,
                              uint32_t colour1, uint32_t drawFlags, uint32_t stateWord, uint32_t priority,
                              const WarpQuad* warp) {
    if (slot >= WINDOW_NUM) return;
    DrawRecord* r = newRecord(slot);
    if (!r) return;
    r->mRect = rect;
    r->mCell.x = int16_t(iconId);
    r->mWarp = warp ? *warp : mWindow[slot].mWarp;
    r->mColour[0] = colour1;
    r->mDrawFlags = drawFlags & 0x3FFFFFFF;
    r->mStateWord = stateWord;
    r->mPriority = priority;
    r->mKind = layoutFlags | KIND_ICON;
    r->mSlot = uint8_t(slot);
}

void sMessage::pushFrameRecord(uint32_t slot, float x, float y, float width, float height, float f, uint32_t colour1,
                               uint32_t drawFlags, uint32_t stateWord, uint32_t priority, const WarpQuad* warp) {
    if (slot >= WINDOW_NUM) return;
    Window& w = mWindow[slot];
    DrawRecord* r = newRecord(slot);
    if (!r) return;
    r->mpTexture = w.mpSub[0];
    r->mRect = Rect{x + (1.0f - f) * width / 2.0f, y + (1.0f - f) * height / 2.0f, f * width, f * height};
    r->mCell.x = 1;
    r->mWarp = warp ? *warp : w.mWarp;
    r->mColour[0] = colour1;
    r->mDrawFlags = drawFlags & 0x3FFFFFFF;
    r->mStateWord = stateWord;
    r->mPriority = priority;
    // The low 30 bits are left from the record's earlier use.
    r->mKind = (r->mKind & 0x3FFFFFFF) | KIND_FRAME;
    r->mSlot = uint8_t(slot);
}

uint32_t sMessage::outlineAlpha(uint32_t a, uint32_t outline) {
    if (a >= 0xF0) return outline * a / 256;
    if (a >= 0xC0) return outline * ((a - 192) * 256 / 48) / 256;
    return 0;
}

float sMessage::getIconWidth(uint16_t iconId, float fontHeight) const {
    (void)iconId;
    (void)fontHeight;
    return 0.0f; // no icon sheet: icons have no cell
}

void sMessage::drawIcon(cDraw* context, cUnit* unit, uint16_t iconId, const Rect& rect, uint32_t kindWord,
                        uint32_t colour1, uint32_t drawFlags, uint32_t stateWord, uint32_t priority,
                        const WarpQuad* warp) {
    (void)context, (void)unit, (void)iconId, (void)rect, (void)kindWord, (void)colour1, (void)drawFlags,
        (void)stateWord, (void)priority, (void)warp;
    if (!mpIconSheet) return; // the game never makes the icon sheet
}

void sMessage::drawGlyphQuad(cDraw* context, cUnit* unit, const cResource* texture, const Rect& rect,
                             const Cell& cell, uint32_t layoutFlags, const uint32_t colour[3], uint32_t drawFlags,
                             uint32_t stateWord, int32_t priority, const WarpQuad* warp) {
    (void)unit;
    (void)warp;
    if (!texture || !texture->isKindOf(&rTexture::DTI)) return;
    renderGlyphQuad(context, static_cast<const rTexture*>(texture), rect, cell, layoutFlags, colour, drawFlags,
                    stateWord, priority);
}

void sMessage::renderGlyphQuad(cDraw* context, const rTexture* texture, const Rect& rect, const Cell& cell,
                               uint32_t L, const uint32_t colour[3], uint32_t drawFlags, uint32_t stateWord,
                               int32_t priority) {
    (void)drawFlags;
    (void)stateWord;
    if (priority < 0) return;
    if (priority == 0x7FFF) priority = 0;
    if (priority > 32766) priority = 32766;
    sPrimitive* primitive = sPrimitive::getInstance();
    cPrim* prim = primitive && context ? primitive->getCPrim2D(context, 2, 0) : nullptr;
    if (!prim || !prim->mpBuffer) return;
    const uint32_t texSet = prim->setTextures(texture, nullptr, nullptr, nullptr);

    // Screen adaptation: x is scaled about the screen's centre column by the picture's height ratio.
    float k = 1.0f;
    if (const sRender* r = sRender::getInstance())
        if (r->mScreenSize.mHeight > 0 && r->mPresentRect.mBottom > r->mPresentRect.mTop)
            k = float(r->mPresentRect.mBottom - r->mPresentRect.mTop) / float(r->mScreenSize.mHeight);
    const float x = (rect.x - 640.0f) * k + 640.0f, w = rect.w * k, y = rect.y, h = rect.h;

    // The cell's top row is dropped.
    const float iw = texture->getInvWidth(), ih = texture->getInvHeight();
    auto uv = [](float t) { return int16_t(std::lround(t * 4096.0f)); };
    const int16_t u0 = uv(float(cell.x) * iw), u1 = uv(float(cell.x + cell.w) * iw);
    const int16_t v0 = uv(float(cell.y + 1) * ih), v1 = uv(float(cell.y + cell.h) * ih);

    const uint32_t top = colour[0];
    const uint32_t bottom = (L & LAYOUT_FLAT) ? colour[0] : colour[2];
    const float slant = (L & LAYOUT_ITALIC) ? 0.15f * h : 0.0f;
    auto quad = [&](float dx, float dy, uint32_t cTop, uint32_t cBottom) {
        auto* v = static_cast<nPrim::Vertex*>(prim->mpBuffer->lock(4 * nPrim::VERTEX_SIZE));
        if (!v) return; // the frame's vertex pool is spent: the quad is skipped
        const float xs[4] = {x + slant, x + w + slant, x - slant, x + w - slant};
        for (int i = 0; i < 4; ++i) {
            v[i] = nPrim::Vertex{};
            v[i].x = xs[i] + dx;
            v[i].y = ((i >> 1) ? y + h : y) + dy;
            v[i].mColor = (i >> 1) ? cBottom : cTop;
            v[i].u = (i & 1) ? u1 : u0;
            v[i].v = (i >> 1) ? v1 : v0;
        }
        prim->mpBuffer->commit();
        (void)prim->addPrim(nPrim::makeHeader(11, 1, texSet), 0, uint32_t(priority), v, 4, 6);
    };
    if (!(L & LAYOUT_NO_OUTLINE)) {
        const float d = 0.05f * w;
        const uint32_t a2 = colour[1] >> 24;
        const uint32_t rgb = colour[1] & 0x00FFFFFF;
        const uint32_t oTop = rgb | outlineAlpha(top >> 24, a2) << 24;
        const uint32_t oBottom = rgb | outlineAlpha(bottom >> 24, a2) << 24;
        quad(-d, -d, oTop, oBottom);
        quad(d, -d, oTop, oBottom);
        quad(-d, d, oTop, oBottom);
    }
    quad(0, 0, top, bottom);
}

void sMessage::drawList(cDraw* context, cUnit* unit, uint32_t slot) {
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen() || !mWindow[slot].mpDraw) return;
    const Window& w = mWindow[slot];
    for (uint32_t i = 0; i < w.mDrawNum; ++i) {
        const DrawRecord& r = w.mpDraw[i];
        if (r.mKind & KIND_ICON)
            drawIcon(context, unit, uint16_t(r.mCell.x), r.mRect, r.mKind, r.mColour[0], 0, 8, r.mPriority, &r.mWarp);
    }
    for (uint32_t i = 0; i < w.mDrawNum; ++i) {
        const DrawRecord& r = w.mpDraw[i];
        if (r.mKind & (KIND_ICON | KIND_FRAME)) continue;
        drawGlyphQuad(context, unit, r.mpTexture, r.mRect, r.mCell, 0, r.mColour, (r.mDrawFlags & 0x3FFF0000) | 0x20,
                      8, int32_t(r.mPriority), &r.mWarp);
    }
}

// --- companion units ------------------------------------------------------------------------------

cUnit* sMessage::findUnit(uint32_t slot) const {
    sUnit* units = sUnit::getInstance();
    if (!units || MESSAGE_UNIT_LINE >= units->getLineNum()) return nullptr;
    for (cUnit* u = units->getLine(MESSAGE_UNIT_LINE).mpHead; u; u = u->mpNext) {
        const uint32_t state = u->getState();
        if ((state == cUnit::STATE_CREATED || state == cUnit::STATE_ACTIVE) && u->isKindOf(&uMessage::DTI) &&
            static_cast<uMessage*>(u)->mSlot == slot)
            return u;
    }
    return nullptr;
}

void sMessage::ensureUnit(uint32_t slot) {
    if (findUnit(slot) || !sUnit::getInstance()) return;
    auto* unit = new uMessage();
    if (unit && !unit->open(slot)) delete unit;
}

// --- one-frame text -------------------------------------------------------------------------------

void sMessage::appendGlyphs(uint32_t slot, const char* text, const int32_t pos[2], const int32_t size[2],
                            const uint32_t colour[3], uint32_t priority) {
    Window& w = mWindow[slot];
    // The glyph table is the first message: character c is its word c - 32, as far as
    // the message goes.
    const Instr* table = w.getMessageStart(0);
    uint32_t tableNum = 0;
    for (const Instr* p = table; p && !isEnd(p, slot) && tableNum < 96; p = advance(p, 1, slot)) ++tableNum;
    const float limit = 0.95f * screenWidth();
    const float width = float(size[0]), height = float(size[1]);
    float x = float(pos[0]), y = float(pos[1]);
    lock();
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c == 10) {
            x = float(pos[0]);
            y += height + 3.0f;
            continue;
        }
        if (*c < 32 || *c >= 128 || uint32_t(*c - 32) >= tableNum) continue;
        const Instr* g = table + (*c - 32);
        if (x + width > limit) {
            x = float(pos[0]);
            y += height + 3.0f;
        }
        pushGlyph(g, slot, Rect{x, y, width, height}, 0, colour[0], colour[1], colour[2], 0, 8, priority, nullptr);
        x += float(g->mWidth) * width / 128.0f + 1.0f;
    }
    unlock();
}

void sMessage::drawText(const int32_t pos[2], const int32_t size[2], uint32_t colour, const char* format, ...) {
    if (!mWindow[DEBUG_WINDOW].isOpen() || !pos || !size || !format) return;
    char text[TEXT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    const uint32_t colours[3] = {colour, GREY, GREY};
    appendGlyphs(DEBUG_WINDOW, text, pos, size, colours, 0);
}

void sMessage::drawWindowText(uint32_t slot, const int32_t pos[2], const int32_t size[2], uint32_t colour,
                              uint32_t priority, const char* format, ...) {
    if (slot >= WINDOW_NUM || !mWindow[slot].isOpen() || !pos || !size || !format) return;
    char text[TEXT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    const uint32_t colours[3] = {colour, 0, colour};
    appendGlyphs(slot, text, pos, size, colours, priority);
    ensureUnit(slot);
}

// --- numbers ----------------------------------------------------------------------------------------

uint32_t sMessage::measureChars(const char* text, uint32_t n, float widths[16], Rect* outBox, const Rect* origin,
                                uint32_t flags) {
    const uint32_t slot = (flags & LAYOUT_NUMBER_WINDOW_1) ? 1 : 0;
    Rect run = origin ? *origin : Rect{};
    float minX = run.x, minY = run.y, maxX = run.x, maxY = run.y;
    for (uint32_t i = n; i-- > 0;) {
        Rect box{run.x, run.y, 0, 0};
        const Instr* glyph = mWindow[slot].getMessageStart(int32_t(uint8_t(text[i])) + 2);
        if (glyph) (void)measure(glyph, nullptr, slot, &box, &run, flags & ~uint32_t(LAYOUT_RIGHT), nullptr, 0);
        if (widths) widths[i] = box.w;
        minX = std::min(minX, box.x);
        minY = std::min(minY, box.y);
        maxX = std::max(maxX, box.x + box.w);
        maxY = std::max(maxY, box.y + box.h);
        run.x += box.w + 1.0f;
    }
    if (outBox) {
        *outBox = Rect{minX, minY, maxX - minX, maxY - minY};
        if (flags & LAYOUT_RIGHT) outBox->x -= outBox->w;
    }
    return n;
}

uint32_t sMessage::formatNumber(char text[16], float widths[16], Rect* outBox, int32_t value, const Rect* origin,
                                uint32_t flags) {
    if (!text) return 0;
    uint32_t n = 0;
    uint32_t digits = 0;
    const bool group2 = flags & LAYOUT_GROUP_2, group3 = !group2 && (flags & LAYOUT_GROUP_3);
    auto put = [&](char c) {
        if (n < 16) text[n++] = c;
    };
    auto digit = [&](char c) {
        if (digits > 0 && ((group2 && digits % 2 == 0) || (group3 && digits % 3 == 0))) put(group2 ? ';' : ':');
        put(c);
        ++digits;
    };
    uint64_t v = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    do {
        digit(char('0' + v % 10));
        v /= 10;
    } while (v > 0);
    if (flags & LAYOUT_ZERO_PAD) {
        const uint32_t minimum = (flags >> LAYOUT_DIGITS_SHIFT) & 15;
        while (digits < minimum && n < 16) {
            // Only the ";" grouping goes on through the padding.
            if (group2 && digits % 2 == 0) put(';');
            put('0');
            ++digits;
        }
    }
    if (value < 0) put('>');
    return measureChars(text, n, widths, outBox, origin, flags);
}

uint32_t sMessage::formatTime(char text[16], float widths[16], Rect* outBox, int32_t value, const Rect* origin,
                              uint32_t flags) {
    if (!text) return 0;
    uint32_t n = 0;
    auto put = [&](uint32_t c) {
        if (n < 16) text[n++] = char(uint8_t(c));
    };
    const uint32_t v = value < 0 ? uint32_t(-int64_t(value)) : uint32_t(value);
    uint32_t rest = v;
    auto digit = [&]() {
        put('0' + rest % 10);
        rest /= 10;
    };
    if (v <= 9999) {
        digit();
        digit();
        if (v >= 100) {
            put('<');
            put(v / 100 + 67);
        }
    } else {
        digit();
        digit();
        put(';');
        digit();
        digit();
        put('<');
        put(':');
        digit();
        digit();
        const uint32_t high = v / 1000000;
        if (high < 10) {
            put('0' + high);
        } else {
            put('<');
            put(std::min<uint32_t>(high, 255 - 67) + 67); // a character code is one byte
        }
    }
    return measureChars(text, n, widths, outBox, origin, flags);
}

void sMessage::measureNumber(int32_t value, Rect* outBox, const Rect* origin, uint32_t flags) {
    char text[16];
    const bool time = (flags & LAYOUT_GROUP_2) && (flags & LAYOUT_GROUP_3);
    if (time) (void)formatTime(text, nullptr, outBox, value, origin, flags);
    else (void)formatNumber(text, nullptr, outBox, value, origin, flags);
}

uint32_t sMessage::drawNumber(int32_t value, const DrawRequest& r) {
    char text[16];
    float widths[16] = {};
    Rect box;
    const uint32_t flags = r.mLayoutFlags;
    const bool time = (flags & LAYOUT_GROUP_2) && (flags & LAYOUT_GROUP_3);
    const uint32_t n = time ? formatTime(text, widths, &box, value, &r.mRect, flags)
                            : formatNumber(text, widths, &box, value, &r.mRect, flags);
    if (n == 0) return 0;
    const uint32_t slot = (flags & LAYOUT_NUMBER_WINDOW_1) ? 1 : 0;
    DrawRequest each = r;
    each.mLayoutFlags = flags & ~uint32_t(LAYOUT_RIGHT);
    each.mRect.x = (flags & LAYOUT_RIGHT) ? box.x : r.mRect.x;
    for (uint32_t i = n; i-- > 0;) {
        (void)drawMessage(int32_t(uint8_t(text[i])) + 2, slot, each);
        each.mRect.x += widths[i] + 1.0f;
    }
    return n;
}

uint32_t sMessage::drawNumberRect(int32_t value, float x, float y, float fontW, float fontH, uint32_t layoutFlags,
                                  uint32_t colour) {
    DrawRequest r;
    r.mRect = Rect{x, y, fontW, fontH};
    r.mLayoutFlags = layoutFlags;
    r.mColour[0] = colour;
    return drawNumber(value, r);
}

uint32_t sMessage::drawNumberNow(cDraw* context, cUnit* unit, int32_t value, const DrawRequest& r) {
    if (!isImmediatePhase(context)) return 0;
    char text[16];
    const uint32_t flags = r.mLayoutFlags;
    const bool time = (flags & LAYOUT_GROUP_2) && (flags & LAYOUT_GROUP_3);
    const uint32_t n = time ? formatTime(text, nullptr, nullptr, value, &r.mRect, flags)
                            : formatNumber(text, nullptr, nullptr, value, &r.mRect, flags);
    static constexpr uint32_t kColours[3] = {WHITE, DARK_GREY, GREY};
    float x = r.mRect.x;
    for (uint32_t i = n; i-- > 0;) {
        // Digit glyphs are every second cell from 0: "0" cell 0, "1" cell 2, ...
        const uint16_t code = uint16_t(2 * (int32_t(uint8_t(text[i])) - 48));
        drawGlyphNow(context, unit, code, 63, 2, 0, Rect{x, r.mRect.y, r.mRect.w, r.mRect.h}, 0, kColours, 0, 8,
                     r.mPriority, r.mpWarp);
        x += r.mRect.w * 63.0f / 128.0f + 1.0f;
    }
    return n;
}

float sMessage::placeNumberPair(int32_t a, int32_t b, const Rect& box, uint32_t flags, float widths[3]) {
    const uint32_t plain = flags & ~uint32_t(LAYOUT_RIGHT);
    const uint32_t slot = (flags & LAYOUT_NUMBER_WINDOW_1) ? 1 : 0;
    Rect r;
    measureNumber(a, &r, &box, plain);
    widths[0] = r.w;
    measureMessageLength(68, slot, &r, &box, plain);
    widths[1] = r.w;
    measureNumber(b, &r, &box, plain);
    widths[2] = r.w;
    const float total = widths[0] + widths[1] + widths[2];
    return (flags & LAYOUT_RIGHT) ? box.x - total : box.x;
}

uint32_t sMessage::drawNumberPair(int32_t a, int32_t b, const Rect& box, uint32_t layoutFlags, uint32_t colour1,
                                  uint32_t drawFlags, uint32_t stateWord, uint32_t priority) {
    float w[3];
    DrawRequest r;
    r.mRect = box;
    r.mRect.x = placeNumberPair(a, b, box, layoutFlags, w);
    r.mLayoutFlags = layoutFlags & ~uint32_t(LAYOUT_RIGHT);
    r.mColour[0] = colour1;
    r.mDrawFlags = drawFlags;
    r.mStateWord = stateWord;
    r.mPriority = priority;
    const uint32_t slot = (layoutFlags & LAYOUT_NUMBER_WINDOW_1) ? 1 : 0;
    uint32_t count = drawNumber(a, r);
    r.mRect.x += w[0];
    count += drawMessage(68, slot, r);
    r.mRect.x += w[1];
    return count + drawNumber(b, r);
}

uint32_t sMessage::drawNumberPairNow(cDraw* context, cUnit* unit, int32_t a, int32_t b, const DrawRequest& request) {
    if (!isImmediatePhase(context)) return 0;
    float w[3];
    DrawRequest r = request;
    r.mRect.x = placeNumberPair(a, b, request.mRect, request.mLayoutFlags, w);
    r.mLayoutFlags = request.mLayoutFlags & ~uint32_t(LAYOUT_RIGHT);
    const uint32_t slot = (request.mLayoutFlags & LAYOUT_NUMBER_WINDOW_1) ? 1 : 0;
    uint32_t count = drawNumberNow(context, unit, a, r);
    r.mRect.x += w[0];
    count += drawMessageNow(context, unit, 68, slot, r);
    r.mRect.x += w[1];
    return count + drawNumberNow(context, unit, b, r);
}

void sMessage::measureNumberPair(int32_t a, int32_t b, Rect* outBox, const Rect* origin, uint32_t flags) {
    if (!outBox) return;
    const Rect box = origin ? *origin : Rect{};
    float w[3];
    const float x = placeNumberPair(a, b, box, flags, w);
    Rect ra, rb;
    measureNumber(a, &ra, &box, flags & ~uint32_t(LAYOUT_RIGHT));
    measureNumber(b, &rb, &box, flags & ~uint32_t(LAYOUT_RIGHT));
    *outBox = Rect{x, box.y, w[0] + w[1] + w[2], std::max(ra.h, rb.h)};
}

// --- strings in window 11 ------------------------------------------------------------------------------

const sMessage::Instr* sMessage::findGlyph(const void* chars) {
    if (!chars || !mWindow[DEBUG_WINDOW].isOpen()) return nullptr;
    const auto* b = static_cast<const uint8_t*>(chars);
    const uint16_t value = uint16_t(b[0] | (b[0] ? b[1] << 8 : 0));
    WalkSession session(mWindow[DEBUG_WINDOW].mpMessage);
    for (const Instr* p = mWindow[DEBUG_WINDOW].getMessageStart(0); p && !isEnd(p, DEBUG_WINDOW) && walkStep();
         p = advance(p, 1, DEBUG_WINDOW))
        if (p->mCode == value) return p;
    return nullptr;
}

uint8_t sMessage::getGlyphWidth(uint16_t code) {
    if (!mWindow[DEBUG_WINDOW].isOpen()) return 128;
    WalkSession session(mWindow[DEBUG_WINDOW].mpMessage);
    for (const Instr* p = mWindow[DEBUG_WINDOW].getMessageStart(0); p && !isEnd(p, DEBUG_WINDOW) && walkStep();
         p = advance(p, 1, DEBUG_WINDOW))
        if (p->mCode == code) return p->mWidth;
    return 128;
}

uint32_t sMessage::drawString(const void* chars, const Rect& box, uint32_t layoutFlags, uint32_t colour1,
                              uint32_t drawFlags, uint32_t stateWord, uint32_t priority) {
    Window& w = mWindow[DEBUG_WINDOW];
    if (!w.isOpen() || !chars) return 0;
    const float limit = 0.95f * screenWidth();
    float x = box.x, y = box.y;
    uint32_t count = 0;
    auto glyph = [&](const Instr* g) {
        if (x + box.w > limit) {
            x = box.x;
            y += box.h + 3.0f;
        }
        pushGlyph(g, DEBUG_WINDOW, Rect{x, y, box.w, box.h}, layoutFlags, colour1, DARK_GREY, GREY, drawFlags,
                  stateWord, priority, nullptr);
        ++count;
        x += float(g->mWidth) * box.w / 128.0f + 1.0f;
    };
    lock();
    if (w.mpMessage && w.mpMessage->getHeader().mCharMode) {
        const auto* p = static_cast<const uint8_t*>(chars);
        while (*p) {
            if (*p == 10) {
                x = box.x;
                y += box.h + 3.0f;
                ++p;
                continue;
            }
            if (const Instr* g = findGlyph(p)) {
                glyph(g);
                const bool single = isTag(g) || (g->mFlags & rMessage::FLAG_SINGLE);
                p += (single || !p[1]) ? 1 : 2; // never past the terminator
            } else {
                x += box.w + 1.0f;
                p += p[1] ? 2 : 1;
            }
        }
    } else {
        for (const auto* p = static_cast<const uint16_t*>(chars); *p; ++p) {
            if (*p == 10) {
                x = box.x;
                y += box.h + 3.0f;
                continue;
            }
            const uint8_t bytes[2] = {uint8_t(*p), uint8_t(*p >> 8)};
            if (const Instr* g = findGlyph(bytes)) glyph(g);
            else x += box.w + 1.0f;
        }
    }
    unlock();
    cUnit* unit = findUnit(DEBUG_WINDOW);
    if (unit && count == 0) unit->die();
    else if (!unit && count > 0) ensureUnit(DEBUG_WINDOW);
    return count;
}

uint32_t sMessage::measureString(const uint16_t* chars, Rect* outBox, const Rect& box) {
    if (!outBox) return 0;
    *outBox = box;
    if (!chars || !*chars || !mWindow[DEBUG_WINDOW].isOpen()) return 0;
    const float limit = 0.95f * screenWidth();
    float x = box.x, y = box.y, minX = box.x, minY = box.y, maxX = box.x, maxY = box.y;
    uint32_t count = 0;
    for (const uint16_t* p = chars; *p; ++p) {
        if (*p == 10) {
            x = box.x;
            y += box.h + 3.0f;
            continue;
        }
        const uint8_t bytes[2] = {uint8_t(*p), uint8_t(*p >> 8)};
        const Instr* g = findGlyph(bytes);
        if (!g) {
            x += box.w + 1.0f;
            continue;
        }
        if (x + box.w > limit) {
            x = box.x;
            y += box.h + 3.0f;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        x += float(g->mWidth) * box.w / 128.0f;
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y + box.h);
        x += 1.0f;
        ++count;
    }
    *outBox = Rect{minX, minY, maxX - minX, maxY - minY};
    return count;
}
