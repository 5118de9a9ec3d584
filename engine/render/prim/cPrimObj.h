#pragma once
// The base of the primitive system's small classes (pools, tag lists,
// texture-set tables, recorders): a plain object whose type record allocates
// it; each class allocates the arrays it owns through its own record too.

#include "engine/core/ZrObject.h"

#include <cstddef>

class cPrimObj : public ZrObject {
    ZR_DTI_DECLARE(cPrimObj)

    cPrimObj() = default;
    ~cPrimObj() override = default;

protected:
    /// `bytes` through `dti`'s allocator (alignment 16), or null.
    [[nodiscard]] static void* allocArray(const ZrDTI& dti, size_t bytes);
    static void freeArray(const ZrDTI& dti, void* p);
};
