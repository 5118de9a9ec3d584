#pragma once
// A 16-byte identifier in the shape of the Windows GUID record (Data1 u32,
// Data2 u16, Data3 u16, Data4 eight bytes), as save-file headers store it,
// and its registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
//
// Plain value; any thread.

#include <cstdint>

#pragma pack(push, 1)
struct ZrGuid {
    static constexpr uint32_t SIZE = 16;

    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    /// Writes the 16 bytes (the three words little-endian, then Data4).
    void write(uint8_t* out) const;
    static ZrGuid read(const uint8_t* in);

    bool operator==(const ZrGuid&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(ZrGuid) == ZrGuid::SIZE);

/// Reads the registry text form "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}" (UTF-16) into
/// `*out`. False, with `*out` zeroed, unless all eleven fields were read (a text with
/// characters beyond ASCII never is); a null text or `out` gives false as well.
[[nodiscard]] bool parseGuidString(const char16_t* text, ZrGuid* out);
