#pragma once
// The allocator that serves every table slot until the application installs
// its own: each block comes from the C run-time heap with a 16-byte header
// (the run-time block's address, then the requested size) right before the
// caller's pointer. It manages no region of its own, so its total size always
// equals its used size.

#include "engine/core/ZrAllocator.h"

class ZrDefaultAllocator : public ZrAllocator {
    ZR_DTI_DECLARE(ZrDefaultAllocator)

    /// Warning modes: 0 silent, 1 print every allocation, 2 print and break into a debugger.
    enum WarningMode : uint32_t { WARNING_NONE = 0, WARNING_PRINT = 1, WARNING_BREAK = 2 };

    constexpr ZrDefaultAllocator() = default;
    constexpr ZrDefaultAllocator(const char* name, uint16_t type, uint16_t attr) : ZrAllocator(name, type, attr) {}

    bool init(const char* name, uint32_t type, uint32_t size, uint32_t attr) override;
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override;
    void free(void* p) override;
    uint32_t getSize(void* p) override;
    void setWarningMode(uint32_t mode) override { mWarningMode = mode; }
    uint32_t getWarningMode() const { return mWarningMode; }

    /// Bytes of header before each block.
    static constexpr uint32_t HEADER_SIZE = 16;

private:
    uint32_t mWarningMode = WARNING_NONE;
};
