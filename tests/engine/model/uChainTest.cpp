#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/uChain.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/cChainRig.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

bool chainUnitLogHas(const ZrLogCapture& log, const std::string& part) {
    for (const ZrLogCapture::Line& l : log.all())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

// Three joints hanging down the y axis, a spring chain anchored at the top.
std::vector<rChain::ChainImage> chainHanging(float stiffness = 1.0f) {
    return {chainOf(rChain::KIND_SPRING, {chainNode(0, true, {1}), chainNode(1, false, {0, 2}, stiffness),
                                          chainNode(2, false, {1}, stiffness)})};
}

TEST(uChainTest, RestartPutsEveryNodeOnItsJointAtRest) {
    ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
    rig.bind(chainHanging());
    ASSERT_TRUE(rig.unit.isReady());
    for (int f = 0; f < 5; ++f) rig.frame(); // gravity swings the free nodes away
    EXPECT_GT((rig.unit.getNode(0, 2)->mPos - rig.jointPos(2)).length(), 0.01f);

    rig.animate();
    rig.unit.restart();
    for (uint32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const uChain::cNode* node = rig.unit.getNode(0, n);
        EXPECT_EQ(node->mPos, rig.jointPos(n));
        EXPECT_EQ(node->mVel, ZrVector3());
    }
    // Roles and link kinds follow the depths; rest lengths and directions the joints.
    const uChain::cNode* mid = rig.unit.getNode(0, 1);
    EXPECT_EQ(rig.unit.getNode(0, 0)->mRole, uChain::ROLE_ROOT);
    EXPECT_EQ(mid->mRole, uChain::ROLE_MIDDLE);
    EXPECT_EQ(rig.unit.getNode(0, 2)->mRole, uChain::ROLE_END);
    EXPECT_EQ(mid->mLinkType[0], uChain::LINK_SHALLOWER);
    EXPECT_EQ(mid->mLinkType[1], uChain::LINK_DEEPER);
    EXPECT_EQ(mid->mLinkNode[0], 0);
    EXPECT_EQ(mid->mLinkNode[1], 2);
    EXPECT_FLOAT_EQ(mid->mLinkLength[0], 10.0f);
    chainExpectNear(mid->mLinkDir[1], {0, -1, 0});

    // The event does the same through the property list.
    ZrPropertyList list;
    rig.unit.createProperty(&list);
    ASSERT_NE(list.find("Restart"), nullptr);
    ASSERT_NE(list.find("mChainJob"), nullptr);
    EXPECT_EQ(rig.unit.mChainJob.mBehavior, 1u);
}

TEST(uChainTest, TheDeltaTimeIsClampedToTwoBeforeTheTimeScale) {
    struct Case {
        float delta, timeScale, step;
    };
    for (const Case& c : {Case{5, 1, 2}, Case{2, 1, 2}, Case{0.5f, 1, 0.5f}, Case{5, 0.5f, 1}, Case{3, 2, 4}}) {
        SCOPED_TRACE(c.delta);
        ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
        rig.bind(chainHanging());
        rig.unit.mDeltaTime = c.delta;
        rig.unit.mCP.mTimeScale = c.timeScale;
        rig.unit.moveFinal();
        EXPECT_FLOAT_EQ(rig.unit.mCP.mStepTime, c.step);
    }
}

TEST(uChainTest, AddPosMovesTheChainWithoutASwing) {
    const ZrVector3 offset(30, 0, -40);
    for (bool teleport : {true, false}) {
        SCOPED_TRACE(teleport);
        ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
        rig.bind(chainHanging());
        rig.unit.mCP.mGravity = 0.0f;
        rig.frame();
        rig.shift(offset);
        if (teleport) rig.unit.addPos(offset, 0);
        rig.frame();
        const float off = (rig.unit.getNode(0, 2)->mPos - rig.jointPos(2)).length();
        if (teleport) {
            EXPECT_LT(off, 1e-3f);
            EXPECT_LT(rig.unit.getNode(0, 2)->mVel.length(), 1e-3f);
            chainExpectNear(rig.joints[2].mWmat.translation(), ZrVector3(0, -20, 0) + offset, 1e-3f);
        } else {
            EXPECT_GT(off, 1.0f); // the free nodes stayed behind: inertia of the move
        }
    }
}

TEST(uChainTest, EachPassRunsOneMicroStepPerNode) {
    // One free node pushed by a constant world force of 1 next to two anchored nodes:
    // with mSolve 2 and 3 nodes the integration runs 6 micro-steps of h = 1/6, so the
    // velocity gains a and the position a h^2 (1 + ... + 6) = 21/36 a.
    struct Case {
        float mass, accel;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 0.5f}, Case{0, 1}, Case{-1, 1}}) {
        SCOPED_TRACE(c.mass);
        ChainRig rig({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {0xFF, 0xFF, 0xFF});
        rChain::NodeInfo free = chainNode(0, false, {});
        free.mMass = c.mass;
        rig.bind({chainOf(rChain::KIND_SPRING, {free, chainNode(1, true, {}), chainNode(2, true, {})})});
        uChain& u = rig.unit;
        u.mCP.mGravity = 0.0f;
        u.mCP.mExforceFlag = true;
        u.mCP.mExforceApplyWorld = true;
        u.mCP.mConstantExforce = ZrVector3(0, -1, 0);
        u.mCP.mRandomDumpingFlag = false;
        u.moveFinal();
        EXPECT_NEAR(u.getNode(0, 0)->mVel.y, -c.accel, 1e-5f);
        EXPECT_NEAR(u.getNode(0, 0)->mPos.y, -c.accel * 21.0f / 36.0f, 1e-5f);
    }
    // With the external force switched off, the constant force does nothing.
    ChainRig rig({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {0xFF, 0xFF, 0xFF});
    rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(0, false, {}), chainNode(1, true, {}), chainNode(2, true, {})})});
    rig.unit.mCP.mGravity = 0.0f;
    rig.unit.mCP.mConstantExforce = ZrVector3(0, -1, 0);
    rig.unit.moveFinal();
    EXPECT_EQ(rig.unit.getNode(0, 0)->mPos, ZrVector3(0, 0, 0));
}

