#pragma once
// The engine's string value.
//
// A `ZrString` is a handle to an immutable, reference-counted block of 8-bit
// characters taken from the string allocator (table slot 2, STRING). Copies
// share the block; every change builds a new block, so a block, once built,
// is never written again and may be shared between threads. The empty string
// owns no block.
//
// Cost: copying or assigning is one interlocked increment; only construction
// from text, `append`, `concat` and `format` allocate.
//
// Threads: block counts are atomic, so handles sharing one block may be copied
// and released on different threads at once. A single handle has no guard.
//
//   ZrString name("stage");
//   ZrString path = name;           // shares the block
//   path.append(ZrString("\\st01"));  // builds a new block; `name` is unchanged
//   path.format("%s_%02d", name.getText(), 3);

#include <atomic>
#include <cstdarg>
#include <cstdint>

class ZrString {
public:
    /// The shared character block: count, length, then length + 1 characters.
    struct Block {
        std::atomic<int32_t> mRefCount; ///< handles sharing the block
        uint32_t mLength;               ///< characters without the terminator
        char mText[4];                  ///< the text and its zero byte (the block is length + 12 bytes)
    };
    static_assert(sizeof(Block) == 12, "a block is its 8-byte header plus at least 4 characters");

    /// Bytes requested for a block holding `length` characters.
    static constexpr uint64_t blockSize(uint64_t length) { return length + 12; }

    constexpr ZrString() = default;
    /// Null or "" give the empty string; otherwise a new block holding a copy of the text.
    ZrString(const char* text);
    /// Shares `other`'s block.
    ZrString(const ZrString& other);
    /// Takes over `other`'s block; `other` becomes empty.
    ZrString(ZrString&& other) noexcept : mpBlock(other.mpBlock) { other.mpBlock = nullptr; }
    ~ZrString() { release(); }

    /// Shares `other`'s block (nothing happens when both hold the same block).
    ZrString& operator=(const ZrString& other);
    ZrString& operator=(ZrString&& other) noexcept;

    /// Gives up the block (freeing it when this was the last handle); the string becomes empty.
    void release();

    /// The characters; "" for the empty string. Valid while a handle holds the block.
    const char* getText() const { return mpBlock ? mpBlock->mText : ""; }
    /// Number of characters, 0 for the empty string.
    uint32_t getLength() const { return mpBlock ? mpBlock->mLength : 0; }
    bool isEmpty() const { return mpBlock == nullptr; }

    /// Appends `other`'s text: an empty `other` changes nothing, an empty this shares
    /// `other`'s block, otherwise a new joined block replaces this one's.
    ZrString& append(const ZrString& other);

    /// A new string holding `a`'s characters followed by `b`'s (count 1).
    [[nodiscard]] static ZrString concat(const ZrString& a, const ZrString& b);

    /// Compares `a`'s length of characters of both strings as unsigned bytes: the
    /// difference of the first differing pair, or 0. Only meaningful when `b` is
    /// at least as long as `a`; callers ordering strings compare lengths first.
    [[nodiscard]] static int compareChars(const ZrString& a, const ZrString& b);

    /// Replaces the text with printf-style output, cut to at most 1,022 characters.
    /// The text is built in a 1,024-byte scratch buffer from table slot 5 (TEMPORARY).
    ZrString& format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ZrString& vformat(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    /// The shared block, or null for the empty string (for checks of sharing).
    const Block* getBlock() const { return mpBlock; }
    /// Handles sharing the block; 0 for the empty string.
    int32_t getRefCount() const { return mpBlock ? mpBlock->mRefCount.load(std::memory_order_relaxed) : 0; }

    /// Longest output `format` keeps.
    static constexpr uint32_t FORMAT_MAX = 1022;

private:
    /// A block with count 1 holding `length` characters copied from `a` then `b`; null when refused.
    static Block* makeBlock(const char* a, uint32_t lengthA, const char* b, uint32_t lengthB);
    static void addRef(Block* block) {
        if (block) block->mRefCount.fetch_add(1, std::memory_order_relaxed);
    }

    Block* mpBlock = nullptr;
};

/// The first place in `text` where `pattern` occurs, or null. Bytes 0-127 are
/// compared after upper-casing (only ASCII letters fold); bytes 128-255 exactly.
/// An empty or null pattern is never found.
[[nodiscard]] const char* findTextNoCase(const char* text, const char* pattern);
