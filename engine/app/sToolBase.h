#pragma once
// The developer tool system's base: the system menu, the monospaced debug
// text output and the world-to-screen projection, and the allocator dump
// commands.
//
// The system menu is an on-screen property editor. It opens when a pad holds
// the opening combination (L1 + R1 + L2 + R2) or with Shift + F1 on the
// keyboard, starts at the main system's menu entries and property list, and
// descends into any object a "class", "classref" or resource entry names. A
// page stack (16 deep) keeps each page's cursor, open groups (32 deep) and
// scroll; a page whose object dies is closed with every page above it. Menu
// buttons use the pad word's bits (up 0x10, down 0x40, left 0x80, right 0x20,
// decide 0x4000, cancel 0x2000; while editing a number L2 0x400 x0.1, L1 0x100
// x0.01, R2 0x800 x10, R1 0x200 x100). Menu source 3 stands for the fourth pad
// and the keyboard alike: while it is 3 and a keyboard exists, the keyboard
// drives the menu.
//
// Text: every character takes one cell; characters 33 to 127 draw five quads
// (four black outline copies, then the glyph) from the scene system's debug
// font, 16 x 32-texel glyphs, 16 a row from the space. Rectangles draw without
// the font. Everything goes to the draw context's 2D primitive recorder.
//
// Threads: the game thread only (move, and the renderer's frame calls draw).

#include "engine/app/cSystem.h"
#include "engine/app/nProfile.h"
#include "engine/app/sPad.h"
#include "engine/core/ZrPropertyList.h"

#include <cstdint>
#include <vector>

class cDraw;
class cPrim;
class ZrProperty;
struct ZrVector3;

class sToolBase : public cSystem {
    ZR_DTI_DECLARE(sToolBase)

    static constexpr int32_t PAGE_MAX = 16;
    static constexpr int32_t GROUP_MAX = 32;
    /// L1 + R1 + L2 + R2.
    static constexpr uint32_t OPEN_COMBINATION = sPad::BUTTON_L1 | sPad::BUTTON_R1 | sPad::BUTTON_L2 | sPad::BUTTON_R2;
    static constexpr int32_t SOURCE_KEYBOARD = 3;

    /// The menu's buttons: bits of the pad words (sPad.h); cancel and decide are the right
    /// and lower face buttons.
    enum MenuButton : uint32_t {
        BUTTON_UP = sPad::BUTTON_UP,
        BUTTON_RIGHT = sPad::BUTTON_RIGHT,
        BUTTON_DOWN = sPad::BUTTON_DOWN,
        BUTTON_LEFT = sPad::BUTTON_LEFT,
        BUTTON_L1 = sPad::BUTTON_L1,
        BUTTON_R1 = sPad::BUTTON_R1,
        BUTTON_L2 = sPad::BUTTON_L2,
        BUTTON_R2 = sPad::BUTTON_R2,
        BUTTON_CANCEL = sPad::BUTTON_CIRCLE,
        BUTTON_DECIDE = sPad::BUTTON_CROSS,
    };

    /// One level of the page stack.
    struct MenuPage {
        ZrObject* mpObject = nullptr;            ///< null on the root page
        const char* mpTitle = nullptr;
        const char* mpGroupName[GROUP_MAX] = {};
        int32_t mSavedCursor[GROUP_MAX] = {};
        int32_t mScroll[GROUP_MAX] = {};
        int32_t mRestoreIndex = -1;              ///< element index of the indexed entry that opened it
        int32_t mCursor = 0;                     ///< entry index in the menu list, oldest first
        int32_t mGroupDepth = 0;
    };

    /// Text output on, cells 12 x 24, margin 8 %, menu closed; publishes the instance.
    sToolBase();
    ~sToolBase() override;

    [[nodiscard]] static sToolBase* getInstance() { return spInstance; }

