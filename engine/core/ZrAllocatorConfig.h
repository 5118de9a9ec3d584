#pragma once
// The allocator configuration: a small text (the file "memory.ini") that says,
// per platform and build configuration, which allocator serves each allocator
// category and which classes belong to which category.
//
//   [Allocators:Win32_ROMRelease]     # platform Win32, configuration ROMRelease
//   {
//       GLOBAL = ZrScalableAllocator(Global, TYPE_VIRTUAL, 48MB, ATTR_DEFAULT, ALLOC_POOL_64KB, 8);
//       ARRAY  = STRING;              # the allocator slot STRING holds now
//   }
//   [Indices:Win32]
//   {
//       uPlayer = UNIT;               # uPlayer and everything below it
//   }
//
// `parse` creates the allocators as their entries are read and stores them in
// the allocator table; after a successful parse, `applyClassMap` sets every
// type record's allocator index. The text is outside input: every failure is
// a line on the error channel and a non-zero result, never a crash.
//
// Memory of the parser comes from allocator slot 0 and goes back there.

#include <cstdint>

class ZrAllocator;

class ZrAllocatorConfig {
public:
    /// Result codes of `parse`.
    enum Result : int32_t {
        RESULT_OK = 0,
        RESULT_BAD_KEYWORD = 2,  ///< a header that is neither Indices nor Allocators
        RESULT_EMPTY_HEADER = 3, ///< "[]"
        RESULT_UNFINISHED = 4,   ///< the text ends inside a comment or a header line
        RESULT_BAD_BLOCK = 5,    ///< a block or an entry is wrong, or the text ends around one
        RESULT_TOO_MANY = 6,     ///< a 33rd section of one kind
        RESULT_BAD_CHARACTER = 255,
    };

    /// Builds an allocator from the text of a definition.
    class Factory {
    public:
        virtual ~Factory() = default;
        /// The allocator the definition describes (created and initialised), or null.
        /// `work` is scratch space of `workSize` bytes the factory may cut the text into.
        virtual ZrAllocator* create(const char* definition, char* work, uint32_t workSize) = 0;
    };

    /// The engine's factory: the allocator kinds and the category names.
    class DefaultFactory : public Factory {
    public:
        ZrAllocator* create(const char* definition, char* work, uint32_t workSize) override;
    };

    ZrAllocatorConfig(uint32_t sectionCapacity = 32, uint32_t classMapCapacity = 256, uint32_t workSize = 1024);
    ~ZrAllocatorConfig();
    ZrAllocatorConfig(const ZrAllocatorConfig&) = delete;
    ZrAllocatorConfig& operator=(const ZrAllocatorConfig&) = delete;

    /// Reads the text: null platform means "Win32", null configuration "ROMRelease"; a null
    /// factory means the engine's. Returns 0 or the code of the failing step.
    int32_t parse(const char* text, uint32_t length, const char* platform, const char* configuration,
                  Factory* factory = nullptr);
    /// Gives every type record below `ZrObject` the category of the class map entry that
    /// names it, its ancestors or its enclosing scopes. Only after `parse` returned 0.
    void applyClassMap();

    uint32_t getClassMapCount() const { return mClassCount; }
    /// Appends a class map entry (the name is copied); its index, or -1 when the map is full.
    int32_t addClassEntry(const char* name, uint32_t category);
    /// The category of the first class map entry named `name`, or -1.
    int32_t findClass(const char* name) const;

    // Lookups of the definitions. Each prints its own line on failure.
    /// A memory type name: its index, or -1 ("Unknown type: %s.\n").
    static int32_t lookupMemoryType(const char* name);
    /// Block size of a memory type name; 1024 for any other text.
    static uint32_t lookupPageSize(const char* name);
    /// Decimal digits and a unit b, kb, mb or gb (any case); false ("Invalid size!\n") for
    /// an empty text, another unit, 0, or a size beyond 32 bits.
    static bool lookupSize(const char* text, uint32_t* size);
    /// Names joined by '|'; false ("Unknown attribute: %s.\n") for any unknown name.
    static bool lookupAttributes(const char* text, uint32_t* attr);
    /// As `lookupAttributes`, also with the scalable allocator's names.
    static bool lookupScalableAttributes(const char* text, uint32_t* attr);
    /// A pool type name: its index, or -1 ("Unknown pool type: %s.\n").
    static int32_t lookupPoolType(const char* name);

private:
    struct Section {
        char platform[16];
        char configuration[32];
        uint32_t line;     ///< line of the opening brace
        uint32_t position; ///< text position after the brace
    };
    struct ClassEntry {
        char* name;
        uint32_t category;
    };

    int32_t scanSections(const char* text, uint32_t length);
    const Section* choose(const Section* sections, uint32_t count) const;
    int32_t readIndices(const char* text, uint32_t length, const Section& section);
    int32_t readAllocators(const char* text, uint32_t length, const Section& section, Factory* factory);
    bool addClass(const char* name, uint32_t category);
    int32_t categoryOfRecord(const class ZrDTI* record, char* nameBuffer) const;

    Section* mpIndices = nullptr;
    uint32_t mIndicesCount = 0;
    Section* mpAllocators = nullptr;
    uint32_t mAllocatorsCount = 0;
    uint32_t mSectionCapacity;
    char* mpWork = nullptr;
    uint32_t mWorkSize;
    const char* mpPlatform = "";
    const char* mpConfiguration = "";
    ClassEntry* mpClasses = nullptr;
    uint32_t mClassCount = 0;
    uint32_t mClassCapacity;
};
