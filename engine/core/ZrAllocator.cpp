#include "engine/core/ZrAllocator.h"

#include "engine/core/ZrDefaultAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"

#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// Holds an object that is constant-initialised and never destroyed, so that it
// serves allocations from the first static initialiser to the last destructor.
template <class T>
union NoDestroy {
    T value;
    template <class... A>
    constexpr NoDestroy(A... args) : value(args...) {}
    ~NoDestroy() {}
};

constinit NoDestroy<ZrDefaultAllocator> sDefault{"Default", uint16_t(ZrAllocator::TYPE_VIRTUAL),
                                                 uint16_t(ZrAllocator::ATTR_THREADSAFE | ZrAllocator::ATTR_JOBSAFE |
                                                          ZrAllocator::ATTR_MEMORYFILL)};

// Registry of live allocators; entry 0 is the static default allocator for good.
constinit std::mutex sRegistryLock;
constinit ZrAllocator* sRegistry[ZrAllocator::REGISTRY_SIZE] = {&sDefault.value};
constinit uint32_t sRegistryCount = 1;

struct CategoryNames {
    char name[ZrAllocator::CATEGORY_MAX][64];
    uint32_t count;
};
constexpr CategoryNames makeCategoryNames() {
    CategoryNames c{};
    const char* const engine[] = {"DEFAULT", "GLOBAL",  "STRING",  "ARRAY",   "COLLISION",
                                  "TEMPORARY", "DEVELOP", "UI", "COLLADA", "UNDEFINED"};
    for (uint32_t i = 0; i < 10; ++i)
        for (uint32_t k = 0; engine[i][k]; ++k) c.name[i][k] = engine[i][k];
    c.count = 10;
    return c;
}
constinit CategoryNames sCategories = makeCategoryNames();

const char* const kTypeNames[ZrAllocator::TYPE_NUM] = {
    "TYPE_VIRTUAL", "TYPE_VIRTUAL64KB", "TYPE_PHYSICAL", "TYPE_PHYSICAL64KB",
    "TYPE_PHYSICAL16MB", "TYPE_DEVELOP", "TYPE_CACHE", "TYPE_SHARED"};
const uint32_t kTypePageSize[ZrAllocator::TYPE_NUM] = {4096, 65536, 4096, 65536, 16777216, 0, 0, 0};

// Root memory regions start with one page that records the mapping's length,
// since releasing needs it; the caller gets the memory after that page.
constexpr size_t kRootHeader = 4096;

uint32_t saturate32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// Getters of the property list's figures, called on the allocator. The counters are 32 bits;
// the list shows the sizes widened to 64.
uint64_t allocatorPropertyTotal(void* owner) { return static_cast<ZrAllocator*>(owner)->getTotalSize(); }
uint64_t allocatorPropertyUsed(void* owner) { return static_cast<ZrAllocator*>(owner)->getUsedSize(); }
uint64_t allocatorPropertyAvail(void* owner) { return static_cast<ZrAllocator*>(owner)->getAvailSize(); }
uint32_t allocatorPropertyMap(void* owner) { return static_cast<ZrAllocator*>(owner)->getUsedSize(); }

} // namespace

constinit std::atomic<bool> gZrJobMode{false};

// Every slot points at the default allocator before any code runs.
#define ZR_D1 &sDefault.value
#define ZR_D4 ZR_D1, ZR_D1, ZR_D1, ZR_D1
#define ZR_D16 ZR_D4, ZR_D4, ZR_D4, ZR_D4
constinit ZrAllocator* gZrAllocatorTable[ZrAllocator::CATEGORY_MAX] = {ZR_D16, ZR_D16, ZR_D16, ZR_D16};
#undef ZR_D16
#undef ZR_D4
#undef ZR_D1

ZR_DTI_DEFINE_ABSTRACT(ZrAllocator, ZrObject, 0)
ZR_DTI_DEFINE(ZrDefaultAllocator, ZrAllocator, 0)

ZrAllocator::~ZrAllocator() { unregisterAllocator(this); }

