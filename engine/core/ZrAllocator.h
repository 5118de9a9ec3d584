#pragma once
// Allocators, the allocator table and global new and delete.
//
// All memory of the engine comes from named allocators behind one virtual
// interface. A process-wide table of 64 slots maps an allocator category to
// the allocator serving it; every type record names a slot, and global new
// and delete use slot 1 (GLOBAL). Until the application installs its own
// allocators every slot holds the static default allocator, which exists
// before the first static initialiser runs (it and the table are
// constant-initialised) and is never destroyed.
//
// Threads: an allocator takes its lock when it has ATTR_THREADSAFE, or when
// it has ATTR_JOBSAFE while the job-mode flag is set. Table slots are written
// only during start-up and shutdown.

#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZR_NO_ASAN __attribute__((no_sanitize_address))
#else
#define ZR_NO_ASAN
#endif

class ZrStream;

/// True while the main system runs jobs on several threads; job-safe allocators lock then.
extern std::atomic<bool> gZrJobMode;

class ZrAllocator : public ZrObject {
    ZR_DTI_DECLARE(ZrAllocator)

    /// Allocator categories: indices into the allocator table.
    enum Category : uint32_t {
        CATEGORY_DEFAULT = 0,
        CATEGORY_GLOBAL = 1,
        CATEGORY_STRING = 2,
        CATEGORY_ARRAY = 3,
        CATEGORY_COLLISION = 4,
        CATEGORY_TEMPORARY = 5,
        CATEGORY_DEVELOP = 6,
        CATEGORY_UI = 7,
        CATEGORY_COLLADA = 8,
        CATEGORY_UNDEFINED = 9,
        CATEGORY_ENGINE_NUM = 10, ///< the engine's own names; the game adds more from here
        CATEGORY_MAX = 64,
    };

    /// Memory types. All commit ordinary read-write virtual memory; the type is carried and shown.
    enum Type : uint32_t {
        TYPE_VIRTUAL = 0,
        TYPE_VIRTUAL64KB = 1,
        TYPE_PHYSICAL = 2,
        TYPE_PHYSICAL64KB = 3,
        TYPE_PHYSICAL16MB = 4,
        TYPE_DEVELOP = 5,
        TYPE_CACHE = 6,
        TYPE_SHARED = 7,
        TYPE_NUM = 8,
    };

    /// Attribute bits of `mAttr`.
    enum Attr : uint32_t {
        ATTR_READONLY = 0x1,
        ATTR_THREADSAFE = 0x2,
        ATTR_JOBSAFE = 0x4,
        ATTR_FAST_STACKWALK = 0x8,
        ATTR_TRACE = 0x10,
        ATTR_DEBUG = 0x20,
        ATTR_MEMORYFILL = 0x40,
        ATTR_ZEROCLEAR = 0x80,
    };

    static constexpr uint32_t NAME_SIZE = 32;
    static constexpr uint32_t REGISTRY_SIZE = 64;

    /// What a marker search tells its filter about a block.
    struct BlockInfo {
        uint32_t registryIndex; ///< registry entry of the allocator that owns the block
        void* data;             ///< the caller's data
        uint32_t size;          ///< requested size in bytes
        uint32_t tag;
        uint32_t userData;
    };
    /// Chooses the blocks a marker search lists.
    class MarkerFilter {
    public:
        virtual ~MarkerFilter() = default;
        /// True to list the block. Called with the searched allocator's lock held: it must not
        /// allocate from or free to that allocator.
        virtual bool filter(const BlockInfo& info) = 0;
    };

    constexpr ZrAllocator() = default;
    /// Fields of an allocator that exists from the start of the process (the static default one).
    constexpr ZrAllocator(const char* name, uint16_t type, uint16_t attr) : mType(type), mAttr(attr) {
        copyName(name);
    }
    ~ZrAllocator() override;

    bool isAlive() override { return true; }
    /// The name, memory type, attributes and the usage figures; the sizes also as 64-bit
    /// getters ("Total", "Used", "Avail") and the used size as "Map". Kinds add their own.
    void createProperty(ZrPropertyList* list) override;

