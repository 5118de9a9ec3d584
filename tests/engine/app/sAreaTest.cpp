#include "engine/app/sArea.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cArea.h"
#include "engine/render/sShader2.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gAreaLog;
/// Frames each area class still needs to load (absent: loads at once).
std::map<std::string, int> gLoadFrames;
/// Frames each area class still reports its background loading unfinished (absent: finished).
std::map<std::string, int> gUnfinishedFrames;

/// The test areas log their life; `Name` names the area, `Parent` its parent area.
template <class Self>
class cTestArea : public cArea {
public:
    cTestArea() { gAreaLog.push_back(std::string("new ") + name()); }
    ~cTestArea() override { gAreaLog.push_back(std::string("delete ") + name()); }
    bool load() override {
        auto it = gLoadFrames.find(name());
        if (it != gLoadFrames.end() && it->second > 0) {
            --it->second;
            return false;
        }
        return true;
    }
    bool isLoadFinished() override {
        auto it = gUnfinishedFrames.find(name());
        if (it != gUnfinishedFrames.end() && it->second > 0) {
            --it->second;
            return false;
        }
        return true;
    }
    void start() override { gAreaLog.push_back(std::string("start ") + name()); }
    void move() override { gAreaLog.push_back(std::string("move ") + name()); }
    void leave() override { gAreaLog.push_back(std::string("leave ") + name()); }
    const char* getName() override { return Self::kName; }
    ZrDTI* getParentDTI() override { return Self::parent(); }
    static const char* name() { return Self::kName; }
};

#define TEST_AREA(Class, Name, ParentExpr)                        \
    class Class : public cTestArea<Class> {                       \
        ZR_DTI_DECLARE(Class)                                     \
        static constexpr const char* kName = Name;                \
        static ZrDTI* parent() { return ParentExpr; }             \
    };

TEST_AREA(aTestRoot, "Root", &cArea::DTI)
TEST_AREA(aTestTitle, "Title", &aTestRoot::DTI)
TEST_AREA(aTestGame, "Game", &aTestRoot::DTI)
TEST_AREA(aTestMission, "Mission", &aTestGame::DTI)
TEST_AREA(aTestRoom1, "Room1", &aTestMission::DTI)
TEST_AREA(aTestRoom2, "Room2", &aTestMission::DTI)
TEST_AREA(aTestSecret, "Secret", &aTestRoot::DTI)

// A room of a derived class counts as its base's level when paths are compared.
class aTestRoom1b : public aTestRoom1 {
    ZR_DTI_DECLARE(aTestRoom1b)
};

} // namespace

ZR_DTI_DEFINE(aTestRoot, cArea, 0)
ZR_DTI_DEFINE(aTestTitle, cArea, 0)
ZR_DTI_DEFINE(aTestGame, cArea, 0)
ZR_DTI_DEFINE(aTestMission, cArea, 0)
ZR_DTI_DEFINE(aTestRoom1, cArea, 0)
ZR_DTI_DEFINE(aTestRoom2, cArea, 0)
ZR_DTI_DEFINE(aTestSecret, cArea, ZrDTI::FLAG_HIDDEN)
ZR_DTI_DEFINE(aTestRoom1b, aTestRoom1, 0)

namespace {

using Log = std::vector<std::string>;

class sAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        gAreaLog.clear();
        gLoadFrames.clear();
        gUnfinishedFrames.clear();
        // Sibling order is name order once the main system has sorted the class tree;
        // sort here too, so the tree does not depend on which test ran first.
        ZrDTI::sortAll();
        mArea = std::make_unique<sArea>();
        gAreaLog.clear(); // the tree build made and deleted one of each
    }
    void TearDown() override { mArea.reset(); }
    Log take() {
        Log l;
        l.swap(gAreaLog);
        return l;
    }
    /// Names of the live areas, top first.
    std::vector<std::string> live() {
        std::vector<std::string> v;
        for (uint32_t i = 0; i < mArea->mAreaPt; ++i) {
            v.push_back(mArea->mpArea[i] ? mArea->mpArea[i]->getName() : "-");
            EXPECT_EQ(mArea->mpArea[i]->mAreaPt, int32_t(i));
        }
        return v;
    }
    /// Requests, then runs frames until the switch happened and the new areas started.
    void go(ZrDTI* dti) {
        mArea->requestArea(dti);
        mArea->move();
        mArea->move();
        take();
    }
    sArea::AreaInfo* node(ZrDTI* dti) { return mArea->findInfo(dti); }

    std::unique_ptr<sArea> mArea;
};

