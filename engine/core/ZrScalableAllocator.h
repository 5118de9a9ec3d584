#pragma once
// The allocator behind the application's heaps.
//
// One pool is split into a global pool of free nodes and up to eight managers.
// A manager takes chunks from the global pool (in multiples of the pool type's
// granularity) and carves blocks out of them under its own lock, so threads
// allocating through different managers rarely meet on a lock. Requests under
// 64 bytes all go to the last manager; larger ones are spread over the others
// by a counter and a Fibonacci hash of the size.
//
// Every node (global node, chunk header or block) starts with a 48-byte
// control node. Node links are 32-bit offsets: a link holds the node's byte
// offset from the pool head plus 16, so that 0 means "none" and a pool of up to
// 4 GB keeps the 48-byte layout on a 64-bit machine.
//
//   block:  [control node 48][gap][data ... size][free][terminator address?][user data]
//                                 ^ the word before the data holds data - node
//
// Threads: always locks, whatever its attributes say; lock order is a
// manager's lock, then the global lock. `mUsedSize` changes atomically.
//
// The class is final: a caller that holds a ZrScalableAllocator calls it without a virtual call.

#include "engine/core/ZrAllocator.h"

class ZrReportWriter;

class ZrScalableAllocator final : public ZrAllocator {
    ZR_DTI_DECLARE(ZrScalableAllocator)

    /// Pool types: the granularity of the chunks managers take from the global pool.
    enum PoolType : uint32_t {
        ALLOC_POOL_NONE = 0,
        ALLOC_POOL_4KB = 1,
        ALLOC_POOL_8KB = 2,
        ALLOC_POOL_16KB = 3,
        ALLOC_POOL_32KB = 4,
        ALLOC_POOL_48KB = 5,
        ALLOC_POOL_64KB = 6,
        ALLOC_POOL_96KB = 7,
        ALLOC_POOL_128KB = 8,
        ALLOC_POOL_NUM = 9,
    };

    /// Development attributes, in `mAttr` beside the common ones.
    enum DevAttr : uint32_t {
        ATTR_DEV_ZERO_SIZE_ASSERT = 0x200,
        ATTR_DEV_ENABLE_TERM = 0x400, ///< writes 0xDEADBEEF after each block's data
        ATTR_DEV_STACKWALK_4 = 0x800,
        ATTR_DEV_STACKWALK_8 = 0x1000,
        ATTR_DEV_STACKWALK_16 = 0x1800,
        ATTR_DEV_VALIDATE_MEM = 0x2000,
        ATTR_DEV_CHECK_OVERRUN = 0x4000,
        ATTR_DEV_FAIL_ASSERT = 0x8000,
        ATTR_DEFAULT = 0x6, ///< also "DEFAULT_SA_ATTR": thread-safe and job-safe
    };

    static constexpr uint32_t MANAGER_MAX = 8;
    static constexpr uint32_t NODE_SIZE = 48;
    static constexpr uint16_t NODE_MAGIC = 0xCEED;
    static constexpr uint32_t TERMINATOR = 0xDEADBEEF;

    /// Node kinds (bits 0-1 of the info word).
    enum Kind : uint32_t { KIND_FRESH = 0, KIND_BLOCK = 1, KIND_CHUNK = 2 };

    /// Control node field offsets.
    enum NodeField : uint32_t {
        NODE_MAGIC_AT = 0,  ///< u16 0xCEED
        NODE_FLAGS = 2,     ///< u16: marker (bits 0-7), trailer size (8-14), terminator address stored (15)
        NODE_CHUNK = 4,     ///< the chunk holding this block
        NODE_LIVE = 8,      ///< chunk header: allocated blocks inside
        NODE_TAG = 12,      ///< user tag
        NODE_FRONT = 16,    ///< list link toward the front
        NODE_BACK = 20,     ///< list link toward the back
        NODE_NEXT = 24,     ///< next node in address order
        NODE_PREV = 28,     ///< previous node in address order
        NODE_SIZE_AT = 32,  ///< bit 0 allocated, bits 1-31 units (node included)
        NODE_INFO = 36,     ///< kind (0-1), manager (2-6), call number (7-25), registry index (26-31)
        NODE_REQUEST = 40,  ///< requested size in bytes
        NODE_DATA = 44,     ///< offset from the node to the caller's data
    };

    ZrScalableAllocator();
    /// Prints the leak report, returns an owned pool to root memory.
    ~ZrScalableAllocator() override;

