// The scalable allocator's pool check and marker searches, and the entry points of its
// dumps, whose code lives with the report writer in engine/io.

#include "engine/core/ZrScalableAllocator.h"

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"

#include <mutex>

ZrScalableAllocator::Dumps ZrScalableAllocator::sDumps;

namespace {
uint32_t callNumberOf(uint32_t info) { return (info >> 7) & 0x7FFFF; }
unsigned long long address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }
} // namespace

// --- walking the pool ----------------------------------------------------------------------

uint32_t ZrScalableAllocator::nodeState(const char* n) {
    const uint32_t k = kind(n);
    const bool allocated = isAllocated(n);
    if (managerOf(n) == 0) return STATE_POOL_G;
    if (k == KIND_BLOCK && allocated) return STATE_USED;
    if (k == KIND_CHUNK && allocated) return STATE_SYSTEM;
    if (k == KIND_FRESH && !allocated) return STATE_POOL_L;
    return STATE_FREE;
}

bool ZrScalableAllocator::isNodeInPool(const char* n) const {
    return n >= mpMemoryHead && n + NODE_SIZE <= mpMemoryEnd && (n - mpMemoryHead) % 16 == 0;
}

bool ZrScalableAllocator::walkNext(const char* n, char** next) const {
    if (managerOf(n) != 0 && kind(n) == KIND_CHUNK && isAllocated(n)) {
        // A chunk header: its first block follows it directly.
        *next = const_cast<char*>(n) + NODE_SIZE;
        return isNodeInPool(*next);
    }
    uint32_t link = get(n, NODE_NEXT);
    if (!link && managerOf(n) != 0) {
        // After a chunk's last node the walk goes on after the chunk.
        char* chunk = node(get(n, NODE_CHUNK));
        if (!chunk || !isNodeInPool(chunk) || chunk >= n) {
            *next = chunk;
            return false;
        }
        link = get(chunk, NODE_NEXT);
    }
    *next = link ? mpMemoryHead + (static_cast<intptr_t>(link) - 16) : nullptr;
    // Nodes lie in address order: a link that does not lead forward would loop or leave the pool.
    return !link || (isNodeInPool(*next) && *next > n);
}

uint32_t ZrScalableAllocator::userDataOf(const char* n) const {
    const size_t bytes = size_t(units(n)) * 16;
    if (bytes < NODE_SIZE || bytes > size_t(mpMemoryEnd - n)) return 0;
    return get(n + bytes - 4, 0);
}

const char* ZrScalableAllocator::ownerName(const char* n) {
    const ZrAllocator* owner = getRegistryEntry(get(n, NODE_INFO) >> 26);
    return owner ? owner->getName() : "";
}

const char* ZrScalableAllocator::tagName(uint32_t tag, const char* none) {
    const ZrDTI* dti = tag ? ZrDTI::from(tag) : nullptr;
    return dti && dti->getName() ? dti->getName() : none;
}

void ZrScalableAllocator::lockManagers() {
    for (uint32_t i = 0; i < mManagerCount; ++i) mManager[i].lock.enter();
}

void ZrScalableAllocator::unlockManagers() {
    for (uint32_t i = mManagerCount; i-- > 0;) mManager[i].lock.leave();
}

// --- check -----------------------------------------------------------------------------------

