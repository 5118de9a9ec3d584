// The draw context's render-state block, parameter table and stack, and its camera
// blocks with the frustum and occluder tests.

#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/scene/sOccluder.h"
#include "engine/render/sShader2.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class cDrawStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        mShaders.setParamTables(400);
        for (uint32_t i = 0; i < 400; ++i) mShaders.mParamDefault[i] = {1000 + i, i};
        mDraw.begin(mTags, 64);
    }
    sShader2 mShaders;
    cDraw mDraw;
    nDraw::Tag mTags[64];
};

TEST_F(cDrawStateTest, BeginSplitsTheTagBufferAndResetsTheState) {
    EXPECT_EQ(mDraw.mMaxTag, 32u);
    EXPECT_EQ(mDraw.mTagHalf, 32u);
    EXPECT_EQ(mDraw.mpTag, mTags);
    EXPECT_EQ(mDraw.mpTagWork, mTags + 32);
    EXPECT_EQ(mDraw.mTagNum, 0u);

    mDraw.mState.mPass = 3;
    mDraw.mState.mLayer = 7;
    ASSERT_TRUE(mDraw.setParam(5, 1, 1));
    mDraw.resetState();
    const cDraw::State& s = mDraw.mState;
    EXPECT_EQ(s.mPass, 12u);
    EXPECT_EQ(s.mBranchKind, 1u);
    EXPECT_EQ(s.mLayer & 0x1F, 25u);
    EXPECT_EQ(s.mDrawScale, 1.0f);
    EXPECT_EQ(s.mBlendFactor, cDraw::WHITE);
    EXPECT_EQ(s.mStencilRef, 0x1000u);
    EXPECT_EQ(s.mDrawMode & 0x1980, 0x180u);
    EXPECT_EQ(s.mTargetFlags & 0x8, 0x8u);
    EXPECT_EQ(s.mShaderFlags & 0x3, 0x3u);
    for (uint32_t i = 0; i < 400; ++i) ASSERT_EQ(*mDraw.getParam(i), mShaders.mParamDefault[i]) << i;
}

TEST_F(cDrawStateTest, APlainPushKeepsTheSixOwnSlotsAndAnExtendedOneTheWholeTable) {
    // Plain: the block and the six slots the context writes come back; other slots keep
    // what was set meanwhile.
    ASSERT_TRUE(mDraw.pushState(false));
    mDraw.mState.mPass = 20;
    mDraw.setParam(cDraw::SLOT_CAMERA, 77, 1);
    mDraw.setParam(cDraw::SLOT_DRAW_STATE, 78, 1);
    mDraw.setParam(10, 79, 1);
    ASSERT_TRUE(mDraw.popState(false));
    EXPECT_EQ(mDraw.mState.mPass, 12u);
    EXPECT_EQ(mDraw.getParam(cDraw::SLOT_CAMERA)->mValue, 1000u + cDraw::SLOT_CAMERA);
    EXPECT_EQ(mDraw.getParam(cDraw::SLOT_DRAW_STATE)->mValue, 1000u + cDraw::SLOT_DRAW_STATE);
    EXPECT_EQ(mDraw.getParam(10)->mValue, 79u);

    // Extended: every slot comes back, keys included.
    ASSERT_TRUE(mDraw.pushState(true));
    mDraw.setParam(10, 80, 9);
    mDraw.setParam(399, 81, 9);
    ASSERT_TRUE(mDraw.popState(true));
    EXPECT_EQ(*mDraw.getParam(10), (cDraw::Param{79, 1}));
    EXPECT_EQ(*mDraw.getParam(399), mShaders.mParamDefault[399]);
    EXPECT_EQ(mDraw.mStackNum, 0u);
}

