#include "engine/app/sKeyboard.h"
#include "engine/app/sPad.h"
#include "engine/app/sToolBase.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrimTagList.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"
#include "tests/engine/app/cToolQuadReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using P = ZrProperty;

// An object of every entry kind the menu treats differently.
class cToolTestObject : public ZrObject {
public:
    void createProperty(ZrPropertyList* list) override {
        list->addField("mS32", P::TYPE_S32, 0, this, &mS32);                        // 0
        list->addField("mU8", P::TYPE_U8, 0, this, &mU8);                           // 1
        list->addField("mFlag", P::TYPE_BOOL, 0, this, &mFlag);                     // 2
        list->addField("mLocked", P::TYPE_S32, P::ATTR_READONLY, this, &mLocked);   // 3
        list->addField("Grp", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);        // 4
        list->addField("mInGroup", P::TYPE_F32, 0, this, &mInGroup);                // 5
        list->addField("mAlsoInGroup", P::TYPE_U64, 0, this, &mU64);                // 6
        list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);       // 7
        list->addField("mpChild", P::TYPE_CLASSREF, 0, this, &mpChild);             // 8
        list->addCopy(ZrArray::arrayEntry(&mArray, &ZrArray::propertyResize));      // 9
        list->addField("mS64", P::TYPE_S64, 0, this, &mS64);                        // 10
    }
    bool isAlive() override { return mbAlive; }

    int32_t mS32 = 5;
    uint8_t mU8 = 250;
    uint8_t mFlag = 0;
    int32_t mLocked = 1;
    float mInGroup = 1.0f;
    uint64_t mU64 = 0;
    int64_t mS64 = -1;
    ZrObject* mpChild = nullptr;
    ZrArray mArray;
    bool mbAlive = true;
};

class sToolBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        mObject.mpChild = &mChild;
        mTool.openMenu(0); // no main system: an empty root page
        mObject.createProperty(&mTool.mMenuList);
    }
    /// One menu step with these buttons pressed (and held).
    void press(uint32_t pressed, uint32_t held = 0) {
        mTool.mPressed = pressed;
        mTool.mHeld = held | pressed;
        mTool.updateMenu();
    }
    void select(int32_t entry) { mTool.getPage(mTool.getPageDepth()).mCursor = entry; }

    cToolTestObject mObject, mChild;
    sToolBase mTool;
};

TEST_F(sToolBaseTest, StepsMoveIntegersTowardZeroAndCutToWidth) {
    struct Case {
        int32_t start;
        uint32_t button, held;
        int32_t expected;
    };
    const Case cases[] = {
        {5, sToolBase::BUTTON_RIGHT, sToolBase::BUTTON_L2, 5},   // 5.1
        {-5, sToolBase::BUTTON_RIGHT, sToolBase::BUTTON_L2, -4}, // -4.9
        {5, sToolBase::BUTTON_LEFT, sToolBase::BUTTON_L2, 4},    // 4.9
        {5, sToolBase::BUTTON_RIGHT, sToolBase::BUTTON_R2, 15},
        {5, sToolBase::BUTTON_LEFT, sToolBase::BUTTON_R1 | sToolBase::BUTTON_R2, -995},
        {5, sToolBase::BUTTON_RIGHT, sToolBase::BUTTON_L1, 5},
    };
    for (const Case& c : cases) {
        mObject.mS32 = c.start;
        select(0);
        press(sToolBase::BUTTON_DECIDE);
        ASSERT_TRUE(mTool.isEditing());
        press(c.button, c.held);
        EXPECT_EQ(mObject.mS32, c.expected) << c.start;
        press(sToolBase::BUTTON_CANCEL); // ends editing, stays on the page
        EXPECT_FALSE(mTool.isEditing());
        EXPECT_TRUE(mTool.isOpen());
    }
    // u8 250 + 100 stores the low byte of 350.
    select(1);
    press(sToolBase::BUTTON_DECIDE);
    press(sToolBase::BUTTON_RIGHT, sToolBase::BUTTON_R1);
    EXPECT_EQ(mObject.mU8, 94);
    press(sToolBase::BUTTON_CANCEL);

    // bool toggles; read-only entries neither toggle nor edit.
    select(2);
    press(sToolBase::BUTTON_DECIDE);
    EXPECT_EQ(mObject.mFlag, 1);
    select(3);
    press(sToolBase::BUTTON_DECIDE);
    EXPECT_FALSE(mTool.isEditing());
    // The unsigned 64-bit value below zero wraps.
    select(6);
    press(sToolBase::BUTTON_DECIDE);
    press(sToolBase::BUTTON_LEFT);
    EXPECT_EQ(mObject.mU64, UINT64_MAX);
}

