#pragma once
// The engine's event-driven XML reader. It scans a `ZrStream` byte by byte with
// a state machine and calls a handler for every start tag, end tag, piece of
// text and processing instruction; it builds no tree.
//
// The syntax is a practical subset of XML: attribute values in double quotes
// only; the five named entities recognised by their first letters (l, g, q,
// am, ap) and numeric references of at most three decimal or two hexadecimal
// digits, both decoded in attribute values only; comments, processing
// instructions; text delivered only between a start tag and the next tag, its
// runs of blanks folded into one space.
//
//   struct cNames : ZrXmlReader::Handler {
//       void startElement(const char* name, const ZrXmlReader::Attribute* attrs, uint32_t count) override {
//           if (ZrXmlReader::hasAttribute("id", attrs, count)) ids.push_back(ZrXmlReader::findAttribute("id", attrs, count));
//       }
//       std::vector<std::string> ids;
//   };
//   ZrXmlReader reader(&stream, ZrXmlReader::MODE_TO_SJIS);
//   cNames names;
//   bool ok = reader.parse(&names);
//
// Cost: every byte is touched once; memory is two 8 KiB input buffers and a
// token buffer of 4 KiB (doubling for long names and values), all from the
// temporary heap and freed before `parse` returns. Attribute texts converted
// between Shift-JIS and UTF-8 are allocated per element.
//
// Threads: a reader is built on the stack around one stream and used for one
// document by one thread.

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"

#include <cstdint>
#include <cstring>

class ZrStream;

class ZrXmlReader {
public:
    /// Conversion modes, shared with `ZrXmlWriter`. Classification is `ZrCharset::detect`.
    enum Mode : uint32_t {
        MODE_NONE = 0,
        MODE_TO_UTF8 = 1, ///< texts classified as Shift-JIS are converted to UTF-8
        MODE_TO_SJIS = 2, ///< texts classified as UTF-8 (with or without mark) are converted to Shift-JIS
    };

    /// Most attributes of one element; an element with more fails the parse.
    static constexpr uint32_t MAX_ATTRIBUTES = 512;

    /// One attribute as the handler sees it. Both texts are zero-terminated and
    /// valid only during the `startElement` call.
    struct Attribute {
        const char* mpName;
        const char* mpValue;
    };

    /// Receives the events of one parse. All strings are zero-terminated and valid
    /// only during the call. A handler stops the parse by calling `error`.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void endDocument() {}
        virtual void endElement(const char* /*name*/) {}
        /// A piece of text; `length` counts the terminating zero.
        virtual void characters(const char* /*text*/, uint32_t /*length*/) {}
        virtual void processingInstruction(const char* /*target*/, const char* /*data*/) {}
        /// The declaration `<?x...?>` was met (its contents are not reported).
        virtual void xmlDeclaration() {}
        virtual void startElement(const char* /*name*/, const Attribute* /*attributes*/, uint32_t /*count*/) {}
        /// Sets the error flag (the parse ends at the next byte, failed) and prints "error <message>".
        virtual void error(const char* message);

        bool mbError = false;
    };

    /// A growing array of `T` in allocator slot `Slot`, grown by its strategy:
    /// 0 never grows, 1 doubles the capacity.
    template <typename T, uint32_t Slot>
    class managed_dynamic_array {
    public:
        enum Strategy : uint32_t { STRATEGY_FIXED = 0, STRATEGY_DOUBLE = 1 };
        /// Growth stops here so that sizes stay far from the 32-bit limit.
        static constexpr uint32_t MAX_CAPACITY = 0x4000000; // 64 Mi elements

        managed_dynamic_array(uint32_t capacity, uint32_t strategy) : mStrategy(strategy) {
            if (capacity > 0 && capacity <= MAX_CAPACITY) {
                mpData = static_cast<T*>(gZrAllocatorTable[Slot]->allocate(capacity * sizeof(T), 16));
                if (mpData) mCapacity = capacity;
            }
        }
        ~managed_dynamic_array() { gZrAllocatorTable[Slot]->free(mpData); }
        managed_dynamic_array(const managed_dynamic_array&) = delete;
        managed_dynamic_array& operator=(const managed_dynamic_array&) = delete;

        /// Makes room for `length` elements; false (nothing changed) when the array cannot hold them.
        [[nodiscard, gnu::noinline]] bool expandBuffer(uint32_t length) {
            if (length <= mCapacity) return true;
            if (mStrategy == STRATEGY_FIXED) return false;
            if (mStrategy != STRATEGY_DOUBLE) {
                ZrLog::print("%s: unknown strategy type[%x].\n",
                             "ZrXmlReader::managed_dynamic_array<unsigned char,5>::expandBuffer", mStrategy);
                return false;
            }
            if (length > MAX_CAPACITY) return false;
            uint32_t capacity = mCapacity ? mCapacity : 16;
            while (capacity < length) capacity *= 2;
            if (capacity > MAX_CAPACITY) capacity = MAX_CAPACITY;
            T* fresh = static_cast<T*>(gZrAllocatorTable[Slot]->allocate(capacity * sizeof(T), 16));
            if (!fresh) return false;
            if (mSize) std::memcpy(fresh, mpData, mSize * sizeof(T));
            gZrAllocatorTable[Slot]->free(mpData);
            mpData = fresh;
            mCapacity = capacity;
            return true;
        }
        [[nodiscard]] bool push(T value) {
            if (mSize < mCapacity) {
                mpData[mSize++] = value;
                return true;
            }
            if (!expandBuffer(mSize + 1)) return false;
            mpData[mSize++] = value;
            return true;
        }
        [[nodiscard]] bool append(const T* values, uint32_t count) {
            if (count == 0) return true;
            if (count > MAX_CAPACITY - mSize || !expandBuffer(mSize + count)) return false;
            std::memcpy(mpData + mSize, values, count * sizeof(T));
            mSize += count;
            return true;
        }
        T* data() const { return mpData; }
        uint32_t size() const { return mSize; }
        uint32_t capacity() const { return mCapacity; }
        /// Sets the number of elements held, at most the capacity (the caller wrote them).
        void setSize(uint32_t size) { mSize = size <= mCapacity ? size : mCapacity; }
        /// Keeps the first `size` elements (never more than there are).
        void truncate(uint32_t size) {
            if (size < mSize) mSize = size;
        }
        void clear() { mSize = 0; }

    private:
        T* mpData = nullptr;
        uint32_t mSize = 0;
        uint32_t mCapacity = 0;
        uint32_t mStrategy;
    };

    /// `stream` is not owned; `mode` is one of `Mode`.
    ZrXmlReader(ZrStream* stream, uint32_t mode) : mpStream(stream), mMode(mode) {}
    virtual ~ZrXmlReader() = default;
    ZrXmlReader(const ZrXmlReader&) = delete;
    ZrXmlReader& operator=(const ZrXmlReader&) = delete;

    /// Reads the stream to its end, reporting to `handler`. True when the input was
    /// read to its end without a syntax error, a handler error, or a document cut
    /// off inside markup or inside an element; otherwise the failure is printed,
    /// the handler's `error` receives "Unknown error." and the result is false.
    [[nodiscard]] virtual bool parse(Handler* handler);

    /// The value of the first attribute named exactly `name` (case-sensitive), or "".
    static const char* findAttribute(const char* name, const Attribute* attributes, uint32_t count);
    /// Whether an attribute named exactly `name` exists.
    static bool hasAttribute(const char* name, const Attribute* attributes, uint32_t count);

private:
    ZrStream* mpStream;
    uint32_t mMode;
};
