#include "engine/io/ZrXmlReader.h"

#include "engine/core/ZrCharset.h"
#include "engine/io/ZrStream.h"

#include <cstring>

void ZrXmlReader::Handler::error(const char* message) {
    mbError = true;
    ZrLog::print("error %s\n", message);
}

const char* ZrXmlReader::findAttribute(const char* name, const Attribute* attributes, uint32_t count) {
    if (!name || !attributes) return "";
    for (uint32_t i = 0; i < count; ++i)
        if (attributes[i].mpName && std::strcmp(attributes[i].mpName, name) == 0)
            return attributes[i].mpValue ? attributes[i].mpValue : "";
    return "";
}

bool ZrXmlReader::hasAttribute(const char* name, const Attribute* attributes, uint32_t count) {
    if (!name || !attributes) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (attributes[i].mpName && std::strcmp(attributes[i].mpName, name) == 0) return true;
    return false;
}

namespace {

using TokenBuffer = ZrXmlReader::managed_dynamic_array<unsigned char, ZrAllocator::CATEGORY_TEMPORARY>;

constexpr uint32_t PIECE_SIZE = 4096;      // bytes asked of the stream per read
constexpr uint32_t INPUT_SIZE = 8192;      // each of the two input buffers
constexpr uint32_t TOP_UP_MARK = 2048;     // fewer bytes than this left in a piece: top up
constexpr uint32_t TEXT_PIECE = 4095;      // text is delivered in pieces of at most this
constexpr uint32_t TOKEN_SIZE = 4096;      // first capacity of the token buffer

enum State : uint8_t {
    START,
    BOM_FF,
    BOM_FE,
    BOM_EF,
    OUTSIDE,
    TAG_OPEN,
    TAG_SPACE,
    ELEMENT_NAME,
    ATTR_SPACE,
    ATTR_NAME,
    ATTR_EQ,
    VALUE_START,
    VALUE,
    AFTER_VALUE,
    EMPTY_CLOSE,
    END_TAG_START,
    END_TAG_NAME,
    TEXT,
    ENTITY,
    ENTITY_A,
    ENTITY_END,
    CHARREF,
    HEXREF,
    PI_START,
    PI_TARGET,
    PI_DATA,
    PI_END,
    SKIP_TO_GT,
    DECL,
    DECL_VALUE,       // waiting for the opening quote of a declaration value
    DECL_VALUE_TEXT,  // inside it, up to the closing quote
    BANG,
    COMMENT_START,
    COMMENT,
    COMMENT_DASH,
    COMMENT_END,
    ERROR,
};

inline bool isXmlBlank(uint8_t b) { return b <= 0x20; }

void* allocTemp(uint32_t size) { return gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->allocate(size, 16); }
void freeTemp(void* p) { gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->free(p); }

// The working state of one parse.
class cXmlParser {
public:
    cXmlParser(ZrStream* stream, uint32_t mode, ZrXmlReader::Handler* handler)
        : mpStream(stream), mMode(mode), mpHandler(handler), mToken(TOKEN_SIZE, TokenBuffer::STRATEGY_DOUBLE) {}
    ~cXmlParser() {
        dropConverted();
        freeTemp(mpInput[0]);
        freeTemp(mpInput[1]);
    }

    bool run();

private:
    // Per attribute: offsets of its texts in the token buffer, and the converted
    // texts the parser owns (null when the token's text is used).
    struct AttrSlot {
        uint32_t mNameOffset;
        uint32_t mValueOffset;
        char* mpConvertedName;
        char* mpConvertedValue;
    };

    uint32_t readPiece(uint8_t* dst, uint32_t count);
    void topUp();
    bool scan();
    bool scanText();
    bool skipTo(uint8_t byte);
    template <typename Stop>
    int copyRun(const uint8_t* in, Stop stop);
    bool characterReference(uint32_t base);
    void startElement();
    char* convert(const char* text);
    void dropConverted();
    bool fail(const char* message = nullptr);
    bool tooLong();

    bool push(uint8_t b) { return mToken.push(b) || tooLong(); }
    bool append(const uint8_t* p, uint32_t n) { return mToken.append(p, n) || tooLong(); }
    const char* tokenAt(uint32_t offset) const { return reinterpret_cast<const char*>(mToken.data()) + offset; }