TEST_F(sToolBaseTest, RowsGroupsAndCancel) {
    // Rows of the top level: the group's members are hidden.
    select(3);
    press(sToolBase::BUTTON_DOWN);
    EXPECT_EQ(mTool.getPage(0).mCursor, 4); // the group row
    press(sToolBase::BUTTON_DOWN);
    EXPECT_EQ(mTool.getPage(0).mCursor, 8); // past the folder
    press(sToolBase::BUTTON_UP);
    EXPECT_EQ(mTool.getPage(0).mCursor, 4);
    select(0);
    press(sToolBase::BUTTON_UP);
    EXPECT_EQ(mTool.getPage(0).mCursor, 0); // no row before the first

    // Decide on the group opens it at its first entry; down stays inside.
    select(4);
    press(sToolBase::BUTTON_DECIDE);
    EXPECT_EQ(mTool.getPage(0).mGroupDepth, 1);
    EXPECT_STREQ(mTool.getPage(0).mpGroupName[0], "Grp");
    EXPECT_EQ(mTool.getPage(0).mCursor, 5);
    press(sToolBase::BUTTON_DOWN);
    EXPECT_EQ(mTool.getPage(0).mCursor, 6);
    press(sToolBase::BUTTON_DOWN);
    EXPECT_EQ(mTool.getPage(0).mCursor, 6); // the folder ends
    // Cancel closes the group at its saved cursor, then the menu.
    press(sToolBase::BUTTON_CANCEL);
    EXPECT_EQ(mTool.getPage(0).mGroupDepth, 0);
    EXPECT_EQ(mTool.getPage(0).mCursor, 4);
    press(sToolBase::BUTTON_CANCEL);
    EXPECT_FALSE(mTool.isOpen());
    EXPECT_EQ(mTool.getMenuList().getCount(), 0u);
}

TEST_F(sToolBaseTest, PagesFollowObjectsAndClose) {
    select(8);
    press(sToolBase::BUTTON_DECIDE);
    ASSERT_EQ(mTool.getPageDepth(), 1);
    EXPECT_EQ(mTool.getPage(1).mpObject, &mChild);
    EXPECT_STREQ(mTool.getPage(1).mpTitle, "Child");
    EXPECT_EQ(mTool.getPage(1).mRestoreIndex, -1);
    EXPECT_EQ(mTool.getMenuList().getCount(), 11u);
    select(2);
    press(sToolBase::BUTTON_DECIDE);
    EXPECT_EQ(mChild.mFlag, 1);

    // A page whose object dies closes at the next step.
    mChild.mbAlive = false;
    press(0);
    EXPECT_EQ(mTool.getPageDepth(), 0);
    mChild.mbAlive = true;
    EXPECT_EQ(mTool.getMenuList().getCount(), 0u); // the root of this test has no main system
}

TEST_F(sToolBaseTest, IndexedEntriesStepWithinTheirElements) {
    ZrProperty* array = mTool.getMenuList().getAt(9);
    ASSERT_TRUE(array->isArray());
    EXPECT_EQ(array->getCount(), 0u);
    mObject.mArray.append(&mChild);
    mObject.mArray.append(&mChild);
    mObject.mArray.append(&mChild);
    select(9);
    press(sToolBase::BUTTON_LEFT);
    EXPECT_EQ(array->mIndex, 0u); // no element below 0
    press(sToolBase::BUTTON_RIGHT);
    press(sToolBase::BUTTON_RIGHT);
    press(sToolBase::BUTTON_RIGHT);
    EXPECT_EQ(array->mIndex, 2u); // none past the last
    // Decide opens the element; the page remembers it.
    press(sToolBase::BUTTON_DECIDE);
    ASSERT_EQ(mTool.getPageDepth(), 1);
    EXPECT_EQ(mTool.getPage(1).mRestoreIndex, 2);
    mObject.mArray.resize(0);
}

