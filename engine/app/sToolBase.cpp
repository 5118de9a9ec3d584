#include "engine/app/sToolBase.h"

#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sPad.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/core/ZrVector.h"
#include "engine/io/cResource.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/nPrim.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

ZR_DTI_DEFINE(sToolBase, cSystem, 0)

sToolBase* sToolBase::spInstance = nullptr;

namespace {

using P = ZrProperty;

constexpr uint32_t kToolWhite = sToolBase::makeColor(0xff, 0xff, 0xff, 0xff);
constexpr uint32_t kToolBlack = sToolBase::makeColor(0, 0, 0, 0xff);
constexpr uint32_t kToolGreen = sToolBase::makeColor(0x40, 0xff, 0x40, 0xff);
constexpr uint32_t kToolGrey = sToolBase::makeColor(0x80, 0x80, 0x80, 0xff);
constexpr uint32_t kToolEvent = sToolBase::makeColor(0xa0, 0xa0, 0xff, 0xff);

// Keys of the menu (virtual-key codes) and the shortcut, Shift + F1.
constexpr uint8_t kToolKeyBack = 0x08, kToolKeyReturn = 0x0d, kToolKeyShift = 0x10, kToolKeyLeft = 0x25,
                  kToolKeyUp = 0x26, kToolKeyRight = 0x27, kToolKeyDown = 0x28, kToolKeyF1 = 0x70;

void toolDumpEvent(void* owner, uint32_t category) { static_cast<sToolBase*>(owner)->dumpAllocator(category); }
void toolNothingEvent(void*) {}

template <uint32_t Which> uint8_t toolGetProfile(void*) {
    const sUnit* units = sUnit::getInstance();
    return units && units->isProfile(Which);
}
template <uint32_t Which> void toolSetProfile(void*, uint8_t on) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    if (Which == 0) units->setProfileMove(on != 0);
    else if (Which == 1) units->setProfileMoveAfter(on != 0);
    else if (Which == 2) units->setProfileSync(on != 0);
    else units->setProfileDraw(on != 0);
}

bool toolIsNumeric(uint16_t type) { return type >= P::TYPE_U8 && type <= P::TYPE_F64; }

/// Primitive type of the tools' screen rectangles (a four-vertex triangle strip).
constexpr uint32_t kToolQuadType = 11;
/// The default blend mode.
constexpr uint32_t kToolQuadBlend = 1;
/// The font texture's size in texels when the resource does not tell it.
constexpr uint32_t kToolFontTexels = 256;

/// Records one screen-space quad from (x0, y0) to (x1, y1) in `color` with texel corners
/// (u0, v0)-(u1, v1) of texture set `texSet` (0: untextured); `invU` and `invV` turn texels
/// into texture coordinates x 4096. The vertices go in strip order (top left, top right,
/// bottom left, bottom right). Nothing is recorded when the vertex pool is exhausted.
void toolAddQuad(cPrim* prim, float x0, float y0, float x1, float y1, uint32_t color, uint32_t texSet,
                 const int32_t uv[4] = nullptr, float invU = 0.0f, float invV = 0.0f) {
    if (!prim || !prim->mpBuffer) return;
    auto* v = static_cast<nPrim::Vertex*>(prim->mpBuffer->lock(4 * nPrim::VERTEX_SIZE));
    if (!v) return;
    const float xs[2] = {x0, x1}, ys[2] = {y0, y1};
    for (int i = 0; i < 4; ++i) {
        v[i] = nPrim::Vertex{};
        v[i].x = xs[i & 1];
        v[i].y = ys[i >> 1];
        v[i].mColor = color;
        if (uv) {
            v[i].u = int16_t(std::lround(float(uv[(i & 1) ? 2 : 0]) * invU * 4096.0f));
            v[i].v = int16_t(std::lround(float(uv[(i >> 1) ? 3 : 1]) * invV * 4096.0f));
        }
    }
    prim->mpBuffer->commit();
    (void)prim->addPrim(nPrim::makeHeader(kToolQuadType, kToolQuadBlend, texSet), 0, 0, v, 4, 6);
}

} // namespace

sToolBase::sToolBase() { spInstance = this; }

sToolBase::~sToolBase() {
    if (spInstance == this) spInstance = nullptr;
    mMenuList.clear();
}

