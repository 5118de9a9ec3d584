#include "engine/core/ZrTree.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(ZrTree, ZrObject, 0)
ZR_DTI_DEFINE(ZrTree::Node, ZrObject, 0)

namespace {
// Type codes: 2 classref, 25 group, 26 pagebegin, 27 pageend, 31 groupend.
void addEntry(ZrPropertyList* list, ZrObject* owner, const char* name, uint16_t type, uint16_t attr,
              void* location) {
    ZrProperty e;
    e.mName = name;
    e.mType = type;
    e.mAttr = attr;
    e.mpOwner = owner;
    e.mpLocation = location;
    list->addCopy(e);
}
} // namespace

ZrTree::~ZrTree() {
    if (mbOwnsRoot) delete mpRoot;
    mpRoot = nullptr;
}

void ZrTree::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    addEntry(list, this, "mpRoot", 2, 0, &mpRoot);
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
    addEntry(list, this, "mpObject", 2, 0x0004, &mpObject);
    addEntry(list, this, "Tree Link", 26, 0x0002, nullptr);
    addEntry(list, this, "Parent_Child", 25, 0x0006, nullptr);
    addEntry(list, this, "mpParent", 2, ZrProperty::ATTR_REFERENCE, &mpParent);
    addEntry(list, this, "mpChild", 2, 0, &mpChild);
    addEntry(list, this, "", 31, 0x0002, nullptr);
    addEntry(list, this, "Slibing", 25, 0x0006, nullptr);
    addEntry(list, this, "mpBack", 2, ZrProperty::ATTR_REFERENCE, &mpBack);
    addEntry(list, this, "mpNext", 2, 0, &mpNext);
    addEntry(list, this, "", 31, 0x0002, nullptr);
    addEntry(list, this, "", 27, 0x0002, nullptr);
}
