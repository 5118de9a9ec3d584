// The renderer's frame draws the tool system: after the overlay, in the branch
// "SysMenu" of the renderer's own draw context, inside a primitive tag of its
// own, so that an open menu's quads are recorded every frame.

#include "engine/app/sToolBase.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrimTagList.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"
#include "tests/engine/app/cToolQuadReader.h"
#include "tests/engine/render/ZrRenderTestFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// The tool system, noting how the frame calls it and what it recorded.
class cFrameTool : public sToolBase {
public:
    void draw(cDraw* context) override {
        ++mCalls;
        mpContext = context;
        mBranch = context->mStackNum && context->mTagName[context->mStackNum - 1].mpName
                      ? context->mTagName[context->mStackNum - 1].mpName
                      : "";
        sPrimitive* primitive = sPrimitive::getInstance();
        mDrawing = primitive && primitive->isDrawing(context);
        sToolBase::draw(context);
        if (primitive) mQuads = mReader.read(*primitive, *context);
    }
    uint32_t mCalls = 0;
    cDraw* mpContext = nullptr;
    std::string mBranch;
    bool mDrawing = false;
    std::vector<cToolQuad> mQuads;
    cToolQuadReader mReader;
};

class sToolFrameTest : public ZrRenderFrameTest {
protected:
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        mScene = std::make_unique<sScene>();
        mScene->mpSysFontTexture = &mFont;
        mPrimitive = std::make_unique<sPrimitive>(1u << 20, 1024 * cPrimTagManager::BYTES_PER_PACKET);
    }
    void TearDown() override {
        mTool.reset();
        mPrimitive.reset();
        mScene.reset();
        mRender->purge();
        ZrRenderFrameTest::TearDown();
    }
    /// One frame as the main system runs it.
    void frame() {
        mRender->kickFrame();
        mPrimitive->beginFrame();
        mRender->move();
        mRender->waitFrame();
    }

    rTexture mFont; ///< the debug font (no texels: taken as 256 x 256)
    std::unique_ptr<sScene> mScene;
    std::unique_ptr<sPrimitive> mPrimitive;
    std::unique_ptr<cFrameTool> mTool;
};

TEST_F(sToolFrameTest, AFrameWithTheMenuOpenRecordsTheMenusQuadsInTheSysMenuBranch) {
    mTool = std::make_unique<cFrameTool>();
    // Closed: drawn every frame in its branch and tag, nothing recorded.
    frame();
    ASSERT_EQ(mTool->mCalls, 1u);
    EXPECT_EQ(mTool->mpContext, mRender->getDraw());
    EXPECT_EQ(mTool->mBranch, "SysMenu");
    EXPECT_TRUE(mTool->mDrawing);
    EXPECT_TRUE(mTool->mQuads.empty());

    mTool->openMenu(0);
    frame();
    ASSERT_EQ(mTool->mCalls, 2u);
    const std::vector<cToolQuad>& q = mTool->mQuads;
    // The screen dimmed first, then the title "SysMenu": five quads a character.
    ASSERT_GE(q.size(), 1u + 7u * 5u);
    EXPECT_EQ(q[0].mVertex[0].x, 0.0f);
    EXPECT_EQ(q[0].mVertex[0].y, 0.0f);
    EXPECT_EQ(q[0].mVertex[3].x, float(mRender->mScreenSize.mWidth));
    EXPECT_EQ(q[0].mVertex[3].y, float(mRender->mScreenSize.mHeight));
    EXPECT_EQ(q[0].mVertex[0].color[3], 0x60);
    EXPECT_EQ(q[0].mTexSet, 0u);
    EXPECT_NE(q[5].mTexSet, 0u); // the title's first glyph, after its four outline copies
    for (const cToolQuad& quad : q) {
        EXPECT_EQ(quad.mType, 11u);
        EXPECT_EQ(quad.mPass, 23u);
    }
    // The branch and the tag are closed again: nothing is left open for the next frame.
    EXPECT_FALSE(mPrimitive->isDrawing(mRender->getDraw()));
    EXPECT_EQ(mRender->getDraw()->mStackNum, 0u);
    EXPECT_EQ(mRender->getDraw()->getStackFaultNum(), 0u);
}

TEST_F(sToolFrameTest, WithoutAToolSystemTheFrameDrawsNoMenu) {
    frame();
    EXPECT_EQ(mRender->getDraw()->mStackNum, 0u);
    EXPECT_EQ(mRender->getDraw()->getStackFaultNum(), 0u);
    EXPECT_FALSE(mPrimitive->isDrawing(mRender->getDraw()));
}

} // namespace