TEST_F(sAreaTest, TreeFollowsTheDeclaredParents) {
    EXPECT_EQ(sArea::getInstance(), mArea.get());
    sArea::AreaInfo* root = mArea->getRoot();
    EXPECT_STREQ(root->mName, "AreaRoot");
    EXPECT_EQ(root->mpDTI, &cArea::DTI);
    sArea::AreaInfo* top = node(&aTestRoot::DTI);
    EXPECT_EQ(top->mpParent, root);
    EXPECT_EQ(root->mpChild, top);
    EXPECT_STREQ(top->mName, "Root");
    EXPECT_EQ(node(&aTestMission::DTI)->mpParent, node(&aTestGame::DTI));
    // The derived room hangs under its declared parent area, not under its base class.
    EXPECT_EQ(node(&aTestRoom1b::DTI)->mpParent, node(&aTestMission::DTI));
    uint32_t rooms = 0;
    for (sArea::AreaInfo* c = node(&aTestMission::DTI)->mpChild; c; c = c->mpNext) ++rooms;
    EXPECT_EQ(rooms, 3u);
    EXPECT_EQ(mArea->getNodeCount(), 9u);
}

TEST_F(sAreaTest, AreasLoadStartAndMoveTopDown) {
    gLoadFrames["Mission"] = 2;
    mArea->changeArea(&aTestRoom1::DTI);
    EXPECT_EQ(live(), (std::vector<std::string>{"Root", "Game", "Mission", "Room1"}));
    EXPECT_EQ(take(), (Log{"new Root", "new Game", "new Mission", "new Room1"}));
    mArea->move();
    // The mission is still loading: nothing below it loads or moves.
    EXPECT_EQ(take(), (Log{"start Root", "move Root", "start Game", "move Game"}));
    mArea->move();
    EXPECT_EQ(take(), (Log{"move Root", "move Game"}));
    mArea->move();
    EXPECT_EQ(take(), (Log{"move Root", "move Game", "start Mission", "move Mission", "start Room1", "move Room1"}));
}

TEST_F(sAreaTest, TheDeepestAreaStartsOnceItsLoadingHasFinished) {
    // Only the deepest area is asked: an upper one reporting unfinished work still starts.
    gUnfinishedFrames["Game"] = 5;
    gUnfinishedFrames["Room1"] = 1;
    mArea->changeArea(&aTestRoom1::DTI);
    take();
    mArea->requestArea(&aTestTitle::DTI);
    mArea->move();
    EXPECT_EQ(take(), (Log{"start Root", "move Root", "start Game", "move Game", "start Mission", "move Mission"}));
    EXPECT_FALSE(mArea->mpArea[3]->mInit);
    EXPECT_EQ(mArea->getRequest(), &aTestTitle::DTI); // the switch waits for the deepest area
    mArea->requestArea(nullptr);

    // Shaders still being made hold the start back too.
    {
        sShader2 shaders;
        shaders.queueShader();
        mArea->move();
        EXPECT_FALSE(mArea->isLoadFinished());
        EXPECT_EQ(take(), (Log{"move Root", "move Game", "move Mission"}));
        shaders.finishShader();
        EXPECT_TRUE(mArea->isLoadFinished());
        mArea->move();
        EXPECT_EQ(take(), (Log{"move Root", "move Game", "move Mission", "start Room1", "move Room1"}));
    }
    mArea->clear();
    EXPECT_FALSE(mArea->isLoadFinished()); // no live area
}