void ZrAllocator::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    ZrObject::createProperty(list);
    list->addField("mName", P::TYPE_CSTRING, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &mName);
    list->addField("mType", P::TYPE_U16, P::ATTR_READONLY, this, &mType);
    list->addField("mAttr", P::TYPE_U16, 0, this, &mAttr);
    list->addField("mTotalSize", P::TYPE_U32, P::ATTR_READONLY, this, &mTotalSize);
    list->addField("mUsedSize", P::TYPE_U32, P::ATTR_READONLY, this, &mUsedSize);
    list->addField("mMaxUsedSize", P::TYPE_U32, P::ATTR_READONLY, this, &mMaxUsedSize);
    list->addAccessor("Total", P::TYPE_U64, P::ATTR_READONLY, this, &allocatorPropertyTotal, nullptr);
    list->addAccessor("Used", P::TYPE_U64, P::ATTR_READONLY, this, &allocatorPropertyUsed, nullptr);
    list->addAccessor("Avail", P::TYPE_U64, P::ATTR_READONLY, this, &allocatorPropertyAvail, nullptr);
    // Without a setter: the editor's writes to it change nothing.
    list->addAccessor("Map", P::TYPE_U32, 0, this, &allocatorPropertyMap, nullptr);
}

bool ZrAllocator::init(const char* name, uint32_t type, uint32_t size, uint32_t attr) {
    registerAllocator(this);
    copyName(name);
    mName = mNameBuffer;
    mType = static_cast<uint16_t>(type);
    mAttr = static_cast<uint16_t>(attr);
    mTotalSize = mUsedSize = mMaxUsedSize = 0;
    mOwnerThread = static_cast<uint32_t>(::gettid());
    mbOwnsMemory = 1;

    char line[ZrLog::MAX_TEXT + 1];
    int n = std::snprintf(line, sizeof(line),
                          "ZrAllocator initialized: name:%s type:%s size:%.2f MB (%llu bytes) attr:", mName,
                          getTypeName(type), size / 1048576.0, static_cast<unsigned long long>(size));
    static const uint32_t kListed[] = {ATTR_THREADSAFE, ATTR_JOBSAFE, ATTR_FAST_STACKWALK, ATTR_TRACE,
                                       ATTR_DEBUG,      ATTR_MEMORYFILL, ATTR_ZEROCLEAR};
    static const char* const kListedNames[] = {"ATTR_THREADSAFE", "ATTR_JOBSAFE", "ATTR_FAST_STACKWALK",
                                               "ATTR_TRACE",      "ATTR_DEBUG",   "ATTR_MEMORYFILL",
                                               "ATTR_ZEROCLEAR"};
    bool first = true;
    for (size_t i = 0; i < sizeof(kListed) / sizeof(kListed[0]); ++i) {
        if (!(attr & kListed[i]) || n < 0 || static_cast<size_t>(n) >= sizeof(line)) continue;
        n += std::snprintf(line + n, sizeof(line) - n, "%s%s", first ? "" : " | ", kListedNames[i]);
        first = false;
    }
    ZrLog::printInfo("%s\n", line);
    return true;
}

void ZrAllocator::printReport() {
    // The used share; an allocator that manages nothing yet shows 0 rather than dividing by zero.
    const int share = mTotalSize ? static_cast<int>(mUsedSize * 100.0 / mTotalSize) : 0;
    ZrLog::printInfo("%20s:%10d/%10d/**********(**%%)/%10d(%2d%%)\n", mName, static_cast<int>(mUsedSize),
                     static_cast<int>(mTotalSize - mUsedSize), static_cast<int>(mTotalSize), share);
}

void ZrAllocator::registerAllocator(ZrAllocator* allocator) {
    std::lock_guard<std::mutex> guard(sRegistryLock);
    // An allocator initialised again keeps its slot: a second slot would outlive it.
    const uint32_t at = allocator->mRegistryIndex;
    if (at > 0 && at < sRegistryCount && sRegistry[at] == allocator) return;
    for (uint32_t i = 1; i < sRegistryCount; ++i)
        if (!sRegistry[i]) {
            sRegistry[i] = allocator;
            allocator->mRegistryIndex = i;
            return;
        }
    if (sRegistryCount >= REGISTRY_SIZE) {
        // The scalable heap's block headers hold 6 bits of registry index: a 65th
        // allocator cannot be told apart, so it is refused a registry entry.
        ZrLog::print("ZrAllocator registry full: %s is not registered\n", allocator->mName);
        allocator->mRegistryIndex = REGISTRY_SIZE;
        return;
    }
    sRegistry[sRegistryCount] = allocator;
    allocator->mRegistryIndex = sRegistryCount++;
}

void ZrAllocator::unregisterAllocator(ZrAllocator* allocator) {
    std::lock_guard<std::mutex> guard(sRegistryLock);
    for (uint32_t i = 1; i < sRegistryCount; ++i)
        if (sRegistry[i] == allocator) {
            sRegistry[i] = nullptr;
            return;
        }
}

