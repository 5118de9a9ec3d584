// The chain's contacts with the scene: its nodes swept against the background
// collision of a registered room, and its collider node meeting the nodes of
// other objects in the collider pass.

#include "engine/collision/sCollisionCollider.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/model/uChain.h"
#include "tests/engine/collision/cDemoRoomFixture.h"
#include "tests/engine/model/cChainRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// An anchored node at (0, 3, 0) and a free node of radius 1 at (6, 3, 0) linked to it, in
// the given collision mode; the free node falls under gravity.
struct SceneChain : ChainRig {
    explicit SceneChain(uint32_t mode) : ChainRig({{0, 3, 0}, {6, 3, 0}}, {0xFF, 0}) {
        rChain::NodeInfo free = chainNode(1, false, {0});
        free.mRadius = 1.0f;
        free.mCollisionMode = static_cast<uint8_t>(mode);
        bind({chainOf(rChain::KIND_SPRING, {chainNode(0, true, {1}), free})}); // no stiffness: it falls
        unit.mDeltaTime = 1.0f;
    }
    ZrVector3 freePos() const { return unit.getNode(0, 1)->mPos; }
};

// A passive collider node holding one sphere.
std::unique_ptr<sCollision::Node> chainSphereNode(const ZrVector3& at, float radius) {
    ZrGeomSphere s;
    s.mSphere = ZrSphere(at, radius);
    return std::make_unique<sCollision::Node>(&s);
}

// Notes the nodes an active test node meets.
class cNodeSeen : public ZrObject {
public:
    static void onCall(ZrObject* owner, uint32_t kind, sCollision::Node*, sCollision::Node* other,
                       ZrCollision::Contact*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
        if (kind == sCollision::Node::KIND_HIT) static_cast<cNodeSeen*>(owner)->mSeen.push_back(other);
    }
    std::vector<const sCollision::Node*> mSeen;
};

using uChainSceneTest = cDemoRoomFixture;

} // namespace

TEST_F(uChainSceneTest, AFallingChainRestsOnTheFloorInBothCollisionModes) {
    for (uint32_t mode : {0u, 2u}) {
        SCOPED_TRACE(mode);
        for (bool scene : {false, true}) {
            SCOPED_TRACE(scene);
            SceneChain rig(mode);
            rig.unit.mScrCollision = scene;
            float lowest = rig.freePos().y;
            for (int f = 0; f < 120; ++f) {
                rig.unit.move();
                rig.frame();
                lowest = std::min(lowest, rig.freePos().y);
            }
            if (!scene) {
                EXPECT_LT(lowest, -1.0f) << "without the scene the node falls through the floor";
                continue;
            }
            // The node's sphere (or its link's capsule) of radius 1 stands on the floor at
            // y 0: the first impact dents it a little, then it rests.
            EXPECT_GT(lowest, 0.5f);
            EXPECT_GT(rig.freePos().y, 0.8f);
            EXPECT_LT(rig.freePos().y, 1.2f) << "it came down to the floor";
            EXPECT_LT(std::fabs(rig.unit.getNode(0, 1)->mVel.y), 1.0f);
        }
    }
}

TEST_F(uChainSceneTest, TheSceneFilterLeavesOutMeshesOfOtherKinds) {
    SceneChain rig(0);
    rig.unit.mScrCollision = true;
    rig.unit.mSbcType = 2; // the room is registered with kind mask 1
    for (int f = 0; f < 120; ++f) {
        rig.unit.move();
        rig.frame();
    }
    EXPECT_LT(rig.freePos().y, -1.0f);
}

TEST_F(uChainSceneTest, TheColliderNodeMeetsOtherNodesAndTheirGeometryPushesTheChain) {
    sCollision::Collider* collider = sys->getCollider();
    ASSERT_NE(collider, nullptr);
    collider->mbParallelPrepare = collider->mbParallelTest = 0;

    ChainRig rig({{0, 0, 0}, {100, 0, 0}}, {0xFF, 0xFF});
    rChain::NodeInfo free = chainNode(0, false, {});
    free.mRadius = 1.0f;
    rig.bind({chainOf(0, {free, chainNode(1, true, {})})});
    uChain& u = rig.unit;
    u.mCP.mGravity = 0.0f;
    u.setColliderCollision(true);
    ASSERT_NE(u.getColliderNode(), nullptr);
    EXPECT_EQ(u.getColliderNode()->Attribute, u.mColliderFilter);

    // A ball of another object overlapping the free node by 0.5, in the chain's group, one
    // far away in the same group and one touching it in another group.
    auto ball = chainSphereNode({1.5f, 0, 0}, 1);
    auto far = chainSphereNode({50, 50, 0}, 1);
    auto other = chainSphereNode({-1.5f, 0, 0}, 1);
    cNodeSeen probeOwner;
    auto probe = chainSphereNode({0, 0, 0.5f}, 0.25f);

    sys->beginFrame();
    u.move(); // registers the chain's node around its bounds
    collider->registPassiveNode(ball.get(), 1);
    collider->registPassiveNode(far.get(), 1);
    collider->registPassiveNode(other.get(), 1 << 3);
    collider->registActiveNode(probe.get(), 1, &probeOwner, &cNodeSeen::onCall, 0, 1);
    sys->move(); // the collider pass

    // A query of another object finds the chain's node.
    EXPECT_NE(std::find(probeOwner.mSeen.begin(), probeOwner.mSeen.end(), u.getColliderNode()),
              probeOwner.mSeen.end());
    // The chain's query found only the ball, and collides with its geometry.
    ASSERT_EQ(u.getColliderHitNum(), 1u);
    EXPECT_EQ(u.getColliderHit(0), ball->getGeometry(0));
    rig.frame();
    EXPECT_LE(rig.unit.getNode(0, 0)->mPos.x, -0.5f + 1e-3f) << "pushed clear of the ball";

    // The next frame's move clears the list; a pass without the ball leaves it empty.
    sys->beginFrame();
    u.move();
    EXPECT_EQ(u.getColliderHitNum(), 0u);
    sys->move();
    EXPECT_EQ(u.getColliderHitNum(), 0u);
    // Switching off drops the node; switching on twice makes a new one each time.
    u.setColliderCollision(false);
    EXPECT_EQ(u.getColliderNode(), nullptr);
    EXPECT_FALSE(u.getColliderCollision());
    u.setColliderCollision(true);
    u.setColliderCollision(true);
    EXPECT_NE(u.getColliderNode(), nullptr);
    EXPECT_TRUE(u.getColliderCollision());
}
