#include "engine/app/cUnit.h"
#include "engine/app/cUnitWatch.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPerformance.h"
#include "engine/core/ZrPropertyList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class cPlainUnit : public cUnit {
    ZR_DTI_DECLARE(cPlainUnit)
};

// A unit whose phases take a known number of simulated counter ticks.
class cTimedUnit : public cUnit {
    ZR_DTI_DECLARE(cTimedUnit)
    void move() override { spend(100); }
    void moveAfter() override { spend(200); }
    void moveFinal() override { spend(300); }
    void sync() override { spend(400); }
    void draw(cDraw*) override { spend(mDrawCost); }
    void spend(uint64_t ticks);
    uint64_t mDrawCost = 50;
};

std::atomic<uint64_t> gClock{0};
uint64_t cUnitFakeCounter() { return gClock.load(); }
void cTimedUnit::spend(uint64_t ticks) { gClock += ticks; }

} // namespace

ZR_DTI_DEFINE(cPlainUnit, cUnit, 0)
ZR_DTI_DEFINE(cTimedUnit, cUnit, 0)

namespace {

ZrProperty* entry(ZrPropertyList& list, const char* name) {
    ZrProperty* p = list.find(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

TEST(cUnitTest, ConstructionDefaults) {
    std::unique_ptr<cUnit> u(new cPlainUnit);
    EXPECT_EQ(u->getState(), cUnit::STATE_CREATED);
    EXPECT_EQ(u->getMoveLine(), cUnit::LINE_NONE);
    EXPECT_EQ(u->mBeFlag, 1u | (127u << 3) | 0x400u | 0x800u | 0x4000u | (0xFu << 16));
    EXPECT_EQ(u->getDrawView(), 0xFu);
    EXPECT_EQ(u->mRno, 0u);
    EXPECT_EQ(u->mUnitParam, 0u);
    EXPECT_EQ(u->mDrawMode, 0u);
    EXPECT_EQ(u->mpNext, nullptr);
    EXPECT_EQ(u->mpPrev, nullptr);
    EXPECT_EQ(u->mDeltaTime, 1.0f);
    EXPECT_EQ(u->mUnitGroup, 0u);
    EXPECT_EQ(u->getProfileRecord(), nullptr);
    EXPECT_TRUE(u->isAlive());
    EXPECT_TRUE(cUnit::DTI.isAbstract());
    EXPECT_STREQ(u->getTypeName(), "cPlainUnit");
    int32_t a = 0, b = 1;
    u->getDefaultParams(&a, &b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 0);
    ZrVector4 sphere(7, 7, 7, 7);
    EXPECT_FALSE(u->getBoundingSphere(&sphere));
    EXPECT_EQ(sphere, ZrVector4(7, 7, 7, 7));
}

TEST(cUnitTest, DieFollowsTheLifeStates) {
    struct Case {
        uint32_t state;
        bool fix;
        uint32_t after;
        bool alive;
    };
    for (const Case& c : {Case{1, false, 3, true}, Case{2, false, 3, true}, Case{1, true, 1, true},
                          Case{2, true, 2, true}, Case{3, false, 3, false}, Case{4, false, 4, false},
                          Case{0, false, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " fix " << c.fix);
        cPlainUnit u;
        u.setState(c.state);
        u.setFlag(cUnit::BE_FIX, c.fix);
        EXPECT_EQ(u.isAlive(), c.alive);
        const uint32_t before = u.mBeFlag;
        u.die();
        EXPECT_EQ(u.getState(), c.after);
        // Only the state bits change.
        EXPECT_EQ(u.mBeFlag & ~7u, before & ~7u);
    }
}

TEST(cUnitTest, PropertiesReadAndWriteTheFlagWord) {
    cPlainUnit u;
    ZrPropertyList list;
    u.createProperty(&list);

    // Move needs state 2 as well as the move bit.
    EXPECT_EQ(entry(list, "Move")->getU8(), 0);
    u.setState(cUnit::STATE_ACTIVE);
    EXPECT_EQ(entry(list, "Move")->getU8(), 1);
    entry(list, "Move")->setU8(0);
    EXPECT_FALSE(u.hasFlag(cUnit::BE_MOVE));

    const uint32_t before = u.mBeFlag;
    entry(list, "mDrawView")->setU32(0x7FF);
    EXPECT_EQ(u.mBeFlag, (before & ~(0x3FFu << 16)) | (0x3FFu << 16));
    EXPECT_EQ(entry(list, "mTransView")->getU32(), 0x3FFu);

    entry(list, "mBeFlag")->setU32(9);
    EXPECT_EQ(u.getState(), 1u);
    EXPECT_EQ(entry(list, "mBeFlag")->getU32(), 1u);

    entry(list, "mMoveLine")->setU32(0x85);
    EXPECT_EQ(u.getMoveLine(), 5u);

    entry(list, "Fix")->setU8(1);
    EXPECT_TRUE(u.hasFlag(cUnit::BE_FIX));
    entry(list, "Trans")->setU8(0);
    EXPECT_FALSE(u.hasFlag(cUnit::BE_DRAW));
    EXPECT_EQ(entry(list, "Draw")->getU8(), 0);
    entry(list, "mDrawMode")->setU32(0x30);
    EXPECT_EQ(u.mDrawMode, 0x30u);
    EXPECT_STREQ(entry(list, "Name")->getString(), "cPlainUnit");
    EXPECT_EQ(entry(list, "mUnitGroup")->mAttr, 0x0003);
    EXPECT_EQ(entry(list, "Name")->mAttr, 0x0083);
}

TEST(cUnitTest, ProfileValuesAreZeroWithoutARecord) {
    cPlainUnit u;
    ZrPropertyList list;
    u.createProperty(&list);
    for (const char* name : {"MoveTime(ms)", "SyncTime(ms)", "MoveAfterTime(ms)", "CpuDraw(ms)[Max]",
                             "CpuDraw(ms)[Total]", "CpuDraw(ms)[Average]"})
        EXPECT_EQ(entry(list, name)->getF32(), 0.0f) << name;
    EXPECT_EQ(u.getMoveTicks(), 0u);
    EXPECT_EQ(u.getDrawTicksTotal(), 0u);
}

class cUnitProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        gClock = 0;
        // One tick is one microsecond.
        ZrPerformance::setCounterSource(&cUnitFakeCounter, 1000000);
    }
    void TearDown() override { ZrPerformance::setCounterSource(nullptr, 0); }
};

TEST_F(cUnitProfileTest, PhasesAreTimedIntoTheRecord) {
    sUnit system(4, 16);
    cTimedUnit* u = new cTimedUnit;
    ASSERT_TRUE(system.addUnit(0, u, 0));
    system.move(); // frame 1: u becomes active

    u->moveProfiled();
    u->syncProfiled();
    u->moveAfterProfiled();
    u->moveFinalProfiled();
    ASSERT_NE(u->getProfileRecord(), nullptr);
    EXPECT_EQ(u->getMoveTicks(), 100u);
    EXPECT_EQ(u->getSyncTicks(), 400u);
    // moveAfter and moveFinal share a field; the later one remains.
    EXPECT_EQ(u->getMoveAfterTicks(), 300u);
    ZrPropertyList list;
    u->createProperty(&list);
    EXPECT_FLOAT_EQ(entry(list, "MoveAfterTime(ms)")->getF32(), 0.3f);
    EXPECT_FLOAT_EQ(entry(list, "MoveTime(ms)")->getF32(), 0.1f);
    EXPECT_EQ(u->getProfileRecord()->mMoveThread, 0u);

    // Draw time of this frame shows only after the rollover of the next frame.
    u->drawProfiled(nullptr);
    u->drawProfiled(nullptr);
    EXPECT_EQ(u->getDrawTicksTotal(), 0u);
    system.move(); // frame 2
    u->mDrawCost = 10;
    u->drawProfiled(nullptr); // the first draw on this thread in frame 2 rolls its entry over
    EXPECT_EQ(u->getDrawTicksTotal(), 100u);
    EXPECT_EQ(u->getDrawTicksMax(), 100u);
    EXPECT_FLOAT_EQ(entry(list, "CpuDraw(ms)[Total]")->getF32(), 0.1f);
    // Fifteen threads drew nothing: the average counts only the one that did.
    EXPECT_FLOAT_EQ(entry(list, "CpuDraw(ms)[Average]")->getF32(), 0.1f);
    system.move(); // frame 3: a profiled move rolls every entry over
    u->moveProfiled();
    EXPECT_EQ(u->getDrawTicksTotal(), 10u);
}

TEST_F(cUnitProfileTest, DrawNeverCreatesTheRecordAndFailedCreationStillRunsThePhase) {
    cTimedUnit u;
    u.drawProfiled(nullptr);
    EXPECT_EQ(u.getProfileRecord(), nullptr);
    EXPECT_EQ(gClock.load(), 50u);
    u.ensureProfileRecord();
    ASSERT_NE(u.getProfileRecord(), nullptr);
    u.freeProfileRecord();
    EXPECT_EQ(u.getProfileRecord(), nullptr);
}

TEST(cUnitTest, TicksToMilliseconds) {
    ZrPerformance::setCounterSource(&cUnitFakeCounter, 3000000);
    EXPECT_FLOAT_EQ(cUnit::ticksToMs(3000), 1.0f);
    // Whole nanoseconds: 1 tick of a 3 MHz counter is 333 ns.
    EXPECT_FLOAT_EQ(cUnit::ticksToMs(1), 0.000333f);
    EXPECT_FLOAT_EQ(cUnit::ticksToMs(0xFFFFFFFFu), float(uint64_t(0xFFFFFFFFu) * 1000000000ull / 3000000) * 0.000001f);
    ZrPerformance::setCounterSource(nullptr, 0);
}

// --- watch list ---------------------------------------------------------------------------

TEST(cUnitWatchTest, ListKeepsRegistrationOrder) {
    cUnitWatchList& list = cUnitWatchList::get();
    cUnitWatch* const oldTail = list.getTail();
    {
        cUnitWatch a;
        EXPECT_EQ(list.getTail(), &a);
        EXPECT_EQ(a.mpPrev, oldTail);
        EXPECT_EQ(a.mpNext, nullptr);
        EXPECT_EQ(a.mpUnit, nullptr);
        {
            cUnitWatch b;
            EXPECT_EQ(a.mpNext, &b);
            EXPECT_EQ(b.mpPrev, &a);
            auto c = std::make_unique<cUnitWatch>();
            EXPECT_EQ(list.getTail(), c.get());
            // Removing a middle node joins its neighbours.
            list.remove(&b);
            EXPECT_EQ(a.mpNext, c.get());
            EXPECT_EQ(c->mpPrev, &a);
            list.add(&b); // back in, for its destructor
            EXPECT_EQ(list.getTail(), &b);
        }
        EXPECT_EQ(list.getTail(), &a);
        EXPECT_EQ(a.mpNext, nullptr);
    }
    EXPECT_EQ(list.getTail(), oldTail);
    if (!oldTail) {
        EXPECT_EQ(list.getHead(), nullptr);
    }
}

TEST(cUnitWatchTest, CheckClearsPointersToEndedUnits) {
    struct Case {
        uint32_t state;
        bool kept;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE(c.state);
        cPlainUnit u;
        u.setState(c.state);
        cUnitWatch first, nullWatch, second;
        first.mpUnit = &u;
        second.mpUnit = &u;
        cUnitWatchList::get().checkAll();
        EXPECT_EQ(first.mpUnit, c.kept ? &u : nullptr);
        EXPECT_EQ(second.mpUnit, c.kept ? &u : nullptr);
        EXPECT_EQ(nullWatch.mpUnit, nullptr);
    }
}

TEST(cUnitWatchTest, TheMainSystemChecksOnceAFrame) {
    sMain::setLogicalProcessorOverride(1);
    auto main = std::make_unique<sMain>();
    cPlainUnit u;
    cUnitWatch watch;
    watch.mpUnit = &u;
    main->move();
    EXPECT_EQ(watch.mpUnit, &u);
    u.die();
    EXPECT_EQ(watch.mpUnit, &u); // still there until the next timing step
    main->move();
    EXPECT_EQ(watch.mpUnit, nullptr);
    main.reset();
    sMain::setLogicalProcessorOverride(0);
}

} // namespace
