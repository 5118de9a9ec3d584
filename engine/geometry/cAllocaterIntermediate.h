#pragma once
// The allocation base of small collision objects that are made in numbers
// (the dynamic tree's nodes, collider parameter classes): no fields, no
// instances of its own; each derived class is allocated through its own type
// record. It lives beside the dynamic tree, the lowest module that derives
// from it.

#include "engine/core/ZrObject.h"

namespace nCollision {

class cAllocaterIntermediate : public ZrObject {
    ZR_DTI_DECLARE(cAllocaterIntermediate)

    cAllocaterIntermediate() = default;
    ~cAllocaterIntermediate() override = default;
};

} // namespace nCollision