    /// "SysMenu" (cell size, margin, text switch) and "DumpMemory" (switches, dump events).
    void createProperty(ZrPropertyList* list) override;
    /// Opens the menu from a pad or the keyboard, or runs the menu step.
    void move() override;
    /// Draws the unit profile display, then the open menu over the screen, into
    /// `context`'s 2D recorder.
    virtual void draw(cDraw* context);
    /// Appends the allocator dump events.
    virtual void addDumpEvents(ZrPropertyList* list);

    /// Writes `text` from (x, y), one `cellW` x `cellH` cell a character, in `color`
    /// (bytes r, g, b, a; alpha 0 draws the outline only). The characters walked; 0 when
    /// nothing can be drawn (no text, text output off, no scene system or font).
    uint32_t drawText(cDraw* context, int32_t x, int32_t y, const char* text, uint32_t color, int32_t cellW,
                      int32_t cellH);
    /// Projects `p` with the context's view-projection and viewport: x, y in pixels, z the
    /// depth, w 0. False without a context or a camera.
    bool worldToScreen(ZrVector3* out, const ZrVector3& p, cDraw* context);
    /// Dumps the allocator of a category of the allocator table (see the switches).
    void dumpAllocator(uint32_t category);

    /// The menu step with the held and pressed words already set.
    void updateMenu();
    /// Opens the menu at the root page, driven by `source`.
    void openMenu(int32_t source);
    /// An untextured rectangle (x0, y0) to (x1, y1): one screen quad appended to `prim`
    /// (dropped when the vertex pool or the packet memory is full).
    static void drawRect(cPrim* prim, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color);
    /// A colour word from its bytes.
    static constexpr uint32_t makeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }

    [[nodiscard]] bool isOpen() const { return mbOpen != 0; }
    [[nodiscard]] int32_t getMenuSource() const { return mMenuSource; }
    [[nodiscard]] int32_t getPageDepth() const { return mPageDepth; }
    [[nodiscard]] MenuPage& getPage(int32_t depth) { return mPages[depth]; }
    [[nodiscard]] const ZrPropertyList& getMenuList() const { return mMenuList; }
    /// The entry at the cursor of the innermost page, or null.
    [[nodiscard]] ZrProperty* getSelected() const;
    [[nodiscard]] bool isEditing() const { return mbEditing != 0; }

    ZrPropertyList mMenuList;
    int32_t mPageDepth = 0;
    MenuPage mPages[PAGE_MAX];
    int32_t mMenuSource = 0;
    uint8_t mbOpen = 0;
    bool mSysMenuDisp = true;
    int32_t mSysMenuFontW = 12;
    int32_t mSysMenuFontH = 24;
    int32_t mSysMenuMargin = 8;
    uint32_t mHeld = 0;       ///< menu buttons held this frame
    uint32_t mPressed = 0;    ///< menu buttons pressed this frame, repeats included
    uint32_t mPrevKey = 0;
    float mKeyHoldTime = 0;
    uint32_t mOpenCombination = OPEN_COMBINATION;
    uint8_t mbEditing = 0;
    bool mDumpMemoryAllBlock = false;
    bool mDumpMemoryOutputFile = false;
    nProfile::UnitProfileDisp3D mDefaultUnitProfileDisp3D; ///< drawn every frame, menu open or not

protected:
    /// Draws one value row: name at x, value 26 cells right of it.
    void drawEntry(cDraw* context, int32_t x, int32_t y, ZrProperty* entry);

private:
    /// One entry of the menu list as the menu reads it.
    struct Row {
        ZrProperty* mpEntry;
        int32_t mParent; ///< index of the folder entry that holds it, -1 at the page's top
        int32_t mDepth;  ///< folders open around it
        bool mbRow;      ///< shown as a row
        bool mbFolder;   ///< opens a folder
    };
    void buildRows(std::vector<Row>* rows) const;
    void fillPage(int32_t depth);
    void stepValue(ZrProperty* entry, double step);

    static sToolBase* spInstance;
};
