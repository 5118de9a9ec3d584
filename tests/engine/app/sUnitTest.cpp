#include "engine/app/cUnit.h"
#include "engine/app/sMain.h"
#include "engine/render/sPrimitive.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Everything the test units did, in order.
std::mutex gLogMutex;
std::vector<std::string> gLog;
std::atomic<int> gDeleted{0};

void note(const std::string& s) {
    std::lock_guard<std::mutex> guard(gLogMutex);
    gLog.push_back(s);
}

class cLogUnit : public cUnit {
    ZR_DTI_DECLARE(cLogUnit)
    ~cLogUnit() override {
        ++gDeleted;
        note(mName + ".delete");
    }
    void startup() override { note(mName + ".startup"); }
    void move() override {
        note(mName + ".move");
        if (mbDieInMove) die();
        if (mpAddOnMove) {
            sUnit::getInstance()->addUnit(mAddLine, mpAddOnMove, 0);
            mpAddOnMove = nullptr;
        }
    }
    void moveAfter() override { note(mName + ".moveAfter"); }
    void sync() override { note(mName + ".sync"); }
    void moveFinal() override { note(mName + ".moveFinal"); }
    std::string mName = "u";
    bool mbDieInMove = false;
    cUnit* mpAddOnMove = nullptr;
    uint32_t mAddLine = 0;
};

/// Records the context and job thread of its draws; each draw also records a clear whose
/// depth is the unit's id and writes the id into a command record.
class cDrawUnit : public cUnit {
    ZR_DTI_DECLARE(cDrawUnit)
    void draw(cDraw* context) override {
        mpContext = context;
        mThread = sMain::getInstance()->getThreadNo();
        ++mDraws;
        const sPrimitive* prim = sPrimitive::getInstance();
        mbInPrimPass = prim && prim->isDrawing(context);
        const float color[4] = {};
        context->clear(0x1, color, float(mId), 0);
        mpCmd = static_cast<uint32_t*>(context->reserveCommand(16));
        if (mpCmd) *mpCmd = mId;
    }
    cDraw* mpContext = nullptr;
    int32_t mThread = -1;
    int mDraws = 0;
    uint32_t mId = 0;
    bool mbInPrimPass = false;
    uint32_t* mpCmd = nullptr;
};

class cLightUnit : public cUnit {
    ZR_DTI_DECLARE(cLightUnit)
    uint64_t getDefaultUnitGroup() override { return 1ull << 20; }
    uint64_t getUnitKind() override { return 4; }
};

/// Records the job thread of each phase; the move waits until a second unit runs at the same time.
class cThreadUnit : public cUnit {
    ZR_DTI_DECLARE(cThreadUnit)
    void move() override {
        mMoveThread = sMain::getInstance()->getThreadNo();
        sRunning.fetch_add(1);
        if (!mbWait) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sRunning.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        mbMetOther = sRunning.load() >= 2;
    }
    void sync() override { mSyncThread = sMain::getInstance()->getThreadNo(); }
    int32_t mMoveThread = -1;
    int32_t mSyncThread = -1;
    bool mbMetOther = false;
    bool mbWait = true;
    static std::atomic<int> sRunning;
};
std::atomic<int> cThreadUnit::sRunning{0};

} // namespace

ZR_DTI_DEFINE(cLogUnit, cUnit, 0)
ZR_DTI_DEFINE(cLightUnit, cUnit, 0)
ZR_DTI_DEFINE(cDrawUnit, cUnit, 0)
ZR_DTI_DEFINE(cThreadUnit, cUnit, 0)

namespace {

class sUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        gDeleted = 0;
        sMain::setLogicalProcessorOverride(4);
        mMain = std::make_unique<sMain>();
        mUnit = std::make_unique<sUnit>();
        // Serial lines keep the log in line order; the parallel test turns its line back on.
        for (uint32_t i = 0; i < mUnit->getLineNum(); ++i)
            mUnit->getLine(i).setAttr(sUnit::MoveLine::ATTR_PARALLEL, false);
    }
    void TearDown() override {
        mUnit.reset();
        mMain.reset();
        sMain::setLogicalProcessorOverride(0);
    }
    cLogUnit* make(const char* name) {
        cLogUnit* u = new cLogUnit;
        u->mName = name;
        return u;
    }
    void frame() {
        mUnit->move();
        mUnit->moveAfter();
        mUnit->sync();
        mUnit->moveFinal();
    }
    std::vector<std::string> takeLog() {
        std::vector<std::string> l;
        l.swap(gLog);
        return l;
    }

    std::unique_ptr<sMain> mMain;
    std::unique_ptr<sUnit> mUnit;
};