TEST_F(sToolBaseTest, KeyboardOpensAndRepeats) {
    mTool.mbOpen = 0;
    sKeyboard keyboard;
    mTool.mSysMenuDisp = false;
    keyboard.mOn[0x10 >> 5] |= 1u << (0x10 & 31); // Shift
    keyboard.mOn[0x70 >> 5] |= 1u << (0x70 & 31); // F1
    mTool.move();
    ASSERT_TRUE(mTool.isOpen());
    EXPECT_EQ(mTool.getMenuSource(), sToolBase::SOURCE_KEYBOARD);
    EXPECT_FALSE(mTool.mSysMenuDisp); // the shortcut leaves the text switch alone

    std::fill(std::begin(keyboard.mOn), std::end(keyboard.mOn), 0u);
    keyboard.mOn[0x28 >> 5] |= 1u << (0x28 & 31); // down held
    std::string pressedFrames;
    for (int frame = 1; frame <= 22; ++frame) {
        mTool.move();
        if (mTool.mPressed & sToolBase::BUTTON_DOWN) pressedFrames += std::to_string(frame) + " ";
    }
    EXPECT_EQ(pressedFrames, "1 17 19 21 ");
}

TEST(sToolBasePadTest, TheFirstPadHoldingTheCombinationOpens) {
    sPad pads;
    sToolBase tool;
    tool.mSysMenuDisp = false;
    pads.mPad[2].On = sToolBase::OPEN_COMBINATION;
    pads.mPad[0].On = sToolBase::OPEN_COMBINATION | 0x1;
    tool.move();
    ASSERT_TRUE(tool.isOpen());
    EXPECT_EQ(tool.getMenuSource(), 0);
    EXPECT_TRUE(tool.mSysMenuDisp);
    // The driving pad's repeat word is the menu's pressed word.
    pads.mPad[0].On = pads.mPad[0].Rep = sToolBase::BUTTON_CANCEL;
    tool.move();
    EXPECT_FALSE(tool.isOpen());
}

class sToolBaseDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        mScene.mpSysFontTexture = &mFont;
        restart();
    }
    /// A new frame of the primitive system with one tag open on the draw context.
    void restart() {
        mPrimitive.beginFrame();
        mPrimitive.beginDraw(&mDraw, nullptr, 0);
    }
    /// What the recorder of the draw context holds in its open tag.
    const std::vector<cToolQuad>& packets() { return mReader.read(mPrimitive, mDraw); }

    rTexture mFont; ///< the debug font (no texels: taken as 256 x 256)
    cToolQuadReader mReader;
    sRender mRender{1280, 720};
    sPrimitive mPrimitive;
    sScene mScene;
    cDraw mDraw;
    sToolBase mTool;
};