    /// Common initialisation: registers the allocator, stores name, type and attributes,
    /// zeroes the counters and prints the "ZrAllocator initialized" line. Kinds add their steps.
    virtual bool init(const char* name, uint32_t type, uint32_t size, uint32_t attr);
    /// A block of `size` bytes at a multiple of `alignment` (a power of two), or null.
    virtual void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) = 0;
    virtual void* allocateTyped(uint32_t size, uint32_t alignment, uint32_t tag) {
        return allocateEx(size, alignment, tag, 0);
    }
    virtual void* allocate(uint32_t size, uint32_t alignment) { return allocateEx(size, alignment, 0, 0); }
    /// Allocation from the high end of a free area; only the extended heap has one.
    virtual void* allocateHighEx(uint32_t, uint32_t, uint32_t, uint32_t) { return nullptr; }
    virtual void* allocateHighTyped(uint32_t, uint32_t, uint32_t) { return nullptr; }
    virtual void* allocateHigh(uint32_t, uint32_t) { return nullptr; }
    /// Returns a block; null is ignored.
    virtual void free(void* p) = 0;
    virtual uint32_t getSize(void* p) = 0;
    virtual void dumpLog() {}
    virtual bool dumpLogTo(ZrStream*) { return false; }
    virtual uint32_t nextMarker() { return 0; }
    virtual bool setMarker(uint32_t) { return false; }
    /// Lists the live blocks stamped with the marker (low 8 bits) that the filter (null: all)
    /// accepts; true when one was listed.
    virtual bool searchMarker(uint32_t, MarkerFilter*) { return false; }
    /// As `searchMarker` for the blocks stamped with the marker or a later one.
    virtual bool searchMarkerAfter(uint32_t, MarkerFilter*) { return false; }
    virtual bool checkMemory(bool) { return true; }
    virtual void setWarningMode(uint32_t) {}
    /// Prints the usage line on the info channel.
    virtual void printReport();

    const char* getName() const { return mName; }
    /// Bytes the allocator manages, bytes in use as its kind counts them, and the highest use.
    uint32_t getTotalSize() const { return mTotalSize; }
    uint32_t getUsedSize() const { return mUsedSize; }
    uint32_t getMaxUsedSize() const { return mMaxUsedSize; }
    /// Managed bytes not in use.
    uint32_t getAvailSize() const { return mTotalSize - mUsedSize; }
    uint32_t getRegistryIndex() const { return mRegistryIndex; }

    // --- module-level operations -------------------------------------------------

    /// Enters the allocator into the registry: the first cleared entry from 1 on, else a new one.
    static void registerAllocator(ZrAllocator* allocator);
    static void unregisterAllocator(ZrAllocator* allocator);
    /// Shutdown: slots 1-63 become null and every registered allocator but entry 0 is deleted.
    /// No allocation through slots 1-63 may follow.
    static void destroyAllAllocators();
    static ZrAllocator* getRegistryEntry(uint32_t index);
    static uint32_t getRegistryCount();

    /// Commits read-write memory for types 0 to 6; null for other types or when refused.
    [[nodiscard]] static void* allocRootMemory(uint32_t type, uint32_t size);
    static void freeRootMemory(uint32_t type, void* p);
    /// Physical memory in bytes, saturated at 0xFFFFFFFF.
    static uint32_t getPhysicalMemoryTotal();
    static uint32_t getPhysicalMemoryAvail();
    static void printMemoryReport();

    /// `allocate(size, 16)` on table slot 1; null when refused.
    [[nodiscard]] static void* globalNew(size_t size, size_t alignment = 16);
    static void globalDelete(void* p);

    /// The static default allocator (registry entry 0, every table slot at start).
    static ZrAllocator* getDefault();
    /// The name of a memory type ("TYPE_VIRTUAL" ...), or "" for other values.
    static const char* getTypeName(uint32_t type);
    /// Default block size of a memory type's pages; 1024 for types without one.
    static uint32_t getTypePageSize(uint32_t type);

    // Poisoning of free space and block headers for AddressSanitizer (no-ops in other builds).
    // Heap kinds keep everything but the caller's bytes poisoned and read and write their
    // headers through the peek and poke helpers below, which the sanitizer does not check.
    static void poisonMemory([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(p, n);
#endif
    }
    static void unpoisonMemory([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
    }
    /// Header words, poisoned or not, at any address. Under the sanitizer these stay out-of-line
    /// calls that it does not check; elsewhere they are single loads and stores.
    ZR_NO_ASAN static uint32_t peek32(const void* p) {
        uint32_t v;
        __builtin_memcpy(&v, p, 4);
        return v;
    }
    ZR_NO_ASAN static void poke32(void* p, uint32_t v) { __builtin_memcpy(p, &v, 4); }
    ZR_NO_ASAN static uint16_t peek16(const void* p) {
        uint16_t v;
        __builtin_memcpy(&v, p, 2);
        return v;
    }
    ZR_NO_ASAN static void poke16(void* p, uint16_t v) { __builtin_memcpy(p, &v, 2); }
    ZR_NO_ASAN static uint8_t peek8(const void* p) { return *static_cast<const uint8_t*>(p); }
    ZR_NO_ASAN static void poke8(void* p, uint8_t v) { *static_cast<uint8_t*>(p) = v; }

    // Category name table: 64 cells of at most 63 characters and a count of valid names.
    static void setCategoryName(uint32_t index, const char* name);
    static const char* getCategoryName(uint32_t index);
    static void setCategoryCount(uint32_t count);
    /// Names the engine's categories 10 to 20 ("RESOURCE" ... "INSTANCING") and sets the count to 21.
    static void setEngineCategoryNames();
    static uint32_t getCategoryCount();
    /// The index of a name (exact match over the first count cells), or the count when absent.
    static uint32_t findCategory(const char* name);

    // The usage counters sit on a cache line of their own: the scalable allocator's threads
    // change them with atomic operations on every call, which would otherwise take the line
    // holding the object's virtual table pointer and settings away from every other thread.
    alignas(64) uint32_t mUsedSize = 0;
    uint32_t mMaxUsedSize = 0;
    uint32_t mTotalSize = 0;
    alignas(64) uint8_t mbOwnsMemory = 0;
    char mNameBuffer[NAME_SIZE] = {};
    const char* mName = mNameBuffer;
    uint16_t mType = 0;
    uint16_t mAttr = 0;
    uint32_t mOwnerThread = 0;

protected:
    /// Takes the lock when the locking rule asks for it; returns whether it did. The lock is
    /// taken and left out of line, so that the unlocked path of the small allocators stays short.
    bool lockIfNeeded() {
        const bool take = needsLock();
        if (take) enterLock();
        return take;
    }
    /// The locking rule: ATTR_THREADSAFE, or ATTR_JOBSAFE while the job-mode flag is set.
    bool needsLock() const {
        return (mAttr & ATTR_THREADSAFE) || ((mAttr & ATTR_JOBSAFE) && gZrJobMode.load(std::memory_order_relaxed));
    }
    void unlockIf(bool taken) {
        if (taken) leaveLock();
    }
    [[gnu::noinline]] void enterLock() { mLock.enter(); }
    [[gnu::noinline]] void leaveLock() { mLock.leave(); }
    void addUsed(uint32_t size) {
        mUsedSize += size;
        if (mUsedSize > mMaxUsedSize) mMaxUsedSize = mUsedSize;
    }
    /// Ends an allocation of the region kinds: counts `bytes` as used, leaves the lock, opens
    /// the caller's `size` bytes to the sanitizer and clears them with ATTR_ZEROCLEAR.
    void* handOut(void* data, uint32_t size, uint32_t bytes, bool locked) {
        addUsed(bytes);
        unlockIf(locked);
        unpoisonMemory(data, size);
        if (mAttr & ATTR_ZEROCLEAR) std::memset(data, 0, size);
        return data;
    }

    ZrCriticalSection mLock;
    uint32_t mRegistryIndex = 0;

private:
    constexpr void copyName(const char* name) {
        uint32_t i = 0;
        if (name)
            for (; i < NAME_SIZE - 1 && name[i]; ++i) mNameBuffer[i] = name[i];
        for (; i < NAME_SIZE; ++i) mNameBuffer[i] = 0;
    }
    friend class ZrDefaultAllocator;
};
