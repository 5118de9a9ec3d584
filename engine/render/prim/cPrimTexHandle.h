#pragma once
// The frame's table of texture sets and a recorder's block of it.
//
// `cPrimTexHandleManager` holds 1,025 texture-set entries; entry 0 is the empty
// set (id 0: no textures). Recorders reserve blocks of 64 entries through
// `sPrimitive::reserveTexSets` (under the system's lock) and fill them without
// locking; the table goes back to one entry every frame. Once every entry has
// been handed out, new sets get id 0 and draw without textures.

#include "engine/render/prim/cPrimObj.h"
#include "engine/render/prim/nPrim.h"

#include <cstdint>

class cPrimTexHandleManager : public cPrimObj {
    ZR_DTI_DECLARE(cPrimTexHandleManager)

    /// A table of `max` entries (none when the allocation fails).
    explicit cPrimTexHandleManager(uint32_t max = 0);
    ~cPrimTexHandleManager() override;

    /// "mTextureMax", read only.
    void createProperty(ZrPropertyList* list) override;
    /// Back to entry 0 alone.
    void rewind() { mCount = mpEntries ? 1 : 0; }

    nPrim::TexSet* mpEntries = nullptr;
    uint32_t mTextureMax = 0;
    uint32_t mCount = 0;
};

class cPrimTexHandle : public cPrimObj {
    ZR_DTI_DECLARE(cPrimTexHandle)

    /// Entries a recorder reserves at a time.
    static constexpr uint32_t BLOCK_NUM = 64;

    cPrimTexHandle() = default;
    ~cPrimTexHandle() override = default;

    /// No block.
    void reset();
    /// Takes a new block from the frame table; false when none could be had.
    bool grow();

    nPrim::TexSet* mpEntries = nullptr;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
    uint32_t mFirstId = 0;
};