TEST_F(sAreaTest, ARoomChangeRecreatesOnlyLevel3) {
    go(&aTestRoom1::DTI);
    cArea* game = mArea->mpArea[1];
    mArea->requestArea(&aTestRoom2::DTI);
    mArea->move();
    EXPECT_EQ(take(), (Log{"move Root", "move Game", "move Mission", "move Room1", "leave Room1", "delete Room1",
                           "new Room2"}));
    EXPECT_EQ(mArea->mpArea[1], game);
    EXPECT_EQ(live(), (std::vector<std::string>{"Root", "Game", "Mission", "Room2"}));
    EXPECT_EQ(mArea->getRequest(), nullptr);
}

TEST_F(sAreaTest, SwitchesKeepTheSharedLevels) {
    go(&aTestRoom1::DTI);
    // The deepest area's own class: only it is re-created.
    mArea->changeArea(&aTestRoom1::DTI);
    EXPECT_EQ(take(), (Log{"leave Room1", "delete Room1", "new Room1"}));
    // An upper area's class ends every area below it; the shared levels stay.
    mArea->changeArea(&aTestGame::DTI);
    EXPECT_EQ(take(), (Log{"leave Room1", "delete Room1", "leave Mission", "delete Mission"}));
    EXPECT_EQ(live(), (std::vector<std::string>{"Root", "Game"}));
    // A sibling path keeps only the root.
    mArea->changeArea(&aTestTitle::DTI);
    EXPECT_EQ(take(), (Log{"leave Game", "delete Game", "new Title"}));
    mArea->changeArea(&aTestRoom1b::DTI);
    EXPECT_EQ(live(), (std::vector<std::string>{"Root", "Game", "Mission", "Room1"}));
    EXPECT_EQ(mArea->mpArea[3]->getDTI(), &aTestRoom1b::DTI);
    take();
    // The live derived room is of the requested base class: re-created as the base.
    mArea->changeArea(&aTestRoom1::DTI);
    EXPECT_EQ(mArea->mpArea[3]->getDTI(), &aTestRoom1::DTI);
}

TEST_F(sAreaTest, RequestsWaitForTheDeepestAreaAndTheLastOneWins) {
    go(&aTestRoom1::DTI);
    mArea->requestArea(&aTestTitle::DTI);
    mArea->requestArea(&aTestRoom2::DTI);
    mArea->move();
    EXPECT_EQ(live(), (std::vector<std::string>{"Root", "Game", "Mission", "Room2"}));
    take();

    // Room2 is loading for two frames: a request waits for it to start.
    gLoadFrames["Room2"] = 2;
    mArea->changeArea(&aTestRoom2::DTI);
    mArea->requestArea(&aTestRoom1::DTI);
    mArea->move();
    mArea->move();
    EXPECT_EQ(mArea->getRequest(), &aTestRoom1::DTI);
    EXPECT_EQ(live().back(), "Room2");
    mArea->move(); // Room2 starts this frame, then the switch happens
    EXPECT_EQ(live().back(), "Room1");
    EXPECT_EQ(mArea->getRequest(), nullptr);
}

TEST_F(sAreaTest, ReloadAndClear) {
    go(&aTestMission::DTI);
    mArea->reload();
    EXPECT_EQ(take(), (Log{"leave Mission", "delete Mission", "leave Game", "delete Game", "leave Root", "delete Root",
                           "new Root", "new Game", "new Mission"}));
    EXPECT_EQ(mArea->mAreaPt, 3u);
    EXPECT_FALSE(mArea->mpArea[0]->mInit);
    mArea->requestArea(&aTestTitle::DTI);
    mArea->clear();
    EXPECT_EQ(mArea->mAreaPt, 0u);
    EXPECT_EQ(mArea->getRequest(), nullptr);
    EXPECT_EQ(mArea->mpArea[0], nullptr);
    go(&aTestRoot::DTI);
    mArea.reset();
    EXPECT_EQ(take(), (Log{"leave Root", "delete Root"}));
}