void sToolBase::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addField("SysMenu", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mSysMenuFontW", P::TYPE_S32, P::ATTR_SELECT, this, &mSysMenuFontW);
    list->addField("mSysMenuFontH", P::TYPE_S32, P::ATTR_SELECT, this, &mSysMenuFontH);
    list->addField("mSysMenuMargin", P::TYPE_S32, P::ATTR_SELECT, this, &mSysMenuMargin);
    list->addField("mSysMenuDisp", P::TYPE_BOOL, 0, this, &mSysMenuDisp);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("UnitProfileDisp3D", P::TYPE_PAGEBEGIN, kHeader, this, nullptr);
    list->addField("mDefaultUnitProfileDisp3D", P::TYPE_CLASS, P::ATTR_SELECT | P::ATTR_HEADER, this,
                   &mDefaultUnitProfileDisp3D);
    list->addField("ProfileFunction", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
    static const char* const kSwitches[4] = {"CheckUnitMove", "CheckUnitSync", "CheckUnitMoveAfter", "CheckUnitDraw"};
    // Getters and setters by the unit system's switch numbers (0 move, 1 moveAfter, 2 sync, 3 draw).
    static uint8_t (*const kGet[4])(void*) = {&toolGetProfile<0>, &toolGetProfile<2>, &toolGetProfile<1>,
                                              &toolGetProfile<3>};
    static void (*const kSet[4])(void*, uint8_t) = {&toolSetProfile<0>, &toolSetProfile<2>, &toolSetProfile<1>,
                                                    &toolSetProfile<3>};
    for (int i = 0; i < 4; ++i) list->addAccessor(kSwitches[i], P::TYPE_BOOL, P::ATTR_NOSTORE, this, kGet[i], kSet[i]);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("DumpMemory", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mDumpMemoryAllBlock", P::TYPE_BOOL, 0, this, &mDumpMemoryAllBlock);
    list->addField("mDumpMemoryOutputFile", P::TYPE_BOOL, 0, this, &mDumpMemoryOutputFile);
    addDumpEvents(list);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void sToolBase::addDumpEvents(ZrPropertyList* list) {
    struct Dump {
        const char* mpName;
        uint32_t mCategory;
    };
    static const Dump kDumps[] = {{"dumpGlobal", 1}, {"dumpTemp", 5},     {"dumpSystem", 11},
                                  {"dumpRessource", 10}, {"dumpUnit", 12}, {"dumpEffect", 18},
                                  {"dumpArray", 3},   {"dumpCollision", 4}, {"dumpDevelop", 6}};
    constexpr uint16_t kEvent = P::ATTR_NOSTORE | P::ATTR_EVENT;
    for (const Dump& d : kDumps)
        if (ZrProperty* e = list->addField(d.mpName, P::TYPE_EVENT32, kEvent, this, nullptr, d.mCategory))
            e->mpGetter = P::fn(&toolDumpEvent);
    if (ZrProperty* e = list->addField("dumpVRAM", P::TYPE_EVENT, kEvent, this, nullptr))
        e->mpGetter = P::fn(&toolNothingEvent);
}

void sToolBase::dumpAllocator(uint32_t category) {
    if (category >= 64) return;
    ZrAllocator* allocator = gZrAllocatorTable[category];
    if (!allocator) return;
    if (allocator->isKindOf(&ZrScalableAllocator::DTI)) {
        if (mDumpMemoryOutputFile) (void)allocator->dumpLogTo(nullptr);
        else if (mDumpMemoryAllBlock) allocator->dumpLog();
        else (void)allocator->searchMarkerAfter(0, nullptr);
        return;
    }
    if (mDumpMemoryOutputFile) (void)allocator->dumpLogTo(nullptr);
    else allocator->dumpLog();
}

// --- opening and pages ---------------------------------------------------------------

void sToolBase::openMenu(int32_t source) {
    mbOpen = 1;
    mbEditing = 0;
    for (MenuPage& page : mPages) page = MenuPage{};
    mPageDepth = 0;
    mMenuSource = source;
    fillPage(0);
}

void sToolBase::fillPage(int32_t depth) {
    mMenuList.clear();
    if (depth == 0) {
        if (sMain* main = sMain::getInstance()) {
            main->createMenu(&mMenuList);
            main->createProperty(&mMenuList);
        }
        return;
    }
    if (ZrObject* object = mPages[depth].mpObject) object->createProperty(&mMenuList);
}

void sToolBase::move() {
    if (mOpenCombination == 0) return;
    if (sKeyboard* keyboard = sKeyboard::getInstance()) {
        if (mbOpen && mMenuSource == SOURCE_KEYBOARD) {
            uint32_t word = 0;
            if (keyboard->isOn(kToolKeyDown)) word |= BUTTON_DOWN;
            if (keyboard->isOn(kToolKeyUp)) word |= BUTTON_UP;
            if (keyboard->isOn(kToolKeyLeft)) word |= BUTTON_LEFT;
            if (keyboard->isOn(kToolKeyRight)) word |= BUTTON_RIGHT;
            if (keyboard->isOn(kToolKeyReturn)) word |= BUTTON_DECIDE;
            if (keyboard->isOn(kToolKeyBack)) word |= BUTTON_CANCEL;
            mHeld = word;
            mPressed = word & ~mPrevKey;
            mPrevKey = word;
            if (word) {
                const sMain* main = sMain::getInstance();
                const float rate = main ? main->mFps / 60.0f : 1.0f;
                mKeyHoldTime += main ? main->mDeltaTime : 1.0f;
                // Past 15 frames a held key repeats every second frame.
                if (mKeyHoldTime > 15.0f * rate) {
                    mKeyHoldTime = 14.0f * rate;
                    mPrevKey = 0;
                }
            } else {
                mKeyHoldTime = 0;
            }
        } else if (keyboard->isOn(kToolKeyShift) && keyboard->isOn(kToolKeyF1)) {
            mHeld = mPressed = mPrevKey = 0;
            mKeyHoldTime = 0;
            openMenu(SOURCE_KEYBOARD);
        }
    }
    sPad* pads = sPad::getInstance();
    if (mbOpen) {
        // A pad drives the menu unless the keyboard does (source 3 with a keyboard).
        if (pads && mMenuSource >= 0 && mMenuSource < int32_t(sPad::PAD_NUM) &&
            !(mMenuSource == SOURCE_KEYBOARD && sKeyboard::getInstance())) {
            mHeld = pads->mPad[mMenuSource].On;
            mPressed = pads->mPad[mMenuSource].Rep;
        }
        updateMenu();
        return;
    }
    if (!pads) return;
    for (int32_t i = 0; i < 4 && i < int32_t(sPad::PAD_NUM); ++i) {
        if ((pads->mPad[i].On & mOpenCombination) == mOpenCombination) {
            mSysMenuDisp = true;
            openMenu(i);
            return;
        }
    }
}

// --- the menu step -----------------------------------------------------------------------

void sToolBase::buildRows(std::vector<Row>* rows) const {
    rows->clear();
    struct Open {
        int32_t mIndex;
        bool mbGroup;
    };
    std::vector<Open> open;
    int32_t index = 0;
    for (ZrProperty* e = mMenuList.getTail(); e; e = e->mpNewer, ++index) {
        Row row{e, -1, 0, false, false};
        const uint16_t type = e->mType;
        if ((type == P::TYPE_GROUP || type == P::TYPE_PAGEBEGIN) && !open.empty() && open.back().mbGroup)
            open.pop_back();
        row.mParent = open.empty() ? -1 : open.back().mIndex;
        row.mDepth = static_cast<int32_t>(open.size());
        if (type == P::TYPE_PAGEBEGIN || (type == P::TYPE_GROUP && e->mName && e->mName[0])) {
            row.mbRow = row.mbFolder = true;
            open.push_back(Open{index, type == P::TYPE_GROUP});
        } else if (type == P::TYPE_GROUP) {
            // An unnamed group only closes the one before it.
        } else if (type == P::TYPE_GROUPEND || type == P::TYPE_PAGEEND) {
            if (!open.empty()) open.pop_back();
        } else {
            row.mbRow = true;
        }
        rows->push_back(row);
    }
}

ZrProperty* sToolBase::getSelected() const {
    const int32_t cursor = mPages[mPageDepth].mCursor;
    return cursor >= 0 ? mMenuList.getAt(static_cast<uint32_t>(cursor)) : nullptr;
}

void sToolBase::stepValue(ZrProperty* entry, double step) {
    switch (entry->mType) {
    case P::TYPE_U64: {
        const double r = std::trunc(static_cast<double>(entry->getU64()) + step);
        // Below zero wraps as the signed value would; past the top stays at the top.
        uint64_t v = 0;
        if (r >= 18446744073709551615.0) v = UINT64_MAX;
        else if (r >= 0) v = static_cast<uint64_t>(r);
        else v = static_cast<uint64_t>(static_cast<int64_t>(r < -9223372036854775808.0 ? -9223372036854775808.0 : r));
        entry->setU64(v);
        return;
    }
    case P::TYPE_S64: {
        const double r = std::trunc(static_cast<double>(static_cast<int64_t>(entry->getU64())) + step);
        int64_t v = 0;
        if (r >= 9223372036854775807.0) v = INT64_MAX;
        else if (r <= -9223372036854775808.0) v = INT64_MIN;
        else v = static_cast<int64_t>(r);
        entry->setU64(static_cast<uint64_t>(v));
        return;
    }
    case P::TYPE_F32: entry->setF32(static_cast<float>(entry->getF32() + static_cast<float>(step))); return;
    case P::TYPE_F64: entry->setF64(entry->getF64() + step); return;
    default: {
        // Fractional steps move integers toward zero; setInteger cuts to the type's width.
        const double r = std::trunc(static_cast<double>(entry->getInteger()) + step);
        const int64_t wide = static_cast<int64_t>(r);
        entry->setInteger(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide))));
        return;
    }
    }
}