TEST_F(cDrawStateTest, TheStackAndTheUndoLogRefuseOverflowCountAndPrintOnce) {
    ZrLogCapture log;
    for (uint32_t i = 0; i < cDraw::STACK_NUM; ++i) ASSERT_TRUE(mDraw.pushState(false));
    mDraw.mState.mPass = 30;
    EXPECT_FALSE(mDraw.pushState(false));
    EXPECT_FALSE(mDraw.pushState(true));
    for (uint32_t i = 0; i < cDraw::STACK_NUM; ++i) ASSERT_TRUE(mDraw.popState(false));
    EXPECT_FALSE(mDraw.popState(false));
    EXPECT_EQ(mDraw.getStackFaultNum(), 3u);
    EXPECT_EQ(mDraw.mState.mPass, 12u) << "the levels that were kept still restore";

    // A multi-pass recording logs each change of a slot for undoing.
    mDraw.mDrawFlags |= 0x80;
    mDraw.setParam(3, 1003, 3); // unchanged value: nothing logged
    EXPECT_EQ(mDraw.mUndoNum, 0u);
    for (uint32_t i = 0; i < cDraw::UNDO_NUM + 2; ++i) mDraw.setParam(3, i, 3);
    EXPECT_EQ(mDraw.mUndoNum, cDraw::UNDO_NUM);
    EXPECT_EQ(mDraw.mUndo[0].mSlot, 3u);
    EXPECT_EQ(mDraw.mUndo[0].mOld.mValue, 1003u);
    EXPECT_EQ(mDraw.getUndoLostNum(), 2u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 2u); // one line for the stack, one for the log
    EXPECT_FALSE(mDraw.setParam(400, 1, 1));
}

/// An orthographic camera looking down +z: x and y in -10..10, z in 0..100.
ZrMatrix44 orthoProjection() {
    ZrMatrix44 p;
    p.m[0][0] = 0.1f;
    p.m[1][1] = 0.1f;
    p.m[2][2] = 0.01f;
    return p;
}

TEST_F(cDrawStateTest, FrustumTestsCountASphereTouchingAPlaneAsContainedButNotABox) {
    const int32_t rect[4] = {0, 0, 200, 100};
    mDraw.setCamera(ZrMatrix44(), orthoProjection(), rect, 50.0f);
    const float* planes = mDraw.getFrustumBlock();
    ASSERT_NE(planes, nullptr);
    // Right plane: inward normal (-1, 0, 0) at x = 10.
    EXPECT_NEAR(planes[0], -1.0f, 1e-6f);
    EXPECT_NEAR(planes[3], 10.0f, 1e-5f);
    struct Case {
        const char* mName;
        ZrVector3 mCentre;
        float mRadius;
        int32_t mSphere; ///< the sphere's answer; the box of half size r answers mBox
        int32_t mBox;
    };
    const int32_t all = 0x3F;
    const Case cases[] = {
        {"well inside", {0, 0, 50}, 1, all, all},
        {"touching the right plane", {9, 0, 50}, 1, all, all & ~1},
        {"crossing the right plane", {9.5f, 0, 50}, 1, all & ~1, all & ~1},
        {"outside the right plane", {12, 0, 50}, 1, -1, -1},
        {"touching from outside", {11, 0, 50}, 1, all & ~1, all & ~1},
        {"behind the near plane", {0, 0, -5}, 1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mDraw.checkFrustumSphere(c.mCentre, c.mRadius), c.mSphere) << c.mName;
        const ZrVector3 h(c.mRadius, c.mRadius, c.mRadius);
        EXPECT_EQ(mDraw.checkFrustumAABB(c.mCentre - h, c.mCentre + h), c.mBox) << c.mName;
        ZrMatrix44 box;
        box.m[3][0] = c.mCentre.x;
        box.m[3][1] = c.mCentre.y;
        box.m[3][2] = c.mCentre.z;
        EXPECT_EQ(mDraw.checkFrustumOBB(box, h), c.mBox) << c.mName;
    }
    // A known mask is kept and its planes are not tested again.
    EXPECT_EQ(mDraw.checkFrustumSphere({12, 0, 50}, 1, 1), 1 | 0x3E);

    // The camera block: position, direction, target distance, log depth of far 0 (L = 1).
    const float* camera = mDraw.getCameraBlock();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera[22], -1.0f);
    EXPECT_EQ(camera[23], 50.0f);
    EXPECT_FLOAT_EQ(camera[24], 1.0f);
    EXPECT_EQ(mDraw.mState.mStencilRef & 0x100, 0u);
}

