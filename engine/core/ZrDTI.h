#pragma once
// Run-time type records.
//
// Every engine and game class is described by one static `ZrDTI`: its name,
// its parent record, its object size, the allocator slot its objects come
// from, and flags. The records form one class tree (parent, first child, next
// sibling) and are found by a 31-bit id (the name's checksum) in a hash of 256
// buckets, or by name in the tree. Files store class ids, so any object can be
// re-created from a number read from disk through the record's `newInstance`.
//
// Not every class may be created that way by a loader of outside bytes: a
// record flagged FLAG_NOT_FROM_FILES (the systems' base, the areas' base, the
// resource system, threads) refuses it for itself and all its descendants;
// loaders ask `isCreatableFromFiles` before `newInstance`.
//
// Records are constant-initialised: every field holds its value before the
// first static initialiser runs, so linking a record into the tree (done by a
// registrar object during static initialisation, in link order) can never be
// undone by a parent whose own initialiser runs later. Registration allocates
// nothing. After start-up the tree is read-only and read without locks.
//
//   class cThing : public ZrObject {
//       ZR_DTI_DECLARE(cThing)
//   };
//   ZR_DTI_DEFINE(cThing, ZrObject, 0)      // in cThing.cpp

#include "engine/core/ZrCrc32.h"

#include <cstddef>
#include <cstdint>
#include <new>

class ZrObject;
class ZrAllocator;

/// The allocator table: 64 slots indexed by allocator category (see ZrAllocator.h).
extern ZrAllocator* gZrAllocatorTable[64];

class ZrDTI {
public:
    /// Creates one object of the described class; null for abstract records.
    using NewInstanceFn = ZrObject* (*)(const ZrDTI& dti);

    /// Flag values (the 3-bit field in bits 29-31).
    static constexpr uint32_t FLAG_ABSTRACT = 1; ///< never created by name, id or per-class walks
    static constexpr uint32_t FLAG_HIDDEN = 2;   ///< hidden from development lists
    /// Never created by a loader from what a file names: the class (and every class derived
    /// from it) starts threads, takes process-wide state or belongs to the program's own set-up.
    static constexpr uint32_t FLAG_NOT_FROM_FILES = 4;

    static constexpr uint32_t SIZE_MASK = 0x7FFFFF;
    static constexpr uint32_t ALLOC_SHIFT = 23;
    static constexpr uint32_t ALLOC_MASK = 63u << ALLOC_SHIFT;
    static constexpr uint32_t FLAG_SHIFT = 29;

    /// The id of a class name: the checksum with start 0xFFFFFFFF, low 31 bits.
    static constexpr uint32_t makeId(const char* name) {
        return calcCrc32StringConst(name, 0xFFFFFFFFu) & 0x7FFFFFFFu;
    }

    /// Builds the record's fields. `id` 0 takes the id from the name (the nameless root keeps 0); `parent`
    /// null hangs the record under the root. Linking happens in `registerRecord`.
    constexpr ZrDTI(const char* name, ZrDTI* parent, uint32_t size, uint32_t id, uint32_t flags,
                    uint32_t allocIndex, NewInstanceFn newInstanceFn)
        : mName(name), mpParent(parent),
          mBits(((size / 4) & SIZE_MASK) | ((allocIndex & 63) << ALLOC_SHIFT) | ((flags & 7) << FLAG_SHIFT)),
          mId(id != 0 ? id : (name ? makeId(name) : 0)), mpNewInstance(newInstanceFn) {}

    /// Links the record into its parent's child list (at the end) and into its
    /// id bucket (at the end), printing "DTI Hash conflict. %s & %s @id:0x%8x"
    /// for every earlier record with the same id and another name.
    void registerRecord();

    /// The record with this id (the earliest registered on a clash), or null.
    [[nodiscard]] static ZrDTI* from(uint32_t id);
    /// The record named `name` among `root` and its descendants (depth first,
    /// case-sensitive), or null. A null name gives null.
    [[nodiscard]] static ZrDTI* findByName(const char* name, const ZrDTI* root = &sRoot);

    /// The allocator serving this class: the table slot of the record's allocator index.
    static ZrAllocator* getAllocator(const ZrDTI* dti) { return gZrAllocatorTable[dti->getAllocatorIndex()]; }
    ZrAllocator* getAllocator() const { return gZrAllocatorTable[getAllocatorIndex()]; }

    /// A new object of the class, or null (abstract record, or the allocator refused).
    [[nodiscard]] ZrObject* newInstance() const { return mpNewInstance ? mpNewInstance(*this) : nullptr; }

    /// Copies this record's allocator index into every descendant.
    void setAllocatorRecursive();
    void setAllocatorIndex(uint32_t index) { mBits = (mBits & ~ALLOC_MASK) | ((index & 63) << ALLOC_SHIFT); }

    /// Orders the children (and recursively theirs) by name as unsigned bytes; stable.
    void sortChildren();
    /// Sorts the whole tree from the root.
    static void sortAll();

