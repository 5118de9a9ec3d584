#pragma once
// The engine's one string hash: type-record ids, resource path hashes and
// move-line names are built on it, and its table keys the map container.
//
// It is the reflected CRC-32 register (polynomial 0xEDB88320, zlib's table)
// without the final complement: with start 0xFFFFFFFF the result is the
// bitwise NOT of the standard CRC-32 ("abc" gives 0xCADBBE3D). The file layer
// depends on the core, so the hash lives here, beside the type records that
// need it first.

#include <cstddef>
#include <cstdint>

namespace ZrCrc32Detail {
constexpr uint32_t entry(uint32_t n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    return c;
}
struct Table {
    uint32_t v[256];
};
constexpr Table makeTable() {
    Table t{};
    for (uint32_t i = 0; i < 256; ++i) t.v[i] = entry(i);
    return t;
}
} // namespace ZrCrc32Detail

/// The 256-entry reflected CRC-32 table, constant-initialised (usable from any static initialiser).
inline constexpr ZrCrc32Detail::Table gCrc32Table = ZrCrc32Detail::makeTable();

/// Hash of a zero-terminated text, continuing from `start`; no final inversion.
/// Bytes are taken as unsigned. The empty text returns `start`; null is treated as empty.
[[nodiscard]] uint32_t calcCrc32String(const char* text, uint32_t start);

/// Hash of `length` bytes, continuing from `start`; no final inversion.
[[nodiscard]] uint32_t calcCrc32Buffer(const void* data, size_t length, uint32_t start);

/// The same hash evaluated at compile time, for ids fixed in constant initialisers.
constexpr uint32_t calcCrc32StringConst(const char* text, uint32_t start) {
    uint32_t v = start;
    if (text)
        for (; *text; ++text)
            v = (v >> 8) ^ gCrc32Table.v[(v ^ static_cast<unsigned char>(*text)) & 0xFF];
    return v;
}