void sToolBase::updateMenu() {
    const uint32_t held = mHeld, pressed = mPressed;
    // 1. Pages whose object has died go, with every page above them.
    for (int32_t d = 1; d <= mPageDepth; ++d) {
        ZrObject* object = mPages[d].mpObject;
        if (!object || !object->isAlive()) {
            mPageDepth = d - 1;
            fillPage(mPageDepth);
            break;
        }
    }
    // 2. Cancel.
    int32_t restore = -1;
    if (!mbEditing && (pressed & BUTTON_CANCEL)) {
        MenuPage& page = mPages[mPageDepth];
        if (page.mGroupDepth > 0) {
            --page.mGroupDepth;
            page.mCursor = page.mSavedCursor[page.mGroupDepth];
        } else if (mPageDepth == 0) {
            mMenuList.clear();
            mbOpen = 0;
            return;
        } else {
            restore = page.mRestoreIndex;
            --mPageDepth;
            fillPage(mPageDepth);
        }
    }
    // 3. The selected entry and its neighbours.
    MenuPage& page = mPages[mPageDepth];
    std::vector<Row> rows;
    buildRows(&rows);
    const int32_t count = static_cast<int32_t>(rows.size());
    if (page.mCursor >= count) page.mCursor = count ? count - 1 : 0;
    if (count == 0) return; // 4.
    const int32_t cursor = page.mCursor;
    ZrProperty* selected = rows[cursor].mpEntry;
    const int32_t parent = rows[cursor].mParent;
    int32_t previous = cursor, next = cursor, inside = cursor;
    for (int32_t i = cursor - 1; i >= 0; --i)
        if (rows[i].mbRow && rows[i].mParent == parent) {
            previous = i;
            break;
        }
    for (int32_t i = cursor + 1; i < count; ++i)
        if (rows[i].mbRow && rows[i].mParent == parent) {
            next = i;
            break;
        }
    if (rows[cursor].mbFolder && cursor + 1 < count) inside = cursor + 1;
    if (restore >= 0 && selected->isArray() && selected->getCount() > static_cast<uint32_t>(restore))
        selected->mIndex = static_cast<uint32_t>(restore);

    // 5. Editing.
    if (mbEditing) {
        if (pressed & BUTTON_CANCEL) mbEditing = 0;
        double step = (pressed & BUTTON_RIGHT) ? 1.0 : (pressed & BUTTON_LEFT) ? -1.0 : 0.0;
        if (held & BUTTON_L2) step *= 0.1;
        if (held & BUTTON_L1) step *= 0.01;
        if (held & BUTTON_R2) step *= 10.0;
        if (held & BUTTON_R1) step *= 100.0;
        if (step != 0.0 && toolIsNumeric(selected->mType)) stepValue(selected, step);
        return;
    }
    // 6. Decide.
    if (pressed & BUTTON_DECIDE) {
        const bool readOnly = (selected->mAttr & P::ATTR_READONLY) != 0;
        switch (selected->mType) {
        case P::TYPE_CLASS:
        case P::TYPE_CLASSREF:
        case P::TYPE_CUSTOM: {
            ZrObject* object = selected->getObject();
            if (!object || mPageDepth + 1 >= PAGE_MAX) break;
            const int32_t restoreIndex = selected->isArray() ? static_cast<int32_t>(selected->mIndex) : -1;
            const char* title = P::displayName(selected->mName ? selected->mName : "");
            ++mPageDepth;
            MenuPage& pushed = mPages[mPageDepth];
            pushed = MenuPage{};
            pushed.mpObject = object;
            pushed.mpTitle = title;
            pushed.mRestoreIndex = restoreIndex;
            fillPage(mPageDepth);
            break;
        }
        case P::TYPE_BOOL:
            if (!readOnly) selected->setU8(selected->getU8() ? 0 : 1);
            break;
        case P::TYPE_EVENT:
        case P::TYPE_EVENT32:
            if (!readOnly) selected->invokeEvent();
            break;
        case P::TYPE_GROUP:
        case P::TYPE_PAGEBEGIN:
            if (page.mGroupDepth < GROUP_MAX) {
                page.mpGroupName[page.mGroupDepth] = P::displayName(selected->mName ? selected->mName : "");
                page.mSavedCursor[page.mGroupDepth] = cursor;
                ++page.mGroupDepth;
                page.mCursor = inside;
            }
            break;
        default:
            if (toolIsNumeric(selected->mType) && !readOnly) mbEditing = 1;
            break;
        }
        return;
    }
    // 7. Rows.
    if (pressed & BUTTON_UP) page.mCursor = previous;
    if (pressed & BUTTON_DOWN) page.mCursor = next;
    // 8. Elements of an indexed entry.
    if (selected->isArray()) {
        if ((pressed & BUTTON_LEFT) && selected->mIndex > 0) --selected->mIndex;
        if ((pressed & BUTTON_RIGHT) && selected->mIndex + 1 < selected->getCount()) ++selected->mIndex;
    }
}

