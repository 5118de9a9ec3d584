#pragma once
// Little-endian words of the shader data files (mfx, spkg, sch), read from and
// written into byte buffers whose bounds the caller has checked.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nShaderFile {

[[nodiscard]] inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
[[nodiscard]] inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (uint32_t b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(v >> (8 * b));
}
inline void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace nShaderFile
