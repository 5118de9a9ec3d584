#pragma once
// A tree of nodes, each holding one object and linked to its parent, first
// child and siblings. A node owns what hangs below and after it (its object,
// its first child and its next sibling) until its flags say otherwise, so
// deleting the root deletes the whole tree. Links are set by the users.

#include "engine/core/ZrObject.h"

class ZrTree : public ZrObject {
    ZR_DTI_DECLARE(ZrTree)

    class Node : public ZrObject {
        ZR_DTI_DECLARE(Node)

        Node() = default;
        /// Deletes the owned object, first child and next sibling.
        ~Node() override;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        void createProperty(ZrPropertyList* list) override;

        ZrObject* mpObject = nullptr;
        Node* mpNext = nullptr;
        Node* mpBack = nullptr;
        Node* mpParent = nullptr;
        Node* mpChild = nullptr;
        bool mbOwnsObject = true;
        bool mbOwnsChild = true;
        bool mbOwnsNext = true;
    };

    ZrTree() = default;
    /// Deletes the root node when the tree owns it.
    ~ZrTree() override;
    ZrTree(const ZrTree&) = delete;
    ZrTree& operator=(const ZrTree&) = delete;

    void createProperty(ZrPropertyList* list) override;

    Node* mpRoot = nullptr;
    bool mbOwnsRoot = true;
};
