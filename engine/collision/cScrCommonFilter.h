#pragma once
// The scroll filter: a type value and one scroll group of 32, which registered
// meshes and scroll geometry carry to choose their broad-phase trees. The
// group is kept as its index and as a mask of exactly one bit.
//
//   nCollision::cScrCommonFilter f;
//   f.setGroupMask(0x30);   // index 4, mask 0x10: the lowest bit wins
//
// Threads: no lock; changed by its owner's thread.

#include "engine/core/ZrObject.h"

#include <cstdint>

namespace nCollision {

class cScrCommonFilter : public ZrObject {
    ZR_DTI_DECLARE(cScrCommonFilter)

    static constexpr uint32_t GROUP_NUM = 32;

    cScrCommonFilter() = default;

    /// "mScrType", "ScrGroup" (the mask) and "ScrGroup(Index)".
    void createProperty(ZrPropertyList* list) override;
    /// Appends the three entries of `filter`, embedded in another class, under that class's
    /// names.
    static void addFilterProperties(ZrPropertyList* list, cScrCommonFilter* filter, const char* typeName,
                                    const char* maskName, const char* indexName);

    /// Index := `index`; mask := 1 << index, or 1 for an index of 32 and above.
    void setGroupIndex(uint8_t index);
    /// The lowest set bit of `mask` gives mask and index; an empty mask gives 1 and 0.
    void setGroupMask(uint32_t mask);
    uint32_t getGroupMask() const { return mScrGroupMask; }
    uint8_t getGroupIndex() const { return mScrGroupIndex; }

    uint32_t mScrType = 0xFFFFFFFF; ///< a type value users compare
    uint32_t mScrGroupMask = 1;
    uint8_t mScrGroupIndex = 0;
};

} // namespace nCollision
