#include "engine/core/ZrCrc32.h"

#include <cstring>

namespace {

// Slicing-by-8 tables: row k advances a byte that stands k places ahead of the
// end of an 8-byte word. Row 0 is the ordinary table.
struct Slice8 {
    uint32_t t[8][256];
};
constexpr Slice8 makeSlice8() {
    Slice8 s{};
    for (int i = 0; i < 256; ++i) s.t[0][i] = gCrc32Table.v[i];
    for (int i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFF];
    return s;
}
constexpr Slice8 kSlice = makeSlice8();

inline __attribute__((always_inline)) uint32_t hashBytes(const unsigned char* p, size_t len, uint32_t start) {
    uint32_t v = start;
    while (len >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= v;
        v = kSlice.t[7][lo & 0xFF] ^ kSlice.t[6][(lo >> 8) & 0xFF] ^
            kSlice.t[5][(lo >> 16) & 0xFF] ^ kSlice.t[4][lo >> 24] ^
            kSlice.t[3][hi & 0xFF] ^ kSlice.t[2][(hi >> 8) & 0xFF] ^
            kSlice.t[1][(hi >> 16) & 0xFF] ^ kSlice.t[0][hi >> 24];
        p += 8;
        len -= 8;
    }
    // Short tails (most ids end in one) take four bytes a step before the last few.
    if (len >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        w ^= v;
        v = kSlice.t[3][w & 0xFF] ^ kSlice.t[2][(w >> 8) & 0xFF] ^ kSlice.t[1][(w >> 16) & 0xFF] ^
            kSlice.t[0][w >> 24];
        p += 4;
        len -= 4;
    }
    while (len--) v = (v >> 8) ^ kSlice.t[0][(v ^ *p++) & 0xFF];
    return v;
}
} // namespace

uint32_t calcCrc32String(const char* text, uint32_t start) {
    if (!text) return start;
    // The text is measured first (strlen is vectorised) so that the hash can
    // take eight bytes a step; the result is bit-for-bit the byte-wise form.
    return hashBytes(reinterpret_cast<const unsigned char*>(text), std::strlen(text), start);
}

uint32_t calcCrc32Buffer(const void* data, size_t length, uint32_t start) {
    return data ? hashBytes(static_cast<const unsigned char*>(data), length, start) : start;
}
