#pragma once
// The description of the key a compiled shader was built for: the technique and
// pass, the four stream layouts, the target encoding and every slot whose value
// the key depends on. A shader cache file carries one (56 bytes, then 8 bytes per
// entry, then 8 zero bytes); `rShaderCache` unpacks it here and remaps its ids for
// the database in use.

#include <cstdint>
#include <vector>

struct ShaderKeyDesc {
    static constexpr uint32_t VERSION = 9;
    /// Bytes before the entries; each entry adds 8.
    static constexpr uint32_t HEAD_SIZE = 56;

    /// One slot: a parameter's data word, a function slot's chosen function id, or a
    /// constant buffer's contents (the offset from the description's start in the file;
    /// after remapping the address of the contents, or 0).
    struct Entry {
        uint32_t mSlot = 0;
        uintptr_t mValue = 0;
    };

    uint32_t mKeyLow = 0;
    uint32_t mKeyHigh = 0;
    uint32_t mVersion = VERSION;
    uint32_t mSize = HEAD_SIZE;
    uint32_t mTechnique = 0;
    uint32_t mLayout[4] = {};
    uint32_t mEncoding = 0;
    uint16_t mPass = 0;
    std::vector<Entry> mEntry;
};
