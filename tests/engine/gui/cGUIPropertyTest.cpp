// The GUI and effect classes' type records and the property routines the
// editor and the serialiser reach them by: bit fields of flag words, values
// read widened and stored unchanged, the one-frame instance chain of the GUI
// unit, the effect-list binding, and the fixed count of eight.

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrFixedCount.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/model/uCnsTinyChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using P = ZrProperty;

/// The newest entry `name` of `object`'s property list, with its list kept alive.
struct Entries {
    explicit Entries(ZrObject& object) { object.createProperty(&mList); }
    ZrProperty& operator[](const char* name) {
        ZrProperty* e = mList.find(name);
        EXPECT_NE(e, nullptr) << name;
        static ZrProperty none;
        return e ? *e : none;
    }
    ZrPropertyList mList;
};

TEST(cGUIPropertyTest, RecordsCarryTheirParentsAndFlags) {
    struct Row {
        const char* mName;
        const char* mParent;
        uint32_t mFlags; ///< 1 abstract, 2 hidden
    };
    const Row rows[] = {
        {"cGUIObject", "ZrObject", 1},
        {"cGUIObjRoot", "cGUIObject", 2},
        {"cGUIObjColorAdjust", "cGUIObject", 0},
        {"cGUIObj2D", "cGUIObject", 1},
        {"cGUIObjScissorMask", "cGUIObj2D", 0},
        {"cGUIObjNull", "cGUIObj2D", 0},
        {"cGUIObjChildAnimationRoot", "cGUIObjNull", 2},
        {"cGUIObjPolygon", "cGUIObj2D", 0},
        {"cGUIObjTexture", "cGUIObjPolygon", 0},
        {"cGUIObjTextureSet", "cGUIObjTexture", 0},
        {"cGUIObjMessage", "cGUIObj2D", 0},
        {"cGUIObjText", "cGUIObjMessage", 0},
        {"uGUI", "uCoord", 0},
        {"uGUIScheduler", "uGUI", 0},
        {"uGUISubtitles::Subtitles", "ZrObject", 0},
        {"uGUISubtitles", "uGUI", 0},
        {"cGUIInstance", "ZrObject", 1},
        {"cGUIInstRoot", "cGUIInstance", 2},
        {"cGUIInstNull", "cGUIInstance", 0},
        {"cGUIInstScissorMask", "cGUIInstNull", 0},
        {"cGUIInstAnimation", "cGUIInstNull", 0},
        {"cGUIInstAnimVariable", "cGUIInstAnimation", 0},
        {"cGUIInstAnimControl", "cGUIInstAnimVariable", 0},
        {"uMovie", "cUnit", 0},
        {"rGUI", "cResource", 0},
        {"cGUIVarInt", "cGUIVariable", 0},
        {"cGUIVarFloat", "cGUIVariable", 0},
        {"uBaseEffect", "uCoord", 1},
        {"uEffect", "uBaseEffect", 0},
        {"uSimpleEffect", "uBaseEffect", 0},
        {"uGUIEffect", "uEffect", 0},
        {"rEffectList", "cResource", 0},
        {"uCnsTinyChain::cChainNode", "ZrObject", 0},
    };
    for (const Row& r : rows) {
        const ZrDTI* dti = ZrDTI::findByName(r.mName);
        ASSERT_NE(dti, nullptr) << r.mName;
        ASSERT_NE(dti->getParent(), nullptr) << r.mName;
        EXPECT_STREQ(dti->getParent()->getName(), r.mParent) << r.mName;
        EXPECT_EQ(dti->getFlags() & 3u, r.mFlags) << r.mName;
        // Abstract records make no instance; the others do, of their own class.
        ZrObject* o = dti->newInstance();
        if (r.mFlags & 1) {
            EXPECT_EQ(o, nullptr) << r.mName;
        } else {
            ASSERT_NE(o, nullptr) << r.mName;
            EXPECT_EQ(o->getDTI(), dti) << r.mName;
            delete o;
        }
    }
}

