#include "engine/core/ZrString.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {
ZrAllocator* stringAllocator() { return gZrAllocatorTable[ZrAllocator::CATEGORY_STRING]; }

// Size of the scratch buffer of `format`; vsnprintf is told one byte less, so the
// text is cut to 1,022 characters plus its terminator.
constexpr uint32_t FORMAT_BUFFER_SIZE = 1024;
} // namespace

ZrString::Block* ZrString::makeBlock(const char* a, uint32_t lengthA, const char* b, uint32_t lengthB) {
    const uint64_t length = uint64_t{lengthA} + lengthB;
    const uint64_t size = blockSize(length);
    if (size > 0xFFFFFFFFu) {
        ZrLog::print("ZrString: text of %llu characters is too long\n", static_cast<unsigned long long>(length));
        return nullptr;
    }
    void* memory = stringAllocator()->allocate(static_cast<uint32_t>(size), 16);
    if (!memory) {
        ZrLog::print("ZrString: allocation of %u bytes failed\n", static_cast<uint32_t>(size));
        return nullptr;
    }
    Block* block = ::new (memory) Block{};
    block->mRefCount.store(1, std::memory_order_relaxed);
    block->mLength = static_cast<uint32_t>(length);
    char* text = block->mText; // the characters run on past the declared array
    if (lengthA) std::memcpy(text, a, lengthA);
    if (lengthB) std::memcpy(text + lengthA, b, lengthB);
    text[length] = '\0';
    return block;
}

ZrString::ZrString(const char* text) {
    if (!text || !*text) return;
    const size_t length = std::strlen(text);
    if (length > 0xFFFFFFFFu) {
        ZrLog::print("ZrString: text of %zu characters is too long\n", length);
        return;
    }
    mpBlock = makeBlock(text, static_cast<uint32_t>(length), nullptr, 0);
}

ZrString::ZrString(const ZrString& other) : mpBlock(other.mpBlock) { addRef(mpBlock); }

ZrString& ZrString::operator=(const ZrString& other) {
    if (mpBlock == other.mpBlock) return *this;
    // Share first, then let go: the order keeps a block alive that only this
    // handle and `other` reach through some outer owner.
    Block* incoming = other.mpBlock;
    addRef(incoming);
    release();
    mpBlock = incoming;
    return *this;
}

ZrString& ZrString::operator=(ZrString&& other) noexcept {
    if (this == &other) return *this;
    if (mpBlock == other.mpBlock) {
        other.release();
        return *this;
    }
    release();
    mpBlock = other.mpBlock;
    other.mpBlock = nullptr;
    return *this;
}

void ZrString::release() {
    Block* block = mpBlock;
    if (!block) return;
    mpBlock = nullptr;
    // The thread that drops the count to zero owns the block; acquire-release so
    // that it sees every other thread's last read of the characters as done.
    if (block->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        stringAllocator()->free(block);
    }
}

ZrString& ZrString::append(const ZrString& other) {
    if (!other.mpBlock) return *this;
    if (!mpBlock) return *this = other;
    // `other` may be this very string: concat reads both before the old block goes.
    ZrString joined = concat(*this, other);
    return *this = static_cast<ZrString&&>(joined);
}

ZrString ZrString::concat(const ZrString& a, const ZrString& b) {
    ZrString result;
    if (a.mpBlock || b.mpBlock)
        result.mpBlock = makeBlock(a.getText(), a.getLength(), b.getText(), b.getLength());
    return result;
}

int ZrString::compareChars(const ZrString& a, const ZrString& b) {
    const uint32_t length = a.getLength();
    // Never read past `b`'s terminator: a shorter `b` differs at its zero byte at the latest.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a.getText());
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b.getText());
    for (uint32_t i = 0; i < length; ++i) {
        if (p[i] != q[i]) return static_cast<int>(p[i]) - static_cast<int>(q[i]);
        if (q[i] == 0) break;
    }
    return 0;
}

ZrString& ZrString::format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vformat(format, args);
    va_end(args);
    return *this;
}

ZrString& ZrString::vformat(const char* format, va_list args) {
    ZrAllocator* temporary = gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY];
    char* buffer = static_cast<char*>(temporary->allocate(FORMAT_BUFFER_SIZE, 16));
    if (!buffer) {
        ZrLog::print("ZrString: allocation of %u bytes failed\n", FORMAT_BUFFER_SIZE);
        release();
        return *this;
    }
    // Format before the old block goes: the arguments may point into this string's text.
    buffer[0] = '\0';
    if (format) std::vsnprintf(buffer, FORMAT_BUFFER_SIZE - 1, format, args);
    *this = ZrString(buffer);
    temporary->free(buffer);
    return *this;
}

const char* findTextNoCase(const char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return nullptr;
    auto fold = [](unsigned char c) -> unsigned char { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; };
    for (const char* start = text; *start; ++start) {
        const char* t = start;
        const char* p = pattern;
        while (*p && *t && fold(static_cast<unsigned char>(*t)) == fold(static_cast<unsigned char>(*p))) {
            ++t;
            ++p;
        }
        if (!*p) return start;
        if (!*t) return nullptr; // the rest of the text is shorter than the pattern
    }
    return nullptr;
}
