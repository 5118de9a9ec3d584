// Object copy by property lists: arrays that own their elements, nested
// objects, ignored attributes, resource references and the version entry.

#include "engine/collision/nCollisionCopy.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"
#include "engine/io/sResource.h"

#include <gtest/gtest.h>

namespace {

int gItemsAlive = 0;

class cCopyItem : public ZrObject {
    ZR_DTI_DECLARE(cCopyItem)
    cCopyItem() { ++gItemsAlive; }
    explicit cCopyItem(uint32_t value) : mValue(value) { ++gItemsAlive; }
    ~cCopyItem() override {
        delete mpChild;
        --gItemsAlive;
    }
    void createProperty(ZrPropertyList* list) override {
        list->addField("ver", ZrProperty::TYPE_U16, 0, this, &mVersion);
        list->addField("mValue", ZrProperty::TYPE_U32, 0, this, &mValue);
        list->addField("mScratch", ZrProperty::TYPE_U32, ZrProperty::ATTR_NOSTORE, this, &mScratch);
        list->addField("mpChild", ZrProperty::TYPE_CLASSREF, 0, this, &mpChild);
        list->addField("mpPeer", ZrProperty::TYPE_CLASSREF, ZrProperty::ATTR_REFERENCE, this, &mpPeer);
    }
    uint16_t mVersion = 0;
    uint32_t mValue = 0;
    uint32_t mScratch = 0;
    cCopyItem* mpChild = nullptr; ///< owned
    cCopyItem* mpPeer = nullptr;  ///< shared
};
ZR_DTI_DEFINE(cCopyItem, ZrObject, 0)

class cCopyOther : public ZrObject {
    ZR_DTI_DECLARE(cCopyOther)
    void createProperty(ZrPropertyList* list) override {
        list->addField("ver", ZrProperty::TYPE_U32, 0, this, &mVersion);
    }
    uint32_t mVersion = 7;
};
ZR_DTI_DEFINE(cCopyOther, ZrObject, 0)

class rCopyTestResource : public cResource {
    ZR_DTI_DECLARE(rCopyTestResource)
};
ZR_DTI_DEFINE(rCopyTestResource, cResource, 0)

class cCopyResourceUser : public ZrObject {
    ZR_DTI_DECLARE(cCopyResourceUser)
    void createProperty(ZrPropertyList* list) override {
        ZrProperty e;
        list->addCopy(e.initCustom(this, "mpResource", "resource", &mpResource, 0, 0));
    }
    cResource* mpResource = nullptr;
};
ZR_DTI_DEFINE(cCopyResourceUser, ZrObject, 0)

} // namespace

TEST(nCollisionCopyTest, DifferentClassesGiveNullAndChangeNothing) {
    cCopyItem item(5);
    cCopyOther other;
    EXPECT_EQ(nCollision::copyObject(&item, &other, false, 0), nullptr);
    EXPECT_EQ(nCollision::copyObject(&other, &item, false, 0), nullptr);
    EXPECT_EQ(nCollision::copyObject(nullptr, &item, false, 0), nullptr);
    EXPECT_EQ(nCollision::copyObject(&item, nullptr, false, 0), nullptr);
    EXPECT_EQ(nCollision::cloneObject(nullptr, false, 0), nullptr);
    EXPECT_EQ(item.mValue, 5u);
    EXPECT_EQ(other.mVersion, 7u);
}

TEST(nCollisionCopyTest, MembersNestedObjectsAndIgnoredAttributes) {
    const int before = gItemsAlive;
    {
        cCopyItem peer(99);
        cCopyItem source(1);
        source.mScratch = 11;
        source.mpChild = new cCopyItem(2);
        source.mpChild->mpChild = new cCopyItem(3);
        source.mpPeer = &peer;
        cCopyItem target(0);
        target.mScratch = 22;
        ASSERT_EQ(nCollision::copyObject(&source, &target, false, ZrProperty::ATTR_NOSTORE), &target);
        EXPECT_EQ(target.mValue, 1u);
        EXPECT_EQ(target.mScratch, 22u) << "an ignored attribute keeps the destination's value";
        ASSERT_NE(target.mpChild, nullptr);
        EXPECT_NE(target.mpChild, source.mpChild) << "owned objects are cloned";
        EXPECT_EQ(target.mpChild->mValue, 2u);
        ASSERT_NE(target.mpChild->mpChild, nullptr);
        EXPECT_EQ(target.mpChild->mpChild->mValue, 3u);
        EXPECT_EQ(target.mpPeer, &peer) << "a reference is shared";

        // A second copy goes into the existing child instead of cloning again.
        cCopyItem* child = target.mpChild;
        source.mpChild->mValue = 20;
        nCollision::copyObject(&source, &target, false, 0);
        EXPECT_EQ(target.mpChild, child);
        EXPECT_EQ(child->mValue, 20u);
        EXPECT_EQ(target.mScratch, 11u) << "without the mask the member is copied";

        auto* twin = static_cast<cCopyItem*>(nCollision::cloneObject(&source, false, 0));
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->getDTI(), &cCopyItem::DTI);
        EXPECT_EQ(twin->mpChild->mpChild->mValue, 3u);
        delete twin;
    }
    EXPECT_EQ(gItemsAlive, before);
}