    const char* getName() const { return mName; }
    uint32_t getId() const { return mId; }
    ZrDTI* getParent() const { return mpParent; }
    ZrDTI* getChild() const { return mpChild; }
    ZrDTI* getNext() const { return mpNext; }
    uint32_t getSize() const { return (mBits & SIZE_MASK) * 4; }
    uint32_t getAllocatorIndex() const { return (mBits >> ALLOC_SHIFT) & 63; }
    uint32_t getFlags() const { return mBits >> FLAG_SHIFT; }
    bool isAbstract() const { return (getFlags() & FLAG_ABSTRACT) != 0; }
    bool isHidden() const { return (getFlags() & FLAG_HIDDEN) != 0; }
    /// True when this record is `base` or descends from it (by record identity).
    bool isKindOf(const ZrDTI* base) const;
    /// True when a loader may create an object of this class because a file names it: the
    /// record is not abstract and neither it nor any ancestor carries FLAG_NOT_FROM_FILES.
    [[nodiscard]] bool isCreatableFromFiles() const;

    /// The nameless root of the class tree; never in the id hash.
    static ZrDTI sRoot;

    // Class-specific allocation: the class's allocator, alignment 16, the record's id as tag.
    static void* allocateClass(const ZrDTI& dti, size_t size, size_t alignment = 16) noexcept;
    static void freeClass(const ZrDTI& dti, void* p) noexcept;

private:
    const char* mName;
    ZrDTI* mpNext = nullptr;   ///< next sibling
    ZrDTI* mpChild = nullptr;  ///< first child
    ZrDTI* mpParent;           ///< null only in the root
    uint32_t mBits;            ///< size / 4 (bits 0-22), allocator index (23-28), flags (29-31)
    ZrDTI* mpHashNext = nullptr;
    uint32_t mId;
    NewInstanceFn mpNewInstance;
};

/// Shortens a nested class name to its outer scope in place ("sPad::Pad" -> "sPad").
/// Colons inside angle brackets do not count. False, and the text unchanged, when there is none.
bool cutToOuterScope(char* name);

/// Links a record at static initialisation; one per class, beside the record's definition.
struct ZrDTIRegistrar {
    explicit ZrDTIRegistrar(ZrDTI& dti) { dti.registerRecord(); }
};

/// `newInstance` of a concrete class: the class's byte size from its allocator, constructed in place.
template <class T>
ZrObject* zrNewInstanceOf(const ZrDTI& dti) {
    // Over-aligned classes (those that keep members on cache lines of their own) get their alignment.
    void* p = ZrDTI::allocateClass(dti, dti.getSize(), alignof(T) > 16 ? alignof(T) : 16);
    if (!p) return nullptr;
    return ::new (p) T();
}

// Declares the class's record and routes its allocations through the record's allocator.
// Leaves the class body in public access.
#define ZR_DTI_DECLARE(Class)                                                                      \
public:                                                                                            \
    static ZrDTI DTI;                                                                              \
    ZrDTI* getDTI() const override { return &DTI; }                                                \
    static void* operator new(size_t size) noexcept { return ZrDTI::allocateClass(DTI, size); }   \
    static void* operator new(size_t size, std::align_val_t al) noexcept {                         \
        return ZrDTI::allocateClass(DTI, size, static_cast<size_t>(al));                           \
    }                                                                                              \
    static void* operator new(size_t, void* where) noexcept { return where; }                      \
    static void operator delete(void* p) noexcept { ZrDTI::freeClass(DTI, p); }                    \
    static void operator delete(void* p, std::align_val_t) noexcept { ZrDTI::freeClass(DTI, p); }  \
    static void operator delete(void*, void*) noexcept {}

// Registrar names are numbered by __COUNTER__, not __LINE__: the unity build compiles several
// sources as one unit, where two definitions on the same line of their files would clash.
#define ZR_DTI_CONCAT2(a, b) a##b
#define ZR_DTI_CONCAT(a, b) ZR_DTI_CONCAT2(a, b)

/// Defines and registers the record of a class that `newInstance` can create.
#define ZR_DTI_DEFINE(Class, Parent, flags)                                                        \
    constinit ZrDTI Class::DTI{#Class, &Parent::DTI, sizeof(Class), 0, (flags), 0,                 \
                               &zrNewInstanceOf<Class>};                                           \
    static ZrDTIRegistrar ZR_DTI_CONCAT(sZrDtiRegistrar_, __COUNTER__){Class::DTI};

/// Defines and registers the record of a class that is never created through its record.
#define ZR_DTI_DEFINE_ABSTRACT(Class, Parent, flags)                                               \
    constinit ZrDTI Class::DTI{#Class, &Parent::DTI, sizeof(Class), 0, (flags) | ZrDTI::FLAG_ABSTRACT, \
                               0, nullptr};                                                        \
    static ZrDTIRegistrar ZR_DTI_CONCAT(sZrDtiRegistrar_, __COUNTER__){Class::DTI};
