#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrObject.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A small class family of this test program.
class cDtiAnimal : public ZrObject {
    ZR_DTI_DECLARE(cDtiAnimal)
};
class cDtiDog : public cDtiAnimal {
    ZR_DTI_DECLARE(cDtiDog)
    int mLegs = 4;
};
class cDtiCat : public cDtiAnimal {
    ZR_DTI_DECLARE(cDtiCat)
};
ZR_DTI_DEFINE_ABSTRACT(cDtiAnimal, ZrObject, 0)
ZR_DTI_DEFINE(cDtiDog, cDtiAnimal, 0)
ZR_DTI_DEFINE(cDtiCat, cDtiAnimal, ZrDTI::FLAG_HIDDEN)

namespace {

std::vector<std::string> childNames(const ZrDTI& parent) {
    std::vector<std::string> names;
    for (const ZrDTI* c = parent.getChild(); c; c = c->getNext()) names.push_back(c->getName());
    return names;
}

ZrObject* noInstance(const ZrDTI&) { return nullptr; }

} // namespace

TEST(ZrDTI, IdsAreTheUncomplementedChecksumInThirtyOneBits) {
    static_assert(ZrDTI::makeId("abc") == 0x4ADBBE3Du);
    EXPECT_EQ(ZrDTI::makeId(""), 0x7FFFFFFFu);
    EXPECT_EQ(cDtiDog::DTI.getId(), ZrDTI::makeId("cDtiDog"));
    EXPECT_EQ(ZrDTI::sRoot.getId(), 0u);
    // Every id in the tree, registered by any library of this program, stays below bit 31.
    std::vector<const ZrDTI*> stack{&ZrDTI::sRoot};
    size_t count = 0;
    while (!stack.empty()) {
        const ZrDTI* r = stack.back();
        stack.pop_back();
        EXPECT_LT(r->getId(), 0x80000000u) << r->getName();
        ++count;
        for (const ZrDTI* c = r->getChild(); c; c = c->getNext()) stack.push_back(c);
    }
    EXPECT_GE(count, 6u);
}

TEST(ZrDTI, RecordFields) {
    EXPECT_EQ(cDtiDog::DTI.getParent(), &cDtiAnimal::DTI);
    EXPECT_EQ(cDtiAnimal::DTI.getParent(), &ZrObject::DTI);
    EXPECT_EQ(cDtiDog::DTI.getSize(), sizeof(cDtiDog));
    EXPECT_TRUE(cDtiAnimal::DTI.isAbstract());
    EXPECT_FALSE(cDtiDog::DTI.isAbstract());
    EXPECT_TRUE(cDtiCat::DTI.isHidden());
    EXPECT_EQ(cDtiDog::DTI.getAllocatorIndex(), 0u);

    // Size, allocator index and flags share one word without spilling into each other.
    ZrDTI r{"cPacked", nullptr, 0x7FFFFC * 4, 0, 7, 63, nullptr};
    EXPECT_EQ(r.getSize(), 0x7FFFFCu * 4);
    EXPECT_EQ(r.getAllocatorIndex(), 63u);
    EXPECT_EQ(r.getFlags(), 7u);
    r.setAllocatorIndex(5);
    EXPECT_EQ(r.getAllocatorIndex(), 5u);
    EXPECT_EQ(r.getFlags(), 7u);
    EXPECT_EQ(r.getSize(), 0x7FFFFCu * 4);
}

TEST(ZrDTI, ChildRegisteredBeforeItsParentStaysAChild) {
    static constinit ZrDTI parent{"cDtiLateParent", nullptr, 8, 0, 0, 0, nullptr};
    static constinit ZrDTI child{"cDtiEarlyChild", &parent, 8, 0, 0, 0, nullptr};
    child.registerRecord();
    parent.registerRecord();
    EXPECT_EQ(childNames(parent), std::vector<std::string>{"cDtiEarlyChild"});
    EXPECT_EQ(ZrDTI::findByName("cDtiEarlyChild"), &child);
    EXPECT_EQ(ZrDTI::from(child.getId()), &child);
    // Registering again changes nothing.
    parent.registerRecord();
    EXPECT_EQ(ZrDTI::findByName("cDtiLateParent"), &parent);
}

