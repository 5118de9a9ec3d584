#pragma once
// The joint-chain unit (hair and cloth chains). So far only its node class
// `cChainNode` with its type record and the property routine that sets a
// node's angle mode; the unit itself, its resources and its chain physics come
// with the chains.

#include "engine/core/ZrObject.h"

#include <cstdint>

class uCnsTinyChain {
public:
    /// One node of a chain.
    class cChainNode : public ZrObject {
        ZR_DTI_DECLARE(cChainNode)

        /// "mAngleMode" (u8): its setter stores the low 8 bits of the value.
        void createProperty(ZrPropertyList* list) override;

        uint8_t mAngleMode = 0;
    };
};