TEST_F(sToolBaseDrawTest, EveryCharacterTakesACellAndDrawsFiveQuads) {
    const uint32_t red = sToolBase::makeColor(0xff, 0, 0, 0xff);
    EXPECT_EQ(mTool.drawText(&mDraw, 100, 50, "A b\t\x80", red, 12, 24), 5u);
    const auto& p = packets();
    ASSERT_EQ(p.size(), 10u); // 'A' and 'b'
    // Four black outline copies a pixel off each way, then the glyph in its colour.
    EXPECT_EQ(p[0].mVertex[0].x, 99.0f);
    EXPECT_EQ(p[0].mVertex[0].y, 49.0f);
    EXPECT_EQ(p[0].mVertex[0].color[0], 0);
    EXPECT_EQ(p[0].mVertex[0].color[3], 0xff);
    EXPECT_EQ(p[4].mVertex[0].x, 100.0f);
    EXPECT_EQ(p[4].mVertex[3].x, 112.0f);
    EXPECT_EQ(p[4].mVertex[3].y, 74.0f);
    EXPECT_EQ(p[4].mVertex[0].color[0], 0xff);
    // 'A' (65) is glyph 33: column 1, row 2 of the font, texels 16-32 x 64-96 of the
    // 256 x 256 texture (coordinates x 4096).
    EXPECT_EQ(p[4].mVertex[0].u, 16 * 16);
    EXPECT_EQ(p[4].mVertex[0].v, 64 * 16);
    EXPECT_EQ(p[4].mVertex[3].u, 32 * 16);
    EXPECT_EQ(p[4].mVertex[3].v, 96 * 16);
    // Screen rectangles: four-vertex strips of the rectangle type in the 2D pass.
    for (const cToolQuad& q : p) {
        EXPECT_EQ(q.mType, 11u);
        EXPECT_EQ(q.mPass, 23u);
        EXPECT_EQ(q.mVertexNum, 4u);
    }
    // 'b' stands two cells on.
    EXPECT_EQ(p[9].mVertex[0].x, 124.0f);
    EXPECT_NE(p[4].mTexSet, 0u); // the font's texture set, shared by every glyph quad
    EXPECT_EQ(p[0].mTexSet, p[4].mTexSet);
    EXPECT_EQ(p[9].mTexSet, p[4].mTexSet);

    // Alpha 0 draws only the outline; text off draws nothing.
    EXPECT_EQ(mTool.drawText(&mDraw, 0, 0, "x", sToolBase::makeColor(1, 2, 3, 0), 12, 24), 1u);
    EXPECT_EQ(packets().size(), 14u);
    mTool.mSysMenuDisp = false;
    EXPECT_EQ(mTool.drawText(&mDraw, 0, 0, "x", red, 12, 24), 0u);
    mTool.mSysMenuDisp = true;
    mScene.mpSysFontTexture = nullptr;
    EXPECT_EQ(mTool.drawText(&mDraw, 0, 0, "x", red, 12, 24), 0u);
    EXPECT_EQ(mTool.drawText(&mDraw, 0, 0, nullptr, red, 12, 24), 0u);
    EXPECT_EQ(packets().size(), 14u);
}

TEST(sToolBaseDrawLimitsTest, QuadsWithoutVertexRoomOrOutsideATagAreDropped) {
    // A vertex pool of three quads.
    sPrimitive primitive(3 * 4 * nPrim::VERTEX_SIZE, 100 * cPrimTagManager::BYTES_PER_PACKET);
    ASSERT_EQ(primitive.getState(), sPrimitive::STATE_READY);
    cDraw draw;
    cToolQuadReader reader;
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);
    cPrim* prim = primitive.getCPrim2D(&draw, 2, 0);
    ASSERT_NE(prim, nullptr);
    for (int32_t i = 0; i < 5; ++i) sToolBase::drawRect(prim, i, 0, i + 10, 10, sToolBase::makeColor(1, 2, 3, 4));
    const std::vector<cToolQuad>& q = reader.read(primitive, draw);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[2].mVertex[0].x, 2.0f);
    EXPECT_EQ(q[2].mVertex[3].x, 12.0f);
    EXPECT_EQ(q[2].mVertex[3].y, 10.0f);

    // A new frame without an open tag: the quad is refused, nothing is kept.
    primitive.beginFrame();
    prim = primitive.getCPrim2D(&draw, 2, 0);
    sToolBase::drawRect(prim, 0, 0, 10, 10, 0);
    EXPECT_EQ(prim->getRefusedNum(cPrim::REFUSED_PACKET), 1u);
    EXPECT_TRUE(reader.read(primitive, draw).empty());
    sToolBase::drawRect(nullptr, 0, 0, 10, 10, 0); // no recorder: nothing happens
}

