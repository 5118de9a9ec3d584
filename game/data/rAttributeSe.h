#pragma once
// The attribute sound table (extension "ase"): per entry an SE bank
// (`rSoundRequest`) and the request number to play for each surface attribute.
//
// File layout, little-endian:
//   "ASE\0", u32 entry count (at most ENTRY_MAX), u32 attribute count (at most
//   ATTRIBUTE_MAX), then per entry: u8 path length (below PATH_SIZE), the bank's
//   path (no terminator; length 0: no bank), and one s32 request number per
//   attribute.
// Every count and length is checked against the limits and the bytes present
// before use; a file that fails a check is refused with a log line and leaves an
// empty table. The banks are requested through the resource system when it
// exists (background load) and released by `clear`.
//
// Threads: loaded on the resource loader thread, read on the game thread.

#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

class rSoundRequest;

class rAttributeSe : public cResource {
    ZR_DTI_DECLARE(rAttributeSe)

    static constexpr uint32_t MAGIC = 0x00455341u; // "ASE\0"
    static constexpr uint32_t ENTRY_MAX = 1024;
    static constexpr uint32_t ATTRIBUTE_MAX = 256;
    static constexpr uint32_t PATH_SIZE = 128;

    /// One entry: the bank's path and resource (null none) and its numbers by attribute.
    struct cAttributeSeData {
        char mPath[PATH_SIZE] = {};
        rSoundRequest* mpRequest = nullptr;
        std::vector<int32_t> mRequestNo;
    };

    rAttributeSe() = default;
    ~rAttributeSe() override;
    const char* getExtension() override { return "ase"; }
    bool load(ZrStream* stream) override;
    /// Releases the banks and empties the table.
    void clear() override;

    /// Entry `index`'s bank; null outside the table or without one.
    [[nodiscard]] rSoundRequest* getRequest(uint32_t index) const;
    /// Entry `index`'s request number for `attribute`; 0 outside the table or its attributes.
    [[nodiscard]] int32_t getRequestNo(uint32_t index, uint32_t attribute) const;
    [[nodiscard]] uint32_t getEntryNum() const { return static_cast<uint32_t>(mEntries.size()); }

    std::vector<cAttributeSeData> mEntries;
    uint32_t mAttributeNum = 0;
};
