#pragma once
// Device memory. What a device keeps for its resources (the recording device's
// copies of buffer and texture contents, the OpenGL device's uploads on their
// way to the driver) stands for the graphics driver's memory, which is not the
// program's: it is taken from the C library directly and never through the
// program's global new, whose heaps the engine sizes for its own objects (a
// 10 MiB vertex buffer's copy would otherwise come out of the game's "Global"
// heap, once for the buffer and once more for its upload).
//
//   ZrGpuBytes bytes(size, 0);   // system memory, whatever the global new does
//
// Any thread. A failed allocation ends the process with a line on stderr, as
// the program's own global new does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

template <class T> struct ZrGpuSystemAllocator {
    using value_type = T;

    ZrGpuSystemAllocator() = default;
    template <class U> ZrGpuSystemAllocator(const ZrGpuSystemAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        void* p = n > SIZE_MAX / sizeof(T) ? nullptr : std::malloc(bytes != 0 ? bytes : 1);
        if (!p) {
            std::fprintf(stderr, "device memory: allocation of %zu bytes failed\n", n * sizeof(T));
            std::abort();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }

    template <class U> bool operator==(const ZrGpuSystemAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const ZrGpuSystemAllocator<U>&) const noexcept { return false; }
};

/// Bytes in device memory.
using ZrGpuBytes = std::vector<uint8_t, ZrGpuSystemAllocator<uint8_t>>;