    /// Eight managers, pool type ALLOC_POOL_64KB; the pool comes from root memory when size > 0.
    bool init(const char* name, uint32_t type, uint32_t size, uint32_t attr) override;
    /// Builds the pool over `memory` (not owned; 16-byte aligned) with memory type 0.
    virtual bool initOver(const char* name, void* memory, uint32_t size, uint32_t attr, uint32_t poolType,
                          uint32_t managerCount);
    /// As `init`, with the given pool type and manager count (0 counts as 1, above 8 as 8).
    virtual bool initPool(const char* name, uint32_t type, uint32_t size, uint32_t attr, uint32_t poolType,
                          uint32_t managerCount);

    /// A block from the chosen manager, else from any manager; null and a line when nothing fits.
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override;
    void* allocateTyped(uint32_t size, uint32_t alignment, uint32_t tag) override {
        return allocateEx(size, alignment, tag, 0);
    }
    void* allocate(uint32_t size, uint32_t alignment) override { return allocateEx(size, alignment, 0, 0); }
    /// As `allocateEx`, trying manager `managerIndex` + 1 first.
    virtual void* allocateIn(uint32_t size, uint32_t managerIndex, uint32_t alignment, uint32_t tag,
                             uint32_t userData);
    void free(void* p) override;
    /// The requested size of a live block.
    uint32_t getSize(void* p) override;
    uint32_t nextMarker() override;
    bool setMarker(uint32_t marker) override;
    /// The usage line with the largest free piece.
    void printReport() override;
    /// The base list with `mPoolType` after the attributes and, before "Map", the group
    /// "Global Pool" (its node count and bytes), `Manager#` and a group per manager, "Manager-1"
    /// to "Manager-8", with its live blocks and free pieces, each a count and bytes. The group
    /// figures are getters that take the lock of the list they read.
    void createProperty(ZrPropertyList* list) override;

    /// The largest free piece in bytes: the largest global node or free piece of a manager.
    uint32_t getMaxAvail();

    // Reports and checks. The check and the marker searches print on the debug channels;
    // the dumps write through the report writer (engine/io, see `Dumps`).

    /// Walks every node of the pool under all manager locks, checking magic numbers and,
    /// with ATTR_DEV_ENABLE_TERM, terminators. False (with lines on the error channel, and
    /// the dump log when `dumpOnError`) at the first fault, or without a pool.
    bool checkMemory(bool dumpOnError) override;
    /// The dump log, one line per node, on the info channel.
    void dumpLog() override;
    /// The dump log to a writable stream (echoed on the info channel), or with null to the file
    /// "<name>Allocator_<local time>.txt". False when the stream or file cannot be written.
    bool dumpLogTo(ZrStream* stream) override;
    bool searchMarker(uint32_t marker, MarkerFilter* filter) override;
    bool searchMarkerAfter(uint32_t marker, MarkerFilter* filter) override;
    /// A comma-separated table of the live blocks to `path`. Refused for the allocator in table
    /// slot 5 (TEMPORARY). Takes no lock: call it while no other thread uses the allocator.
    virtual bool dumpCsv(const char* path);

    /// The dumps write through the report writer, streams and files of engine/io, which the
    /// core library cannot link. Their code lives in engine/io (ZrScalableAllocatorReport.cpp),
    /// which fills this table before main; in a program without io they do nothing and fail.
    struct Dumps {
        void (*dumpLog)(ZrScalableAllocator& allocator) = nullptr;
        bool (*dumpLogTo)(ZrScalableAllocator& allocator, ZrStream* stream) = nullptr;
        bool (*dumpCsv)(ZrScalableAllocator& allocator, const char* path) = nullptr;
    };
    static Dumps sDumps;
    /// Fills `sDumps`; defined and called by engine/io.
    static void installDumps();

    // Pool figures the property list and reports show.
    uint32_t getPoolType() const { return mPoolType; }
    /// The size passed at initialisation.
    uint32_t getRequestedSize() const { return mRequestedSize; }
    uint32_t getManagerCount() const { return mManagerCount; }
    uint32_t getGlobalPoolCount();
    /// Bytes on the global pool list.
    uint32_t getGlobalPoolSize();
    /// Live blocks of manager `number` (1 to 8) and their bytes.
    uint32_t getManagerActive(uint32_t number) { return listFigure(number, false, false); }
    uint32_t getManagerUsedSize(uint32_t number) { return listFigure(number, false, true); }
    /// Free pieces of manager `number` and their bytes.
    uint32_t getManagerInactive(uint32_t number) { return listFigure(number, true, false); }
    uint32_t getManagerUnusedSize(uint32_t number) { return listFigure(number, true, true); }
    /// The manager of a live block, 0 when `p` is no block of this allocator.
    uint32_t getManagerOf(void* p);
    /// Start of the pool, null when there is none.
    char* getMemoryHead() const { return mpMemoryHead; }