TEST(ZrDTI, IdClashNamesTheNewClassFirstAndKeepsTheOlderRecord) {
    // Two names with one id (found by search).
    static_assert(ZrDTI::makeId("cClash3985819") == ZrDTI::makeId("cClash4420602"));
    static constinit ZrDTI older{"cClash3985819", nullptr, 8, 0, 0, 0, nullptr};
    static constinit ZrDTI newer{"cClash4420602", nullptr, 8, 0, 0, 0, nullptr};
    ZrLogCapture log;
    older.registerRecord();
    EXPECT_TRUE(log.all().empty());
    newer.registerRecord();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"DTI Hash conflict. cClash4420602 & cClash3985819 @id:0x75fe6cae"});
    EXPECT_EQ(ZrDTI::from(0x75FE6CAE), &older);
    EXPECT_EQ(ZrDTI::findByName("cClash4420602"), &newer);
}

TEST(ZrDTI, FindByName) {
    EXPECT_EQ(ZrDTI::findByName(nullptr), nullptr);
    EXPECT_EQ(ZrDTI::findByName("ZrObject"), &ZrObject::DTI);
    EXPECT_EQ(ZrDTI::findByName("cDtiCat"), &cDtiCat::DTI);
    EXPECT_EQ(ZrDTI::findByName("cDtiCat", &cDtiAnimal::DTI), &cDtiCat::DTI);
    EXPECT_EQ(ZrDTI::findByName("cDtiAnimal", &cDtiAnimal::DTI), &cDtiAnimal::DTI);
    // A name that lives outside the branch, or no name at all, is not found.
    EXPECT_EQ(ZrDTI::findByName("ZrDefaultAllocator", &cDtiAnimal::DTI), nullptr);
    EXPECT_EQ(ZrDTI::findByName("cDtiDog", &cDtiCat::DTI), nullptr);
    EXPECT_EQ(ZrDTI::findByName("", &ZrDTI::sRoot), nullptr);
    EXPECT_EQ(ZrDTI::findByName("cdtidog"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(ZrDTI::findByName("cNoSuchClass"), nullptr);
    EXPECT_EQ(ZrDTI::from(ZrDTI::makeId("cNoSuchClass")), nullptr);
}

TEST(ZrDTI, ClassReferencedByNoCodeSurvivesLinking) {
    // The class lives in a library of its own that no code of this program calls.
    ZrDTI* byName = ZrDTI::findByName("cUnreferencedProbe");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(ZrDTI::from(ZrDTI::makeId("cUnreferencedProbe")), byName);
    EXPECT_EQ(byName->getParent(), &ZrObject::DTI);
    ZrObject* object = byName->newInstance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getDTI(), byName);
    delete object;
}

TEST(ZrDTI, SortAllOrdersSiblingsByUnsignedBytesAndKeepsEqualNamesInOrder) {
    static constinit ZrDTI parent{"cDtiSortParent", nullptr, 8, 0, 0, 0, nullptr};
    static const char kSame[] = "same";
    static const char kSameToo[] = "same";
    static constinit ZrDTI kids[] = {
        {"beta", &parent, 8, 1001, 0, 0, nullptr},      {"Zeta", &parent, 8, 1002, 0, 0, nullptr},
        {kSame, &parent, 8, 1003, 0, 0, nullptr},       {"\xE3\x81\x82", &parent, 8, 1004, 0, 0, nullptr},
        {"alpha", &parent, 8, 1005, 0, 0, nullptr},     {kSameToo, &parent, 8, 1006, 0, 0, nullptr},
        {"Alpha", &parent, 8, 1007, 0, 0, nullptr},
    };
    parent.registerRecord();
    for (ZrDTI& k : kids) k.registerRecord();
    static constinit ZrDTI grandB{"b", &kids[4], 8, 1008, 0, 0, nullptr};
    static constinit ZrDTI grandA{"a", &kids[4], 8, 1009, 0, 0, nullptr};
    grandB.registerRecord();
    grandA.registerRecord();

    ZrDTI::sortAll();
    // Uppercase before lowercase; bytes above 0x7F after everything ASCII.
    EXPECT_EQ(childNames(parent),
              (std::vector<std::string>{"Alpha", "Zeta", "alpha", "beta", "same", "same", "\xE3\x81\x82"}));
    std::vector<uint32_t> sameIds;
    for (const ZrDTI* c = parent.getChild(); c; c = c->getNext())
        if (std::strcmp(c->getName(), "same") == 0) sameIds.push_back(c->getId());
    EXPECT_EQ(sameIds, (std::vector<uint32_t>{1003, 1006}));
    EXPECT_EQ(childNames(kids[4]), (std::vector<std::string>{"a", "b"})) << "grandchildren are sorted too";
}

TEST(ZrDTI, AllocatorIndexIsCopiedToEveryDescendant) {
    static constinit ZrDTI top{"cDtiAllocTop", nullptr, 8, 0, 0, 7, nullptr};
    static constinit ZrDTI mid{"cDtiAllocMid", &top, 8, 0, 0, 0, nullptr};
    static constinit ZrDTI leaf{"cDtiAllocLeaf", &mid, 8, 0, 0, 3, nullptr};
    top.registerRecord();
    mid.registerRecord();
    leaf.registerRecord();
    top.setAllocatorRecursive();
    EXPECT_EQ(mid.getAllocatorIndex(), 7u);
    EXPECT_EQ(leaf.getAllocatorIndex(), 7u);
    EXPECT_EQ(ZrDTI::getAllocator(&leaf), gZrAllocatorTable[7]);
}

TEST(ZrDTI, IsKindOf) {
    cDtiDog dog;
    EXPECT_TRUE(dog.isKindOf(&cDtiDog::DTI));
    EXPECT_TRUE(dog.isKindOf(&cDtiAnimal::DTI));
    EXPECT_TRUE(dog.isKindOf(&ZrObject::DTI));
    EXPECT_FALSE(dog.isKindOf(&cDtiCat::DTI));
    EXPECT_FALSE(dog.isKindOf(&ZrAllocator::DTI));
    EXPECT_TRUE(cDtiCat::DTI.isKindOf(&ZrObject::DTI));
    EXPECT_FALSE(cDtiAnimal::DTI.isKindOf(&cDtiCat::DTI));
}

TEST(ZrDTI, CutToOuterScope) {
    struct Case {
        const char* in;
        bool cut;
        const char* out;
    };
    const Case cases[] = {
        {"sPad::Pad", true, "sPad"},
        {"ZrObject", false, "ZrObject"},
        {"a::b::c", true, "a::b"},
        {"cList<nA::B>", false, "cList<nA::B>"},
        {"cList<nA::B>::Node", true, "cList<nA::B>"},
        {"", false, ""},
        {":", false, ":"},
    };
    for (const Case& c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        EXPECT_EQ(cutToOuterScope(text), c.cut) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
    }
    EXPECT_FALSE(cutToOuterScope(nullptr));
}

// ---------------------------------------------------------------------------
// Creation through the record's allocator slot.

TEST(ZrDTI, NewInstanceUsesTheRecordsAllocatorWithItsIdAsTag) {
    EXPECT_EQ(cDtiAnimal::DTI.newInstance(), nullptr) << "abstract records create nothing";

    static constinit ZrDTI none{"cDtiNoCreate", nullptr, 8, 0, 0, 0, &noInstance};
    EXPECT_EQ(none.newInstance(), nullptr);

    ZrRecordingAllocator recorder;
    const uint32_t savedIndex = cDtiDog::DTI.getAllocatorIndex();
    cDtiDog::DTI.setAllocatorIndex(12);
    {
        ZrScopedAllocatorSlot slot(12, &recorder);
        ZrObject* object = cDtiDog::DTI.newInstance();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getDTI(), &cDtiDog::DTI);
        EXPECT_EQ(static_cast<cDtiDog*>(object)->mLegs, 4);
        EXPECT_EQ(recorder.mAllocations, 1);
        EXPECT_EQ(recorder.mLastSize, sizeof(cDtiDog));
        EXPECT_EQ(recorder.mLastTag, cDtiDog::DTI.getId());
        EXPECT_EQ(recorder.mLastAlignment, 16u);
        delete object;
        EXPECT_EQ(recorder.mFrees, 1);

        // Plain new of the class goes the same way.
        cDtiDog* dog = new cDtiDog;
        EXPECT_EQ(recorder.mAllocations, 2);
        delete dog;

        // A refusing allocator gives a null object, not a crash.
        recorder.mRefuse = true;
        EXPECT_EQ(cDtiDog::DTI.newInstance(), nullptr);
    }
    cDtiDog::DTI.setAllocatorIndex(savedIndex);
}