// --- drawing -------------------------------------------------------------------------

void sToolBase::drawRect(cPrim* prim, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    toolAddQuad(prim, float(x0), float(y0), float(x1), float(y1), color, 0);
}

uint32_t sToolBase::drawText(cDraw* context, int32_t x, int32_t y, const char* text, uint32_t color, int32_t cellW,
                             int32_t cellH) {
    if (!text || !mSysMenuDisp) return 0;
    sScene* scene = sScene::getInstance();
    sPrimitive* primitive = sPrimitive::getInstance();
    if (!scene || !scene->mpSysFontTexture || !primitive) return 0;
    cPrim* prim = primitive->getCPrim2D(context, 2, 0);
    if (!prim) return 0;
    // The font as the recorder's texture set; 0 when the frame's table is full.
    const uint32_t texSet = prim->setTextures(scene->mpSysFontTexture, nullptr, nullptr, nullptr);
    if (!texSet) return 0;
    const rTexture* font = scene->mpSysFontTexture->isKindOf(&rTexture::DTI)
                               ? static_cast<const rTexture*>(scene->mpSysFontTexture)
                               : nullptr;
    const uint32_t texW = font && font->getWidth() ? font->getWidth() : kToolFontTexels;
    const uint32_t texH = font && font->getHeight() ? font->getHeight() : kToolFontTexels;
    const float invU = 1.0f / float(texW), invV = 1.0f / float(texH);

    auto quad = [&](int32_t qx, int32_t qy, uint32_t c, const int32_t uv[4]) {
        toolAddQuad(prim, float(qx), float(qy), float(qx + cellW), float(qy + cellH), c, texSet, uv, invU, invV);
    };
    const bool glyphShown = (color >> 24) != 0;
    uint32_t walked = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c, ++walked, x += cellW) {
        if (*c < 33 || *c > 127) continue;
        const int32_t u = ((*c - 32) % 16) * 16;
        const int32_t v = ((*c - 32) / 16) * 32;
        const int32_t uv[4] = {u, v, u + 16, v + 32};
        static const int kOutline[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& o : kOutline) quad(x + o[0], y + o[1], kToolBlack, uv);
        if (glyphShown) quad(x, y, color, uv);
    }
    return walked;
}