    /// Chunk granularity of a pool type in 16-byte units (1 for unknown types).
    static uint32_t getGranularity(uint32_t poolType);
    static const char* getPoolTypeName(uint32_t poolType);

private:
    /// The lock of a manager and of the global pool. Its owner may enter again (the check calls
    /// the dump log with the manager locks held). It is held for a few list steps only: taking
    /// and leaving it are one atomic operation each, and a waiting thread spins on a plain read
    /// for a while before it sleeps.
    class Lock {
    public:
        void enter();
        void leave();
        // Lockable, for std::lock_guard.
        void lock() { enter(); }
        void unlock() { leave(); }

    private:
        static constexpr uintptr_t WAITERS = 1;
        /// The owner's thread token, with WAITERS set while another thread may sleep on it.
        std::atomic<uintptr_t> mOwner{0};
        uint32_t mCount = 0; ///< written by the owner only
    };

    /// A list of nodes linked through their front and back links.
    struct NodeList {
        uint32_t front = 0;
        uint32_t back = 0;
        uint32_t count = 0;
        uint32_t units = 0;
    };
    /// Beside each manager's local free list, an index that finds the list's first fit without
    /// walking it. Nodes join the list at its ends only, so a key that counts down for the front
    /// and up for the back orders the nodes as the list does. Free nodes are also chained per
    /// size class in key order, and the smallest key of each class and of each group of eight
    /// classes is kept: the first fit is the node with the smallest key among those large enough.
    static constexpr uint32_t FIT_CLASS_NUM = 168;
    static constexpr uint32_t FIT_GROUP = 8;
    static constexpr uint32_t FIT_GROUP_NUM = FIT_CLASS_NUM / FIT_GROUP;
    struct FitIndex {
        uint64_t frontKey = 0; ///< key of the latest front push; the next one gets one less
        uint64_t backKey = 0;  ///< key of the latest back push; the next one gets one more
        uint32_t classFront[FIT_CLASS_NUM] = {};
        uint32_t classBack[FIT_CLASS_NUM] = {};
        /// Smallest key of each class and of each group of classes, all ones when empty.
        uint64_t classKey[FIT_CLASS_NUM] = {};
        uint64_t groupKey[FIT_GROUP_NUM] = {};
    };

    struct Manager {
        // What every call through the manager reads and writes comes first, together.
        NodeList used;      ///< live blocks, oldest at the front
        NodeList freeList;  ///< freed blocks toward the front, fresh pieces toward the back
        Lock lock;
        uint32_t number = 0;
        uint32_t bytesInUse = 0;
        char name[16] = {};
        FitIndex fit;
        /// Keeps each manager's lock and lists off its neighbours' cache lines, so that
        /// threads working in different managers do not slow each other down.
        char pad[64] = {};
    };

    /// Node states of the reports.
    enum NodeState : uint32_t { STATE_USED, STATE_FREE, STATE_SYSTEM, STATE_POOL_L, STATE_POOL_G };
    static uint32_t nodeState(const char* n);
    /// The node after `n` in walk order: a chunk header leads to its first block, a block to the
    /// next node of its chunk or after the last one to the node after the chunk, a global node to
    /// the next node; null at the end. False when a link does not lead forward to a node inside
    /// the pool: `*next` is then the address it names, which must not be read.
    bool walkNext(const char* n, char** next) const;
    /// True when a whole control node at `n` lies inside the pool on a unit boundary.
    bool isNodeInPool(const char* n) const;
    /// The user data word at the end of a block (0 when the size leaves the pool).
    uint32_t userDataOf(const char* n) const;
    /// The name of the allocator whose registry index `n` carries.
    static const char* ownerName(const char* n);
    /// The class name of a user tag, or `none`.
    static const char* tagName(uint32_t tag, const char* none);
    void lockManagers();
    void unlockManagers();
    bool searchMarkerWith(uint32_t marker, MarkerFilter* filter, bool after);
    // The dump code (engine/io).
    void writeDumpLog(ZrReportWriter& out);
    void writeCsv(ZrReportWriter& out);

