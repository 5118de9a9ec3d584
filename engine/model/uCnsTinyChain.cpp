#include "engine/model/uCnsTinyChain.h"

#include "engine/core/ZrPropertyAccess.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(uCnsTinyChain::cChainNode, ZrObject, 0)

void uCnsTinyChain::cChainNode::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using N = cChainNode;
    // The same byte setter as the other "low 8 bits" entries (ZrPropertyAccess.h).
    list->addAccessor("mAngleMode", ZrProperty::TYPE_U8, 0, this, ZrProperty::Function(nullptr),
                      &ZrPropertyAccess::setValue<uint8_t, &N::mAngleMode>);
}
