#include "engine/app/cUnit.h"
#include "engine/app/nProfile.h"
#include "engine/app/uCoord.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "engine/io/cResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using P = ZrProperty;
using nProfile::UnitProfileDisp3D;

TEST(nProfileTest, ThresholdsAndModesPickTheColour) {
    UnitProfileDisp3D d;
    EXPECT_EQ(d.mDispUnitDTI.getRecord(), &uCoord::DTI);
    // Opaque defaults, so that the labels show in their colours (bytes r, g, b, a).
    EXPECT_EQ(d.mDispUnitTime3DNormalColor, 0xFFFFFFFFu);
    EXPECT_EQ(d.mDispUnitTime3DWarningColor, 0xFF00FFFFu);
    EXPECT_EQ(d.mDispUnitTime3DDangerColor, 0xFF3C14DCu);
    d.mDispUnitTime3DNormalColor = 1;
    d.mDispUnitTime3DWarningColor = 2;
    d.mDispUnitTime3DDangerColor = 3;
    struct Case {
        uint32_t mode;
        float ms;
        uint32_t color; // 0: no label
    };
    const Case cases[] = {
        {3, 1.5f, 1}, {3, 2.5f, 2}, {3, 3.5f, 3}, {2, 1.5f, 0}, {2, 2.5f, 2}, {2, 3.5f, 3},
        {1, 1.5f, 0}, {1, 2.5f, 0}, {1, 3.5f, 3}, {3, 0.005f, 0}, {2, 0.005f, 0}, {1, 0.005f, 0},
        {4, 0.005f, 1}, {0, 3.5f, 0}, {5, 3.5f, 0},
    };
    for (const Case& c : cases) {
        d.mMode = c.mode;
        uint32_t color = 0;
        const bool shown = d.selectColor(c.ms, &color);
        EXPECT_EQ(shown ? color : 0u, c.color) << c.mode << " " << c.ms;
    }
}

TEST(nProfileTest, RangesShowTheThresholdsAsStartAndWidth) {
    UnitProfileDisp3D d;
    ZrPropertyList list;
    d.createProperty(&list);
    float range[2] = {2.5f, 1.0f};
    list.find("Warning(ms)")->setValue(range);
    EXPECT_EQ(d.mDispUnitTime3DWarningAreaMin, 2.5f);
    EXPECT_EQ(d.mDispUnitTime3DDangerAreaMin, 3.5f);
    ASSERT_TRUE(list.find("Normal(ms)")->getValue(range));
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 2.5f);
    ASSERT_TRUE(list.find("Danger(ms)")->getValue(range));
    EXPECT_EQ(range[0], 3.5f);
    EXPECT_EQ(range[1], 10000.0f - 3.5f);
    range[0] = 1.0f;
    range[1] = 0.5f;
    list.find("Normal(ms)")->setValue(range);
    EXPECT_EQ(d.mDispUnitTime3DWarningAreaMin, 1.5f);

    // "DispUnit" takes unit classes only.
    ZrProperty* unit = list.find("DispUnit");
    unit->setU32(cResource::DTI.getId());
    EXPECT_EQ(d.mDispUnitDTI.getRecord(), &uCoord::DTI);
    unit->setU32(cUnit::DTI.getId());
    EXPECT_EQ(d.mDispUnitDTI.getRecord(), &cUnit::DTI);
    EXPECT_EQ(unit->getU32(), cUnit::DTI.getId());
}

TEST(nProfileTest, LabelsNameTheSwitchesThatAreOn) {
    char text[512];
    UnitProfileDisp3D::formatLabel(text, sizeof(text), "uEm001", 1.234f, {false, false, false, true});
    EXPECT_STREQ(text, "uEm001 1.23ms[d]");
    UnitProfileDisp3D::formatLabel(text, sizeof(text), "uEm001", 1.234f, {true, false, false, true});
    EXPECT_STREQ(text, "uEm001 1.23ms[md]");
    UnitProfileDisp3D::formatLabel(text, sizeof(text), "uPl", 12.5f, {true, true, true, true});
    EXPECT_STREQ(text, "uPl 12.50ms");
}

TEST(nProfileTest, RecordHolderNamesUnitClasses) {
    // A record holder set by name reads back the class's id.
    ZrCollisionUtil::ZrDtiObject holder;
    ZrPropertyList list;
    holder.createProperty(&list);
    list.find("DtiName")->setString(ZrString("cUnit"));
    EXPECT_EQ(list.find("DtiID")->getU32(), cUnit::DTI.getId());
    EXPECT_EQ(cUnit::DTI.getId(), ZrDTI::makeId("cUnit"));
}

} // namespace

namespace {

TEST(nProfileCheckerTest, DataClassesMadeByNameWithTheirDefaults) {
    ZrObject* made = ZrDTI::findByName("nProfile::SchedulerFpsChecker")->newInstance();
    ASSERT_NE(made, nullptr);
    auto* checker = static_cast<nProfile::SchedulerFpsChecker*>(made);
    EXPECT_TRUE(checker->isKindOf(&nProfile::SpecChecker::DTI));
    EXPECT_TRUE(checker->mFlgAutoFrameChange);
    EXPECT_EQ(checker->mAutoFrameChangeWaitSecond, 3.0f);
    EXPECT_EQ(checker->mIntervalSecond, 3.0f);
    EXPECT_TRUE(checker->mOverBufferProfileArray.mAutoDelete);
    EXPECT_EQ(checker->mTextX, 0); // no renderer

    // The reserve shows as an indexed entry of its records.
    ASSERT_TRUE(checker->reserve(3));
    checker->getReserved(2)->mFrameCounter = 7;
    ZrPropertyList list;
    checker->createProperty(&list);
    ZrProperty* reserved = list.find("ReserveProfileBufferArray");
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(reserved->getCount(), 3u);
    reserved->mIndex = 2;
    EXPECT_EQ(reserved->getObject(), checker->getReserved(2));
    EXPECT_EQ(checker->getReserved(3), nullptr);
    ASSERT_NE(list.find("mPhase"), nullptr);
    EXPECT_EQ(list.find("mPhase")->mAttr, P::ATTR_READONLY);
    delete made; // frees the reserve
}

} // namespace