bool sToolBase::worldToScreen(ZrVector3* out, const ZrVector3& p, cDraw* context) {
    if (!context || !out) return false;
    const float* m = context->getViewProjMatrix();
    if (!m) return false;
    const float cx = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const float cy = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const float cz = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const float cw = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    const float k = cw != 0.0f ? 1.0f / cw : 0.0f;
    const float left = float(context->mViewport[0]), top = float(context->mViewport[1]);
    const float right = float(context->mViewport[2]), bottom = float(context->mViewport[3]);
    out->x = (right - left) * (cx * k + 1.0f) * 0.5f + left;
    out->y = (bottom - top) * (1.0f - cy * k) * 0.5f + top;
    out->z = cz * k;
    out->w = 0.0f;
    return true;
}

void sToolBase::draw(cDraw* context) {
    mDefaultUnitProfileDisp3D.draw(1, context);
    if (!mbOpen) return;
    const sRender* render = sRender::getInstance();
    sPrimitive* primitive = sPrimitive::getInstance();
    if (!render || !primitive) return;
    cPrim* prim = primitive->getCPrim2D(context, 2, 0);
    if (!prim) return;
    const int32_t w = render->mScreenSize.mWidth, h = render->mScreenSize.mHeight;
    const int32_t left = w * mSysMenuMargin / 100, top = h * mSysMenuMargin / 100, bottom = h - top;
    const int32_t fw = mSysMenuFontW, fh = mSysMenuFontH;

    drawRect(prim, 0, 0, w, h, makeColor(0, 0, 0, 0x60));

    // Title: the page path with each page's open groups.
    const uint32_t titleColor = makeColor(0xff, 0x80, 0x80, 0xff);
    int32_t x = left;
    auto piece = [&](const char* text) { x += int32_t(drawText(context, x, top, text, titleColor, fw, fh)) * fw; };
    for (int32_t d = 0; d <= mPageDepth; ++d) {
        const MenuPage& page = mPages[d];
        if (d > 0) piece(">");
        char title[256];
        if (d == 0) std::snprintf(title, sizeof(title), "SysMenu");
        else if (page.mRestoreIndex >= 0)
            std::snprintf(title, sizeof(title), "%s[%d]", page.mpTitle ? page.mpTitle : "", page.mRestoreIndex);
        else std::snprintf(title, sizeof(title), "%s", page.mpTitle ? page.mpTitle : "");
        piece(title);
        for (int32_t g = 0; g < page.mGroupDepth; ++g) {
            piece(">");
            piece(page.mpGroupName[g] ? page.mpGroupName[g] : "");
        }
    }

    std::vector<Row> rows;
    buildRows(&rows);
    if (rows.empty()) return;
    MenuPage& page = mPages[mPageDepth];
    const int32_t cursor = page.mCursor < int32_t(rows.size()) ? page.mCursor : int32_t(rows.size()) - 1;
    const int32_t parent = rows[cursor].mParent;
    int32_t& scroll = page.mScroll[page.mGroupDepth < GROUP_MAX ? page.mGroupDepth : GROUP_MAX - 1];
    const int32_t first = top + 20;
    int32_t rowY = first - scroll * fh;
    for (int32_t i = 0; i < int32_t(rows.size()); ++i) {
        const Row& row = rows[i];
        if (!row.mbRow || row.mParent != parent) continue;
        const int32_t y = rowY;
        rowY += fh;
        const bool visible = y >= first && y < bottom;
        if (i == cursor) {
            if (visible) {
                const uint32_t bar = makeColor(0x40, 0x40, 0xff, 0xc0);
                if (!mbEditing) {
                    drawRect(prim, left - fw, y, left - fw + 26 * fw, y + fh, bar);
                    drawText(context, left - fw / 2, y, ">", kToolWhite, fw, fh);
                } else {
                    drawRect(prim, left + 25 * fw, y, left + 25 * fw + 16 * fw, y + fh, bar);
                    drawText(context, left + 26 * fw - fw / 2, y, ">", kToolWhite, fw, fh);
                }
            }
            // The window follows the cursor by one row a frame.
            if (y < first && scroll > 0) --scroll;
            else if (y >= bottom) ++scroll;
        }
        if (!visible) continue;
        const int32_t rx = left + fw / 2;
        if (row.mbFolder) drawText(context, rx, y, P::displayName(row.mpEntry->mName ? row.mpEntry->mName : ""), kToolGreen, fw, fh);
        else drawEntry(context, rx, y, row.mpEntry);
    }
}