using Log = std::vector<std::string>;

TEST_F(sUnitTest, ConstructionAndNames) {
    EXPECT_EQ(sUnit::getInstance(), mUnit.get());
    EXPECT_EQ(mUnit->getLineNum(), 32u);
    EXPECT_EQ(mUnit->getGroupNum(), 64u);
    EXPECT_EQ(mUnit->mMoveGroupMask, ~0ull);
    EXPECT_STREQ(mUnit->getLineName(0), "Line0");
    EXPECT_STREQ(mUnit->getLineName(63), "Line63");
    EXPECT_STREQ(mUnit->getLineName(70), "Undefined");
    EXPECT_STREQ(mUnit->getGroupName(0), "SystemFilter");
    EXPECT_STREQ(mUnit->getGroupName(5), "SystemBaseModel");
    EXPECT_STREQ(mUnit->getGroupName(6), "SystemGroup6");
    EXPECT_STREQ(mUnit->getGroupName(15), "SystemGroup15");
    EXPECT_STREQ(mUnit->getGroupName(16), "Group16");
    EXPECT_STREQ(mUnit->getGroupName(70), "undefined");
    EXPECT_STREQ(mUnit->getGroup(2).mName, "SystemLight");

    sUnit::MoveLine& line = mUnit->getLine(3);
    EXPECT_TRUE(sUnit::MoveLine().isParallel());
    EXPECT_TRUE(line.isDrawn());
    EXPECT_FALSE(line.isPaused());
    EXPECT_EQ(line.getIndex(), 127u);
    EXPECT_EQ(line.mName, nullptr);
    // The first move pass names and numbers the lines, once.
    mUnit->move();
    EXPECT_EQ(line.getIndex(), 3u);
    EXPECT_STREQ(line.mName, "Line3");
    uint32_t c = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < 32; ++i) c = calcCrc32String(mUnit->getLineName(i), c);
    EXPECT_EQ(mUnit->getLineNameChecksum(), c);
}

TEST_F(sUnitTest, GroupCountsOutOfRangeAreReported) {
    mUnit.reset();
    {
        ZrLogCapture log;
        sUnit big(8, 70);
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), Log{"*** Group count is more than maximum. max=64 ***\n"});
        EXPECT_EQ(big.getGroupNum(), 64u);
    }
    ZrLogCapture log;
    sUnit small(8, 10);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), Log{"*** Group count is less than minimum. min=16 ***\n"});
    EXPECT_EQ(small.getGroupNum(), 10u);
}

TEST_F(sUnitTest, LinesAndGroups) {
    EXPECT_FALSE(mUnit->addUnit(0, nullptr, 0));
    cLightUnit* light = new cLightUnit;
    ASSERT_TRUE(mUnit->addUnit(4, light, 0));
    EXPECT_EQ(light->getMoveLine(), 4u);
    EXPECT_EQ(light->getState(), cUnit::STATE_CREATED);
    // Its defaults plus its kind: "SystemLight" is group 2.
    EXPECT_EQ(light->mUnitGroup, (1ull << 20) | 4);
    EXPECT_EQ(mUnit->getGroup(2).mUnits.getAt(0), light);
    EXPECT_EQ(mUnit->getGroup(20).mUnits.getAt(0), light);

    cLogUnit* a = make("a");
    cLogUnit* b = make("b");
    mUnit->addUnit(4, a, 1ull << 30);
    mUnit->addUnitTop(4, b, 0);
    cLogUnit* c = make("c");
    mUnit->addUnitFrom(4, c, a);
    EXPECT_EQ(c->mUnitGroup, 1ull << 30);
    EXPECT_EQ(mUnit->getLine(4).mpHead, b);
    EXPECT_EQ(mUnit->getLine(4).mpTail, c);
    EXPECT_EQ(mUnit->countLineUnits(4), 4u);
    EXPECT_EQ(mUnit->getGroup(30).mUnits.mLength, 2u);

    // Removal from the middle, then from both ends.
    EXPECT_TRUE(mUnit->removeUnit(light));
    EXPECT_EQ(light->mUnitGroup, 0u);
    EXPECT_EQ(light->getMoveLine(), 127u);
    EXPECT_EQ(light->getState(), cUnit::STATE_CREATED);
    EXPECT_EQ(mUnit->getGroup(2).mUnits.mLength, 0u);
    EXPECT_FALSE(mUnit->removeUnit(light));
    EXPECT_FALSE(mUnit->isOnLine(light));
    EXPECT_EQ(b->mpNext, a);
    EXPECT_EQ(a->mpPrev, b);
    EXPECT_TRUE(mUnit->removeUnit(b));
    EXPECT_TRUE(mUnit->removeUnit(c));
    EXPECT_EQ(mUnit->getLine(4).mpHead, a);
    EXPECT_EQ(mUnit->getLine(4).mpTail, a);
    EXPECT_EQ(mUnit->getGroup(30).mUnits.getAt(0), a);
    EXPECT_TRUE(mUnit->isOnLine(a));
    EXPECT_FALSE(mUnit->removeUnit(nullptr));
    delete light;
    delete b;
    delete c;

    // A new group set replaces the old one.
    mUnit->setUnitGroup(a, 1ull << 7);
    EXPECT_EQ(mUnit->getGroup(30).mUnits.mLength, 0u);
    EXPECT_EQ(mUnit->getGroup(7).mUnits.getAt(0), a);
}