    bool initCommon(const char* name, uint32_t type, uint32_t size, uint32_t attr, uint32_t poolType,
                    uint32_t managerCount);
    void setupPool(char* memory, uint32_t poolSize);
    uint32_t chooseManager(uint32_t size);
    void* allocateFrom(uint32_t size, uint32_t first, uint32_t alignment, uint32_t tag, uint32_t userData);
    void* allocateInManager(Manager& m, uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData);
    char* findNode(Manager& m, uint32_t units);
    /// A chunk for manager `number`, its header marked as that manager's under the global lock.
    char* takeFromGlobal(uint32_t number, uint32_t minimum, uint32_t wanted);
    void releaseIntoManager(Manager& m, char* node, bool fresh);
    // The local free list with its index.
    static void resetFit(FitIndex& fit);
    void pushFree(Manager& m, char* n, bool atBack);
    void unlinkFree(Manager& m, char* n);
    /// The list's first node of at least `units` units, or null.
    char* firstFit(Manager& m, uint32_t units);
    /// A class's smallest key changes: to a smaller one, or from `was` to a larger one.
    static void lowerFit(FitIndex& fit, uint32_t sizeClass, uint64_t key);
    static void raiseFit(FitIndex& fit, uint32_t sizeClass, uint64_t was, uint64_t key);
    void returnChunk(char* chunk);
    /// The node of a live block of this allocator, or null.
    char* liveNodeOf(void* p) const;
    void splitAfter(char* node, uint32_t keepUnits);
    /// `n` grows over the next node in address order, which leaves the chain.
    void absorbNext(char* n);

    // Node access; nodes are poisoned for the sanitizer and read through peek and poke.
    char* node(uint32_t ref) const { return ref ? mpMemoryHead + ref - 16 : nullptr; }
    uint32_t ref(const char* n) const { return n ? static_cast<uint32_t>(n - mpMemoryHead) + 16 : 0; }
    static uint32_t get(const char* n, uint32_t field) { return peek32(n + field); }
    static void set(char* n, uint32_t field, uint32_t v) { poke32(n + field, v); }
    static uint32_t units(const char* n) { return get(n, NODE_SIZE_AT) >> 1; }
    static bool isAllocated(const char* n) { return get(n, NODE_SIZE_AT) & 1; }
    static void setUnits(char* n, uint32_t u) { set(n, NODE_SIZE_AT, (u << 1) | (get(n, NODE_SIZE_AT) & 1)); }
    static void setAllocated(char* n, bool a) { set(n, NODE_SIZE_AT, (get(n, NODE_SIZE_AT) & ~1u) | (a ? 1 : 0)); }
    static uint32_t kind(const char* n) { return get(n, NODE_INFO) & 3; }
    static uint32_t managerOf(const char* n) { return (get(n, NODE_INFO) >> 2) & 31; }
    static void setInfo(char* n, uint32_t kind, uint32_t manager, uint32_t registry) {
        set(n, NODE_INFO, (kind & 3) | ((manager & 31) << 2) | ((registry & 63) << 26));
    }
    void setKind(char* n, uint32_t k) { set(n, NODE_INFO, (get(n, NODE_INFO) & ~3u) | k); }
    void copyNode(char* to, const char* from);

    void push(NodeList& list, char* n, bool atBack);
    void pushFront(NodeList& list, char* n) { push(list, n, false); }
    void pushBack(NodeList& list, char* n) { push(list, n, true); }
    /// Count or bytes of a manager's used or free list.
    uint32_t listFigure(uint32_t number, bool freeList, bool bytes);
    static uint32_t listFigureOf(Manager& m, bool freeList, bool bytes);
    void unlink(NodeList& list, char* n);
    /// Global list order: ascending size, equal sizes after the ones already there.
    void insertBySize(NodeList& list, char* n);

    // Read by every call, written at initialisation only (the marker by its setters).
    char* mpMemoryHead = nullptr;
    char* mpMemoryEnd = nullptr;
    uint8_t mbOwnsPool = 0;
    uint32_t mRequestedSize = 0;
    uint32_t mPoolUnits = 0;
    uint32_t mManagerCount = MANAGER_MAX;
    uint32_t mPoolType = ALLOC_POOL_64KB;
    uint32_t mGranularity = 4096;
    uint32_t mMarker = 0;
    uint32_t mTrailerSize = 4;
    char mReadMostlyEnd[64] = {};
    // Changed when a manager takes or returns a chunk.
    NodeList mGlobal;
    Lock mGlobalLock;
    char mGlobalEnd[64] = {};
    Manager mManager[MANAGER_MAX];
    /// Written by every allocation of 64 bytes or more, from any thread.
    struct SpreadCounter {
        std::atomic<uint32_t> value{0};
        char pad[64] = {};
    } mSpread;
};