TEST(cGUIPropertyTest, InstanceSettingsWordFieldsReadTheirBits) {
    cGUIInstNull inst;
    inst.mSetting = 0xE7000000u | 0x000D0000u | 0x0000C000u | 0x00000B00u | 0x00000050u | 0x3u;
    inst.mRotationX = 3.14159265f;
    inst.mRotationY = -0.5f;
    inst.mPosZ = 2.5f;
    inst.mSclX = 3.0f;
    inst.mSclY = 4.0f;
    Entries e(inst);
    struct Row {
        const char* mName;
        uint32_t mValue;
    };
    // 0xE7: bits 24-31 = 1110 0111: position 1, rotation 1, scale x 1, y 2, z 3.
    const Row rows[] = {{"DrawPass", 3},        {"DepthState", 5},      {"Alignment", 11},
                        {"ColorControl", 12},   {"ResolutionAdjust", 13}, {"ReferenceScaleX", 1},
                        {"ReferenceScaleY", 2}, {"ReferenceScaleZ", 3}};
    for (const Row& r : rows) EXPECT_EQ(e[r.mName].getU32(), r.mValue) << r.mName;
    EXPECT_EQ(e["ReferencePosition"].getU8(), 1);
    EXPECT_EQ(e["ReferenceRotation"].getU8(), 1);
    EXPECT_FLOAT_EQ(e["PosZ"].getF32(), 2.5f);
    EXPECT_FLOAT_EQ(e["SclX"].getF32(), 3.0f);
    EXPECT_FLOAT_EQ(e["SclY"].getF32(), 4.0f);
    EXPECT_FLOAT_EQ(e["RotationX"].getF32(), 3.14159265f * 57.29578f);
    EXPECT_FLOAT_EQ(e["RotationY"].getF32(), -0.5f * 57.29578f);

    // The colour is copied as 4 bytes; the saturation stored as it is.
    const uint8_t color[4] = {10, 20, 30, 40};
    e["AmbientColor"].setValue(color);
    EXPECT_EQ(std::memcmp(inst.mAmbientColor, color, 4), 0);
    e["Saturation"].setF32(-7.25f);
    EXPECT_FLOAT_EQ(inst.mSaturation, -7.25f);

    // The instance page: bits 0, 1 read; "Mouse Reaction" bit 2 set and cleared.
    inst.mFlag = 0x3;
    EXPECT_EQ(e["Visible"].getU8(), 1);
    EXPECT_EQ(e["Play"].getU8(), 1);
    e["Mouse Reaction"].setU8(1);
    EXPECT_EQ(inst.mFlag, 0x7u);
    e["Mouse Reaction"].setU8(0);
    EXPECT_EQ(inst.mFlag, 0x3u);
}

TEST(cGUIPropertyTest, ObjectFlagsPriorityAndLoopStart) {
    cGUIObjMessage obj;
    obj.mFlag = 0x1;
    obj.mPriority = 0xFFFE;
    obj.mFont = 6;
    obj.mFontFilter[0] = 1;
    obj.mFontFilter[1] = 9;
    Entries e(obj);
    EXPECT_EQ(e["Visible"].getU8(), 1);
    EXPECT_EQ(e["Priority"].getU32(), 0xFFFEu); // widened, not sign-extended
    e["Loop"].setU8(1);
    e["FixFrame"].setU8(1);
    EXPECT_EQ(obj.mFlag, 0xDu);
    EXPECT_EQ(e["Loop"].getU8(), 1);
    e["Loop"].setU8(0);
    EXPECT_EQ(obj.mFlag, 0x9u);
    EXPECT_EQ(e["FixFrame"].getU8(), 1);
    e["LoopStartFrame"].setU32(0x12345);
    EXPECT_EQ(obj.mLoopStartFrame, 0x2345);
    EXPECT_EQ(e["LoopStartFrame"].getU32(), 0x2345u);
    EXPECT_EQ(e["Font"].getU32(), 6u);
    EXPECT_EQ(e["FontFilter1"].getU32(), 9u);

    cGUIObjNull null;
    null.mSclX = 0.25f;
    null.mSclY = 8.0f;
    Entries n(null);
    EXPECT_FLOAT_EQ(n["SclX"].getF32(), 0.25f);
    EXPECT_FLOAT_EQ(n["SclY"].getF32(), 8.0f);

    cGUIObjColorAdjust adjust;
    Entries a(adjust);
    const uint8_t color[4] = {1, 2, 3, 255};
    a["AmbientColor"].setValue(color);
    a["Saturation"].setF32(0.5f);
    EXPECT_EQ(std::memcmp(adjust.mAmbientColor, color, 4), 0);
    EXPECT_FLOAT_EQ(adjust.mSaturation, 0.5f);
}