TEST(uChainTest, ALooseLinkHasADeadZoneOfItsRestLengthsFraction) {
    // Two sibling joints (equal depth, a loose link) 10 apart; the free one is stretched.
    struct Case {
        float stretch, looseRange, force;
    };
    const Case cases[] = {{1, 0.2f, 0},  {2, 0.2f, 0}, {-2, 0.2f, 0}, {-1.5f, 0.2f, 0},
                          {3, 0.2f, -1}, {-3, 0.2f, 1}, {1, 0.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        ChainRig rig({{0, 0, 0}, {0, -5, 0}, {10, -5, 0}}, {0xFF, 0, 0});
        rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(1, true, {2}), chainNode(2, false, {1}, 1.0f)})});
        uChain& u = rig.unit;
        ASSERT_EQ(u.getNode(0, 1)->mLinkType[0], uChain::LINK_EQUAL);
        u.mCP.mGravity = 0.0f;
        u.mCP.mLooseRange = c.looseRange;
        u.getNode(0, 1)->mPos = ZrVector3(10 + c.stretch, -5, 0);
        u.calcSpringForce(0);
        EXPECT_NEAR(u.getNode(0, 1)->mForce.x, c.force, 1e-4f);
    }
    // Coinciding nodes: the stored direction and no stretch.
    ChainRig rig({{0, 0, 0}, {0, -5, 0}, {10, -5, 0}}, {0xFF, 0, 0});
    rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(1, true, {2}), chainNode(2, false, {1}, 1.0f)})});
    rig.unit.mCP.mGravity = 0.0f;
    rig.unit.getNode(0, 1)->mPos = ZrVector3(0, -5, 0);
    rig.unit.calcSpringForce(0);
    EXPECT_EQ(rig.unit.getNode(0, 1)->mForce, ZrVector3());
}