TEST_F(cDrawStateTest, ASingularProjectionHasTheIdentityAsInverseAndPointsBehindAreClamped) {
    ZrMatrix44 singular = orthoProjection();
    singular.m[2][2] = 0; // no depth: determinant 0
    singular.m[3][2] = 1;
    const int32_t rect[4] = {0, 0, 200, 100};
    mDraw.setCamera(ZrMatrix44(), singular, rect, 1.0f);
    const float* camera = mDraw.getCameraBlock();
    ASSERT_NE(camera, nullptr);
    const ZrMatrix44 identity;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(camera[76 + i], (&identity.m[0][0])[i]) << i;

    // A perspective camera: w = z, so a point behind it has w <= 0.
    ZrMatrix44 perspective;
    perspective.m[2][2] = 1.0f;
    perspective.m[2][3] = 1.0f;
    perspective.m[3][2] = -1.0f;
    perspective.m[3][3] = 0.0f;
    mDraw.setCamera(ZrMatrix44(), perspective, rect, 1.0f);
    ZrVector4 screen;
    mDraw.worldToScreen(&screen, 0, 0, -2);
    EXPECT_EQ(screen.w, 1.1920929e-7f);
    mDraw.worldToScreen(&screen, 0, 0, 4);
    EXPECT_FLOAT_EQ(screen.x, 100.0f); // the centre of a 200 x 100 viewport
    EXPECT_FLOAT_EQ(screen.y, 50.0f);
    EXPECT_EQ(screen.w, 4.0f);
}

TEST_F(cDrawStateTest, OccluderVolumesHideWhatTheyHoldWholly) {
    sOccluder occluder;
    // One volume: the box 0..10 on x and y, 0..10 on z (n . p <= w), without its far face
    // (a fifth plane far away).
    occluder.mPlanes = {1, 0, 0, 10, -1, 0, 0, 0, 0, 1, 0, 10, 0, -1, 0, 0, 0, 0, 1, 10};
    occluder.mCell[3] = 0 | 5u << 16;
    occluder.mCell[4] = 5 | 5u << 16; // empty
    occluder.mbEnable = true;
    mDraw.mState.mDrawMode = (mDraw.mState.mDrawMode & ~0x7Fu) | 3;
    ZrMatrix44 box;
    box.m[3][0] = box.m[3][1] = box.m[3][2] = 5;
    EXPECT_TRUE(mDraw.isOccludedSphere({5, 5, 5}, 5));
    EXPECT_FALSE(mDraw.isOccludedSphere({5, 5, 5}, 5.01f));
    EXPECT_TRUE(mDraw.isOccludedAABB({1, 1, 1}, {9, 9, 9}));
    EXPECT_FALSE(mDraw.isOccludedAABB({1, 1, 1}, {11, 9, 9}));
    EXPECT_TRUE(mDraw.isOccludedOBB(box, {4, 4, 4}));
    EXPECT_FALSE(mDraw.isOccludedOBB(box, {6, 4, 4}));

    mDraw.mState.mDrawMode = (mDraw.mState.mDrawMode & ~0x7Fu) | 4;
    EXPECT_FALSE(mDraw.isOccludedSphere({5, 5, 5}, 1)) << "an empty cell hides nothing";
    mDraw.mState.mDrawMode = (mDraw.mState.mDrawMode & ~0x7Fu) | 3;
    occluder.mbEnable = false;
    EXPECT_FALSE(mDraw.isOccludedSphere({5, 5, 5}, 1)) << "culling off hides nothing";
    // A cell whose planes run past the table is held to it.
    occluder.mbEnable = true;
    occluder.mCell[3] = 0 | 500u << 16;
    EXPECT_TRUE(mDraw.isOccludedSphere({5, 5, 5}, 1));
}