    ZrStream* mpStream;
    uint32_t mMode;
    ZrXmlReader::Handler* mpHandler;

    uint8_t* mpInput[2] = {nullptr, nullptr};
    uint32_t mCurrent = 0; // which input buffer is scanned
    uint32_t mPos = 0;
    uint32_t mEnd = 0;
    bool mbEof = false;

    TokenBuffer mToken;
    State mState = START;
    State mSaved = VALUE;     // where an entity returns to
    bool mbPendingBlank = false;
    bool mbConverted = false;  // some attribute text of this element was converted
    uint32_t mAttrCount = 0;
    uint32_t mAttrStarted = 0; // attributes whose name began in this element
    uint32_t mNameOffset = 0;
    uint32_t mTargetOffset = 0;
    uint32_t mDataOffset = 0;
    uint32_t mDepth = 0;      // open elements, to tell a cut-off document
    AttrSlot mAttr[ZrXmlReader::MAX_ATTRIBUTES];
    ZrXmlReader::Attribute mPairs[ZrXmlReader::MAX_ATTRIBUTES];
};

// Fills `dst` with up to `count` bytes, whatever size of pieces the stream delivers.
uint32_t cXmlParser::readPiece(uint8_t* dst, uint32_t count) {
    uint32_t total = 0;
    while (total < count && !mbEof) {
        const uint32_t n = mpStream ? mpStream->read(dst + total, count - total) : 0;
        if (n == 0) mbEof = true;
        total += n < count - total ? n : count - total; // a stream that claims more than asked is not trusted
    }
    return total;
}

// Keeps at least TOP_UP_MARK bytes ahead of the current byte where the input has
// them: the rest of the piece moves to the front of the other buffer and more is
// read behind it. Character references are then read ahead within one buffer.
void cXmlParser::topUp() {
    const uint32_t rest = mEnd - mPos;
    if (mbEof || rest >= TOP_UP_MARK) return;
    uint8_t* other = mpInput[mCurrent ^ 1];
    std::memcpy(other, mpInput[mCurrent] + mPos, rest);
    const uint32_t n = readPiece(other + rest, PIECE_SIZE - rest);
    if (n == 0) return;
    mCurrent ^= 1;
    mPos = 0;
    mEnd = rest + n;
}

bool cXmlParser::tooLong() {
    ZrLog::print("error token too long for memory, %u bytes.\n", mToken.size());
    return false;
}

void cXmlParser::dropConverted() {
    if (!mbConverted) return;
    mbConverted = false;
    for (uint32_t i = 0; i < mAttrCount; ++i) {
        freeTemp(mAttr[i].mpConvertedName);
        freeTemp(mAttr[i].mpConvertedValue);
        mAttr[i].mpConvertedName = mAttr[i].mpConvertedValue = nullptr;
    }
}

// The converted copy of an attribute text, or null when it stays as it is.
char* cXmlParser::convert(const char* text) {
    if (ZrCharset::isAscii(text, -1)) return nullptr;
    const uint32_t cls = ZrCharset::detect(text, -1);
    int32_t (*fn)(const char*, int32_t, char*, int32_t) = nullptr;
    if (mMode == ZrXmlReader::MODE_TO_UTF8 && cls == ZrCharset::CLASS_SJIS) {
        fn = ZrCharset::convertSJISToUTF8;
    } else if (mMode == ZrXmlReader::MODE_TO_SJIS &&
               (cls == ZrCharset::CLASS_UTF8 || cls == ZrCharset::CLASS_UTF8_BOM)) {
        fn = ZrCharset::convertUTF8ToSJIS;
        if (cls == ZrCharset::CLASS_UTF8_BOM) text += 3; // the mark has no Shift-JIS form
    }
    if (!fn) return nullptr;
    const int32_t size = fn(text, -1, nullptr, 0);
    if (size <= 0) return nullptr;
    char* out = static_cast<char*>(allocTemp(static_cast<uint32_t>(size)));
    if (out && fn(text, -1, out, size) > 0) return out;
    freeTemp(out);
    return nullptr;
}

// True when a byte of 0x80 or more lies in [begin, end): eight bytes at a time.
bool hasHighByte(const unsigned char* begin, const unsigned char* end) {
    uint64_t bits = 0;
    for (; end - begin >= 8; begin += 8) {
        uint64_t word;
        std::memcpy(&word, begin, 8);
        bits |= word;
    }
    for (; begin < end; ++begin) bits |= *begin;
    return (bits & 0x8080808080808080ull) != 0;
}

void cXmlParser::startElement() {
    // Only texts with bytes of 0x80 or more can need converting; most elements have none.
    const bool converting = (mMode == ZrXmlReader::MODE_TO_UTF8 || mMode == ZrXmlReader::MODE_TO_SJIS) &&
                            hasHighByte(mToken.data() + mNameOffset, mToken.data() + mToken.size());
    for (uint32_t i = 0; i < mAttrCount; ++i) {
        AttrSlot& a = mAttr[i];
        if (converting) {
            a.mpConvertedName = convert(tokenAt(a.mNameOffset));
            a.mpConvertedValue = convert(tokenAt(a.mValueOffset));
            mbConverted = mbConverted || a.mpConvertedName || a.mpConvertedValue;
        }
        mPairs[i].mpName = a.mpConvertedName ? a.mpConvertedName : tokenAt(a.mNameOffset);
        mPairs[i].mpValue = a.mpConvertedValue ? a.mpConvertedValue : tokenAt(a.mValueOffset);
    }
    mpHandler->startElement(tokenAt(mNameOffset), mPairs, mAttrCount);
    ++mDepth;
    mToken.clear();
    mbPendingBlank = false;
}

// The failure path: what was being read, then the handler's error.
bool cXmlParser::fail(const char* message) {
    if (message) ZrLog::print("%s", message);
    const uint32_t size = mToken.size();
    if (size > 0) {
        const char* text = tokenAt(0);
        ZrLog::print("error tag  : %.*s\n", static_cast<int>(strnlen(text, size)), text);
    }
    if (mAttrCount > 0 && mAttrStarted > 0) {
        // The attribute being read: the one begun last.
        const uint32_t offset = mAttr[mAttrStarted - 1].mNameOffset;
        if (offset < size) {
            const char* name = tokenAt(offset);
            ZrLog::print("error attr : %.*s\n", static_cast<int>(strnlen(name, size - offset)), name);
        }
    }
    mpHandler->error("Unknown error.");
    return false;
}

// A numeric reference whose first digit is the current byte: the characters up to
// the next ';' (or the end of what is buffered) must be at most three decimal or
// two hexadecimal digits; the value is kept in one byte.
bool cXmlParser::characterReference(uint32_t base) {
    const uint8_t* in = mpInput[mCurrent];
    uint32_t end = mPos;
    while (end < mEnd && in[end] != ';') ++end;
    const uint32_t count = end - mPos;
    if (count > (base == 10 ? 3u : 2u)) {
        ZrLog::print("error invalid digit %d.\n", static_cast<int>(count));
        return false;
    }
    uint8_t value = 0;
    for (uint32_t i = mPos; i < end; ++i) {
        const uint8_t c = in[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else {
            ZrLog::print(base == 10 ? "error invalid decimal character, after special character(&#).\n"
                                    : "error invalid hexadecimal character, after special character(&#).\n");
            return false;
        }
        value = static_cast<uint8_t>(value * base + digit); // wraps modulo 256
    }
    if (!push(value)) return false;
    mPos = end; // ENTITY_END takes the ';'
    mState = ENTITY_END;
    return true;
}

// Moves to the next `byte` of the piece (true), or past its end when there is none.
bool cXmlParser::skipTo(uint8_t byte) {
    const uint8_t* in = mpInput[mCurrent];
    const void* found = std::memchr(in + mPos, byte, mEnd - mPos);
    mPos = found ? static_cast<uint32_t>(static_cast<const uint8_t*>(found) - in) : mEnd;
    return found != nullptr;
}

// Copies bytes of the piece from the current one into the token up to the first
// that `stop` accepts: 1 when there is one (the position is on it), 0 when the
// piece ended first, -1 when the token cannot grow.
template <typename Stop>
int cXmlParser::copyRun(const uint8_t* in, Stop stop) {
    const uint32_t most = mToken.size() + (mEnd - mPos);
    if (most > mToken.capacity() && !mToken.expandBuffer(most)) {
        tooLong();
        return -1;
    }
    unsigned char* const base = mToken.data();
    unsigned char* dst = base + mToken.size();
    const uint8_t* p = in + mPos;
    const uint8_t* const end = in + mEnd;
    while (p < end && !stop(*p)) *dst++ = *p++;
    mToken.setSize(static_cast<uint32_t>(dst - base));
    mPos = static_cast<uint32_t>(p - in);
    return p < end ? 1 : 0;
}

// Text between a start tag and the next tag: blanks fold into one space, and
// long text goes out in pieces cut at a space.
bool cXmlParser::scanText() {
    const uint8_t* in = mpInput[mCurrent];
    while (mPos < mEnd) {
        const uint8_t c = in[mPos];
        if (c == '<') {
            const uint32_t size = mToken.size();
            if (size > 1 || (size == 1 && !mbPendingBlank)) {
                if (!push(0)) return false;
                mpHandler->characters(tokenAt(0), size + 1);
            }
            mToken.clear();
            mState = TAG_OPEN;
            ++mPos;
            return true;
        }
        if (isXmlBlank(c)) {
            if (!mbPendingBlank && !push(' ')) return false;
            mbPendingBlank = true;
            ++mPos;
            continue;
        }
        // A run of other bytes, up to the piece limit.
        uint32_t stop = mPos + 1;
        const uint32_t room = TEXT_PIECE - mToken.size();
        const uint32_t limit = mEnd - mPos < room ? mEnd : mPos + room;
        while (stop < limit && in[stop] != '<' && !isXmlBlank(in[stop])) ++stop;
        if (!append(in + mPos, stop - mPos)) return false;
        mPos = stop;
        mbPendingBlank = false;
        if (mToken.size() >= TEXT_PIECE) {
            // Cut at the last space after the first byte; without one the whole piece goes out.
            unsigned char* t = mToken.data();
            uint32_t cut = mToken.size() - 1;
            while (cut > 0 && t[cut] != ' ') --cut;
            if (cut > 0) {
                t[cut] = 0;
                mpHandler->characters(tokenAt(0), cut + 1);
                const uint32_t rest = mToken.size() - cut - 1;
                std::memmove(t, t + cut + 1, rest);
                mToken.truncate(rest);
            } else {
                if (!push(0)) return false;
                mpHandler->characters(tokenAt(0), mToken.size());
                mToken.clear();
            }
            if (mpHandler->mbError) return true;
        }
    }
    return true;
}

// Runs the state machine over the rest of the current piece. False on an error.
//
// The states of a tag follow one another without a return to the top of the loop
// (the jumps below) as long as no handler was called: the handler's error flag is
// looked at before the first byte after every call.
bool cXmlParser::scan() {
    const auto nameEnd = [](uint8_t b) { return isXmlBlank(b) || b == '/' || b == '>'; };
    const auto attrNameEnd = [](uint8_t b) { return isXmlBlank(b) || b == '='; };
    const auto valueEnd = [](uint8_t b) { return b == '"' || b == '&'; };
    const auto endNameEnd = [](uint8_t b) { return isXmlBlank(b) || b == '>'; };
    while (mPos < mEnd) {
        if (mpHandler->mbError) mState = ERROR;
        const uint8_t* in = mpInput[mCurrent];
        uint8_t c = in[mPos];
        switch (mState) {
        case START:
            if (c == 0xFF) mState = BOM_FF;
            else if (c == 0xFE) mState = BOM_FE;
            else if (c == 0xEF) mState = BOM_EF;
            else if (c == '<') mState = TAG_OPEN;
            else return fail("error invalid, first character of file.\n");
            break;
        case BOM_FF:
        case BOM_FE:
            mState = OUTSIDE;
            break;
        case BOM_EF:
            if (c != 0xBB) mState = OUTSIDE;
            break;
        case OUTSIDE:
            if (!skipTo('<')) continue;
            mState = TAG_OPEN;
            if (++mPos < mEnd) goto tagOpen;
            continue;
        case TAG_OPEN:
        case TAG_SPACE:
        tagOpen:
            c = in[mPos];
            if (mState == TAG_OPEN && c == '?') mState = PI_START;
            else if (mState == TAG_OPEN && c == '!') mState = BANG;
            else if (mState == TAG_OPEN && c == '/') mState = END_TAG_START;
            else if (isXmlBlank(c)) mState = TAG_SPACE;
            else {
                dropConverted();
                mAttrCount = mAttrStarted = 0;
                mNameOffset = mToken.size();
                if (!push(c)) return fail();
                mState = ELEMENT_NAME;
                if (++mPos < mEnd) goto elementName;
                continue;
            }
            break;
        case ELEMENT_NAME:
        elementName: {
            const int found = copyRun(in, nameEnd);
            if (found < 0) return fail();
            if (found == 0) continue;
            if (!push(0)) return fail();
            c = in[mPos];
            if (c == '/') {
                mState = EMPTY_CLOSE;
                if (++mPos < mEnd) goto emptyClose;
                continue;
            }
            if (c == '>') {
                startElement();
                mState = TEXT;
                break;
            }
            mState = ATTR_SPACE;
            if (++mPos < mEnd) goto attrSpace;
            continue;
        }
        case ATTR_SPACE:
        attrSpace:
            c = in[mPos];
            if (c == '/') {
                mState = EMPTY_CLOSE;
                if (++mPos < mEnd) goto emptyClose;
                continue;
            }
            if (c == '>') {
                startElement();
                mState = TEXT;
            } else if (!isXmlBlank(c)) {
                if (mAttrCount >= ZrXmlReader::MAX_ATTRIBUTES)
                    return fail("error too many attributes, more than 512.\n");
                mAttrStarted = mAttrCount + 1;
                mAttr[mAttrCount] = {mToken.size(), mToken.size(), nullptr, nullptr};
                if (!push(c)) return fail(); // the first byte belongs to the name, whatever it is
                mState = ATTR_NAME;
                if (++mPos < mEnd) goto attrName;
                continue;
            }
            break;
        case ATTR_NAME:
        attrName: {
            const int found = copyRun(in, attrNameEnd);
            if (found < 0) return fail();
            if (found == 0) continue;
            if (!push(0)) return fail();
            mState = ATTR_EQ;
            if (++mPos < mEnd) goto attrEq;
            continue;
        }
        case ATTR_EQ:
        attrEq:
            if (!skipTo('"')) continue;
            mState = VALUE_START;
            if (++mPos < mEnd) goto valueStart;
            continue;
        case VALUE_START:
        valueStart:
            topUp();
            in = mpInput[mCurrent];
            mAttr[mAttrCount].mValueOffset = mToken.size();
            mState = VALUE;
            [[fallthrough]]; // the same byte, read as part of the value
        case VALUE: {
            const int found = copyRun(in, valueEnd);
            if (found < 0) return fail();
            if (found == 0) continue;
            if (in[mPos] == '&') {
                mSaved = VALUE;
                mState = ENTITY;
                break;
            }
            if (!push(0)) return fail();
            ++mAttrCount;
            mState = AFTER_VALUE;
            if (++mPos < mEnd) goto afterValue;
            continue;
        }
        case AFTER_VALUE:
        afterValue:
            c = in[mPos];
            if (c == '/' || c == '>') goto attrSpace; // the tag ends as it does after a blank
            if (isXmlBlank(c)) {
                mState = ATTR_SPACE;
                if (++mPos < mEnd) goto attrSpace;
                continue;
            }
            if (!push(c)) return fail(); // kept in the token, otherwise ignored
            break;
        case EMPTY_CLOSE:
        emptyClose:
            if (in[mPos] != '>') return fail("error invalid, Nothing tag close character.\n");
            startElement();
            mpHandler->endElement(tokenAt(mNameOffset));
            --mDepth;
            mToken.clear();
            mState = OUTSIDE;
            break;
        case END_TAG_START:
            if (!isXmlBlank(c)) {
                mNameOffset = mToken.size();
                if (!push(c)) return fail();
                mState = END_TAG_NAME;
            }
            break;
        case END_TAG_NAME: {
            const int found = copyRun(in, endNameEnd);
            if (found < 0) return fail();
            if (found == 0) continue;
            if (in[mPos] == '>') {
                if (!push(0)) return fail();
                mpHandler->endElement(tokenAt(mNameOffset));
                if (mDepth > 0) --mDepth;
                mToken.clear();
                mState = OUTSIDE;
            }
            break; // blanks in an end tag are dropped
        }
        case TEXT:
            if (!scanText()) return fail();
            continue;
        case ENTITY:
            if (c == 'l' || c == 'g' || c == 'q') {
                if (!push(c == 'l' ? '<' : c == 'g' ? '>' : '"')) return fail();
                mState = ENTITY_END;
            } else if (c == 'a') mState = ENTITY_A;
            else if (c == '#') mState = CHARREF;
            else return fail("error invalid or not supported, after special character(&).\n");
            break;
        case ENTITY_A:
            if (c != 'm' && c != 'p') return fail("error invalid or not supported, after special character(&).\n");
            if (!push(c == 'm' ? '&' : '\'')) return fail();
            mState = ENTITY_END;
            break;
        case ENTITY_END:
            if (!skipTo(';')) continue;
            mState = mSaved;
            break;
        case CHARREF:
            topUp(); // the reference is then read ahead within one buffer
            in = mpInput[mCurrent];
            if (c == 'x' || c == 'X') mState = HEXREF;
            else if (c == '0' && mPos + 1 < mEnd && (in[mPos + 1] == 'x' || in[mPos + 1] == 'X')) {
                ++mPos;
                mState = HEXREF;
            } else if (c >= '0' && c <= '9') {
                if (!characterReference(10)) return fail();
                continue;
            } else return fail("error invalid numeric character, after special character(&#).\n");
            break;
        case HEXREF:
            topUp();
            if (!characterReference(16)) return fail();
            continue;
        case PI_START:
            if (c == 'x') {
                mpHandler->xmlDeclaration();
                mState = DECL;
            } else {
                mTargetOffset = mToken.size();
                if (!push(c)) return fail();
                mState = PI_TARGET;
            }
            break;
        case PI_TARGET:
            if (isXmlBlank(c)) {
                if (!push(0)) return fail();
                mDataOffset = mToken.size();
                mState = PI_DATA;
            } else if (!push(c)) return fail();
            break;
        case PI_DATA:
            if (c == '?') {
                if (!push(0)) return fail();
                mpHandler->processingInstruction(tokenAt(mTargetOffset), tokenAt(mDataOffset));
                mToken.truncate(mTargetOffset); // the texts were valid only during the call
                mState = PI_END;
            } else if (!push(c)) return fail();
            break;
        case PI_END:
        case SKIP_TO_GT:
        case COMMENT_END:
            if (c == '>') mState = OUTSIDE;
            break;
        case DECL:
            if (c == '>') mState = OUTSIDE;
            else if (c == 'v' || c == 'e') mState = DECL_VALUE;
            break;
        case DECL_VALUE:
            if (c == '"') mState = DECL_VALUE_TEXT;
            break;
        case DECL_VALUE_TEXT:
            if (c == '"') mState = DECL;
            break;
        case BANG:
            mState = c == '-' ? COMMENT_START : SKIP_TO_GT;
            break;
        case COMMENT_START:
            if (c == '-') mState = COMMENT;
            break;
        case COMMENT:
            if (!skipTo('-')) continue;
            mState = COMMENT_DASH;
            break;
        case COMMENT_DASH:
            mState = c == '-' ? COMMENT_END : COMMENT;
            break;
        case ERROR:
            return fail();
        }
        ++mPos;
    }
    return true;
}

bool cXmlParser::run() {
    mpInput[0] = static_cast<uint8_t*>(allocTemp(INPUT_SIZE));
    mpInput[1] = static_cast<uint8_t*>(allocTemp(INPUT_SIZE));
    if (!mpInput[0] || !mpInput[1] || !mToken.data()) {
        ZrLog::print("error out of memory for the reader's buffers.\n");
        mpHandler->error("Unknown error.");
        return false;
    }
    mEnd = readPiece(mpInput[0], PIECE_SIZE);
    while (mEnd > 0) {
        if (!scan()) return false;
        if (mbEof) break;
        // The next piece goes to the other buffer; nothing points into the input.
        mCurrent ^= 1;
        mPos = 0;
        mEnd = readPiece(mpInput[mCurrent], PIECE_SIZE);
    }
    // An error on the last byte, or a document that ends inside markup or inside
    // an element, fails like any other error.
    if (mpHandler->mbError || mState == ERROR) return fail();
    const bool between = mState == START || mState == OUTSIDE || mState == BOM_FF || mState == BOM_FE ||
                         mState == BOM_EF;
    if (!between || mDepth > 0) return fail("error unexpected end of file.\n");
    mpHandler->endDocument();
    return true;
}

} // namespace

bool ZrXmlReader::parse(Handler* handler) {
    if (!handler) return false;
    cXmlParser parser(mpStream, mMode, handler);
    return parser.run();
}