void sToolBase::drawEntry(cDraw* context, int32_t x, int32_t y, ZrProperty* e) {
    const int32_t fw = mSysMenuFontW, fh = mSysMenuFontH;
    char value[256] = {};
    switch (e->mType) {
    case P::TYPE_CLASS:
    case P::TYPE_CLASSREF: {
        const ZrObject* o = e->getObject();
        std::snprintf(value, sizeof(value), "%s", o ? P::displayName(o->getDTI()->getName()) : "null");
        break;
    }
    case P::TYPE_BOOL: std::snprintf(value, sizeof(value), "%s", e->getU8() ? "ON" : "OFF"); break;
    case P::TYPE_U8:
    case P::TYPE_U16:
    case P::TYPE_U32:
    case P::TYPE_S8:
    case P::TYPE_S16:
    case P::TYPE_S32: std::snprintf(value, sizeof(value), "%d", e->getInteger()); break;
    case P::TYPE_U64: std::snprintf(value, sizeof(value), "%" PRIu64, e->getU64()); break;
    case P::TYPE_S64: std::snprintf(value, sizeof(value), "%" PRId64, static_cast<int64_t>(e->getU64())); break;
    case P::TYPE_F32: std::snprintf(value, sizeof(value), "%f", double(e->getF32())); break;
    case P::TYPE_F64: std::snprintf(value, sizeof(value), "%f", e->getF64()); break;
    case P::TYPE_STRING:
    case P::TYPE_CSTRING: {
        const char* text = e->getString();
        std::snprintf(value, sizeof(value), "%s", text ? text : "");
        break;
    }
    case P::TYPE_POINT:
    case P::TYPE_SIZE:
    case P::TYPE_RECT: {
        int32_t v[4] = {};
        (void)e->getValue(v);
        if (e->mType == P::TYPE_RECT) std::snprintf(value, sizeof(value), "(%d,%d,%d,%d)", v[0], v[1], v[2], v[3]);
        else std::snprintf(value, sizeof(value), "(%d,%d)", v[0], v[1]);
        break;
    }
    case P::TYPE_VECTOR3:
    case P::TYPE_FLOAT3:
    case P::TYPE_VECTOR4:
    case P::TYPE_QUATERNION:
    case P::TYPE_FLOAT4:
    case P::TYPE_FLOAT2: {
        float v[4] = {};
        (void)e->getValue(v);
        if (e->mType == P::TYPE_FLOAT2) std::snprintf(value, sizeof(value), "(%.4f,%.4f)", v[0], v[1]);
        else if (e->mType == P::TYPE_VECTOR3 || e->mType == P::TYPE_FLOAT3)
            std::snprintf(value, sizeof(value), "(%.4f,%.4f,%.4f)", v[0], v[1], v[2]);
        else std::snprintf(value, sizeof(value), "(%.4f,%.4f,%.4f,%.4f)", v[0], v[1], v[2], v[3]);
        break;
    }
    case P::TYPE_CUSTOM: {
        const ZrObject* o = e->getObject();
        const cResource* r = o && o->isKindOf(&cResource::DTI) ? static_cast<const cResource*>(o) : nullptr;
        std::snprintf(value, sizeof(value), "%s", r ? r->getPath() : "None");
        break;
    }
    default: break;
    }
    const bool readOnly = (e->mAttr & P::ATTR_READONLY) != 0;
    if (value[0]) drawText(context, x + 26 * fw, y, value, readOnly ? kToolGrey : kToolWhite, fw, fh);

    char name[256];
    const char* shown = P::displayName(e->mName ? e->mName : "");
    if (e->isArray()) {
        const uint32_t n = e->getCount();
        if (n) std::snprintf(name, sizeof(name), "%s [%u/%u]", shown, e->mIndex, n - 1);
        else std::snprintf(name, sizeof(name), "%s [None]", shown);
    } else {
        std::snprintf(name, sizeof(name), "%s", shown);
    }
    uint32_t nameColor = kToolWhite;
    if (e->mType == P::TYPE_CLASS || e->mType == P::TYPE_CLASSREF) nameColor = kToolGreen;
    else if (e->mType == P::TYPE_EVENT || e->mType == P::TYPE_EVENT32) nameColor = kToolEvent;
    drawText(context, x, y, name, nameColor, fw, fh);
}
