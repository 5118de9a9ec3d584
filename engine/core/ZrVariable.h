#pragma once
// The "variable" property value: a kind word and one 32-bit value read as
// unsigned, signed or float according to the kind (8 bytes).

#include <cstdint>

struct ZrVariable {
    enum Kind : uint32_t {
        KIND_U32 = 0,
        KIND_S32 = 1,
        KIND_F32 = 2,
    };

    uint32_t mKind = KIND_U32;
    union {
        uint32_t mU32 = 0;
        int32_t mS32;
        float mF32;
    };
};
static_assert(sizeof(ZrVariable) == 8);