TEST(uChainTest, TheBlendRatioRunsFromTheSimulationToTheAnimation) {
    // A root joint and its child 10 below; the child's node is pushed to (5, -5, 0).
    for (float ratio : {0.0f, 1.0f}) {
        SCOPED_TRACE(ratio);
        ChainRig rig({{0, 0, 0}, {0, -10, 0}}, {0xFF, 0});
        rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(0, true, {1}), chainNode(1, false, {0})})});
        uChain& u = rig.unit;
        u.readPose();
        u.mCP.mMotionBlendRatio = ratio;
        u.getNode(0, 1)->mPos = ZrVector3(5, -5, 0);
        u.writePose(0);
        const ZrMatrix44& root = u.getOutPose(0)->mWmat;
        const ZrMatrix44& tip = u.getOutPose(1)->mWmat;
        const float h = std::sqrt(0.5f);
        if (ratio == 0.0f) {
            // The root turns 45 degrees to aim at the node; the tip takes its rows and the node.
            chainExpectNear(root.axis(1), {-h, h, 0});
            chainExpectNear(root.axis(0), {h, h, 0});
            chainExpectNear(root.translation(), {0, 0, 0});
            chainExpectNear(tip.axis(1), {-h, h, 0});
            chainExpectNear(tip.translation(), {5, -5, 0});
        } else {
            // The animated rotations and positions.
            chainExpectNear(root.axis(0), {1, 0, 0});
            chainExpectNear(root.axis(1), {0, 1, 0});
            chainExpectNear(tip.axis(1), {0, 1, 0});
            chainExpectNear(tip.translation(), {0, -10, 0});
        }
        // The written matrices reach only the model's chain joints.
        u.writeJoints();
        chainExpectNear(rig.joints[1].mWmat.translation(), tip.translation());
    }
}

TEST(uChainTest, TheNinthColliderHitReplacesTheEighth) {
    ChainRig rig({{1.5f, 0, 0}, {100, 0, 0}}, {0xFF, 0xFF});
    rChain::NodeInfo free = chainNode(0, false, {});
    free.mRadius = 1.0f;
    rig.bind({chainOf(0, {free, chainNode(1, true, {})})}); // kind 0: no internal force
    uChain& u = rig.unit;
    u.setColliderCollision(true);
    ZrGeomSphere spheres[9];
    for (int i = 0; i < 9; ++i) spheres[i].mSphere = ZrSphere(ZrVector3(1000.0f + i, 0, 0), 1.0f);
    spheres[8].mSphere = ZrSphere(ZrVector3(0, 0, 0), 1.0f);
    u.onColliderHit(1, &spheres[0]); // a non-zero first argument is ignored
    EXPECT_EQ(u.getColliderHitNum(), 0u);
    for (ZrGeomSphere& s : spheres) u.onColliderHit(0, &s);
    EXPECT_EQ(u.getColliderHitNum(), 8u);
    EXPECT_EQ(u.getColliderHit(6), &spheres[6]);
    EXPECT_EQ(u.getColliderHit(7), &spheres[8]);

    // The node sphere (radius 1 at x 1.5) overlaps the unit sphere at the origin by 0.5.
    u.collideColliders(0);
    chainExpectNear(u.getNode(0, 0)->mPos, {2, 0, 0});
    chainExpectNear(u.getNode(0, 0)->mVel, {0.5f, 0, 0});

    u.setColliderCollision(false);
    EXPECT_FALSE(u.getColliderCollision());
    EXPECT_EQ(u.getColliderHitNum(), 0u);
}

// A collision model of one joint at the origin and a chain unit with `entries` as shapes.
struct ChainShapeRig : ChainRig {
    explicit ChainShapeRig(const std::vector<rChainCol::ColInfo>& entries) : ChainRig({{0, 0, 0}}, {0xFF}) {
        std::vector<uint8_t> bytes = rChainCol::write(entries);
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(col.load(&stream));
        unit.mpColModel = &model;
        unit.setCollision(&col);
    }
    ~ChainShapeRig() { unit.setCollision(nullptr); } // the resource goes before the unit
    rChainCol col;
};

