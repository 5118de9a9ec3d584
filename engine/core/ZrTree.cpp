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
    // Tree links hold nothing but nodes: a loader refuses any other class for them.
    if (ZrProperty* root = list->addField("mpRoot", ZrProperty::TYPE_CLASSREF, 0, this, &mpRoot))
        root->mpClass = &Node::DTI;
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
    // Tree links hold nothing but nodes: a loader refuses any other class for them.
    const auto link = [&](const char* name, uint16_t attr, void* location) {
        if (ZrProperty* p = list->addField(name, P::TYPE_CLASSREF, attr, this, location)) p->mpClass = &DTI;
    };
    // The node may own its object: naming a class (any) puts it under the loaders' ownership
    // check, so a file cannot hang a node's own ancestor (or the node) there.
    if (ZrProperty* p = list->addField("mpObject", P::TYPE_CLASSREF, 0x0004, this, &mpObject))
        p->mpClass = &ZrObject::DTI;
    list->addField("Tree Link", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Parent_Child", P::TYPE_GROUP, P::ATTR_NOSTORE | 0x0004, this, nullptr);
    link("mpParent", P::ATTR_REFERENCE, &mpParent);
    link("mpChild", 0, &mpChild);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Slibing", P::TYPE_GROUP, P::ATTR_NOSTORE | 0x0004, this, nullptr);
    link("mpBack", P::ATTR_REFERENCE, &mpBack);
    link("mpNext", 0, &mpNext);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}