ZrAllocator* ZrAllocator::getRegistryEntry(uint32_t index) {
    std::lock_guard<std::mutex> guard(sRegistryLock);
    return index < sRegistryCount ? sRegistry[index] : nullptr;
}

uint32_t ZrAllocator::getRegistryCount() {
    std::lock_guard<std::mutex> guard(sRegistryLock);
    return sRegistryCount;
}

void ZrAllocator::destroyAllAllocators() {
    for (uint32_t i = 1; i < CATEGORY_MAX; ++i) gZrAllocatorTable[i] = nullptr;
    uint32_t count = getRegistryCount();
    for (uint32_t i = 1; i < count; ++i)
        if (ZrAllocator* a = getRegistryEntry(i)) delete a; // unregisters itself
    std::lock_guard<std::mutex> guard(sRegistryLock);
    sRegistryCount = 0;
}

void* ZrAllocator::allocRootMemory(uint32_t type, uint32_t size) {
    std::lock_guard<std::mutex> guard(sRegistryLock);
    if (type > TYPE_CACHE) return nullptr;
    const size_t length = kRootHeader + size;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    *static_cast<size_t*>(base) = length;
    return static_cast<char*>(base) + kRootHeader;
}

void ZrAllocator::freeRootMemory(uint32_t type, void* p) {
    std::lock_guard<std::mutex> guard(sRegistryLock);
    if (type > TYPE_CACHE || !p) return;
    char* base = static_cast<char*>(p) - kRootHeader;
    ::munmap(base, *reinterpret_cast<size_t*>(base));
}

uint32_t ZrAllocator::getPhysicalMemoryTotal() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    return saturate32(static_cast<unsigned long long>(info.totalram) * info.mem_unit);
}

uint32_t ZrAllocator::getPhysicalMemoryAvail() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    return saturate32(static_cast<unsigned long long>(info.freeram + info.bufferram) * info.mem_unit);
}

void ZrAllocator::printMemoryReport() {
    const char* const line = "--------------------------------------------------------------------------\n";
    ZrLog::printInfo(line);
    ZrLog::printInfo("                    /      Used/     Avail/    MaxAvail(%%)/       Total(%%)\n");
    const uint32_t count = getRegistryCount();
    for (uint32_t i = 0; i < count; ++i)
        if (ZrAllocator* a = getRegistryEntry(i)) a->printReport();
    ZrLog::printInfo(line);
}

void* ZrAllocator::globalNew(size_t size, size_t alignment) {
    if (size > 0xFFFFFFFFu || alignment > 0xFFFFFFFFu) return nullptr;
    return gZrAllocatorTable[CATEGORY_GLOBAL]->allocate(static_cast<uint32_t>(size), static_cast<uint32_t>(alignment));
}

void ZrAllocator::globalDelete(void* p) {
    if (p) gZrAllocatorTable[CATEGORY_GLOBAL]->free(p);
}

ZrAllocator* ZrAllocator::getDefault() { return &sDefault.value; }

const char* ZrAllocator::getTypeName(uint32_t type) { return type < TYPE_NUM ? kTypeNames[type] : ""; }

uint32_t ZrAllocator::getTypePageSize(uint32_t type) {
    return type < TYPE_NUM && kTypePageSize[type] ? kTypePageSize[type] : 1024;
}

void ZrAllocator::setCategoryName(uint32_t index, const char* name) {
    if (index >= CATEGORY_MAX) return;
    std::strncpy(sCategories.name[index], name ? name : "", 63);
    sCategories.name[index][63] = 0;
}
const char* ZrAllocator::getCategoryName(uint32_t index) {
    return index < CATEGORY_MAX ? sCategories.name[index] : "";
}
void ZrAllocator::setCategoryCount(uint32_t count) { sCategories.count = count > CATEGORY_MAX ? CATEGORY_MAX : count; }
void ZrAllocator::setEngineCategoryNames() {
    const char* const names[] = {"RESOURCE", "SYSTEM", "UNIT",   "AREA", "SOUND",     "PHYSICS",
                                 "NETWORK",  "AI",     "EFFECT", "GUI",  "INSTANCING"};
    uint32_t index = 10;
    for (const char* name : names) setCategoryName(index++, name);
    setCategoryCount(index);
}

uint32_t ZrAllocator::getCategoryCount() { return sCategories.count; }
uint32_t ZrAllocator::findCategory(const char* name) {
    if (!name) return sCategories.count;
    for (uint32_t i = 0; i < sCategories.count; ++i)
        if (std::strcmp(sCategories.name[i], name) == 0) return i;
    return sCategories.count;
}