TEST(uChainTest, AnAttachedShapeTurnsAcrossTheSolverPasses) {
    rChainCol::ColInfo sphere;
    sphere.mFlags = rChainCol::FLAG_ATTACHED;
    sphere.mJointNo = 0;
    sphere.mRadius = 1.0f;
    ChainShapeRig rig({sphere});
    uChain& u = rig.unit;
    ASSERT_TRUE(u.mStaticColEnable);
    // The joint turns 90 degrees about y and moves 2 along x since the last frame.
    ZrMatrix44& w = rig.joints[0].mWmat;
    w.setRow(0, ZrVector4(0, 0, -1, 0));
    w.setRow(2, ZrVector4(1, 0, 0, 0));
    w.setRow(3, ZrVector4(2, 0, 0, 1));
    u.mCP.mSolve = 2;
    u.updateShapePoses();
    u.beginShapeMotion();
    u.advanceShapeMotion();
    const float h = std::sqrt(0.5f);
    const uChain::cShape* s = u.getShape(0);
    chainExpectNear(s->mMat.axis(0), {h, 0, -h});
    chainExpectNear(s->mMat.translation(), {1, 0, 0});
    u.advanceShapeMotion();
    chainExpectNear(s->mMat.axis(0), {0, 0, -1});
    chainExpectNear(s->mMat.translation(), {2, 0, 0});
    // A second chain's step starts again from the last frame's pose.
    u.beginShapeMotion();
    u.advanceShapeMotion();
    chainExpectNear(s->mMat.axis(0), {h, 0, -h});
    u.snapShapeMotion();
    chainExpectNear(s->mMat.axis(0), {0, 0, -1});
}

TEST(uChainTest, AShapeOnAJointTheModelLacksStandsStill) {
    rChainCol::ColInfo sphere;
    sphere.mFlags = rChainCol::FLAG_ATTACHED;
    sphere.mJointNo = 7; // the collision model has joint 0 only
    sphere.mRadius = 1.0f;
    ZrLogCapture log;
    ChainShapeRig rig({sphere});
    uChain& u = rig.unit;
    EXPECT_TRUE(chainUnitLogHas(log, "which the collision model lacks"));
    const uChain::cShape* s = u.getShape(0);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isAttached());
    rig.joints[0].mWmat.setRow(3, ZrVector4(5, 0, 0, 1));
    u.updateShapePoses();
    u.beginShapeMotion();
    u.advanceShapeMotion();
    EXPECT_EQ(s->mScale, ZrVector3(1, 1, 1));
    EXPECT_EQ(s->mMat.translation(), ZrVector3());

    // It still collides where it was set up: a node sphere at x 1.5 is pushed to 2.
    ChainRig chain({{1.5f, 0, 0}, {100, 0, 0}}, {0xFF, 0xFF});
    rChain::NodeInfo free = chainNode(0, false, {});
    free.mRadius = 1.0f;
    chain.unit.mpColModel = &rig.model;
    chain.bind({chainOf(0, {free, chainNode(1, true, {})})});
    chain.unit.setCollision(&rig.col);
    chain.unit.collideShapes(0);
    chainExpectNear(chain.unit.getNode(0, 0)->mPos, {2, 0, 0});
}

TEST(uChainTest, AChainOnAJointTheModelLacksIsRefusedAndIdles) {
    ZrLogCapture log;
    ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
    rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(0, true, {7}), chainNode(7, false, {0})})});
    EXPECT_FALSE(rig.unit.isReady());
    EXPECT_TRUE(chainUnitLogHas(log, "names a joint the model lacks"));
    const ZrMatrix44 before = rig.joints[0].mWmat;
    rig.unit.moveFinal();
    EXPECT_EQ(rig.joints[0].mWmat, before);
    EXPECT_FALSE(rig.unit.updateBinding());
}

