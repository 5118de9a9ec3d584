#include "engine/app/nProfile.h"
#include "engine/app/sToolBase.h"
#include "engine/app/sUnit.h"
#include "engine/app/uCoord.h"
#include "engine/core/ZrPerformance.h"
#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"
#include "tests/engine/app/cToolQuadReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

uint64_t profileTestCounter() { return 0; }

// One profiled unit in front of an orthographic camera, drawn through the tool's text.
class nProfileDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrPerformance::setCounterSource(&profileTestCounter, 1000000); // a tick is a microsecond
        mScene.mpSysFontTexture = &mFont;
        mShaders.setParamTables(400);
        mDraw.begin(mTags, 64);
        ZrMatrix44 proj;
        proj.m[0][0] = 0.1f;
        proj.m[1][1] = 0.1f;
        proj.m[2][2] = 0.01f;
        const int32_t rect[4] = {0, 0, 200, 100};
        mDraw.setCamera(ZrMatrix44(), proj, rect, 50.0f);
        restart();

        mUnit = new uCoord;
        mUnit->mPos = ZrVector3(5, 5, -50); // the camera looks along -z
        ASSERT_TRUE(mUnits.addUnit(0, mUnit, ~0ull));
        mUnit->setState(2);
        mUnits.setProfileDraw(true);
        mUnit->ensureProfileRecord();
        ASSERT_NE(mUnit->getProfileRecord(), nullptr);
    }
    void TearDown() override { ZrPerformance::setCounterSource(nullptr, 0); }
    void setDrawTicks(uint32_t ticks) {
        auto* record = const_cast<cUnit::ProfileRecord*>(mUnit->getProfileRecord());
        record->mPrevDrawTicks[0] = ticks;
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
    sShader2 mShaders;
    cDraw mDraw;
    nDraw::Tag mTags[64];
    sPrimitive mPrimitive;
    sScene mScene;
    sUnit mUnits{32, 64};
    sToolBase mTool;
    uCoord* mUnit = nullptr;
};

TEST_F(nProfileDrawTest, AProfiledUnitGetsItsLabelInTheRangesColour) {
    nProfile::UnitProfileDisp3D& display = mTool.mDefaultUnitProfileDisp3D;
    display.mMode = 3;
    setDrawTicks(2500); // 2.5 ms: the warning range
    display.draw(1, &mDraw);
    const std::string label = "uCoord 2.50ms[d]";
    size_t glyphs = 0;
    for (char c : label) glyphs += c != ' ';
    ASSERT_EQ(packets().size(), glyphs * 5);
    const cToolQuad& first = packets()[4]; // the glyph after its four outline copies
    EXPECT_EQ(first.mVertex[0].x, 150.0f);
    EXPECT_EQ(first.mVertex[0].y, 25.0f);
    uint32_t color = 0;
    std::memcpy(&color, first.mVertex[0].color, 4);
    EXPECT_EQ(color, display.mDispUnitTime3DWarningColor);
    EXPECT_EQ(first.mVertex[3].x - first.mVertex[0].x, 6.0f); // the 6 x 12 font

    // Mode 1 leaves a 2.5 ms unit out; without any switch nothing is labelled.
    restart();
    display.mMode = 1;
    display.draw(1, &mDraw);
    EXPECT_EQ(packets().size(), 0u);
    display.mMode = 3;
    // Behind the eye: no label.
    mUnit->mPos = ZrVector3(5, 5, 50);
    display.draw(1, &mDraw);
    EXPECT_EQ(packets().size(), 0u);
    mUnit->mPos = ZrVector3(5, 5, -50);
    mUnits.setProfileDraw(false);
    display.draw(1, &mDraw);
    EXPECT_EQ(packets().size(), 0u);
}

} // namespace
