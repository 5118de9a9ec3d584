#pragma once
// Little-endian 32-bit floats at any byte address, for the model module's
// readers and writers that go field by field (chains, chain shapes, face curves).

#include "platform/core/ZrLittleEndian.h"

#include <cstdint>
#include <cstring>

namespace nModelBytes {

inline float getF32(const uint8_t* p) {
    const uint32_t bits = ZrLittleEndian::get32(p);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

inline void putF32(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    ZrLittleEndian::put32(p, bits);
}

} // namespace nModelBytes