TEST(uChainTest, AFollowChainWithoutAnchorOrSpreadStaysFinite) {
    struct Case {
        const char* name;
        bool anchor;
        float spread;
    };
    for (const Case& c : {Case{"no anchor", false, 10}, Case{"all on the centroid", true, 0}}) {
        SCOPED_TRACE(c.name);
        ChainRig rig({{0, 0, 0}, {0, -c.spread, 0}, {0, -2 * c.spread, 0}}, {0xFF, 0, 1});
        rig.bind({chainOf(rChain::KIND_FOLLOW, {chainNode(0, c.anchor, {1}), chainNode(1, false, {0, 2}),
                                                chainNode(2, false, {1})})});
        rig.unit.getNode(0, 2)->mPos = ZrVector3(3, -2 * c.spread, 0);
        for (int f = 0; f < 3; ++f) rig.frame();
        for (uint32_t n = 0; n < 3; ++n) {
            const ZrVector3 p = rig.unit.getNode(0, n)->mPos;
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        // With every joint on the centroid the pull is full: the node heads back to it.
        if (c.anchor) {
            EXPECT_LT(rig.unit.getNode(0, 2)->mPos.x, 3.0f);
        }
    }
}

TEST(uChainTest, TheAngleLimitClampsTheDirectionToTheParent) {
    // A free node hanging 10 below its anchored root, swung 45 degrees about z.
    struct Case {
        float limit;
        float angle; // the angle it ends at
    };
    for (const Case& c : {Case{0.2f, 0.2f}, Case{1.0f, 0.78539816f}}) {
        SCOPED_TRACE(c.limit);
        ChainRig rig({{0, 0, 0}, {0, -10, 0}}, {0xFF, 0});
        rChain::NodeInfo free = chainNode(1, false, {0});
        free.mAngleLimit = 1;
        for (int a = 0; a < 3; ++a) {
            free.mAngleMin[a] = -c.limit;
            free.mAngleMax[a] = c.limit;
        }
        rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(0, true, {1}), free})});
        uChain& u = rig.unit;
        u.readPose();
        const float s = std::sqrt(0.5f) * 10.0f;
        uChain::cNode* node = u.getNode(0, 1);
        node->mPos = ZrVector3(s, -s, 0);
        node->mForce = ZrVector3(1, 0, 0);
        u.limitAngles(0);
        chainExpectNear(node->mPos, {10 * std::sin(c.angle), -10 * std::cos(c.angle), 0}, 1e-3f);
        chainExpectNear(node->mMat.translation(), node->mPos);
        chainExpectNear(node->mMat.axis(1), {-std::sin(c.angle), std::cos(c.angle), 0}, 1e-3f);
        if (c.limit < 0.5f) {
            // Moved back across the limit: the force component against the move is cut.
            const ZrVector3 moved = (node->mPos - ZrVector3(s, -s, 0)).normalized();
            EXPECT_NEAR(node->mForce.dot(moved), 0.0f, 1e-4f);
        }
    }
}

TEST(uChainTest, AParentThatKeepsItsRotationStillMovesToItsNode) {
    ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
    rChain::NodeInfo mid = chainNode(1, false, {0, 2});
    mid.mFlags |= rChain::NODE_KEEP_ROTATION;
    rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(0, true, {1}), mid, chainNode(2, false, {1})})});
    uChain& u = rig.unit;
    u.readPose();
    u.getNode(0, 1)->mPos = ZrVector3(1, -10, 0);
    u.getNode(0, 2)->mPos = ZrVector3(5, -20, 0);
    u.writePose(0);
    const ZrMatrix44& kept = u.getOutPose(1)->mWmat;
    chainExpectNear(kept.axis(0), {1, 0, 0});
    chainExpectNear(kept.axis(1), {0, 1, 0});
    chainExpectNear(kept.translation(), {1, -10, 0});
    // The root above it turned towards it.
    const ZrVector3 toMid = ZrVector3(-1, 10, 0).normalized();
    chainExpectNear(u.getOutPose(0)->mWmat.axis(1), toMid);
}

TEST(uChainTest, AShortRandomPeriodHoldsTheRandomForceAtFull) {
    ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
    rig.bind(chainHanging());
    uChain& u = rig.unit;
    u.mCP.mExforceFlag = true;
    u.mCP.mRandomForceStep = 3.0f; // below 4 frames
    u.mCP.mRandomExforce = ZrVector3(0, 0, 1);
    u.mCP.mExforceApplyWorld = true;
    u.mCP.mRandomDumpingFlag = false;
    rig.frame();
    EXPECT_FLOAT_EQ(u.mCP.mRandomForcePhase, 1.5707964f);
    // Every node shares the chain's random vector, at full strength.
    const ZrVector3 shared = u.getNode(0, 0)->mRandomForce;
    EXPECT_GE(shared.z, 0.0f);
    EXPECT_LT(shared.z, 1.0f);
    chainExpectNear(u.getNode(0, 2)->mExforce, shared, 1e-6f);
}