TEST(cGUIPropertyTest, VariablesStoreValuesWithoutClamping) {
    cGUIVarInt vi;
    Entries i(vi);
    i["MaxValue"].setInteger(5);
    i["InitValue"].setInteger(-20); // below nothing, above the max: stored as it is
    EXPECT_EQ(vi.mMaxValue, 5);
    EXPECT_EQ(vi.mInitValue, -20);
    EXPECT_EQ(vi.mValue, 0);

    cGUIVarFloat vf;
    vf.mValue = 1.5f;
    Entries f(vf);
    f["MinValue"].setF32(10.0f);
    f["MaxValue"].setF32(-10.0f);
    f["InitValue"].setF32(100.0f);
    EXPECT_FLOAT_EQ(vf.mMinValue, 10.0f);
    EXPECT_FLOAT_EQ(vf.mMaxValue, -10.0f);
    EXPECT_FLOAT_EQ(vf.mInitValue, 100.0f);
    EXPECT_FLOAT_EQ(f["Value"].getF32(), 1.5f);
    EXPECT_FLOAT_EQ(vf.mValue, 1.5f);
}

TEST(cGUIPropertyTest, ResourceAndSystemWordsReadTheirBits) {
    rGUI gui;
    gui.mAttribute[0] = 0x3;
    gui.mAttribute[1] = 0x2E; // BaseZ 3, FrameRateMode 1, LanguageSettingNo 2
    Entries r(gui);
    EXPECT_EQ(r["UseAlphaMask"].getU8(), 1);
    EXPECT_EQ(r["3D"].getU8(), 1);
    EXPECT_NE(r["3D"].mAttr & P::ATTR_READONLY, 0);
    EXPECT_EQ(r["BaseZ"].getU32(), 3u);
    EXPECT_EQ(r["FrameRateMode"].getU32(), 1u);
    EXPECT_EQ(r["LanguageSettingNo"].getU32(), 2u);
    EXPECT_STREQ(gui.getExtension(), "gui");

    sGUI system;
    system.mLanguageTable[0] = 4;
    system.mLanguageTable[2] = 9;
    system.mFontFlag = 0x2;
    Entries s(system);
    ZrProperty& language = s["Language"];
    EXPECT_EQ(language.getCount(), 3u);
    language.mIndex = 2;
    EXPECT_EQ(language.getU32(), 9u);
    language.mIndex = 0;
    EXPECT_EQ(language.getU32(), 4u);
    EXPECT_EQ(s["UseSystemFont"].getU8(), 1);
    EXPECT_EQ(s["UseIconFontFilter"].getU8(), 0);
    EXPECT_EQ(s["FontSlot"].getCount(), 8u);
}

