#include "engine/core/ZrAllocatorConfig.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrBlockAllocator.h"
#include "engine/core/ZrExHeapAllocator.h"
#include "engine/core/ZrHeapAllocator.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/core/ZrVirtualAllocator.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

void* configAlloc(size_t size) {
    if (size > 0xFFFFFFFFu) return nullptr;
    ZrAllocator* a = gZrAllocatorTable[ZrAllocator::CATEGORY_DEFAULT];
    if (!a) a = gZrAllocatorTable[ZrAllocator::CATEGORY_GLOBAL];
    return a ? a->allocate(static_cast<uint32_t>(size), 16) : nullptr;
}

void configFree(void* p) {
    if (!p) return;
    ZrAllocator* a = gZrAllocatorTable[ZrAllocator::CATEGORY_DEFAULT];
    if (!a) a = gZrAllocatorTable[ZrAllocator::CATEGORY_GLOBAL];
    if (a) a->free(p);
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Copies at most `cap - 1` characters and terminates.
void copyCut(char* dst, size_t cap, const char* src, size_t n) {
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

/// Walks a text, counting line ends: CR, LF, and a second line-end character right after
/// the first (CR LF, or an empty line after a line end) count as one.
struct Cursor {
    const char* text;
    uint32_t length;
    uint32_t at;
    uint32_t line;

    bool atEnd() const { return at >= length; }
    char peek() const { return text[at]; }
    void lineEnd() {
        ++line;
        ++at;
        if (at < length && isLineEnd(text[at])) ++at;
    }
    /// Up to (not over) the line end or the end of the text.
    void skipComment() {
        while (at < length && !isLineEnd(text[at])) ++at;
    }
    /// Over blanks and comments, and over line ends too when `acrossLines`; stops at the
    /// first other character or the end of the text.
    void skipSpace(bool acrossLines) {
        while (at < length) {
            const char c = text[at];
            if (isBlank(c))
                ++at;
            else if (c == '#')
                skipComment();
            else if (acrossLines && isLineEnd(c))
                lineEnd();
            else
                return;
        }
    }
};

int32_t fail(int32_t code, uint32_t line) {
    ZrLog::print("Error at line-%d.\n", static_cast<int>(line));
    return code;
}

const char* const kAttrNames[8] = {"ATTR_READONLY", "ATTR_THREADSAFE", "ATTR_JOBSAFE", "ATTR_FAST_STACKWALK",
                                   "ATTR_TRACE",    "ATTR_DEBUG",      "ATTR_MEMORYFILL", "ATTR_ZEROCLEAR"};

struct NamedBits {
    const char* name;
    uint32_t bits;
};
const NamedBits kScalableNames[] = {
    {"DEFAULT_SA_ATTR", 0x6},
    {"ATTR_DEFAULT", 0x6},
    {"ATTR_DEV_ZERO_SIZE_ASSERT", ZrScalableAllocator::ATTR_DEV_ZERO_SIZE_ASSERT},
    {"ATTR_DEV_ENABLE_TERM", ZrScalableAllocator::ATTR_DEV_ENABLE_TERM},
    {"ATTR_DEV_STACKWALK_4", ZrScalableAllocator::ATTR_DEV_STACKWALK_4},
    {"ATTR_DEV_STACKWALK_8", ZrScalableAllocator::ATTR_DEV_STACKWALK_8},
    {"ATTR_DEV_STACKWALK_16", ZrScalableAllocator::ATTR_DEV_STACKWALK_16},
    {"ATTR_DEV_VALIDATE_MEM", ZrScalableAllocator::ATTR_DEV_VALIDATE_MEM},
    {"ATTR_DEV_CHECK_OVERRUN", ZrScalableAllocator::ATTR_DEV_CHECK_OVERRUN},
    {"ATTR_DEV_FAIL_ASSERT", ZrScalableAllocator::ATTR_DEV_FAIL_ASSERT},
};

bool lookupAttributeList(const char* text, uint32_t* attr, bool scalable) {
    uint32_t bits = 0;
    const char* p = text ? text : "";
    char name[128];
    while (true) {
        const char* bar = std::strchr(p, '|');
        const size_t n = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
        copyCut(name, sizeof(name), p, n);
        bool found = false;
        for (uint32_t i = 0; i < 8 && !found; ++i)
            if (std::strcmp(name, kAttrNames[i]) == 0) {
                bits |= 1u << i;
                found = true;
            }
        if (scalable)
            for (const NamedBits& s : kScalableNames)
                if (!found && std::strcmp(name, s.name) == 0) {
                    bits |= s.bits;
                    found = true;
                }
        if (!found) {
            ZrLog::print("Unknown attribute: %s.\n", name);
            return false;
        }
        if (!bar) break;
        p = bar + 1;
    }
    *attr = bits;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Lookups

int32_t ZrAllocatorConfig::lookupMemoryType(const char* name) {
    for (uint32_t i = 0; i < ZrAllocator::TYPE_NUM; ++i)
        if (name && std::strcmp(name, ZrAllocator::getTypeName(i)) == 0) return static_cast<int32_t>(i);
    ZrLog::print("Unknown type: %s.\n", name ? name : "");
    return -1;
}

uint32_t ZrAllocatorConfig::lookupPageSize(const char* name) {
    static const uint32_t kPage[5] = {4096, 65536, 4096, 65536, 16777216};
    for (uint32_t i = 0; i < 5; ++i)
        if (name && std::strcmp(name, ZrAllocator::getTypeName(i)) == 0) return kPage[i];
    return 1024;
}

bool ZrAllocatorConfig::lookupSize(const char* text, uint32_t* size) {
    const char* p = text ? text : "";
    uint64_t number = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        number = number * 10 + static_cast<uint64_t>(*p - '0');
        if (number > 0xFFFFFFFFull) break; // too large whatever the unit
    }
    uint64_t factor = 0;
    const size_t unitLength = std::strlen(p);
    if (unitLength == 0)
        factor = 1;
    else if (unitLength <= 2) {
        char unit[3] = {};
        for (size_t i = 0; i < unitLength; ++i) unit[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
        if (std::strcmp(unit, "b") == 0) factor = 1;
        if (std::strcmp(unit, "kb") == 0) factor = 1024;
        if (std::strcmp(unit, "mb") == 0) factor = 1048576;
        if (std::strcmp(unit, "gb") == 0) factor = 1073741824;
    }
    // A size that does not fit 32 bits is refused rather than wrapped to a smaller one.
    const uint64_t value = number * factor;
    if (!digits || factor == 0 || value == 0 || value > 0xFFFFFFFFull) {
        ZrLog::print("Invalid size!\n");
        return false;
    }
    *size = static_cast<uint32_t>(value);
    return true;
}

bool ZrAllocatorConfig::lookupAttributes(const char* text, uint32_t* attr) {
    return lookupAttributeList(text, attr, false);
}

bool ZrAllocatorConfig::lookupScalableAttributes(const char* text, uint32_t* attr) {
    return lookupAttributeList(text, attr, true);
}

int32_t ZrAllocatorConfig::lookupPoolType(const char* name) {
    for (uint32_t i = 0; i < ZrScalableAllocator::ALLOC_POOL_NUM; ++i)
        if (name && std::strcmp(name, ZrScalableAllocator::getPoolTypeName(i)) == 0) return static_cast<int32_t>(i);
    ZrLog::print("Unknown pool type: %s.\n", name ? name : "");
    return -1;
}

// ---------------------------------------------------------------------------
// The engine's factory

ZrAllocator* ZrAllocatorConfig::DefaultFactory::create(const char* definition, char* work, uint32_t workSize) {
    if (!definition || !work || workSize < 2) return nullptr;
    // Cut the kind word and the arguments into the work space, each terminated.
    constexpr uint32_t kArgMax = 8;
    const char* args[kArgMax] = {};
    uint32_t argCount = 0;
    uint32_t used = 0;
    auto put = [&](const char* from, size_t n) -> const char* {
        if (used + n + 1 > workSize) return nullptr;
        char* at = work + used;
        std::memcpy(at, from, n);
        at[n] = 0;
        used += static_cast<uint32_t>(n + 1);
        return at;
    };
    const char* p = definition;
    const size_t kindLength = std::strcspn(p, "(;");
    const char* kind = put(p, kindLength);
    if (!kind) return nullptr;
    p += kindLength;
    const bool hasArguments = *p == '(';
    auto isSeparator = [](char c) { return c == ',' || c == ')' || c == ';' || c == '('; };
    while (*p) {
        while (*p && isSeparator(*p)) ++p;
        if (!*p) break;
        const size_t n = std::strcspn(p, ",);");
        if (argCount < kArgMax) {
            args[argCount] = put(p, n);
            if (!args[argCount]) return nullptr;
            ++argCount;
        }
        p += n;
    }
    auto arg = [&](uint32_t i) -> const char* { return i < argCount && args[i][0] ? args[i] : nullptr; };

    // Every kind starts with a name, a memory type and a size.
    const char* name = arg(0);
    int32_t type = -1;
    uint32_t size = 0;
    auto common = [&]() -> bool {
        if (!name || !arg(1)) return false;
        type = lookupMemoryType(arg(1));
        return type >= 0 && lookupSize(arg(2), &size);
    };
    // The kinds' objects come from the allocators of their own type records.
    auto made = [](ZrAllocator* a, bool ok) -> ZrAllocator* {
        if (a && !ok) {
            delete a;
            return nullptr;
        }
        return a;
    };
    const uint32_t kJobSafe = ZrAllocator::ATTR_JOBSAFE;

    if (std::strcmp(kind, "ZrScalableAllocator") == 0) {
        if (!common()) return nullptr;
        uint32_t attr = ZrScalableAllocator::ATTR_DEFAULT;
        if (arg(3) && !lookupScalableAttributes(arg(3), &attr)) return nullptr;
        int32_t pool = ZrScalableAllocator::ALLOC_POOL_64KB;
        if (arg(4) && (pool = lookupPoolType(arg(4))) < 0) return nullptr;
        int32_t managers = arg(5) ? std::atoi(arg(5)) : static_cast<int32_t>(ZrScalableAllocator::MANAGER_MAX);
        if (managers < 0 || managers > static_cast<int32_t>(ZrScalableAllocator::MANAGER_MAX))
            managers = ZrScalableAllocator::MANAGER_MAX;
        auto* a = static_cast<ZrScalableAllocator*>(ZrScalableAllocator::DTI.newInstance());
        return made(a, a && a->initPool(name, static_cast<uint32_t>(type), size, attr, static_cast<uint32_t>(pool),
                                         static_cast<uint32_t>(managers)));
    }
    if (std::strcmp(kind, "ZrHeapAllocator") == 0) {
        if (!common()) return nullptr;
        uint32_t attr = kJobSafe;
        if (arg(3) && !lookupAttributes(arg(3), &attr)) return nullptr;
        auto* a = static_cast<ZrHeapAllocator*>(ZrHeapAllocator::DTI.newInstance());
        return made(a, a && a->init(name, static_cast<uint32_t>(type), size, attr));
    }
    if (std::strcmp(kind, "ZrVirtualAllocator") == 0) {
        if (!common()) return nullptr;
        auto* a = static_cast<ZrVirtualAllocator*>(ZrVirtualAllocator::DTI.newInstance());
        if (!a) return nullptr;
        // The fourth argument is an attribute list, or (starting with a digit) a reserve size.
        if (arg(3) && arg(3)[0] >= '0' && arg(3)[0] <= '9') {
            uint32_t reserve = 0;
            if (!lookupSize(arg(3), &reserve)) return made(a, false);
            return made(a, a->initReserve(name, static_cast<uint32_t>(type), size, reserve));
        }
        uint32_t attr = kJobSafe;
        if (arg(3) && !lookupAttributes(arg(3), &attr)) return made(a, false);
        return made(a, a->init(name, static_cast<uint32_t>(type), size, attr));
    }
    if (std::strcmp(kind, "ZrBlockAllocator") == 0) {
        if (!common()) return nullptr;
        uint32_t attr = kJobSafe;
        if (arg(3) && !lookupAttributes(arg(3), &attr)) return nullptr;
        auto* a = static_cast<ZrBlockAllocator*>(ZrBlockAllocator::DTI.newInstance());
        return made(a, a && a->initOver(name, static_cast<uint32_t>(type), size, lookupPageSize(arg(1)), nullptr,
                                         attr));
    }
    if (std::strcmp(kind, "ZrExHeapAllocator") == 0) {
        if (!common()) return nullptr;
        // Without a heap count the heap has no heap blocks beyond its default one.
        const int32_t heaps = arg(3) ? std::atoi(arg(3)) : 0;
        uint32_t attr = kJobSafe;
        if (arg(4) && !lookupAttributes(arg(4), &attr)) return nullptr;
        void* memory = ZrDTI::allocateClass(ZrExHeapAllocator::DTI, sizeof(ZrExHeapAllocator), alignof(ZrExHeapAllocator));
        if (!memory || heaps < 0) {
            if (memory) ZrDTI::freeClass(ZrExHeapAllocator::DTI, memory);
            return nullptr;
        }
        return ::new (memory) ZrExHeapAllocator(name, static_cast<uint32_t>(type), size, static_cast<uint32_t>(heaps),
                                                attr);
    }
    // A category name stands for the allocator its slot holds now.
    if (!hasArguments) {
        const uint32_t category = ZrAllocator::findCategory(kind);
        if (category < ZrAllocator::getCategoryCount()) return gZrAllocatorTable[category];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The parser

ZrAllocatorConfig::ZrAllocatorConfig(uint32_t sectionCapacity, uint32_t classMapCapacity, uint32_t workSize)
    : mSectionCapacity(sectionCapacity), mWorkSize(workSize), mClassCapacity(classMapCapacity) {
    mpIndices = static_cast<Section*>(configAlloc(sizeof(Section) * mSectionCapacity));
    mpAllocators = static_cast<Section*>(configAlloc(sizeof(Section) * mSectionCapacity));
    mpWork = static_cast<char*>(configAlloc(mWorkSize));
    mpClasses = static_cast<ClassEntry*>(configAlloc(sizeof(ClassEntry) * mClassCapacity));
    if (!mpIndices || !mpAllocators) mSectionCapacity = 0;
    if (!mpWork) mWorkSize = 0;
    if (!mpClasses) mClassCapacity = 0;
}

ZrAllocatorConfig::~ZrAllocatorConfig() {
    for (uint32_t i = 0; i < mClassCount; ++i) configFree(mpClasses[i].name);
    configFree(mpClasses);
    configFree(mpWork);
    configFree(mpAllocators);
    configFree(mpIndices);
}

int32_t ZrAllocatorConfig::findClass(const char* name) const {
    for (uint32_t i = 0; i < mClassCount; ++i)
        if (std::strcmp(mpClasses[i].name, name) == 0) return static_cast<int32_t>(mpClasses[i].category);
    return -1;
}

bool ZrAllocatorConfig::addClass(const char* name, uint32_t category) {
    if (mClassCount >= mClassCapacity) return false;
    const size_t n = std::strlen(name);
    char* copy = static_cast<char*>(configAlloc(n + 1));
    if (!copy) return false;
    std::memcpy(copy, name, n + 1);
    mpClasses[mClassCount++] = ClassEntry{copy, category};
    return true;
}

int32_t ZrAllocatorConfig::addClassEntry(const char* name, uint32_t category) {
    if (!name || !addClass(name, category)) return -1;
    return static_cast<int32_t>(mClassCount - 1);
}

int32_t ZrAllocatorConfig::scanSections(const char* text, uint32_t length) {
    Cursor c{text, length, 0, 1};
    // A UTF-8 byte-order mark at the start is passed over.
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        c.at = 3;
    char header[128];
    while (!c.atEnd()) {
        const char ch = c.peek();
        if (isBlank(ch)) {
            ++c.at;
            continue;
        }
        if (ch == '#') {
            c.skipComment();
            if (c.atEnd()) return fail(RESULT_UNFINISHED, c.line);
            continue;
        }
        if (isLineEnd(ch)) {
            c.lineEnd();
            continue;
        }
        if (ch != '[') return fail(RESULT_BAD_CHARACTER, c.line);

        // The header text, blanks removed, up to ']' on the same line.
        ++c.at;
        size_t n = 0;
        while (true) {
            if (c.atEnd()) return fail(RESULT_UNFINISHED, c.line);
            const char h = c.peek();
            if (isLineEnd(h)) return fail(RESULT_BAD_CHARACTER, c.line);
            ++c.at;
            if (h == ']') break;
            if (!isBlank(h) && n + 1 < sizeof(header)) header[n++] = h;
        }
        header[n] = 0;
        if (n == 0) return fail(RESULT_EMPTY_HEADER, c.line);
        Section* list;
        uint32_t* count;
        const char* rest;
        if (std::strncmp(header, "Indices", 7) == 0) {
            list = mpIndices;
            count = &mIndicesCount;
            rest = header + 7;
        } else if (std::strncmp(header, "Allocators", 10) == 0) {
            list = mpAllocators;
            count = &mAllocatorsCount;
            rest = header + 10;
        } else {
            return fail(RESULT_BAD_KEYWORD, c.line);
        }
        if (*count >= mSectionCapacity) return fail(RESULT_TOO_MANY, c.line);
        Section& s = list[*count];
        const char* colon = std::strchr(rest, ':');
        rest = colon ? colon + 1 : rest + std::strlen(rest);
        const char* bar = std::strchr(rest, '_');
        copyCut(s.platform, sizeof(s.platform), rest, bar ? static_cast<size_t>(bar - rest) : std::strlen(rest));
        copyCut(s.configuration, sizeof(s.configuration), bar ? bar + 1 : "", bar ? std::strlen(bar + 1) : 0);

        // Only a comment or the line end after ']'.
        c.skipSpace(false);
        if (c.atEnd()) return fail(RESULT_UNFINISHED, c.line);
        if (!isLineEnd(c.peek())) return fail(RESULT_BAD_CHARACTER, c.line);
        c.lineEnd();
        // Empty lines and comments, then the block's '{'.
        c.skipSpace(true);
        if (c.atEnd() || c.peek() != '{') return fail(RESULT_BAD_BLOCK, c.line);
        ++c.at;
        s.line = c.line;
        s.position = c.at;
        ++*count;
        // The block is skipped up to its '}'; comments may hide one.
        while (true) {
            if (c.atEnd()) return fail(RESULT_BAD_BLOCK, c.line);
            const char h = c.peek();
            if (h == '#') {
                c.skipComment();
            } else if (isLineEnd(h)) {
                c.lineEnd();
            } else {
                ++c.at;
                if (h == '}') break;
            }
        }
    }
    return RESULT_OK;
}

const ZrAllocatorConfig::Section* ZrAllocatorConfig::choose(const Section* sections, uint32_t count) const {
    for (uint32_t i = 0; i < count; ++i)
        if (std::strcmp(sections[i].platform, mpPlatform) == 0 &&
            std::strcmp(sections[i].configuration, mpConfiguration) == 0)
            return &sections[i];
    for (uint32_t i = 0; i < count; ++i)
        if (std::strcmp(sections[i].platform, mpPlatform) == 0 && sections[i].configuration[0] == 0)
            return &sections[i];
    for (uint32_t i = 0; i < count; ++i)
        if (sections[i].platform[0] == 0 && sections[i].configuration[0] == 0) return &sections[i];
    return nullptr;
}

int32_t ZrAllocatorConfig::readIndices(const char* text, uint32_t length, const Section& section) {
    Cursor c{text, length, section.position, section.line};
    uint32_t n = 0;
    while (!c.atEnd()) {
        const char ch = c.peek();
        if (ch == '}') return RESULT_OK;
        if (isBlank(ch)) {
            ++c.at;
        } else if (ch == '#') {
            c.skipComment();
            n = 0; // an unfinished entry is dropped
        } else if (isLineEnd(ch)) {
            c.lineEnd();
            n = 0;
        } else if (ch == ';') {
            ++c.at;
            mpWork[n] = 0;
            n = 0;
            char* eq = std::strchr(mpWork, '=');
            const char* category = "";
            if (eq) {
                *eq = 0;
                category = eq + 1;
            }
            if (!addClass(mpWork, ZrAllocator::findCategory(category))) {
                ZrLog::print("Cannot create allocator info!\n");
                return fail(RESULT_BAD_BLOCK, c.line);
            }
        } else {
            if (n + 1 >= mWorkSize) return fail(RESULT_BAD_BLOCK, c.line);
            mpWork[n++] = ch;
            ++c.at;
        }
    }
    return fail(RESULT_BAD_BLOCK, c.line);
}

int32_t ZrAllocatorConfig::readAllocators(const char* text, uint32_t length, const Section& section,
                                          Factory* factory) {
    Cursor c{text, length, section.position, section.line};
    uint32_t n = 0;
    bool quoted = false;
    while (!c.atEnd()) {
        const char ch = c.peek();
        if (quoted) {
            if (isLineEnd(ch)) return fail(RESULT_BAD_BLOCK, c.line); // no closing quote on the line
            ++c.at;
            if (ch == '"') {
                quoted = false;
                continue;
            }
            if (n + 1 >= mWorkSize) return fail(RESULT_BAD_BLOCK, c.line);
            mpWork[n++] = ch;
            continue;
        }
        if (ch == '}') return RESULT_OK;
        if (isBlank(ch)) {
            ++c.at;
        } else if (ch == '"') {
            ++c.at;
            quoted = true;
        } else if (ch == '#') {
            c.skipComment();
            n = 0;
        } else if (isLineEnd(ch)) {
            c.lineEnd();
            n = 0;
        } else if (ch == ';') {
            ++c.at;
            mpWork[n] = 0;
            const uint32_t entryLength = n;
            n = 0;
            // The category before '=', the definition after it; the entry text stays whole
            // for the message, the pieces go into the rest of the work buffer.
            char* eq = std::strchr(mpWork, '=');
            const size_t catLength = eq ? static_cast<size_t>(eq - mpWork) : entryLength;
            char* pieces = mpWork + entryLength + 1;
            const uint32_t room = mWorkSize - entryLength - 1;
            if (catLength + 1 > room) return fail(RESULT_BAD_BLOCK, c.line);
            copyCut(pieces, catLength + 1, mpWork, catLength);
            const uint32_t category = ZrAllocator::findCategory(pieces);
            if (category == 0 || category >= ZrAllocator::getCategoryCount()) {
                ZrLog::print("Unrecognized Allocator Type: %s\n", pieces);
                return fail(RESULT_BAD_BLOCK, c.line);
            }
            const char* definition = eq ? eq + 1 : "";
            ZrAllocator* allocator = factory->create(definition, pieces, room);
            if (!allocator) {
                ZrLog::print("Invalid allocator: %s\n", mpWork);
                return fail(RESULT_BAD_BLOCK, c.line);
            }
            gZrAllocatorTable[category] = allocator;
        } else {
            if (n + 1 >= mWorkSize) return fail(RESULT_BAD_BLOCK, c.line);
            mpWork[n++] = ch;
            ++c.at;
        }
    }
    return fail(RESULT_BAD_BLOCK, c.line);
}

int32_t ZrAllocatorConfig::parse(const char* text, uint32_t length, const char* platform, const char* configuration,
                                 Factory* factory) {
    if (!text || !mpWork || mSectionCapacity == 0) return fail(RESULT_BAD_CHARACTER, 0);
    mpPlatform = platform ? platform : "Win32";
    mpConfiguration = configuration ? configuration : "ROMRelease";
    DefaultFactory engine;
    if (!factory) factory = &engine;
    mIndicesCount = mAllocatorsCount = 0;

    if (const int32_t r = scanSections(text, length)) return r;
    const Section* indices = choose(mpIndices, mIndicesCount);
    if (!indices) return RESULT_OK;
    if (const int32_t r = readIndices(text, length, *indices)) return r;
    const Section* allocators = choose(mpAllocators, mAllocatorsCount);
    if (!allocators) return RESULT_OK;
    return readAllocators(text, length, *allocators, factory);
}

// ---------------------------------------------------------------------------
// Applying the class map

int32_t ZrAllocatorConfig::categoryOfRecord(const ZrDTI* record, char* nameBuffer) const {
    const ZrDTI* root = &ZrObject::DTI;
    // The record, then its ancestors below ZrObject, nearest first.
    for (const ZrDTI* r = record; r && r != root; r = r->getParent())
        if (const int32_t c = findClass(r->getName()); c >= 0) return c;
    // Then each enclosing scope of its name, and the ancestors of a record of that name.
    const char* name = record->getName();
    if (!name || std::strlen(name) >= 512) return -1;
    std::strcpy(nameBuffer, name);
    while (cutToOuterScope(nameBuffer)) {
        if (const int32_t c = findClass(nameBuffer); c >= 0) return c;
        if (const ZrDTI* scope = ZrDTI::findByName(nameBuffer))
            for (const ZrDTI* r = scope->getParent(); r && r != root; r = r->getParent())
                if (const int32_t c = findClass(r->getName()); c >= 0) return c;
    }
    return -1;
}

void ZrAllocatorConfig::applyClassMap() {
    char* nameBuffer = static_cast<char*>(configAlloc(512));
    if (!nameBuffer) return;
    if (const int32_t c = findClass("ZrObject"); c >= 0) {
        ZrObject::DTI.setAllocatorIndex(static_cast<uint32_t>(c));
        ZrObject::DTI.setAllocatorRecursive();
    }
    // Depth first, children in sibling order; a parent's category reaches its subtree
    // before the children look for their own.
    const ZrDTI* r = ZrObject::DTI.getChild();
    while (r) {
        auto* record = const_cast<ZrDTI*>(r);
        if (const int32_t c = categoryOfRecord(record, nameBuffer); c >= 0) {
            record->setAllocatorIndex(static_cast<uint32_t>(c));
            record->setAllocatorRecursive();
        }
        if (r->getChild()) {
            r = r->getChild();
            continue;
        }
        while (r && r != &ZrObject::DTI && !r->getNext()) r = r->getParent();
        if (!r || r == &ZrObject::DTI) break;
        r = r->getNext();
    }
    configFree(nameBuffer);
}