TEST_F(sToolBaseDrawTest, TheOpenMenuDrawsBackgroundTitleAndRows) {
    cToolTestObject object;
    mTool.openMenu(0);
    object.createProperty(&mTool.mMenuList);
    mTool.draw(&mDraw);
    const auto& p = packets();
    ASSERT_GT(p.size(), 2u);
    // The background first, over the whole screen.
    EXPECT_EQ(p[0].mTexSet, 0u);
    EXPECT_EQ(p[0].mVertex[3].x, 1280.0f);
    EXPECT_EQ(p[0].mVertex[3].y, 720.0f);
    EXPECT_EQ(p[0].mVertex[0].color[3], 0x60);
    // Title "SysMenu" at the margin: 7 characters of 5 quads.
    EXPECT_EQ(p[1 + 4].mVertex[0].x, float(1280 * 8 / 100));
    EXPECT_EQ(p[1 + 4].mVertex[0].y, float(720 * 8 / 100));
    // The highlight bar of the selected row, untextured, 26 cells wide.
    const cToolQuad& bar = p[1 + 35];
    EXPECT_EQ(bar.mTexSet, 0u);
    EXPECT_EQ(bar.mVertex[3].x - bar.mVertex[0].x, 26.0f * 12);
    EXPECT_EQ(bar.mVertex[0].color[2], 0xff);

    // An indexed entry without elements reads "Array [None]" with the value "null". The
    // quads count the characters: name and value together.
    restart();
    mTool.mMenuList.clear();
    mTool.mMenuList.addCopy(ZrArray::arrayEntry(&object.mArray, &ZrArray::propertyResize));
    mTool.draw(&mDraw);
    const size_t glyphs = 7 /* SysMenu */ + 1 /* > */ + std::string("Array [None]").size() - 1 /* space */ + 4 /* null */;
    EXPECT_EQ(packets().size(), 1 + 1 + glyphs * 5);
}

} // namespace

namespace {

// An allocator that counts the dump calls made of it.
class cDumpCountingAllocator : public ZrAllocator {
public:
    void* allocateEx(uint32_t, uint32_t, uint32_t, uint32_t) override { return nullptr; }
    void free(void*) override {}
    uint32_t getSize(void*) override { return 0; }
    void dumpLog() override { ++mLogs; }
    bool dumpLogTo(ZrStream* stream) override {
        mFiles += stream == nullptr;
        return true;
    }
    bool searchMarkerAfter(uint32_t, MarkerFilter*) override { return ++mSearches, true; }
    int mLogs = 0, mFiles = 0, mSearches = 0;
};

TEST(sToolBaseDumpTest, DumpEventsReachTheirCategorysAllocator) {
    sToolBase tool;
    cDumpCountingAllocator counting;
    ZrAllocator* saved = gZrAllocatorTable[18];
    gZrAllocatorTable[18] = &counting;
    ZrPropertyList list;
    tool.createProperty(&list);
    ZrProperty* effect = list.find("dumpEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mType, P::TYPE_EVENT32);
    effect->invokeEvent();
    EXPECT_EQ(counting.mLogs, 1); // an allocator of another kind: the dump log
    tool.mDumpMemoryOutputFile = true;
    effect->invokeEvent();
    EXPECT_EQ(counting.mFiles, 1); // or a file
    EXPECT_EQ(counting.mSearches, 0);
    gZrAllocatorTable[18] = saved;
    tool.dumpAllocator(64); // past the table: nothing
    ASSERT_NE(list.find("dumpVRAM"), nullptr);
    list.find("dumpVRAM")->invokeEvent();
}

} // namespace

namespace {

TEST(sToolBaseProjectionTest, PointsLandInTheViewport) {
    sShader2 shaders;
    shaders.setParamTables(400);
    cDraw draw;
    nDraw::Tag tags[64];
    draw.begin(tags, 64);
    sToolBase tool;
    ZrVector3 out;
    EXPECT_FALSE(tool.worldToScreen(&out, ZrVector3(1, 2, 3), nullptr));
    EXPECT_FALSE(tool.worldToScreen(&out, ZrVector3(1, 2, 3), &draw)); // no camera yet

    // Orthographic: x and y in -10..10 map onto a 200 x 100 viewport, y downward.
    ZrMatrix44 proj;
    proj.m[0][0] = 0.1f;
    proj.m[1][1] = 0.1f;
    proj.m[2][2] = 0.01f;
    const int32_t rect[4] = {0, 0, 200, 100};
    draw.setCamera(ZrMatrix44(), proj, rect, 50.0f);
    ASSERT_TRUE(tool.worldToScreen(&out, ZrVector3(5, 5, 50), &draw));
    EXPECT_FLOAT_EQ(out.x, 150.0f);
    EXPECT_FLOAT_EQ(out.y, 25.0f);
    EXPECT_FLOAT_EQ(out.z, 0.5f);
    EXPECT_EQ(out.w, 0.0f);
}

} // namespace