TEST_F(cDrawStateTest, CameraGettersReadTheBlockThatSetCameraWrote) {
    const ZrMatrix44 view = ZrMatrix44::lookAt({3, 4, 30}, {3, 4, 0}, {0, 1, 0});
    const ZrMatrix44 proj = ZrMatrix44::perspective(1.0f, 100.0f, 1.0f, 2.0f);
    const int32_t rect[4] = {0, 0, 200, 100};
    mDraw.setCamera(view, proj, rect, 7.5f);

    const float* pos = mDraw.getCameraPos();
    ASSERT_NE(pos, nullptr);
    EXPECT_NEAR(pos[0], 3.0f, 1e-4f);
    EXPECT_NEAR(pos[1], 4.0f, 1e-4f);
    EXPECT_NEAR(pos[2], 30.0f, 1e-4f);
    // The fourth float of the position is the near distance of a right-handed projection.
    EXPECT_NEAR(mDraw.getCameraPosW(), 1.0f, 1e-4f);
    EXPECT_EQ(pos[3], mDraw.getCameraPosW());
    const float* dir = mDraw.getCameraDir();
    EXPECT_NEAR(dir[2], -1.0f, 1e-5f);
    EXPECT_EQ(dir[3], 7.5f);
    EXPECT_EQ(mDraw.getTargetDistance(), 7.5f);
    EXPECT_EQ(mDraw.mState.mCameraPos[2], pos[2]);

    // The matrices: as given, and inverses that undo them.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(mDraw.getViewMatrix()[i], (&view.m[0][0])[i]) << i;
        EXPECT_EQ(mDraw.getProjParamBlock()[i], (&proj.m[0][0])[i]) << i;
    }
    ZrMatrix44 camera, invProj, vp, invVp;
    std::memcpy(&camera.m[0][0], mDraw.getCameraMatrix(), 64);
    std::memcpy(&invProj.m[0][0], mDraw.getInvProjMatrix(), 64);
    std::memcpy(&vp.m[0][0], mDraw.getViewProjMatrix(), 64);
    std::memcpy(&invVp.m[0][0], mDraw.getInvViewProjMatrix(), 64);
    const ZrMatrix44 products[3] = {view * camera, proj * invProj, vp * invVp};
    for (const ZrMatrix44& m : products) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-3f) << r << c;
        }
    }
}

/// A square occluder 4 wide at z = 10, seen from a camera at z = 30 looking down -z.
class cDrawOccluderCellTest : public cDrawStateTest {
protected:
    void SetUp() override {
        cDrawStateTest::SetUp();
        mOccluder.mbEnable = true;
        mOccluder.mBranchKindMask = 1;
        const ZrVector3 quad[4] = {{-2, -2, 10}, {2, -2, 10}, {2, 2, 10}, {-2, 2, 10}};
        ASSERT_TRUE(mOccluder.addOccluder(quad));
    }
    void look(const ZrMatrix44& proj) {
        const int32_t rect[4] = {0, 0, 200, 200};
        mDraw.setCamera(mView, proj, rect, 1.0f);
    }
    sOccluder mOccluder;
    ZrMatrix44 mView = ZrMatrix44::lookAt({0, 0, 30}, {0, 0, 0}, {0, 1, 0});
};