TEST(cGUIPropertyTest, GuiUnitFlagsAndItsOneFrameChain) {
    uGUISubtitles unit;
    std::strcpy(unit.mMessageResourcePath, "gui\\msg\\subtitle");
    Entries e(unit);
    struct Row {
        const char* mName;
        uint32_t mBit;
    };
    const Row rows[] = {{"Wait", 1}, {"VirtualScreen", 2}, {"UseViewInstance", 3}, {"DrawStencil", 4}};
    for (const Row& r : rows) {
        e[r.mName].setU8(1);
        EXPECT_EQ(unit.mGUIFlag, 1u << r.mBit) << r.mName;
        EXPECT_EQ(e[r.mName].getU8(), 1) << r.mName;
        e[r.mName].setU8(0);
        EXPECT_EQ(unit.mGUIFlag, 0u) << r.mName;
    }
    e["Manual3DPriority"].setU8(1);
    EXPECT_EQ(unit.mGUIFlag, 1u << 20);
    e["StencilRef"].setU8(200);
    EXPECT_EQ(unit.mStencilRef, 200);
    EXPECT_EQ(e["StencilRef"].getU8(), 200);
    unit.mScreenLayer = 77;
    EXPECT_EQ(e["ScreenLayer"].getU32(), 77u);
    EXPECT_STREQ(e["MessageResourcePath"].getString(), "gui\\msg\\subtitle");

    uGUISubtitles::Subtitles sub;
    std::strcpy(sub.mIndexName, "st_m01_001");
    Entries s(sub);
    EXPECT_STREQ(s["IndexName"].getString(), "st_m01_001");

    // The step deletes the chain's root (AddressSanitizer reports a leak otherwise) and
    // clears head and tail; an empty chain is fine.
    unit.mpOneFrameHead = new cGUIInstRoot();
    unit.mpOneFrameTail = unit.mpOneFrameHead;
    unit.move();
    EXPECT_EQ(unit.mpOneFrameHead, nullptr);
    EXPECT_EQ(unit.mpOneFrameTail, nullptr);
    unit.move();
}

TEST(cGUIPropertyTest, TheFixedCountOfEightServesEveryEightEntryMember) {
    EXPECT_EQ(getFixedCount8(nullptr), 8u);
    sEffect effect;
    EXPECT_EQ(effect.getCullDistNum(), 8u);
    Entries e(effect);
    ZrProperty& cull = e["mCullDist"];
    EXPECT_EQ(cull.mpCountFunction, P::fn(&getFixedCount8));
    EXPECT_EQ(cull.getCount(), 8u);
    cull.mIndex = 7;
    cull.setF32(120.0f);
    EXPECT_FLOAT_EQ(effect.mCullDist[7], 120.0f);
    EXPECT_FLOAT_EQ(cull.getF32(), 120.0f);

    sGUI gui;
    Entries g(gui);
    EXPECT_EQ(g["FontSlot"].mpCountFunction, P::fn(&getFixedCount8));
}

TEST(cGUIPropertyTest, EffectListBindingHoldsOneReferenceAndRefusesOtherResources) {
    uEffect effect;
    Entries e(effect);
    ZrProperty& entry = e["mpEffectList"];
    EXPECT_NE(entry.mAttr & P::ATTR_ACCESSOR, 0);
    EXPECT_EQ(entry.getObject(), nullptr);

    // A resource of another class is refused.
    rGUI other;
    entry.setObject(&other);
    EXPECT_EQ(effect.getEffectList(), nullptr);

    rEffectList list;
    entry.setObject(&list);
    EXPECT_EQ(effect.getEffectList(), &list);
    EXPECT_EQ(entry.getObject(), &list);
    entry.setObject(nullptr);
    EXPECT_EQ(effect.getEffectList(), nullptr);

    // The same setter on the other effect units.
    uSimpleEffect simple;
    uGUIEffect guiEffect;
    Entries s(simple);
    Entries g(guiEffect);
    EXPECT_NE(s.mList.find("mpEffectList"), nullptr);
    EXPECT_NE(g.mList.find("mpEffectList"), nullptr);
}

TEST(cGUIPropertyTest, ChainNodeAngleModeKeepsTheLowByteAsTheArraysAutoDeleteSetterDoes) {
    uCnsTinyChain::cChainNode node;
    Entries n(node);
    ZrProperty& mode = n["mAngleMode"];
    mode.setU8(0xA5);
    EXPECT_EQ(node.mAngleMode, 0xA5);
    mode.setInteger(0x1F3); // the low 8 bits
    EXPECT_EQ(node.mAngleMode, 0xF3);
}

} // namespace