TEST(uChainTest, ASegmentNodeCollidesOnlyItsLinkToTheLowerJointNumber) {
    // Joints 0 (anchored), 1 and 2 down the y axis; node 1 collides as capsules. A standing
    // unit sphere beside the 1-2 segment leaves node 1 alone; beside the 0-1 segment it
    // pushes node 1 sideways.
    struct Case {
        float sphereY;
        bool pushed;
    };
    for (const Case& c : {Case{-15, false}, Case{-5, true}}) {
        SCOPED_TRACE(c.sphereY);
        rChainCol::ColInfo sphere;
        sphere.mPos0[0] = 1.2f;
        sphere.mPos0[1] = c.sphereY;
        sphere.mRadius = 1.0f;
        ChainShapeRig shapes({sphere});
        ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
        rChain::NodeInfo mid = chainNode(1, false, {0, 2});
        mid.mCollisionMode = 2;
        mid.mRadius = 0.5f;
        rig.unit.mpColModel = &shapes.model;
        rig.bind({chainOf(rChain::KIND_SPRING, {chainNode(0, true, {1}), mid, chainNode(2, true, {1})})});
        rig.unit.setCollision(&shapes.col);
        rig.unit.collideShapes(0);
        const ZrVector3 p = rig.unit.getNode(0, 1)->mPos;
        if (c.pushed) EXPECT_LT(p.x, -0.1f);
        else EXPECT_EQ(p, ZrVector3(0, -10, 0));
        rig.unit.setCollision(nullptr);
    }
}