bool ZrScalableAllocator::checkMemory(bool dumpOnError) {
    if (!mpMemoryHead) return false;
    lockManagers();
    auto blockLine = [&](const char* indent, const char* n) {
        const uint32_t tag = get(n, NODE_TAG);
        ZrLog::print("%s[%s] Mgr:%d-CallNo:%d-UserTag:%d(%s)-UserData:%d-Size:%d bytes.\n", indent, ownerName(n),
                     int(managerOf(n)), int(callNumberOf(get(n, NODE_INFO))), int(tag), tagName(tag, "Unknown"),
                     int(userDataOf(n)), int(get(n, NODE_REQUEST)));
    };
    const bool checkTerminators = (mAttr & ATTR_DEV_ENABLE_TERM) != 0;
    bool ok = true;
    const char* previous = nullptr;
    const char* n = mpMemoryHead;
    while (n) {
        if (peek16(n + NODE_MAGIC_AT) != NODE_MAGIC) {
            ZrLog::print("  Invalid control node at 0x%08llx!\n", address(n));
            if (previous) {
                ZrLog::print("  Previous control node at 0x%08llx...\n", address(previous));
                if (nodeState(previous) == STATE_USED) blockLine(" ", previous);
            }
            ok = false;
            break;
        }
        if (checkTerminators && nodeState(n) == STATE_USED) {
            const char* term = n + get(n, NODE_DATA) + get(n, NODE_REQUEST);
            uint32_t word = 0;
            if (term + 4 <= n + size_t(units(n)) * 16 && term + 4 <= mpMemoryEnd)
                for (uint32_t i = 0; i < 4; ++i) word |= uint32_t(peek8(term + i)) << (8 * i);
            if (word != TERMINATOR) {
                ZrLog::print("  Invalid termination point or buffer over-run at 0x%08llx!\n", address(n));
                blockLine("  ", n);
                ok = false;
                break;
            }
        }
        char* next = nullptr;
        if (!walkNext(n, &next)) {
            // A link that leads nowhere sound is reported as the node it names, without reading it.
            ZrLog::print("  Invalid control node at 0x%08llx!\n", address(next));
            ZrLog::print("  Previous control node at 0x%08llx...\n", address(n));
            if (nodeState(n) == STATE_USED) blockLine(" ", n);
            ok = false;
            break;
        }
        previous = n;
        n = next;
    }
    if (!ok && dumpOnError) dumpLog();
    unlockManagers();
    return ok;
}

// --- marker searches -------------------------------------------------------------------------

bool ZrScalableAllocator::searchMarker(uint32_t marker, MarkerFilter* filter) {
    return searchMarkerWith(marker, filter, false);
}

bool ZrScalableAllocator::searchMarkerAfter(uint32_t marker, MarkerFilter* filter) {
    return searchMarkerWith(marker, filter, true);
}

bool ZrScalableAllocator::searchMarkerWith(uint32_t marker, MarkerFilter* filter, bool after) {
    const uint32_t wanted = marker & 0xFF;
    ZrLog::printInfo(after ? "Search Marker After... [num:%d]\n" : "Search Marker... [num:%d]\n", int(wanted));
    uint32_t found = 0;
    uint32_t filtered = 0;
    bool listed = false;
    for (Manager& m : mManager) {
        std::lock_guard<Lock> guard(m.lock);
        for (uint32_t r = m.used.front; r; r = get(node(r), NODE_BACK)) {
            char* n = node(r);
            const uint32_t stamped = peek16(n + NODE_FLAGS) & 0xFF;
            if (after ? stamped < wanted : stamped != wanted) continue;
            const uint32_t offset = get(n, NODE_DATA);
            const BlockInfo info{get(n, NODE_INFO) >> 26, n + offset, get(n, NODE_REQUEST), get(n, NODE_TAG),
                                 userDataOf(n)};
            const uint32_t bytes = units(n) * 16;
            if (filter && !filter->filter(info)) {
                filtered += bytes;
                continue;
            }
            if (!listed) ZrLog::printInfo("Mark found!\n");
            listed = true;
            ZrLog::printInfo(" [%s] Ptr:0x%08llx-Mgr:%d-CallNo:%d-UserTag:%d(%s)-UserData:%d-Size:%d bytes.\n",
                             ownerName(n), address(info.data), int(m.number), int(callNumberOf(get(n, NODE_INFO))),
                             int(info.tag), tagName(info.tag, "Unknown"), int(info.userData), int(info.size));
            found += bytes;
        }
    }
    if (listed) ZrLog::printInfo("total found memory size [%d / 0x%08x]\n", int(found), found);
    if (filtered) ZrLog::printInfo("total filtered out memory size [%d / 0x%08x]\n", int(filtered), filtered);
    return listed;
}

// --- dumps (engine/io) -----------------------------------------------------------------------

void ZrScalableAllocator::dumpLog() {
    if (sDumps.dumpLog) sDumps.dumpLog(*this);
}

bool ZrScalableAllocator::dumpLogTo(ZrStream* stream) {
    return sDumps.dumpLogTo && sDumps.dumpLogTo(*this, stream);
}

bool ZrScalableAllocator::dumpCsv(const char* path) {
    return sDumps.dumpCsv && sDumps.dumpCsv(*this, path);
}
