#include "engine/core/ZrDefaultAllocator.h"

#include "engine/core/ZrLog.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// Block layout (the header is two 64-bit words, since a run-time address no
// longer fits the 32-bit word of the original layout):
//
//   raw ... [pad] [raw address: 8] [requested size: 8] [user block: size] [pad] ... raw + size + alignment + 16
//                                                      ^ result = (raw + 16 + alignment) rounded down to alignment
//
// The pads are poisoned for AddressSanitizer, so an overrun of the user block is still reported.

namespace {
bool debuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return false;
}
} // namespace

bool ZrDefaultAllocator::init(const char* name, uint32_t type, uint32_t size, uint32_t attr) {
    ZrAllocator::init(name, type, size, attr);
    mWarningMode = WARNING_NONE;
    return true;
}

void* ZrDefaultAllocator::allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t) {
    if (alignment == 0) alignment = 1;
    const bool locked = lockIfNeeded();
    const size_t total = size_t(size) + alignment + HEADER_SIZE;
    char* raw = static_cast<char*>(std::malloc(total));
    if (!raw) {
        unlockIf(locked);
        ZrLog::print("default malloc failed  called from %s : Size=%d\n", mName, static_cast<int>(size));
        return nullptr;
    }
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + HEADER_SIZE + alignment) & ~uintptr_t(alignment - 1);
    char* result = reinterpret_cast<char*>(at);
    const uint64_t header[2] = {reinterpret_cast<uintptr_t>(raw), size};
    std::memcpy(result - HEADER_SIZE, header, sizeof(header));
    poisonMemory(raw, static_cast<size_t>(result - HEADER_SIZE - raw));
    poisonMemory(result + size, static_cast<size_t>(raw + total - (result + size)));

    mTotalSize += size;
    addUsed(size);
    unlockIf(locked);

    if (mWarningMode != WARNING_NONE) {
        const ZrDTI* dti = tag ? ZrDTI::from(tag) : nullptr;
        ZrLog::print("warning! memAlloc%s adr:0x%016llx, size:%d, class name:%s\n", mName,
                     static_cast<unsigned long long>(at), static_cast<int>(size),
                     dti && dti->getName() ? dti->getName() : "\"invalid user tag.\"");
        if (mWarningMode == WARNING_BREAK && debuggerAttached()) std::raise(SIGTRAP);
    }
    return result;
}

void ZrDefaultAllocator::free(void* p) {
    if (!p) return;
    uint64_t header[2];
    std::memcpy(header, static_cast<char*>(p) - HEADER_SIZE, sizeof(header));
    char* raw = reinterpret_cast<char*>(static_cast<uintptr_t>(header[0]));
    const uint32_t size = static_cast<uint32_t>(header[1]);
    const bool locked = lockIfNeeded();
    mUsedSize -= size;
    mTotalSize -= size;
    unlockIf(locked);
    std::free(raw); // the sanitizer clears its own marks when the run-time block goes back
}

uint32_t ZrDefaultAllocator::getSize(void* p) {
    if (!p) return 0;
    uint64_t header[2];
    std::memcpy(header, static_cast<char*>(p) - HEADER_SIZE, sizeof(header));
    return static_cast<uint32_t>(header[1]);
}
