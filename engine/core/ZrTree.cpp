#include "engine/core/ZrTree.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(ZrTree, ZrObject, 0)
ZR_DTI_DEFINE(ZrTree::Node, ZrObject, 0)


ZrTree::~ZrTree() {
    if (mbOwnsRoot) delete mpRoot;
    mpRoot = nullptr;
}

void ZrTree::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mpRoot", ZrProperty::TYPE_CLASSREF, 0, this, &mpRoot);
}

ZrTree::Node::~Node() {
    // Siblings are deleted one after the other rather than by recursion along the
    // sibling chain, so a long list of siblings cannot exhaust the stack.
    Node* next = mbOwnsNext ? mpNext : nullptr;
    mpNext = nullptr;
    if (mbOwnsObject) delete mpObject;
    if (mbOwnsChild) delete mpChild;
    while (next) {
        Node* after = next->mbOwnsNext ? next->mpNext : nullptr;
        next->mpNext = nullptr;
        delete next;
        next = after;
    }
}

void ZrTree::Node::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    list->addField("mpObject", P::TYPE_CLASSREF, 0x0004, this, &mpObject);
    list->addField("Tree Link", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Parent_Child", P::TYPE_GROUP, P::ATTR_NOSTORE | 0x0004, this, nullptr);
    list->addField("mpParent", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpParent);
    list->addField("mpChild", P::TYPE_CLASSREF, 0, this, &mpChild);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Slibing", P::TYPE_GROUP, P::ATTR_NOSTORE | 0x0004, this, nullptr);
    list->addField("mpBack", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpBack);
    list->addField("mpNext", P::TYPE_CLASSREF, 0, this, &mpNext);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}