TEST_F(sUnitTest, KillLineSparesFixedUnits) {
    mUnit->killLine(2); // empty: nothing
    cLogUnit* a = make("a");
    cLogUnit* fixed = make("fixed");
    fixed->setFlag(cUnit::BE_FIX, true);
    mUnit->addUnit(2, a, 0);
    mUnit->addUnit(2, fixed, 0);
    mUnit->killLine(2);
    EXPECT_EQ(a->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(fixed->getState(), cUnit::STATE_CREATED);
    cLogUnit* other = make("other");
    mUnit->addUnit(9, other, 0);
    mUnit->killAll();
    EXPECT_EQ(other->getState(), cUnit::STATE_DYING);
}

TEST_F(sUnitTest, PassesRunInOrderAndStartUnitsOnce) {
    cLogUnit* a = make("a");
    mUnit->addUnit(0, a, 0);
    frame();
    EXPECT_EQ(a->getState(), cUnit::STATE_ACTIVE);
    EXPECT_EQ(takeLog(), (Log{"a.startup", "a.move", "a.moveAfter", "a.sync", "a.moveFinal"}));
    frame();
    EXPECT_EQ(takeLog(), (Log{"a.move", "a.moveAfter", "a.sync", "a.moveFinal"}));
    // A unit without the move bit starts but runs no phase.
    a->setFlag(cUnit::BE_MOVE, false);
    cLogUnit* still = make("still");
    still->setFlag(cUnit::BE_MOVE, false);
    mUnit->addUnit(0, still, 0);
    frame();
    EXPECT_EQ(takeLog(), Log{"still.startup"});
}

TEST_F(sUnitTest, UnitsAddedLateCatchUpOnTheFrame) {
    cLogUnit* early = make("early");
    cLogUnit* late = make("late");
    mUnit->move();
    mUnit->addUnit(1, early, 0);
    mUnit->moveAfter();
    mUnit->sync();
    mUnit->addUnit(1, late, 0);
    mUnit->moveFinal();
    EXPECT_EQ(takeLog(), (Log{"early.startup", "early.move", "early.moveAfter", "early.sync", "early.moveFinal",
                              "late.startup", "late.move", "late.moveAfter", "late.sync", "late.moveFinal"}));
    // Added by another unit during the move pass, on a later line: started and moved in that pass.
    cLogUnit* parent = make("parent");
    mUnit->addUnit(2, parent, 0);
    frame();
    takeLog();
    cLogUnit* child = make("child");
    parent->mpAddOnMove = child;
    parent->mAddLine = 3;
    mUnit->move();
    EXPECT_EQ(takeLog(), (Log{"early.move", "late.move", "parent.move", "child.startup", "child.move"}));
}

TEST_F(sUnitTest, AUnitThatDiesInFrameFIsDeletedInFrameFPlus2) {
    cLogUnit* a = make("a");
    cLogUnit* keep = make("keep");
    mUnit->addUnit(0, a, 1ull << 40);
    mUnit->addUnit(0, keep, 0);
    frame();
    a->mbDieInMove = true;
    frame(); // frame f
    EXPECT_EQ(a->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(gDeleted.load(), 0);
    takeLog();
    frame(); // f + 1: not moved any more
    EXPECT_EQ(a->getState(), cUnit::STATE_DEAD);
    EXPECT_EQ(takeLog(), (Log{"keep.move", "keep.moveAfter", "keep.sync", "keep.moveFinal"}));
    mUnit->move(); // f + 2
    EXPECT_EQ(gDeleted.load(), 1);
    EXPECT_EQ(takeLog(), (Log{"a.delete", "keep.move"}));
    EXPECT_EQ(mUnit->getLine(0).mpHead, keep);
    EXPECT_EQ(keep->mpPrev, nullptr);
    EXPECT_EQ(mUnit->getGroup(40).mUnits.mLength, 0u);
}

TEST_F(sUnitTest, PausedLinesAndStoppedFramesRunNothing) {
    cLogUnit* a = make("a");
    mUnit->addUnit(5, a, 0);
    mUnit->getLine(5).setAttr(sUnit::MoveLine::ATTR_PAUSE, true);
    frame();
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(a->getState(), cUnit::STATE_CREATED);
    a->die();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(gDeleted.load(), 0);
    EXPECT_EQ(a->getState(), cUnit::STATE_DYING);
    mUnit->getLine(5).setAttr(sUnit::MoveLine::ATTR_PAUSE, false);

    // The main system's pause stops every pass and the frame counter.
    mMain->mPause = true;
    const uint32_t frames = mUnit->getFrameCounter();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(mUnit->getFrameCounter(), frames);
    EXPECT_EQ(a->getState(), cUnit::STATE_DYING);
    mMain->mPause = false;
    frame();
    frame();
    EXPECT_EQ(gDeleted.load(), 1);
}

TEST_F(sUnitTest, MoveGroupMaskSkipsUnitsAndLineDeltaScales) {
    cLogUnit* a = make("a");
    cLogUnit* b = make("b");
    mUnit->addUnit(0, a, 1ull << 33);
    mUnit->addUnit(0, b, 1ull << 34);
    mUnit->mMoveGroupMask = ~(1ull << 33);
    mUnit->getLine(0).mDeltaTime = 0.5f;
    mMain->mDeltaTime = 3.0f;
    mUnit->move();
    EXPECT_EQ(takeLog(), (Log{"b.startup", "b.move"}));
    EXPECT_EQ(a->getState(), cUnit::STATE_CREATED);
    EXPECT_EQ(a->mDeltaTime, 1.0f);
    EXPECT_EQ(b->mDeltaTime, 1.5f);
}

TEST_F(sUnitTest, ParallelLinesRunOnTheJobThreads) {
    ASSERT_GE(mMain->getJobThreadNum(), 2u);
    mUnit->getLine(0).setAttr(sUnit::MoveLine::ATTR_PARALLEL, true);
    cThreadUnit::sRunning = 0;
    cThreadUnit* a = new cThreadUnit;
    cThreadUnit* b = new cThreadUnit;
    mUnit->addUnit(0, a, 0);
    mUnit->addUnit(0, b, 0);
    mUnit->move();
    // Each waited for the other: they ran at the same time, on different threads.
    EXPECT_TRUE(a->mbMetOther);
    EXPECT_TRUE(b->mbMetOther);
    EXPECT_NE(a->mMoveThread, b->mMoveThread);
    mUnit->sync();
    EXPECT_EQ(a->mSyncThread, 0);
    EXPECT_EQ(b->mSyncThread, 0);

    // A serial line runs its units one after another on the game thread.
    cThreadUnit::sRunning = 0;
    mUnit->getLine(0).setAttr(sUnit::MoveLine::ATTR_PARALLEL, false);
    a->mMoveThread = b->mMoveThread = -1;
    a->mbWait = b->mbWait = false;
    mUnit->move();
    EXPECT_EQ(a->mMoveThread, 0);
    EXPECT_EQ(b->mMoveThread, 0);
}

TEST_F(sUnitTest, DrawPassSelectsUnitsByModeViewAndGroup) {
    // Each case changes one condition of a unit that is otherwise drawn.
    struct Case {
        const char* what;
        void (*change)(cDrawUnit*, sUnit*);
        bool drawn;
    };
    const Case cases[] = {
        {"drawn", [](cDrawUnit*, sUnit*) {}, true},
        {"not started", [](cDrawUnit* u, sUnit*) { u->setState(cUnit::STATE_CREATED); }, false},
        {"dying", [](cDrawUnit* u, sUnit*) { u->setState(cUnit::STATE_DYING); }, false},
        {"no draw bit", [](cDrawUnit* u, sUnit*) { u->setFlag(cUnit::BE_DRAW, false); }, false},
        {"no draw enable", [](cDrawUnit* u, sUnit*) { u->setFlag(cUnit::BE_DRAW_ENABLE, false); }, false},
        {"mode outside the mask", [](cDrawUnit* u, sUnit*) { u->mDrawMode = 0x100; }, false},
        {"select bits differ", [](cDrawUnit* u, sUnit*) { u->mDrawMode = 0x3; }, false},
        {"other viewports", [](cDrawUnit* u, sUnit*) { u->setDrawView(0x3F7); }, false},
        {"group outside the draw mask", [](cDrawUnit*, sUnit* s) { s->mDrawGroupMask = ~(1ull << 12); }, false},
        {"line not drawn", [](cDrawUnit*, sUnit* s) { s->getLine(1).setAttr(sUnit::MoveLine::ATTR_DRAW, false); }, false},
        {"line paused", [](cDrawUnit*, sUnit* s) { s->getLine(1).setAttr(sUnit::MoveLine::ATTR_PAUSE, true); }, true},
    };
    cDraw context;
    context.mViewportNo = 3;
    context.mDrawModeMask = 0x0F;
    context.mSelectMask = 0x2;
    context.mSelectValue = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mUnit->clear();
        mUnit->mDrawGroupMask = ~0ull;
        mUnit->getLine(1).mAttr = sUnit::MoveLine::ATTR_DRAW;
        cDrawUnit* u = new cDrawUnit;
        mUnit->addUnit(1, u, 1ull << 12);
        u->setState(cUnit::STATE_ACTIVE);
        u->mDrawMode = 0x5;
        c.change(u, mUnit.get());
        mUnit->draw(&context);
        EXPECT_EQ(u->mDraws, c.drawn ? 1 : 0);
    }
}

TEST_F(sUnitTest, DrawPassRunsInParallelIntoOneRecorderPerThread) {
    ASSERT_GE(mMain->getJobThreadNum(), 2u);
    cDraw context;
    context.mDrawModeMask = 0xFFFF;
    context.mRegionKey = 77;
    std::vector<cDrawUnit*> units;
    for (int i = 0; i < 64; ++i) {
        cDrawUnit* u = new cDrawUnit;
        u->setState(cUnit::STATE_ACTIVE);
        u->mDrawMode = 1;
        // Serial and parallel lines alike.
        mUnit->addUnit(i % 3, u, 0);
        units.push_back(u);
    }
    mUnit->draw(&context);
    for (cDrawUnit* u : units) {
        ASSERT_EQ(u->mDraws, 1);
        ASSERT_GE(u->mThread, 0);
        // The thread's own recorder, set up from the context.
        EXPECT_EQ(u->mpContext, &mUnit->getSubDraw(uint32_t(u->mThread)));
        EXPECT_EQ(u->mpContext->mRegionKey, 77u);
    }
    // Called while a job batch runs, the pass draws serially into the given context.
    cSystem::setJobMode(true);
    mUnit->draw(&context);
    cSystem::setJobMode(false);
    for (cDrawUnit* u : units) {
        EXPECT_EQ(u->mDraws, 2);
        EXPECT_EQ(u->mpContext, &context);
        EXPECT_EQ(u->mThread, 0);
    }
}

TEST_F(sUnitTest, DrawPassMergesEveryUnitsCallsIntoTheContext) {
    ASSERT_GE(mMain->getJobThreadNum(), 2u);
    sPrimitive prim;
    cDraw context;
    context.mDrawModeMask = 0xFFFF;
    // The context has a page in use and a call of its own before the pass.
    auto* parentCmd = static_cast<uint32_t*>(context.reserveCommand(16));
    ASSERT_NE(parentCmd, nullptr);
    *parentCmd = 0xFFFFFFFFu;
    const float color[4] = {};
    context.clear(0x1, color, -1.0f, 0);
    constexpr uint32_t kUnits = 64;
    std::vector<cDrawUnit*> units;
    for (uint32_t i = 0; i < kUnits; ++i) {
        cDrawUnit* u = new cDrawUnit;
        u->setState(cUnit::STATE_ACTIVE);
        u->mDrawMode = 1;
        u->mId = i;
        mUnit->addUnit(i % 3, u, 0);
        units.push_back(u);
    }
    for (const bool fromJob : {false, true}) {
        SCOPED_TRACE(fromJob ? "started from a job: serial" : "parallel");
        context.mCalls.resize(1);
        cSystem::setJobMode(fromJob);
        mUnit->draw(&context);
        cSystem::setJobMode(false);

        // Every unit drew inside the primitive pass, which is closed again.
        EXPECT_FALSE(prim.isDrawing(&context));
        for (uint32_t t = 0; t < sUnit::SUB_DRAW_NUM; ++t) {
            EXPECT_FALSE(prim.isDrawing(&mUnit->getSubDraw(t)));
            EXPECT_TRUE(mUnit->getSubDraw(t).mCalls.empty());
        }
        for (cDrawUnit* u : units) EXPECT_TRUE(u->mbInPrimPass) << u->mId;

        // One call per unit after the context's own, each recorder's calls together and
        // the recorders in thread order.
        ASSERT_EQ(context.mCalls.size(), kUnits + 1);
        EXPECT_EQ(context.mCalls[0].mDepth, -1.0f);
        std::vector<int> seen(kUnits, 0);
        int32_t lastThread = -1;
        for (size_t k = 1; k < context.mCalls.size(); ++k) {
            const auto id = uint32_t(context.mCalls[k].mDepth);
            ASSERT_LT(id, kUnits);
            ++seen[id];
            EXPECT_GE(units[id]->mThread, lastThread) << "call " << k;
            lastThread = units[id]->mThread;
        }
        for (uint32_t i = 0; i < kUnits; ++i) EXPECT_EQ(seen[i], 1) << i;

        // No recorder wrote over another's command record or the context's.
        for (cDrawUnit* u : units) {
            ASSERT_NE(u->mpCmd, nullptr);
            EXPECT_EQ(*u->mpCmd, u->mId);
        }
        EXPECT_EQ(*parentCmd, 0xFFFFFFFFu);
    }
}

TEST_F(sUnitTest, ProfileSwitches) {
    cLogUnit* a = make("a");
    cLogUnit* b = make("b");
    mUnit->addUnit(0, a, 0);
    mUnit->addUnit(7, b, 0);
    ZrPropertyList list;
    mUnit->createProperty(&list);
    list.find("Profile Draw")->setU8(1);
    EXPECT_NE(a->getProfileRecord(), nullptr);
    EXPECT_NE(b->getProfileRecord(), nullptr);
    list.find("Profile Draw")->setU8(0);
    EXPECT_EQ(a->getProfileRecord(), nullptr);
    EXPECT_EQ(b->getProfileRecord(), nullptr);

    // With move profiling on, the timed phase makes the record itself.
    mUnit->setProfileMove(true);
    mUnit->move();
    EXPECT_NE(a->getProfileRecord(), nullptr);
    mUnit->setProfileDraw(true); // another switch is on: nothing is made or freed
    mUnit->setProfileMove(false); // only draw stays on: records are kept for it
    EXPECT_NE(b->getProfileRecord(), nullptr);
    mUnit->setProfileDraw(false);
    EXPECT_EQ(a->getProfileRecord(), nullptr);
}

TEST_F(sUnitTest, LinePropertiesListAndAppendUnits) {
    mUnit->move(); // numbers the lines
    cLogUnit* a = make("a");
    mUnit->addUnit(6, a, 0);
    ZrPropertyList list;
    mUnit->getLine(6).createProperty(&list);
    EXPECT_STREQ(list.find("mName")->getString(), "Line6");
    EXPECT_EQ(list.find("UnitNum")->getU32(), 1u);
    ZrProperty* units = list.find("Unit");
    EXPECT_EQ(units->getCount(), 1u);
    EXPECT_EQ(units->getObject(), a);
    units->mIndex = 1;
    EXPECT_EQ(units->getObject(), nullptr);
    cLogUnit* b = make("b");
    units->setObject(b);
    EXPECT_EQ(mUnit->getLine(6).mpTail, b);
    list.find("mPause")->setU8(1);
    EXPECT_TRUE(mUnit->getLine(6).isPaused());
}

TEST_F(sUnitTest, ClearDeletesEveryUnit) {
    for (uint32_t i = 0; i < 5; ++i) mUnit->addUnit(i, make("x"), 1ull << 50);
    mUnit->clear();
    EXPECT_EQ(gDeleted.load(), 5);
    EXPECT_EQ(mUnit->getGroup(50).mUnits.mLength, 0u);
    EXPECT_EQ(mUnit->getLine(0).mpHead, nullptr);
    mUnit->addUnit(0, make("y"), 0);
    mUnit.reset();
    EXPECT_EQ(gDeleted.load(), 6);
}

} // namespace
