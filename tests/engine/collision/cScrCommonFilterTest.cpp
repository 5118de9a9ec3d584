// The scroll filter's group index and mask, and the owner link's validity.

#include "engine/app/cUnit.h"
#include "engine/collision/cOwnerSystem.h"
#include "engine/collision/cScrCommonFilter.h"

#include <gtest/gtest.h>

using nCollision::cScrCommonFilter;
using nCollisionUtil::cOwnerSystem;

TEST(cScrCommonFilterTest, GroupIndexAndMaskFollowEachOther) {
    cScrCommonFilter f;
    EXPECT_EQ(f.mScrType, 0xFFFFFFFFu);
    EXPECT_EQ(f.getGroupMask(), 1u);
    EXPECT_EQ(f.getGroupIndex(), 0u);
    struct Case {
        uint32_t mask;
        uint32_t wantMask, wantIndex;
    };
    for (const Case& c : {Case{0x30, 0x10, 4}, Case{0, 1, 0}, Case{0x80000000u, 0x80000000u, 31}, Case{1, 1, 0}}) {
        f.setGroupMask(c.mask);
        EXPECT_EQ(f.getGroupMask(), c.wantMask) << c.mask;
        EXPECT_EQ(f.getGroupIndex(), c.wantIndex) << c.mask;
    }
    f.setGroupIndex(5);
    EXPECT_EQ(f.getGroupMask(), 0x20u);
    f.setGroupIndex(32);
    EXPECT_EQ(f.getGroupIndex(), 32u);
    EXPECT_EQ(f.getGroupMask(), 1u) << "no tree set has a group 32";
}

namespace {

/// A unit that reports itself alive whatever its state, to show the state rule alone.
class cAliveUnit : public cUnit {
public:
    bool isAlive() override { return true; }
};

} // namespace

TEST(cScrCommonFilterTest, OwnerLinksFollowTheirUnit) {
    cOwnerSystem never;
    EXPECT_TRUE(never.isValid()) << "never registered: valid without an owner";
    never.registOwner(nullptr);
    EXPECT_FALSE(never.mbRegistered);

    cAliveUnit unit;
    cOwnerSystem link;
    link.registOwner(&unit);
    EXPECT_TRUE(link.mbUnit);
    struct Case {
        uint32_t state;
        bool allLineBits;
        bool valid;
    };
    for (const Case& c : {Case{cUnit::STATE_CREATED, false, true}, Case{cUnit::STATE_ACTIVE, false, true},
                          Case{cUnit::STATE_DYING, false, false}, Case{cUnit::STATE_DYING, true, true}}) {
        unit.mBeFlag = c.allLineBits ? cUnit::BE_LINE_MASK : (2u << cUnit::BE_LINE_SHIFT);
        unit.setState(c.state);
        EXPECT_EQ(link.isValid(), c.valid) << c.state << " " << c.allLineBits;
    }
    cUnit dying;
    dying.setState(cUnit::STATE_DYING);
    cOwnerSystem dead;
    dead.registOwner(&dying);
    EXPECT_FALSE(dead.isValid()) << "an owner that is not alive";
    link.clearOwner();
    EXPECT_FALSE(link.isValid()) << "registered without an owner";

    ZrObject plain;
    cOwnerSystem other;
    other.registOwner(&plain);
    EXPECT_FALSE(other.mbUnit);
    EXPECT_TRUE(other.isValid());
}