TEST(nCollisionCopyTest, OwningArrayOfThreeIntoFiveLeavesThree) {
    const int before = gItemsAlive;
    {
        ZrArray source;
        source.mAutoDelete = true;
        for (uint32_t v : {1u, 2u, 3u}) source.append(new cCopyItem(v));
        ZrArray target;
        target.mAutoDelete = true;
        for (uint32_t v = 10; v < 15; ++v) target.append(new cCopyItem(v));
        cCopyItem* kept = static_cast<cCopyItem*>(target.getAt(0));
        ASSERT_EQ(gItemsAlive, before + 8);

        ASSERT_EQ(nCollision::copyObject(&source, &target, false, 0), &target);
        ASSERT_EQ(target.mLength, 3u);
        EXPECT_EQ(gItemsAlive, before + 6) << "the two surplus elements are deleted";
        EXPECT_EQ(target.getAt(0), kept) << "an element of the same class is copied into";
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_NE(target.getAt(i), source.getAt(i));
            EXPECT_EQ(static_cast<cCopyItem*>(target.getAt(i))->mValue, i + 1);
        }
    }
    EXPECT_EQ(gItemsAlive, before);
}

TEST(nCollisionCopyTest, OwningArrayReplacesElementsOfAnotherClassAndGrows) {
    const int before = gItemsAlive;
    {
        ZrArray source;
        source.mAutoDelete = true;
        for (uint32_t v : {1u, 2u}) source.append(new cCopyItem(v));
        ZrArray target;
        target.mAutoDelete = false; // becomes owning
        auto* other = new cCopyOther;
        target.append(other);
        nCollision::copyObject(&source, &target, false, 0);
        EXPECT_TRUE(target.mAutoDelete);
        ASSERT_EQ(target.mLength, 2u);
        EXPECT_EQ(target.getAt(0)->getDTI(), &cCopyItem::DTI);
        EXPECT_EQ(static_cast<cCopyItem*>(target.getAt(1))->mValue, 2u);
    }
    EXPECT_EQ(gItemsAlive, before);
}

TEST(nCollisionCopyTest, ArrayAssignmentSharesElements) {
    cCopyItem a(1), b(2);
    ZrArray source;
    source.append(&a);
    source.append(&b);
    ZrArray target;
    nCollision::copyObject(&source, &target, false, 0);
    ASSERT_EQ(target.mLength, 2u);
    EXPECT_EQ(target.getAt(0), &a);
    EXPECT_EQ(target.getAt(1), &b);
    EXPECT_EQ(target.getCapacity(), 2u);
    EXPECT_FALSE(target.mAutoDelete);
    EXPECT_TRUE(nCollision::assignArray(target, target));
    EXPECT_EQ(target.mLength, 2u);
}

TEST(nCollisionCopyTest, ResourceCopiedTwiceRaisesItsCountByOne) {
    sResource system;
    auto* resource = new rCopyTestResource;
    const int32_t start = resource->mRefCount;
    cCopyResourceUser source;
    source.mpResource = resource;
    cCopyResourceUser target;
    nCollision::copyObject(&source, &target, false, 0);
    EXPECT_EQ(target.mpResource, resource);
    EXPECT_EQ(resource->mRefCount, start + 1);
    nCollision::copyObject(&source, &target, false, 0);
    EXPECT_EQ(resource->mRefCount, start + 1);
    delete resource;
}

TEST(nCollisionCopyTest, VersionComesFromAFirstU16EntryNamedVer) {
    cCopyItem item;
    item.mVersion = 3;
    EXPECT_EQ(nCollision::getVersion(&item), 3u);
    cCopyOther other; // "ver" of type u32
    EXPECT_EQ(nCollision::getVersion(&other), 0u);
    EXPECT_EQ(nCollision::getVersion(nullptr), 0u);
    ZrArray plain; // first entry is "mAutoDelete"
    EXPECT_EQ(nCollision::getVersion(&plain), 0u);
}

TEST(nCollisionCopyTest, ALoopOfOwnedObjectsStopsAtTheDepthLimit) {
    cCopyItem source(1);
    source.mpChild = &source; // loops back to itself
    cCopyItem target;
    nCollision::copyObject(&source, &target, false, 0);
    EXPECT_EQ(target.mValue, 1u);
    source.mpChild = nullptr;
}