TEST_F(cDrawOccluderCellTest, ACameraCellHoldsTheShadowOfEachOccluder) {
    struct Case {
        const char* mName;
        ZrVector3 mCentre;
        float mRadius;
        bool mPerspective; ///< hidden from the perspective camera
        bool mOrtho;       ///< hidden from the orthographic one
    };
    const Case cases[] = {
        {"right behind", {0, 0, 0}, 0.5f, true, true},
        {"in front of it", {0, 0, 20}, 0.5f, false, false},
        {"crossing its plane", {0, 0, 10}, 0.5f, false, false},
        {"beside its shadow", {4, 0, 0}, 0.5f, false, false},
        // Far behind and off axis: inside the widening shadow of the perspective camera
        // only (the eye's ray meets z = 10 at x = 0.83).
        {"far behind, off axis", {2.5f, 0, -30}, 0.2f, true, false},
        {"larger than the shadow", {0, 0, 0}, 3.5f, false, false},
    };
    look(ZrMatrix44::perspective(1.0f, 100.0f, 1.0f, 1.0f));
    const uint32_t cell = mDraw.mState.mDrawMode & 0x7F;
    EXPECT_NE(cell, 0u);
    for (const Case& c : cases) EXPECT_EQ(mDraw.isOccludedSphere(c.mCentre, c.mRadius), c.mPerspective) << c.mName;

    look(ZrMatrix44::ortho(20.0f, 20.0f, 1.0f, 100.0f));
    EXPECT_NE(mDraw.mState.mDrawMode & 0x7F, cell) << "another camera, another cell";
    for (const Case& c : cases) EXPECT_EQ(mDraw.isOccludedSphere(c.mCentre, c.mRadius), c.mOrtho) << c.mName;

    // The first camera again keeps its cell; a camera looking at the quad edge on hides nothing.
    look(ZrMatrix44::perspective(1.0f, 100.0f, 1.0f, 1.0f));
    EXPECT_EQ(mDraw.mState.mDrawMode & 0x7F, cell);
    mView = ZrMatrix44::lookAt({30, 0, 10}, {0, 0, 10}, {0, 1, 0});
    look(ZrMatrix44::perspective(1.0f, 100.0f, 1.0f, 1.0f));
    EXPECT_FALSE(mDraw.isOccludedSphere({-10, 0, 10}, 0.1f));
}

TEST_F(cDrawOccluderCellTest, CellsRunOutSafelyAndTheBranchKindDecides) {
    ZrLogCapture log;
    // The branch kind shares no bit with the mask: no cell, and the kind is answered.
    mDraw.mState.mBranchKind = 2;
    const ZrMatrix44 proj = ZrMatrix44::perspective(1.0f, 100.0f, 1.0f, 1.0f);
    const ZrMatrix44 vp = mView * proj;
    EXPECT_EQ(mDraw.selectOccluderCell(vp, ZrMatrix44()), 2u);
    EXPECT_EQ(mDraw.mState.mDrawMode & 0x7F, 0u);
    mDraw.mState.mBranchKind = 1;
    // The reference camera gets no cell.
    mOccluder.mReference = vp;
    EXPECT_EQ(mDraw.selectOccluderCell(vp, ZrMatrix44()), 0u);
    mOccluder.mReference = ZrMatrix44();

    // 127 cameras take every cell; the next one hides nothing, counted and printed once.
    for (uint32_t i = 1; i < sOccluder::CELL_NUM; ++i) {
        ZrMatrix44 m = vp;
        m.m[3][0] = float(i);
        ASSERT_EQ(mDraw.selectOccluderCell(m, ZrMatrix44()), i);
    }
    for (float x : {1000.0f, 1001.0f}) {
        ZrMatrix44 m = vp;
        m.m[3][0] = x;
        EXPECT_EQ(mDraw.selectOccluderCell(m, ZrMatrix44()), 0u);
    }
    EXPECT_EQ(mOccluder.getOverflowNum(), 2u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    // A reset frees them; the occluders are gone too.
    mOccluder.reset();
    look(proj);
    EXPECT_EQ(mDraw.mState.mDrawMode & 0x7F, 1u);
    EXPECT_FALSE(mDraw.isOccludedSphere({0, 0, 0}, 0.5f));
}

} // namespace