TEST(uChainTest, StabilisingRunsThePendingCountOfUnitSteps) {
    // The pending count from "StabilizeForDemo" runs inside the next frame and is cleared.
    ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
    rig.bind(chainHanging(4.0f));
    uChain& u = rig.unit;
    ZrPropertyList list;
    u.createProperty(&list);
    const ZrProperty* demo = list.find("StabilizeForDemo");
    ASSERT_NE(demo, nullptr);
    reinterpret_cast<void (*)(void*, uint32_t)>(demo->mpGetter)(&u, 16);
    EXPECT_EQ(u.mStabilizeCount, 16u);
    rig.frame();
    EXPECT_EQ(u.mStabilizeCount, 0u);
    const float settled = u.getNode(0, 2)->mPos.y;

    // A single frame from rest sags less than 17 frames' worth.
    ChainRig fresh({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
    fresh.bind(chainHanging(4.0f));
    fresh.frame();
    EXPECT_LT(settled, fresh.unit.getNode(0, 2)->mPos.y);
}

TEST(uChainTest, ABoxFollowsItsJointsScaleAndPositionButNotItsRotation) {
    rChainCol::ColInfo box;
    box.mFlags = rChainCol::FLAG_ATTACHED;
    box.mType = rChainCol::SHAPE_BOX;
    box.mPos1[0] = 4.0f; // full extents 4 x 2 x 2 about the joint
    box.mPos1[1] = 2.0f;
    box.mPos1[2] = 2.0f;
    ChainShapeRig shapes({box});
    // The joint turns a quarter about y, doubles its scale and moves to x 5.
    ZrMatrix44& w = shapes.joints[0].mWmat;
    w.setRow(0, ZrVector4(0, 0, -2, 0));
    w.setRow(1, ZrVector4(0, 2, 0, 0));
    w.setRow(2, ZrVector4(2, 0, 0, 0));
    w.setRow(3, ZrVector4(5, 0, 0, 1));
    // The box runs from x 1 to 9 (unturned): a node sphere at x 9.5 is pushed to 10.
    ChainRig rig({{9.5f, 0, 0}, {100, 0, 0}}, {0xFF, 0xFF});
    rChain::NodeInfo free = chainNode(0, false, {});
    free.mRadius = 1.0f;
    rig.unit.mpColModel = &shapes.model;
    rig.bind({chainOf(0, {free, chainNode(1, true, {})})});
    rig.unit.setCollision(&shapes.col);
    uChain& u = rig.unit;
    u.updateShapePoses();
    u.beginShapeMotion();
    u.advanceShapeMotion();
    u.advanceShapeMotion();
    EXPECT_EQ(u.getShape(0)->mScale, ZrVector3(2, 2, 2));
    rig.unit.collideShapes(0);
    chainExpectNear(rig.unit.getNode(0, 0)->mPos, {10, 0, 0});
    rig.unit.setCollision(nullptr);
}

TEST(uChainTest, WithoutACollisionModelAttachedShapesStayPut) {
    rChainCol::ColInfo sphere;
    sphere.mFlags = rChainCol::FLAG_ATTACHED;
    sphere.mRadius = 1.0f;
    ChainShapeRig shapes({sphere});
    uChain& u = shapes.unit;
    u.mpColModel = nullptr;
    shapes.joints[0].mWmat.setRow(3, ZrVector4(5, 0, 0, 1));
    u.updateShapePoses();
    u.beginShapeMotion();
    u.advanceShapeMotion();
    EXPECT_EQ(u.getShape(0)->mScale, ZrVector3(1, 1, 1));
    EXPECT_EQ(u.getShape(0)->mMat.translation(), ZrVector3());
}

TEST(uChainTest, AResourceWithoutChainsReadsThePoseAndWritesNothing) {
    ChainRig rig({{0, 0, 0}, {0, -10, 0}}, {0xFF, 0});
    rig.bind({});
    EXPECT_TRUE(rig.unit.isReady());
    EXPECT_EQ(rig.unit.mCP.mChainInfoNum, 0u);
    rig.joints[1].mWmat.m[0][0] = 3.0f;
    const ZrMatrix44 before = rig.joints[1].mWmat;
    rig.unit.moveFinal();
    EXPECT_TRUE(rig.unit.mPoseValid);
    EXPECT_EQ(rig.joints[1].mWmat, before);
    EXPECT_FLOAT_EQ(rig.unit.getInPose(1)->mScale.x, 3.0f);
}

TEST(uChainTest, AFollowChainPullsTowardsTheAnimationByDistanceFromTheAnchors) {
    // Anchor at the origin, a free node animated 10 below: weight 1 - 10 / (10 x 1.1) = 1/11.
    ChainRig rig({{0, 0, 0}, {0, -10, 0}}, {0xFF, 0});
    rChain::NodeInfo free = chainNode(1, false, {0}, 2.0f); // translation inertia 2
    free.mFollowWeakness = 0.5f;
    rig.bind({chainOf(rChain::KIND_FOLLOW, {chainNode(0, true, {1}), free})});
    uChain& u = rig.unit;
    u.readPose();
    u.mCP.mGravity = 0.0f;
    u.getNode(0, 1)->mPos = ZrVector3(1, -10, 0);
    u.mWorldTrans = ZrVector3(0, 0, 3);
    u.calcFollowForce(0);
    const float w = 1.0f / 11.0f;
    // Pull (A - N) x (1 - weakness) x w, and the model's travel x mass x inertia x w.
    chainExpectNear(u.getNode(0, 1)->mForce, {-0.5f * w, 0, 6.0f * w}, 1e-5f);
    u.mCP.mTransApplyWorld = false;
    u.calcFollowForce(0);
    chainExpectNear(u.getNode(0, 1)->mForce, {-0.5f * w, 0, 0}, 1e-5f);
}

TEST(uChainTest, AModelWhoseJointsAreBuiltLaterIsSetUpThen) {
    ChainRig rig({{0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0xFF, 0, 1});
    rig.model.mModelStatus = 0; // joint world matrices not built yet
    rig.bind(chainHanging());
    EXPECT_FALSE(rig.unit.isReady());
    rig.frame();
    EXPECT_FALSE(rig.unit.isReady());
    rig.model.mModelStatus = 1;
    rig.frame();
    EXPECT_TRUE(rig.unit.isReady());
    EXPECT_EQ(rig.unit.getNode(0, 0)->mPos, ZrVector3(0, 0, 0));
}

} // namespace