TEST_F(sAreaTest, TreePatrolVisitsEveryAreaDepthFirst) {
    mArea->mPatrolMode = sArea::PATROL_TREE;
    mArea->mPatrolLoop = false;
    go(&aTestRoot::DTI);
    std::vector<std::string> visited;
    ZrLogCapture log; // the memory reports
    for (int i = 0; i < 12; ++i) {
        mArea->mPatrolTimer = 0;
        mArea->move(); // the patrol requests
        mArea->move(); // the switch
        mArea->move(); // the new areas start
        const std::string deepest = mArea->mpArea[mArea->mAreaPt - 1]->getDTI()->getName();
        if (visited.empty() || visited.back() != deepest) visited.push_back(deepest);
    }
    // Depth first through the tree of declared parents, hidden areas included; then it stops.
    EXPECT_EQ(visited, (std::vector<std::string>{"aTestGame", "aTestMission", "aTestRoom1", "aTestRoom1b",
                                                 "aTestRoom2", "aTestSecret", "aTestTitle"}));
    EXPECT_EQ(mArea->getRequest(), nullptr);

    // With the loop set it starts again at the first area below the root.
    mArea->mPatrolLoop = true;
    mArea->mPatrolTimer = 0;
    mArea->move();
    EXPECT_EQ(mArea->getRequest(), &aTestRoot::DTI);
    EXPECT_EQ(mArea->mPatrolTimer, 300.0f);
}

TEST_F(sAreaTest, PatrolTimerAndListMode) {
    go(&aTestRoot::DTI);
    mArea->mPatrolMode = sArea::PATROL_LIST;
    // No list: never a request.
    mArea->mPatrolTimer = 0;
    for (int i = 0; i < 3; ++i) mArea->move();
    EXPECT_EQ(mArea->getRequest(), nullptr);

    // Shaders still queued hold the patrol back.
    {
        sShader2 shaders;
        shaders.queueShader();
        mArea->mpPatrolList = nullptr;
        EXPECT_FALSE(mArea->isPatrolReady());
        shaders.finishShader();
        EXPECT_TRUE(mArea->isPatrolReady());
    }

    ZrDTI* list[2] = {&aTestTitle::DTI, &aTestGame::DTI};
    mArea->mpPatrolList = list;
    mArea->mPatrolCount = 2;
    mArea->mPatrolTimer = 2.0f;
    mArea->move();
    mArea->move();
    EXPECT_EQ(mArea->mPatrolTimer, 0.0f); // counted down by the frame's delta (1.0 without a main system)
    EXPECT_EQ(mArea->getRequest(), nullptr);
    ZrLogCapture log;
    mArea->move();
    EXPECT_EQ(mArea->getRequest(), &aTestTitle::DTI);
    EXPECT_EQ(mArea->mPatrolIndex, 1u);
    mArea->move();
    mArea->move();
    mArea->mPatrolTimer = 0;
    mArea->move();
    EXPECT_EQ(mArea->getRequest(), &aTestGame::DTI);
    EXPECT_EQ(mArea->mPatrolIndex, 0u); // looped

    ZrPropertyList props;
    mArea->createProperty(&props);
    ZrProperty* names = props.find("PatrolList");
    ASSERT_NE(names, nullptr);
    names->mIndex = 1;
    EXPECT_STREQ(names->getString(), "aTestGame");
    names->mIndex = 2;
    EXPECT_STREQ(names->getString(), "Invalid");
}

TEST_F(sAreaTest, PropertiesAndMenu) {
    ZrPropertyList props;
    mArea->createProperty(&props);
    EXPECT_EQ(props.find("AreaList"), nullptr); // no patrol list
    EXPECT_EQ(props.find("mpArea")->getCount(), 8u);
    EXPECT_EQ(props.find("mpArea")->mAttr, 0x00A0);

    ZrPropertyList menu;
    mArea->createMenu(&menu);
    std::vector<std::string> names;
    for (ZrProperty* p = menu.getTail(); p; p = p->mpNewer) names.push_back(p->mName);
    // The hidden area is left out; areas with children are pages.
    EXPECT_EQ(names, (std::vector<std::string>{"AreaJump", "Reload", "", "Root", "Game", "Mission", "Room1", "Room1",
                                               "Room2", "", "", "Title", "", ""}));
    ZrProperty* room2 = menu.find("Room2");
    ASSERT_EQ(room2->mType, ZrProperty::TYPE_EVENT32);
    room2->invokeEvent();
    EXPECT_EQ(mArea->getRequest(), &aTestRoom2::DTI);
    menu.find("Reload")->invokeEvent();
}

} // namespace
